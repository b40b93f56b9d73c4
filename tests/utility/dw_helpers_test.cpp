// Form labels from colname, the display-only switch, the row's picture, weekday names and the
// byte number list.
#include "platform/dataview/definition.h"
#include "platform/dataview/view.h"
#include "platform/ui/scripted_responder.h"
#include "tests/support/database.h"
#include "utility/dw_helpers.h"
#include "utility/globals.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace platform::dataview;
using testing_support::TestDatabase;

namespace {

// A form with default labels "<column>:" in several spellings, a caption, other words, and the
// picture convention (column tp, picture p_tp).
const char *const kForm = R"(
view t_labels layout=freeform units=layout
band detail height=900
column dwmc type=char(40) x=400 y=10 width=600 height=60 tabsequence=10
column xm   type=char(20) x=400 y=90 width=600 height=60 tabsequence=20
column dz   type=char(60) x=400 y=170 width=600 height=60 tabsequence=30
column lxdh type=char(20) x=400 y=250 width=600 height=60 tabsequence=40
column bz   type=char(50) x=400 y=330 width=600 height=60 tabsequence=50
column czdh type=char(20) x=400 y=410 width=600 height=60 tabsequence=60
column ts   type=number   x=400 y=490 width=600 height=60 tabsequence=70
column tp   type=char(100) x=400 y=570 width=600 height=60 tabsequence=80 edit.displayonly=yes
text dwmc_t x=10 y=10  width=300 height=60 text="Dwmc:"
text xm_t   x=10 y=90  width=300 height=60 text="XM:"
text dz_t   x=10 y=170 width=300 height=60 text="dz"
text lxdh_t x=10 y=250 width=300 height=60 text="联系电话"
text bz_t   x=10 y=330 width=300 height=60 text="bz:"
text czdh_t x=10 y=410 width=300 height=60 text="czdh :"
text ts_t   x=10 y=490 width=300 height=60 text="Ts:"
picture p_tp x=1100 y=10 width=400 height=400 filename="start.bmp" tag=start
)";

// The same without a tp column.
const char *const kNoPicture = R"(
view t_nopic layout=freeform units=layout
band detail height=200
column tupian type=char(100) x=400 y=10 width=600 height=60 tabsequence=10
picture p_tp x=1100 y=10 width=400 height=400 filename="start.bmp" tag=start
)";

// Parses the text into a fresh ViewDef. A parse failure is recorded as a non-fatal expectation
// carrying the parser's message, and the definition is still returned, so the test goes on and
// fails later at its own checks.
std::shared_ptr<const ViewDef> definition(const char *text)
{
    auto def = std::make_shared<ViewDef>();
    QString error;
    EXPECT_TRUE(parseViewDefinition(QString::fromUtf8(text), def.get(), &error)) << error.toStdString();
    return def;
}

// Each call builds a separate view from its own parse, so a test can style one view and compare it
// with another untouched one. setDefinition must answer 1.
std::unique_ptr<DataView> view(const char *text)
{
    auto v = std::make_unique<DataView>();
    EXPECT_EQ(v->store().setDefinition(definition(text)), 1);
    return v;
}

// Every check reads a property as text through describe, so numbers are compared in their printed
// form, such as "10" for an X of 10.
QString property(DataView &v, const QString &name)
{
    return v.store().describe(name);
}

} // namespace

// --- labels from colname ----------------------------------------------------------------------

class FormCaptions : public ::testing::TestWithParam<QString> {
protected:
    // The order matters. The schema is created first, then the caption edits are committed through
    // the fixture's own transaction, and only then are the globals reset and the shared sqlca
    // connected to the same database by its connect string. This way the helpers read the edited
    // captions and not the delivered ones.
    void SetUp() override
    {
        db = std::make_unique<TestDatabase>(GetParam());
        ASSERT_TRUE(db->ok()) << db->error().toStdString();
        ASSERT_TRUE(db->createSchema(false)) << db->error().toStdString();
        auto &tr = db->tr();
        // dwmc, dz, lxdh and czdh have delivered captions; xm's is replaced by one with both quote
        // characters, the delivered row of bz loses its caption; ts has no row.
        ASSERT_EQ(tr.execute(QStringLiteral("update colname set colnme = ? where colid = ?"),
                             {QStringLiteral("病人'姓名\"~"), QStringLiteral("xm")}), 0)
            << tr.SQLErrText.toStdString();
        ASSERT_EQ(tr.execute(QStringLiteral("update colname set colnme = null where colid = ?"), {QStringLiteral("bz")}), 0)
            << tr.SQLErrText.toStdString();
        ASSERT_EQ(tr.commit(), 0);
        resetGlobals();
        sqlca.DBParm = QStringLiteral("ConnectString='%1'").arg(db->connectString());
        ASSERT_EQ(sqlca.connect(), 0) << sqlca.SQLErrText.toStdString();
    }
    // sqlca is a shared global, so each test leaves it disconnected and the next SetUp connects it
    // again.
    void TearDown() override { sqlca.disconnect(); }
    // Reads a column's stored caption through the fixture's transaction rather than sqlca, then
    // rolls back so no read stays open. A missing row or a null caption gives an empty string
    // through QVariantList::value and toString.
    QString delivered(const QString &column)
    {
        QVariantList row;
        db->tr().selectInto(QStringLiteral("select colnme from colname where colid = ?"), {column}, row);
        db->tr().rollback();
        return row.value(0).toString();
    }
    std::unique_ptr<TestDatabase> db;
    // Records any message box the helpers raise. The tests check that it stays empty, showing that
    // failed or odd lookups pass silently.
    platform::ui::ScriptedResponder responder;
};

