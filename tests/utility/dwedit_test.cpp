/*
 * Checks the edit-form stylers from dwedit on views loaded through CaptionDatabaseTest, reading
 * every result back as property text. uf_setdwedit gives each column its own row, label then
 * field, with the field width taken from the declared char length. It also swaps a label reading
 * "name:" for the stored caption and marks key or required labels. uf_setdweditnew takes its
 * captions from the caller instead, and uf_setdweditbak takes them from a GBK colname.txt in the
 * working directory, laying out only the columns that have an entry. The fixtures set the global
 * colours before each test, and every suite runs once per database engine.
 */
#include "platform/dataview/store.h"
#include "platform/dataview/view.h"
#include "platform/text/gbk.h"
#include "tests/utility/caption_fixture.h"
#include "utility/dwedit.h"
#include "utility/dwlist.h"
#include "utility/globals.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::dataview::DataView;

namespace {

// The colours are packed as red + green·256 + blue·65536 and set after the base SetUp, so the
// stylers read known values. Tests compare against QString::number of these globals.
class EditStylingTest : public CaptionDatabaseTest {
protected:
    void SetUp() override
    {
        CaptionDatabaseTest::SetUp();
        gl_color = 247 + 245 * 256 + 230 * 65536;
        gl_dweditcolor = 255 + 255 * 256 + 255 * 65536;
    }
    // The row a column was laid out in: label and field y, or -1 when it kept its design place.
    int rowOf(DataView &v, const QString &column)
    {
        const int labelY = prop(v, column + QStringLiteral("_t.Y")).toInt();
        const int fieldY = prop(v, column + QStringLiteral(".Y")).toInt();
        // Worked example: a label at y 378 gives (378−66)/104 = 3 with no remainder, and its field
        // must sit at 374. Any other pair counts as left in its design place.
        if ((labelY - 66) % 104 != 0 || fieldY != labelY - 4)
            return -1;
        return (labelY - 66) / 104;
    }
};

// t_form has nine columns, laid out in column order. A label sits at x 23, 430 wide and 60 high,
// and its field at x 463 (23+430+10), 72 high and 4 above the label's y. Each row steps down by
// 104.
TEST_P(EditStylingTest, EveryColumnTakesOneRowInColumnOrder)
{
    auto v = view(QStringLiteral("t_form"));
    uf_setdwedit(v.get());
    EXPECT_EQ(prop(*v, QStringLiteral("DataWindow.Color")), QString::number(gl_color));
    struct Case { const char *column; int row; int width; };
    const Case cases[] = {
        {"dwmc", 0, 800}, {"xylx", 1, 400}, {"tp", 2, 1200}, {"xsw", 3, 400}, {"yx", 4, 400},
        {"mrlx", 5, 400}, {"bz", 6, 1600}, {"dz", 7, 1600}, {"spjj", 8, 800},
    };
    for (const Case &c : cases) {
        const QString name = QString::fromLatin1(c.column);
        SCOPED_TRACE(c.column);
        const std::pair<QString, int> expected[] = {
            {name + QStringLiteral("_t.X"), 23},           {name + QStringLiteral("_t.Y"), 66 + 104 * c.row},
            {name + QStringLiteral("_t.Width"), 430},      {name + QStringLiteral("_t.Height"), 60},
            {name + QStringLiteral(".X"), 463},            {name + QStringLiteral(".Y"), 62 + 104 * c.row},
            {name + QStringLiteral(".Width"), c.width},    {name + QStringLiteral(".Height"), 72},
        };
        for (const auto &[property, value] : expected)
            EXPECT_EQ(prop(*v, property), QString::number(value)) << property.toStdString();
    }
    // The ninth column ends at 966; the detail band is the view's own.
    EXPECT_EQ(prop(*v, QStringLiteral("spjj_t.Y")), QStringLiteral("898"));
    // Row 8's field starts at 62+104·8 = 894 and ends at 894+72 = 966. The band height of 1100 is
    // neither shrunk nor grown to fit.
    EXPECT_EQ(prop(*v, QStringLiteral("spjj.Y")).toInt() + prop(*v, QStringLiteral("spjj.Height")).toInt(), 966);
    EXPECT_EQ(prop(*v, QStringLiteral("DataWindow.Detail.Height")), QStringLiteral("1100"));
    // bz still took row 6 above; the layout moves a hidden column without showing it.
    EXPECT_EQ(prop(*v, QStringLiteral("bz.Visible")), QStringLiteral("0")) << "a hidden column stays hidden";
}

// Field width bands by declared length: up to 20 gives 400, 21–50 gives 800, 51–120 gives 1200,
// and above 120 gives 1600. The columns n, l, r and d without a char length get 400.
TEST_P(EditStylingTest, FieldWidthFollowsTheDeclaredLength)
{
    auto v = view(QStringLiteral("t_widths"));
    uf_setdwedit(v.get());
    const std::pair<const char *, const char *> cases[] = {
        {"c5", "400"},    {"c9", "400"},    {"c10", "400"},   {"c20", "400"},  {"c21", "800"},  {"c50", "800"},
        {"c51", "1200"},  {"c120", "1200"}, {"c121", "1600"}, {"c255", "1600"}, {"n", "400"},   {"l", "400"},
        {"r", "400"},     {"d", "400"},
    };
    for (const auto &[column, width] : cases)
        EXPECT_EQ(prop(*v, QString::fromLatin1(column) + QStringLiteral(".Width")), QString::fromLatin1(width)) << column;
}

// Only the exact name followed by an ASCII colon, in any letter case, is replaced. A full-width
// colon, a blank on either side, a doubled colon, no colon or other text all keep the label as
// set. The label is moved to row 0 in every case.
TEST_P(EditStylingTest, OnlyTheColumnNameWithAColonTakesTheCaption)
{
    const std::pair<const char *, const char *> cases[] = {
        {"Dwmc:", "单位名称"}, {"dwmc:", "单位名称"}, {"DWMC:", "单位名称"},
        {"dwmc：", "dwmc："},  {"dwmc :", "dwmc :"},  {"Dwmc", "Dwmc"},   {" dwmc:", " dwmc:"},
        {"dwmc: ", "dwmc: "},  {"单位名称", "单位名称"}, {"dwmc::", "dwmc::"},
    };
    for (const auto &[label, expected] : cases) {
        SCOPED_TRACE(label);
        auto v = view(QStringLiteral("t_form"));
        // The label is written through modify with quotedPropertyValue, so quotes and colons in
        // the case text reach the label unchanged. An empty answer from modify means it succeeded.
        ASSERT_EQ(v->store().modify(QStringLiteral("dwmc_t.Text=") + quotedPropertyValue(QString::fromUtf8(label))), QString());
        uf_setdwedit(v.get());
        EXPECT_EQ(prop(*v, QStringLiteral("dwmc_t.Text")), QString::fromUtf8(expected));
        EXPECT_EQ(prop(*v, QStringLiteral("dwmc_t.Y")), QStringLiteral("66")) << "laid out either way";
    }
}

// The xylx caption holds both quotes and text shaped like a property assignment. It must land as
// plain label text, and the label colour must stay 128, showing that the caption was not read as a
// further modify setting.
TEST_P(EditStylingTest, LabelsTakeTheStoredCaptionExactly)
{
    setCaption(QStringLiteral("xylx"), QStringLiteral("医院'类型\" xylx_t.Color='255"));
    setCaption(QStringLiteral("xsw"), QVariant());
    auto v = view(QStringLiteral("t_form"));
    uf_setdwedit(v.get());
    const std::pair<const char *, QString> cases[] = {
        {"dwmc_t.Text", QStringLiteral("单位名称")},  // no colon of its own
        {"xylx_t.Text", QStringLiteral("医院'类型\" xylx_t.Color='255")},
        {"xsw_t.Text", QStringLiteral("Xsw:")},       // null caption
        {"yx_t.Text", QStringLiteral("Yx:")},         // no caption row
        {"mrlx_t.Text", QStringLiteral("默认收费类别")},
        {"xylx_t.Color", QStringLiteral("128")},      // required, not the quoted text's 255
    };
    for (const auto &[property, expected] : cases)
        EXPECT_EQ(prop(*v, QString::fromLatin1(property)), expected) << property;
}

// plain is an unstyled view of the same definition, used as the reference for yx and mrlx. Every
// other column gets the edit look: border 2, background mode 0 and colour gl_dweditcolor.
TEST_P(EditStylingTest, EditableLookSparesCheckBoxesAndRadioButtons)
{
    auto plain = view(QStringLiteral("t_form"));
    auto v = view(QStringLiteral("t_form"));
    uf_setdwedit(v.get());
    const QString edit = QString::number(gl_dweditcolor);
    for (const char *c : {"dwmc", "xylx", "tp", "xsw", "bz", "dz", "spjj"}) {
        const QString name = QString::fromLatin1(c);
        EXPECT_EQ(prop(*v, name + QStringLiteral(".Border")), QStringLiteral("2")) << c;
        EXPECT_EQ(prop(*v, name + QStringLiteral(".Background.Mode")), QStringLiteral("0")) << c;
        EXPECT_EQ(prop(*v, name + QStringLiteral(".Background.Color")), edit) << c;
    }
    for (const char *c : {"yx", "mrlx"}) {
        for (const char *p : {".Border", ".Background.Mode", ".Background.Color"}) {
            const QString property = QString::fromLatin1(c) + QString::fromLatin1(p);
            EXPECT_EQ(prop(*v, property), prop(*plain, property)) << property.toStdString();
        }
        // The spared columns are still laid out: their label y leaves the same remainder by 104 as
        // 66 does.
        EXPECT_EQ(prop(*v, QString::fromLatin1(c) + QStringLiteral("_t.Y")).toInt() % 104, 66 % 104) << "still laid out";
    }
}

// tp is made key and required by modify before styling. It joins dwmc and xylx with label colour
// 128, while the other labels keep the unstyled view's colour.
TEST_P(EditStylingTest, KeyAndRequiredLabelsAreDarkRed)
{
    auto plain = view(QStringLiteral("t_form"));
    auto v = view(QStringLiteral("t_form"));
    ASSERT_EQ(v->store().modify(QStringLiteral("tp.Key=yes tp.Edit.Required=yes")), QString());
    uf_setdwedit(v.get());
    const std::pair<const char *, bool> cases[] = {
        {"dwmc", true}, {"xylx", true}, {"tp", true}, {"xsw", false}, {"yx", false}, {"dz", false},
    };
    for (const auto &[column, red] : cases) {
        const QString property = QString::fromLatin1(column) + QStringLiteral("_t.Color");
        EXPECT_EQ(prop(*v, property), red ? QStringLiteral("128") : prop(*plain, property)) << column;
    }
}

// tp's width is set to 1 first to show that the styler recomputes it: char(120) gives 1200. The
// button is then placed at 463+1200+10. A button sits 10 above its field, so tp's field at 270
// gives 260 and spjj's at 894 gives 884.
TEST_P(EditStylingTest, SideButtonsStandBesideTheirFields)
{
    auto v = view(QStringLiteral("t_form"));
    ASSERT_EQ(v->store().modify(QStringLiteral("tp.Width=1")), QString());
    uf_setdwedit(v.get());
    // tp: char(120) in row 2; spjj: char(21) in row 8.
    EXPECT_EQ(prop(*v, QStringLiteral("tp.Y")), QStringLiteral("270"));
    EXPECT_EQ(prop(*v, QStringLiteral("b_tp.X")), QString::number(463 + 1200 + 10));
    EXPECT_EQ(prop(*v, QStringLiteral("b_tp.Y")), QStringLiteral("260"));
    EXPECT_EQ(prop(*v, QStringLiteral("b_spjj.X")), QString::number(463 + 800 + 10));
    EXPECT_EQ(prop(*v, QStringLiteral("b_spjj.Y")), QString::number(62 + 104 * 8 - 10));

    // Letter case counts for the side buttons.
    auto list = view(QStringLiteral("d_listdw"));  // neither column nor button: nothing to place
    uf_setdwedit(list.get());
    // describe answers "!" here, as it does for an object the view lacks, so no button was
    // created.
    EXPECT_EQ(prop(*list, QStringLiteral("b_tp.X")), QStringLiteral("!"));
}

// Each styler must accept a null view. A view with no columns keeps even its background colour,
// and its title stays at x 9.
TEST_P(EditStylingTest, NoColumnsNoChange)
{
    uf_setdwedit(nullptr);
    uf_setdweditnew(nullptr);
    uf_setdweditbak(nullptr);
    auto v = view(QStringLiteral("t_nocolumns"));
    const QString before = prop(*v, QStringLiteral("DataWindow.Color"));
    uf_setdwedit(v.get());
    uf_setdweditnew(v.get());
    uf_setdweditbak(v.get());
    EXPECT_EQ(prop(*v, QStringLiteral("DataWindow.Color")), before);
    EXPECT_EQ(prop(*v, QStringLiteral("title_t.X")), QStringLiteral("9"));
}

// Caller captions get a full-width colon appended, with their quotes kept. A label already ending
// in a full-width colon is not a default label and is left alone. Columns without a given caption
// keep their text with no database lookup, yet they are still laid out: xsw in row 3 lands at
// 66+312 = 378.
TEST_P(EditStylingTest, CallerCaptionsGoIntoDefaultLabelsWithAFullWidthColon)
{
    auto v = view(QStringLiteral("t_form"));
    ASSERT_EQ(v->store().modify(QStringLiteral("xylx_t.Text='xylx：'")), QString());
    uf_setdweditnew(v.get(), {{QStringLiteral("dwmc"), QStringLiteral("名'称")},
                              {QStringLiteral("xylx"), QStringLiteral("类型")},
                              {QStringLiteral("tp"), QStringLiteral("图片")}});
    const std::pair<const char *, QString> cases[] = {
        {"dwmc_t.Text", QStringLiteral("名'称：")},
        {"xylx_t.Text", QStringLiteral("xylx：")},   // not a default label
        {"tp_t.Text", QStringLiteral("图片：")},
        {"xsw_t.Text", QStringLiteral("Xsw:")},      // no caption given: nothing looked up
        {"mrlx_t.Text", QStringLiteral("Mrlx:")},
        {"xsw_t.Y", QStringLiteral("378")},
    };
    for (const auto &[property, expected] : cases)
        EXPECT_EQ(prop(*v, QString::fromLatin1(property)), expected) << property;
}

// Changes the working directory after the base SetUp and restores it before the base TearDown, so
// the base fixture works in the directory it started in.
class CaptionFileTest : public EditStylingTest {
protected:
    void SetUp() override
    {
        EditStylingTest::SetUp();
        previous = QDir::currentPath();
        QDir::setCurrent(dir.path());
    }
    void TearDown() override
    {
        QDir::setCurrent(previous);
        EditStylingTest::TearDown();
    }
    // Writes colname.txt as GBK into the temporary folder, which is also the working directory,
    // where uf_setdweditbak is expected to read it.
    void writeFile(const QString &text)
    {
        QFile f(dir.filePath(QStringLiteral("colname.txt")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(platform::text::toGbk(text));
    }
    QTemporaryDir dir;
    QString previous;
};

// Each file line holds a column, a tab and a caption, ending in CRLF. Columns with an entry close
// up into consecutive rows in column order: dwmc 0, tp 1, xsw 2, mrlx 3, and so on. An entry
// without a caption still claims a row but keeps the label text. Columns without an entry keep
// everything from the design.
TEST_P(CaptionFileTest, ColumnsWithoutAnEntryKeepTheirPlaceAndTheRestCloseUp)
{
    // No entry for xylx (the second column) nor for yx; a later dwmc entry does not count; xsw's
    // entry has no caption; labels are replaced whatever they showed.
    writeFile(QStringLiteral("dwmc\t单位'名称\r\nDWMC\t大写\r\ntp\t图片\r\nxsw\r\nmrlx\t类别\r\nbz\t备注\r\ndz\t地址\r\n"
                             "spjj\t简介\r\ndwmc\t重复\r\n"));
    auto plain = view(QStringLiteral("t_form"));
    auto v = view(QStringLiteral("t_form"));
    ASSERT_EQ(v->store().modify(QStringLiteral("tp_t.Text='随便'")), QString());
    uf_setdweditbak(v.get());
    EXPECT_EQ(prop(*v, QStringLiteral("DataWindow.Color")), QString::number(gl_color));
    struct Case { const char *column; int row; QString text; };
    const Case cases[] = {
        {"dwmc", 0, QStringLiteral("单位'名称：")}, {"xylx", -1, QStringLiteral("Xylx:")},
        {"tp", 1, QStringLiteral("图片：")},       {"xsw", 2, QStringLiteral("Xsw:")},
        {"yx", -1, QStringLiteral("Yx:")},          {"mrlx", 3, QStringLiteral("类别：")},
        {"bz", 4, QStringLiteral("备注：")},        {"dz", 5, QStringLiteral("地址：")},
        {"spjj", 6, QStringLiteral("简介：")},
    };
    for (const Case &c : cases) {
        const QString name = QString::fromLatin1(c.column);
        SCOPED_TRACE(c.column);
        EXPECT_EQ(prop(*v, name + QStringLiteral("_t.Text")), c.text);
        if (c.row >= 0) {
            EXPECT_EQ(rowOf(*v, name), c.row);
            continue;
        }
        // Skipped whole: design place, look and colour.
        for (const char *p : {"_t.X", "_t.Y", "_t.Color", ".X", ".Y", ".Width", ".Border", ".Background.Color"}) {
            const QString property = name + QString::fromLatin1(p);
            EXPECT_EQ(prop(*v, property), prop(*plain, property)) << property.toStdString();
        }
    }
    // b_tp follows tp into row 1, at 62+104−10 = 156.
    EXPECT_EQ(prop(*v, QStringLiteral("b_tp.Y")), QString::number(62 + 104 - 10));
}

// With no file, only the background colour changes; labels, places, colours, borders and buttons
// match the unstyled view. An empty file likewise leaves dwmc in its design place.
TEST_P(CaptionFileTest, WithoutTheFileOnlyTheBackgroundChanges)
{
    auto plain = view(QStringLiteral("t_form"));
    auto v = view(QStringLiteral("t_form"));
    uf_setdweditbak(v.get());
    EXPECT_EQ(prop(*v, QStringLiteral("DataWindow.Color")), QString::number(gl_color));
    for (const char *p : {"dwmc_t.Text", "dwmc_t.Y", "dwmc.Y", "xylx_t.Color", "dz.Border", "b_tp.X"})
        EXPECT_EQ(prop(*v, QString::fromLatin1(p)), prop(*plain, QString::fromLatin1(p))) << p;

    writeFile(QString());
    auto empty = view(QStringLiteral("t_form"));
    uf_setdweditbak(empty.get());
    EXPECT_EQ(prop(*empty, QStringLiteral("dwmc.Y")), prop(*plain, QStringLiteral("dwmc.Y")));
}

// Both suites run once per engine and use gtest's default numeric instance names.
INSTANTIATE_TEST_SUITE_P(Engines, EditStylingTest, ::testing::ValuesIn(testing_support::databaseEngines()));
INSTANTIATE_TEST_SUITE_P(Engines, CaptionFileTest, ::testing::ValuesIn(testing_support::databaseEngines()));

} // namespace
