/*
 * Checks the six list stylers from dwlist, each applying its own subset of header height and
 * colour, current-row highlight, label and field geometry, fonts and display-only flags. Each also
 * replaces header text equal to the bare column name with its colname caption. Results are read as
 * property text and compared either with a literal or, where a variant leaves a property alone,
 * with an unstyled view of the same definition. The highlight is an expression comparing
 * currentrow() with getrow(), which one test evaluates row by row. Crosstab bands, width bands,
 * header colours below 1, caption quoting, failed lookups and the declaredCharLength and
 * quotedPropertyValue helpers are covered too.
 */
#include "platform/dataview/store.h"
#include "platform/dataview/view.h"
#include "tests/utility/caption_fixture.h"
#include "utility/dwlist.h"
#include "utility/globals.h"

#include <gtest/gtest.h>

#include <QSet>

#include <functional>
#include <optional>

using platform::dataview::DataStore;
using platform::dataview::DataView;

namespace {

// Uses CaptionDatabaseTest's database and connection unchanged; the subclass only gives this suite
// its own parameterised name.
class ListStylingTest : public CaptionDatabaseTest {};

// Marker in the expected tables meaning "compare with the unstyled view"; none of the literal
// expectations equals it.
const QString keep = QStringLiteral("<as defined>");

// The expected highlight property: a value, a tab, then an expression choosing gl_choosecolor on
// the current row and white elsewhere. It is built at call time, so it reflects gl_choosecolor as
// it stands when called.
QString rowColorValue()
{
    return QStringLiteral("536870912\tif(currentrow()=getrow(),%1,RGB(255,255,255))").arg(gl_choosecolor);
}

// What each variant leaves on the unit-settings list, property by property; keep means the value
// of the view's own definition.
TEST_P(ListStylingTest, EachVariantSetsItsOwnProperties)
{
    using Styler = std::function<void(DataView *)>;
    // Listed in the same order as the six expected columns below, so index v picks both the styler
    // and its expectation. uf_setdwlist3cd works on the store rather than the view, and
    // uf_setdwlist3 takes no colour.
    const std::pair<const char *, Styler> variants[] = {
        {"uf_setdwlist", [](DataView *v) { uf_setdwlist(v, 12345); }},
        {"uf_setdwlist2", [](DataView *v) { uf_setdwlist2(v, 12345); }},
        {"uf_setdwlist5", [](DataView *v) { uf_setdwlist5(v, 12345); }},
        {"uf_setdwlist4", [](DataView *v) { uf_setdwlist4(v, 12345); }},
        {"uf_setdwlist3", [](DataView *v) { uf_setdwlist3(v); }},
        {"uf_setdwlist3cd", [](DataView *v) { uf_setdwlist3cd(&v->store()); }},
    };
    const QString row = rowColorValue();
    struct Case { QString property; QString expected[6]; };
    // Read across: only uf_setdwlist sets widths. uf_setdwlist5 leaves the first header band
    // alone. uf_setdwlist4 sets header, highlight and field geometry but no label geometry or
    // display-only flag. uf_setdwlist3 and 3cd only change captions and set display-only. No
    // variant moves anything sideways.
    const Case cases[] = {
        {"DataWindow.Header.Height", {"88", "88", keep, "88", keep, keep}},
        {"DataWindow.Header.Color", {"12345", "12345", keep, "12345", keep, keep}},
        {"DataWindow.Detail.Color", {row, row, row, row, keep, keep}},
        {"dwmc_t.Text", {"单位名称", "单位名称", "单位名称", "单位名称", "单位名称", "单位名称"}},
        {"xsw_t.Text", {"金额小数位", "金额小数位", "金额小数位", "金额小数位", "金额小数位", "金额小数位"}},
        {"dwmc_t.Y", {"12", "12", "12", keep, keep, keep}},
        {"dwmc_t.Width", {"300", keep, keep, keep, keep, keep}},
        {"dwmc_t.Height", {"56", "56", "56", keep, keep, keep}},
        {"dwmc_t.Font.Height", {"-9", "-9", "-9", keep, keep, keep}},
        {"dwmc.Background.Mode", {"0", "0", "0", "0", keep, keep}},
        {"dwmc.Background.Color", {row, row, row, row, keep, keep}},
        {"mrlx.Background.Color", {row, row, row, row, keep, keep}},
        {"dwmc.Y", {"12", "12", "12", "12", keep, keep}},
        {"dwmc.Width", {"600", keep, keep, keep, keep, keep}},
        {"dz.Width", {"1200", keep, keep, keep, keep, keep}},
        {"xsw.Width", {"300", keep, keep, keep, keep, keep}},
        {"dwmc.Edit.DisplayOnly", {"yes", "yes", "yes", keep, "yes", "yes"}},
        {"ifrq.Edit.DisplayOnly", {"yes", "yes", "yes", keep, "yes", "yes"}},
        {"dwmc.Font.Height", {"-9", "-9", "-9", "-9", keep, keep}},
        {"dwmc.X", {keep, keep, keep, keep, keep, keep}},
        {"dwmc_t.X", {keep, keep, keep, keep, keep, keep}},
    };
    // Each variant gets a fresh pair of views, so its changes cannot leak into the next variant. A
    // keep entry resolves against the unstyled twin.
    for (int v = 0; v < 6; ++v) {
        SCOPED_TRACE(variants[v].first);
        auto plain = view(QStringLiteral("d_listdw"));
        auto styled = view(QStringLiteral("d_listdw"));
        variants[v].second(styled.get());
        for (const Case &c : cases) {
            SCOPED_TRACE(c.property.toStdString());
            const QString expected = c.expected[v] == keep ? prop(*plain, c.property) : c.expected[v];
            EXPECT_EQ(prop(*styled, c.property), expected);
        }
    }
}

// On a view with two header bands, uf_setdwlist5 styles Header[2] with height 88 and the given
// colour. The first band keeps its height and stays without a colour ("?"), while captions and
// display-only still apply to the columns.
TEST_P(ListStylingTest, CrosstabVariantStylesTheSecondHeaderBandOnly)
{
    auto v = view(QStringLiteral("d_retrievesfsjsfxm2"));
    const QString header = prop(*v, QStringLiteral("DataWindow.Header.Height"));
    uf_setdwlist5(v.get(), 777);
    EXPECT_EQ(prop(*v, QStringLiteral("DataWindow.Header[2].Height")), QStringLiteral("88"));
    EXPECT_EQ(prop(*v, QStringLiteral("DataWindow.Header[2].Color")), QStringLiteral("777"));
    EXPECT_EQ(prop(*v, QStringLiteral("DataWindow.Header.Height")), header);
    EXPECT_EQ(prop(*v, QStringLiteral("DataWindow.Header.Color")), QStringLiteral("?"));
    EXPECT_EQ(prop(*v, QStringLiteral("ylzl_t.Text")), QStringLiteral("收费类别"));
    EXPECT_EQ(prop(*v, QStringLiteral("ylzl_t.Y")), QStringLiteral("12"));
    EXPECT_EQ(prop(*v, QStringLiteral("ylzl.Edit.DisplayOnly")), QStringLiteral("yes"));
}

// Two items and one record with an amount per item are committed, so retrieving the crosstab
// generates one amount column per item, je and je_1. Those columns show item values as header
// text, which are not column names and so are not replaced, yet they still get the row place,
// display-only flag and highlight.
TEST_P(ListStylingTest, RetrievedCrosstabStylesEveryItemColumn)
{
    auto &tr = db->tr();
    for (const char *item : {"西药费", "挂号费"})
        ASSERT_EQ(tr.execute(QStringLiteral("insert into sfxm (sfxm2, sfxm, mrje, ifzf, choose) values (?, '医药费', 0, 0, 1)"),
                             {QString::fromUtf8(item)}), 0);
    ASSERT_EQ(tr.execute(QStringLiteral("insert into sfsj (xlh, ylzl, zyks, rq, xm, lx, sfy, ys, zf) values "
                                        "('MZ24031000001', '合作医疗', '内科', ?, '病人', '门诊', '张收费', '王建国', '否')"),
                         {QDateTime(QDate(2024, 3, 10), QTime(0, 0))}), 0);
    for (const char *item : {"西药费", "挂号费"})
        ASSERT_EQ(tr.execute(QStringLiteral("insert into sjsfxm (xlh, sfxm2, je) values ('MZ24031000001', ?, 5)"),
                             {QString::fromUtf8(item)}), 0);
    ASSERT_EQ(tr.commit(), 0);

    auto v = view(QStringLiteral("d_retrievesfsjsfxm2"));
    v->setTransaction(&sqlca);
    const QString all = QStringLiteral("%");
    // The arguments cover the inserted record's date, five "%" wildcards, and the value stored in
    // zf. Exactly one row is expected.
    ASSERT_EQ(v->retrieve({QDate(2024, 3, 1), QDate(2024, 3, 31), all, all, all, all, all, QStringLiteral("否")}), 1);
    // Guards that the crosstab generated column 13 under the name je_1 before styling it.
    ASSERT_EQ(prop(*v, QStringLiteral("#13.Name")), QStringLiteral("je_1"));
    uf_setdwlist5(v.get(), 777);
    for (const char *column : {"je", "je_1", "xlh"}) {
        const QString name = QString::fromLatin1(column);
        EXPECT_EQ(prop(*v, name + QStringLiteral("_t.Y")), QStringLiteral("12")) << column;
        EXPECT_EQ(prop(*v, name + QStringLiteral(".Edit.DisplayOnly")), QStringLiteral("yes")) << column;
        EXPECT_EQ(prop(*v, name + QStringLiteral(".Background.Color")), rowColorValue()) << column;
    }
    QSet<QString> items{prop(*v, QStringLiteral("je_t.Text")), prop(*v, QStringLiteral("je_1_t.Text"))};
    EXPECT_EQ(items, (QSet<QString>{QStringLiteral("西药费"), QStringLiteral("挂号费")})) << "item headers are no column names";
    EXPECT_EQ(prop(*v, QStringLiteral("xlh_t.Text")), QStringLiteral("业务流水号"));
    EXPECT_EQ(prop(*v, QStringLiteral("ylzl_t.Text")), QStringLiteral("收费类别"));
    EXPECT_EQ(prop(*v, QStringLiteral("DataWindow.Header[2].Height")), QStringLiteral("88"));
}

// Width bands of uf_setdwlist: up to 9 gives 300, 10–30 gives 400, 31–50 gives 600 and above 50
// gives 1200. Non-char columns get 300.
TEST_P(ListStylingTest, ColumnWidthFollowsTheDeclaredLength)
{
    auto v = view(QStringLiteral("t_widths"));
    uf_setdwlist(v.get(), 1);
    const std::pair<const char *, const char *> cases[] = {
        {"c5", "300"},   {"c9", "300"},    {"c10", "400"},   {"c20", "400"},  {"c30", "400"},  {"c31", "600"},
        {"c50", "600"},  {"c51", "1200"},  {"c255", "1200"}, {"n", "300"},    {"l", "300"},    {"r", "300"},
        {"d", "300"},
    };
    for (const auto &[column, width] : cases)
        EXPECT_EQ(prop(*v, QString::fromLatin1(column) + QStringLiteral(".Width")), QString::fromLatin1(width)) << column;
}

// own is t_widths' designed header colour. Null, 0 and negative values keep it, while any value of
// 1 or more is set. The header height becomes 88 in every case.
TEST_P(ListStylingTest, HeaderColourBelowOneKeepsTheViewsOwn)
{
    const QString own = QString::number(200 + 210 * 256 + 220 * 65536);
    const std::pair<std::optional<long>, QString> cases[] = {
        {std::nullopt, own}, {0, own}, {-1, own}, {-16777216, own}, {1, QStringLiteral("1")}, {65280, QStringLiteral("65280")},
    };
    for (const auto &[color, expected] : cases) {
        SCOPED_TRACE(color ? std::to_string(*color) : std::string("null"));
        auto v = view(QStringLiteral("t_widths"));
        uf_setdwlist(v.get(), color);
        EXPECT_EQ(prop(*v, QStringLiteral("DataWindow.Header.Color")), expected);
        EXPECT_EQ(prop(*v, QStringLiteral("DataWindow.Header.Height")), QStringLiteral("88"));
    }
    // A header band without a colour of its own stays without one rather than turning black.
    auto plain = view(QStringLiteral("d_listdw"));
    uf_setdwlist2(plain.get(), std::nullopt);
    EXPECT_EQ(prop(*plain, QStringLiteral("DataWindow.Header.Color")), QStringLiteral("?"));
    EXPECT_EQ(prop(*plain, QStringLiteral("DataWindow.Header.Height")), QStringLiteral("88"));
}

// uf_setdwlist3 replaces a header only when its whole text equals the column name, ignoring case.
// Blanks, a colon, an inner space or other text keep it, and an empty header stays empty.
TEST_P(ListStylingTest, OnlyAHeaderShowingTheBareColumnNameTakesTheCaption)
{
    const std::pair<const char *, const char *> cases[] = {
        {"Dwmc", "单位名称"}, {"dwmc", "单位名称"}, {"DWMC", "单位名称"}, {"dWmC", "单位名称"},
        {"Dwmc ", "Dwmc "},   {" Dwmc", " Dwmc"},   {"Dwmc:", "Dwmc:"},   {"Dw mc", "Dw mc"},
        {"单位", "单位"},     {"", ""},
    };
    for (const auto &[header, expected] : cases) {
        SCOPED_TRACE(header);
        auto v = view(QStringLiteral("d_listdw"));
        ASSERT_EQ(v->store().modify(QStringLiteral("dwmc_t.Text=") + quotedPropertyValue(QString::fromUtf8(header))), QString());
        uf_setdwlist3(v.get());
        EXPECT_EQ(prop(*v, QStringLiteral("dwmc_t.Text")), QString::fromUtf8(expected));
    }
}

// Captions holding quotes, tildes, a tab, CRLF or text shaped like property settings land
// verbatim. dwmc.Visible stays "?" and dwmc_t.Y stays 12, showing that no embedded setting took
// effect. xylx still gets its own caption alongside.
TEST_P(ListStylingTest, CaptionIsTakenWholeWhateverQuotesItHolds)
{
    const QString captions[] = {
        QStringLiteral("单位'名称"),
        QStringLiteral("单位\"名称\""),
        QStringLiteral("x' dwmc.Visible='0"),
        QStringLiteral("x\" dwmc_t.Y=\"999"),
        QStringLiteral("波浪~t号~~'\""),
        QStringLiteral("两\t行\r\n"),
    };
    for (const QString &caption : captions) {
        SCOPED_TRACE(caption.toStdString());
        setCaption(QStringLiteral("dwmc"), caption);
        auto v = view(QStringLiteral("d_listdw"));
        uf_setdwlist(v.get(), 1);
        EXPECT_EQ(prop(*v, QStringLiteral("dwmc_t.Text")), caption);
        EXPECT_EQ(prop(*v, QStringLiteral("dwmc.Visible")), QStringLiteral("?"));
        EXPECT_EQ(prop(*v, QStringLiteral("dwmc_t.Y")), QStringLiteral("12"));
        EXPECT_EQ(prop(*v, QStringLiteral("dwmc.Width")), QStringLiteral("600"));
        EXPECT_EQ(prop(*v, QStringLiteral("xylx_t.Text")), QStringLiteral("医院类型"));
    }
}

// A null caption keeps the header text while the rest of the styling goes on. Names with no
// caption row keep their headers too. After disconnecting, every lookup fails silently, yet the
// display-only flag is still set.
TEST_P(ListStylingTest, WithoutACaptionTheHeaderKeepsItsText)
{
    setCaption(QStringLiteral("dwmc"), QVariant());
    auto v = view(QStringLiteral("d_listdw"));
    uf_setdwlist(v.get(), 1);
    EXPECT_EQ(prop(*v, QStringLiteral("dwmc_t.Text")), QStringLiteral("Dwmc"));
    EXPECT_EQ(prop(*v, QStringLiteral("dwmc_t.Y")), QStringLiteral("12")) << "the rest of the styling goes on";

    auto columns = view(QStringLiteral("t_widths"));  // no caption rows for these names
    uf_setdwlist(columns.get(), 1);
    EXPECT_EQ(prop(*columns, QStringLiteral("c5_t.Text")), QStringLiteral("C5"));

    // Without a connection every lookup fails, silently.
    sqlca.disconnect();
    auto offline = view(QStringLiteral("d_listdw"));
    uf_setdwlist(offline.get(), 1);
    EXPECT_EQ(prop(*offline, QStringLiteral("xylx_t.Text")), QStringLiteral("Xylx"));
    EXPECT_EQ(prop(*offline, QStringLiteral("xylx.Edit.DisplayOnly")), QStringLiteral("yes"));
}

// After the first call the header shows the caption, which no longer equals the column name, so
// the second call does not look it up and the new caption is ignored.
TEST_P(ListStylingTest, AHeaderThatShowsACaptionIsNotLookedUpAgain)
{
    auto v = view(QStringLiteral("d_listdw"));
    uf_setdwlist(v.get(), 1);
    ASSERT_EQ(prop(*v, QStringLiteral("dwmc_t.Text")), QStringLiteral("单位名称"));
    setCaption(QStringLiteral("dwmc"), QStringLiteral("新名称"));
    uf_setdwlist(v.get(), 1);
    EXPECT_EQ(prop(*v, QStringLiteral("dwmc_t.Text")), QStringLiteral("单位名称"));
}

TEST_P(ListStylingTest, HighlightFollowsTheCurrentRow)
{
    // Set before styling because the styled expression takes its colour from gl_choosecolor at
    // styling time.
    gl_choosecolor = 255 + 253 * 256 + 238 * 65536;
    const long white = 255 + 255 * 256 + 255 * 65536;
    auto v = view(QStringLiteral("d_listdw"));
    for (int i = 0; i < 3; ++i)
        v->store().insertRow(0);
    uf_setdwlist4(v.get(), 1);
    DataStore &s = v->store();
    // The colour each row is painted in, by the expression part of a property.
    auto colorOf = [&](const QString &property, long row) {
        // section(tab, 1) drops the part before the tab and keeps the expression, which the store
        // evaluates at the given row.
        return s.evaluate(prop(*v, property).section(QLatin1Char('\t'), 1), row).toLongLong();
    };
    // The current row moves 1, 3, 2. Only that row evaluates to gl_choosecolor, on both the detail
    // band and a field background, and the others evaluate to white.
    for (long current : {1L, 3L, 2L}) {
        ASSERT_EQ(s.setRow(current), 1);
        for (long row = 1; row <= 3; ++row) {
            const long expected = row == current ? gl_choosecolor : white;
            EXPECT_EQ(colorOf(QStringLiteral("DataWindow.Detail.Color"), row), expected) << current << "/" << row;
            EXPECT_EQ(colorOf(QStringLiteral("xylx.Background.Color"), row), expected) << current << "/" << row;
        }
    }
}

// Every variant must accept a null pointer. A view without a definition must not be given one, and
// a view with zero columns keeps its header, detail and title values.
TEST_P(ListStylingTest, NothingToStyleChangesNothing)
{
    uf_setdwlist(nullptr, 1);
    uf_setdwlist2(nullptr, 1);
    uf_setdwlist5(nullptr, 1);
    uf_setdwlist4(nullptr, 1);
    uf_setdwlist3(nullptr);
    uf_setdwlist3cd(nullptr);

    DataView empty;  // no definition
    uf_setdwlist(&empty, 1);
    EXPECT_FALSE(empty.store().hasDefinition());

    auto bare = view(QStringLiteral("t_nocolumns"));
    ASSERT_EQ(prop(*bare, QStringLiteral("DataWindow.Column.Count")), QStringLiteral("0"));
    const QStringList properties{QStringLiteral("DataWindow.Header.Height"), QStringLiteral("DataWindow.Header.Color"),
                                 QStringLiteral("DataWindow.Detail.Color"), QStringLiteral("title_t.Y")};
    QStringList before;
    for (const QString &p : properties)
        before << prop(*bare, p);
    uf_setdwlist(bare.get(), 1);
    uf_setdwlist5(bare.get(), 1);
    uf_setdwlist3(bare.get());
    for (int i = 0; i < properties.size(); ++i)
        EXPECT_EQ(prop(*bare, properties[i]), before[i]) << properties[i].toStdString();
}

// declaredCharLength gives 10 and 255 for char(10) and char(255), and -1 for non-char types and
// empty text. quotedPropertyValue wraps the text in single quotes and puts ~ before each ', " and
// ~: a'b"c~d becomes 'a~'b~"c~~d'.
TEST(ListStylingText, DeclaredLengthAndQuoting)
{
    const std::pair<const char *, int> lengths[] = {
        {"char(5)", -1}, {"char(10)", 10}, {"char(255)", 255}, {"number", -1}, {"datetime", -1}, {"decimal(12)", -1}, {"", -1},
    };
    for (const auto &[type, n] : lengths)
        EXPECT_EQ(declaredCharLength(QString::fromLatin1(type)), n) << type;
    EXPECT_EQ(quotedPropertyValue(QStringLiteral("a'b\"c~d")), QStringLiteral("'a~'b~\"c~~d'"));
}

// Runs the database-backed list tests once per engine; ListStylingText needs no database and runs
// once.
INSTANTIATE_TEST_SUITE_P(Engines, ListStylingTest, ::testing::ValuesIn(testing_support::databaseEngines()));

} // namespace