// A label is replaced only when its text is the column name directly followed by an ASCII colon,
// compared without regard to case, and a non-null caption exists. The title argument leaves no
// mark on any label checked here.
TEST_P(FormCaptions, OnlyDefaultColumnColonLabelsTakeTheCaption)
{
    auto v = view(kForm);
    // Guards the first case: if the delivered schema had no caption for dwmc, the expected value
    // would be empty and the case would prove nothing.
    ASSERT_FALSE(delivered(QStringLiteral("dwmc")).isEmpty());
    uf_setdwcolname(v.get(), QStringLiteral("ignored title"));
    struct Case {
        const char *label;
        QString expected;
    } cases[] = {
        {"dwmc_t", delivered(QStringLiteral("dwmc"))},          // "Dwmc:": case aside, the default label
        {"xm_t", QStringLiteral("病人'姓名\"~")},                // quotes stay part of the caption
        {"dz_t", QStringLiteral("dz")},                          // no colon: not a default label
        {"lxdh_t", QStringLiteral("联系电话")},                   // already a caption
        {"bz_t", QStringLiteral("bz:")},                         // null caption: keeps its text
        {"czdh_t", QStringLiteral("czdh :")},                    // a blank before the colon
        {"ts_t", QStringLiteral("Ts:")},                         // no colname row
    };
    // Each label is read back under its own name plus ".Text". The streamed label names the
    // failing case.
    for (const Case &c : cases)
        EXPECT_EQ(property(*v, QString::fromUtf8(c.label) + QStringLiteral(".Text")), c.expected) << c.label;
    // The quoted caption set nothing else.
    EXPECT_EQ(property(*v, QStringLiteral("xm_t.X")), QStringLiteral("10"));
    EXPECT_EQ(property(*v, QStringLiteral("xm_t.Width")), QStringLiteral("300"));

    // A second call finds no default label left and changes nothing.
    uf_setdwcolname(v.get(), QString());
    EXPECT_EQ(property(*v, QStringLiteral("xm_t.Text")), QStringLiteral("病人'姓名\"~"));
    // No box was raised across both calls, even for the caption holding both quote characters.
    EXPECT_TRUE(responder.boxes().isEmpty());
}

// sqlca is disconnected before the view is built, so every caption lookup fails. Each label keeps
// its design text, and the empty responder shows that the failure is silent.
TEST_P(FormCaptions, NoConnectionLeavesEveryLabel)
{
    sqlca.disconnect();
    auto v = view(kForm);
    uf_setdwcolname(v.get(), QString());
    EXPECT_EQ(property(*v, QStringLiteral("dwmc_t.Text")), QStringLiteral("Dwmc:"));
    EXPECT_EQ(property(*v, QStringLiteral("xm_t.Text")), QStringLiteral("XM:"));
    EXPECT_TRUE(responder.boxes().isEmpty());
}

// Runs every FormCaptions test once per engine from databaseEngines, naming each instance after
// the engine string so the failing engine is visible.
INSTANTIATE_TEST_SUITE_P(Engines, FormCaptions, ::testing::ValuesIn(testing_support::databaseEngines()),
                         [](const auto &engine) { return engine.param.toStdString(); });

// --- display-only switch ----------------------------------------------------------------------

TEST(DisplayOnlySwitch, TrueMakesEveryColumnEditableFalseOrNullDisplayOnly)
{
    auto v = view(kForm);
    // One row is inserted and the view is shown and sized, so that setColumn below has a row and
    // an on-screen view in which to open an editor.
    v->store().insertRow(0);
    v->resize(900, 700);
    v->show();
    const QStringList columns{QStringLiteral("dwmc"), QStringLiteral("xm"), QStringLiteral("dz"), QStringLiteral("lxdh"),
                              QStringLiteral("bz"), QStringLiteral("czdh"), QStringLiteral("ts"), QStringLiteral("tp")};
    struct Case {
        std::optional<bool> flag;
        bool editable;
    } cases[] = {{true, true}, {false, false}, {true, true}, {std::nullopt, false}};
    for (const Case &c : cases) {
        uf_ifdwedit(v.get(), c.flag);
        const char *flag = !c.flag ? "null" : *c.flag ? "true" : "false";
        // Columns are addressed by number, #1 to #8 in declaration order; k-1 picks the matching
        // name for the editor check and the failure message.
        for (int k = 1; k <= columns.size(); ++k) {
            const QString &name = columns[k - 1];
            EXPECT_EQ(property(*v, QStringLiteral("#%1.Edit.DisplayOnly").arg(k)),
                      c.editable ? QStringLiteral("no") : QStringLiteral("yes"))
                << flag << " " << name.toStdString();
            // The view itself offers an editor only on an editable column.
            v->setColumn(name);
            // An editable column must both become the current column and get an editor. For a
            // display-only column the expression must be false.
            EXPECT_EQ(v->getColumnName() == name && v->editor() != nullptr, c.editable) << flag << " " << name.toStdString();
        }
    }
}

// --- picture of the current row ---------------------------------------------------------------

class RowPicture : public ::testing::Test {
protected:
    // Moves the working directory into the temporary folder and creates empty files there: a.bmp,
    // a name with both quote characters, and pics/b.bmp. Relative tp values then resolve against
    // this folder, and an empty file is enough for the existence check.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        previous = QDir::currentPath();
        QDir::setCurrent(dir.path());
        for (const char *name : {"a.bmp", "O'Brien \"x\".bmp"}) {
            QFile f(QString::fromUtf8(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        ASSERT_TRUE(QDir().mkpath(QStringLiteral("pics")));
        QFile inFolder(QStringLiteral("pics/b.bmp"));
        ASSERT_TRUE(inFolder.open(QIODevice::WriteOnly));
    }
    // Restores the old working directory before the QTemporaryDir member is destroyed and removes
    // the folder, because members outlive TearDown.
    void TearDown() override { QDir::setCurrent(previous); }
    // The fallback the helper is expected to set is an absolute path built from the current
    // directory; the file itself need not exist.
    QString defaultPicture() const { return QDir::currentPath() + QStringLiteral("/Resource/zwtp.bmp"); }
    QTemporaryDir dir;
    QString previous;
};

// Each case uses a fresh view with one row and sets tp to the case value. A name that exists as a
// file is kept as stored, relative and with any backslash, and the tag gets the same text. Null,
// empty, blank, padded, missing or folder names fall back to the default picture with tag
// zwtp.bmp, so blanks are not trimmed before the existence check.
TEST_F(RowPicture, ShowsTheNamedFileOrTheDefaultPicture)
{
    struct Case {
        QVariant tp;
        QString filename;  // empty: the default picture
        QString tag;
    } cases[] = {
        {QStringLiteral("a.bmp"), QStringLiteral("a.bmp"), QStringLiteral("a.bmp")},
        {QStringLiteral("O'Brien \"x\".bmp"), QStringLiteral("O'Brien \"x\".bmp"), QStringLiteral("O'Brien \"x\".bmp")},
        {QStringLiteral("pics\\b.bmp"), QStringLiteral("pics\\b.bmp"), QStringLiteral("pics\\b.bmp")},
        {QVariant(), {}, QStringLiteral("zwtp.bmp")},
        {QStringLiteral(""), {}, QStringLiteral("zwtp.bmp")},
        {QStringLiteral("   "), {}, QStringLiteral("zwtp.bmp")},
        {QStringLiteral("missing.bmp"), {}, QStringLiteral("zwtp.bmp")},
        {QStringLiteral("a.bmp  "), {}, QStringLiteral("zwtp.bmp")},  // the name with its blanks is no file
        {QStringLiteral(" a.bmp"), {}, QStringLiteral("zwtp.bmp")},
        {QStringLiteral("pics"), {}, QStringLiteral("zwtp.bmp")},     // a folder is no picture file
    };
    for (const Case &c : cases) {
        auto v = view(kForm);
        // The row number returned by insertRow is reused for setItem and setRow, so the case does
        // not depend on where the row lands.
        const long row = v->store().insertRow(0);
        ASSERT_EQ(v->store().setItem(row, QStringLiteral("tp"), c.tp), 1);
        ASSERT_EQ(v->setRow(row), 1);
        uf_listdwpic(v.get());
        const std::string label = c.tp.isNull() ? "null" : c.tp.toString().toStdString();
        // A found file is compared with the name as stored, while the fallback is compared with
        // the absolute default path.
        EXPECT_EQ(property(*v, QStringLiteral("p_tp.filename")), c.filename.isEmpty() ? defaultPicture() : c.filename) << label;
        EXPECT_EQ(property(*v, QStringLiteral("p_tp.tag")), c.tag) << label;
    }
}

// insertRow(0) twice gives rows 1 and 2: row 1 names a missing file and row 2 an existing one.
// Moving the current row and calling again shows that the picture follows the current row and that
// a later call overwrites an earlier result.
TEST_F(RowPicture, ReadsTheCurrentRowOnly)
{
    auto v = view(kForm);
    v->store().insertRow(0);
    v->store().insertRow(0);
    v->store().setItem(1, QStringLiteral("tp"), QStringLiteral("missing.bmp"));
    v->store().setItem(2, QStringLiteral("tp"), QStringLiteral("a.bmp"));
    ASSERT_EQ(v->setRow(2), 1);
    uf_listdwpic(v.get());
    EXPECT_EQ(property(*v, QStringLiteral("p_tp.filename")), QStringLiteral("a.bmp"));
    ASSERT_EQ(v->setRow(1), 1);
    uf_listdwpic(v.get());
    EXPECT_EQ(property(*v, QStringLiteral("p_tp.filename")), defaultPicture());
}

// Covers three do-nothing cases. A view without rows has no current row. A view has a picture but
// no column named tp. Each helper receives a null view. The picture keeps its design filename and
// tag, and the null calls only need to return without crashing.
TEST_F(RowPicture, NoCurrentRowNoTpColumnOrNoViewChangesNothing)
{
    auto empty = view(kForm);
    uf_listdwpic(empty.get());
    EXPECT_EQ(property(*empty, QStringLiteral("p_tp.filename")), QStringLiteral("start.bmp"));
    EXPECT_EQ(property(*empty, QStringLiteral("p_tp.tag")), QStringLiteral("start"));

    auto other = view(kNoPicture);
    other->store().insertRow(0);
    other->store().setItem(1, QStringLiteral("tupian"), QStringLiteral("a.bmp"));
    ASSERT_EQ(other->setRow(1), 1);
    uf_listdwpic(other.get());
    EXPECT_EQ(property(*other, QStringLiteral("p_tp.filename")), QStringLiteral("start.bmp"));
    EXPECT_EQ(property(*other, QStringLiteral("p_tp.tag")), QStringLiteral("start"));

    uf_listdwpic(nullptr);
    uf_ifdwedit(nullptr, true);
    uf_setdwcolname(nullptr, QString());
}

// --- texts ------------------------------------------------------------------------------------

TEST(WeekdayName, EveryDayOfAWeekAndANullDate)
{
    // Seven consecutive days cover each weekday name once, one more date checks another year, and
    // a default-constructed QDate gives an empty string.
    const struct {
        QDate date;
        const char *name;
    } cases[] = {
        {QDate(2013, 5, 5), "星期日"},  {QDate(2013, 5, 6), "星期一"}, {QDate(2013, 5, 7), "星期二"},
        {QDate(2013, 5, 8), "星期三"},  {QDate(2013, 5, 9), "星期四"}, {QDate(2013, 5, 10), "星期五"},
        {QDate(2013, 5, 11), "星期六"}, {QDate(2000, 2, 29), "星期二"}, {QDate(), ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(uf_week(c.date), QString::fromUtf8(c.name)) << c.date.toString(Qt::ISODate).toStdString();
}

TEST(ByteNumberList, EachByteWithItsPositionAndMirrorByte)
{
    // For text of n GBK bytes, position i (counted from 1) yields i + byte i + byte n−i. The last
    // term is dropped when n−i is 0, and the numbers are joined by commas. For the two bytes D6 D0
    // (214, 208): 1+214+214=429, then 2+208=210. Null and empty text both give an empty list.
    const struct {
        QString text;
        const char *list;
    } cases[] = {
        {QStringLiteral("abc"), "196,197,102"},  // 1+97+98, 2+98+97, 3+99+(nothing before the first byte)
        {QStringLiteral("a"), "98"},
        {QStringLiteral("中"), "429,210"},       // GBK D6 D0, bytes counted unsigned
        {QStringLiteral("a b"), "130,131,101"},  // 1+97+32, 2+32+97, 3+98
        {QString(), ""},
        {QStringLiteral(""), ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(uf_change(c.text).toStdString(), std::string(c.list)) << c.text.toStdString();
}
