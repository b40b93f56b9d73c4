#include "platform/dataview/format.h"
#include "platform/dataview/store.h"
#include "platform/dataview/store_detail.h"
#include "platform/dataview/values.h"
#include "platform/dataview/view.h"
#include "platform/ui/scripted_responder.h"
#include "tests/support/database.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>

#include <sys/mman.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <numeric>
#include <tuple>

using namespace platform::dataview;
using testing_support::TestDatabase;

namespace {

const QString fixtures = QStringLiteral(QUILLON_SOURCE_DIR "/tests/platform/dataview/fixtures");

class StoreTest : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        addViewSearchPath(fixtures);
        db = std::make_unique<TestDatabase>(GetParam());
        ASSERT_TRUE(db->ok()) << db->error().toStdString();
        ASSERT_TRUE(db->createSchema(false)) << db->error().toStdString();
        auto &tr = db->tr();
        const QVariantList rows[] = {
            {QStringLiteral("内科"), 1.0, 0.0, QStringLiteral("门诊部")},
            {QStringLiteral("外科"), 1.0, 12.5, QStringLiteral("O'Brien's ward")},
            {QStringLiteral("儿科"), 0.0, QVariant(), QVariant()},
        };
        for (const auto &r : rows)
            ASSERT_EQ(tr.execute(QStringLiteral("insert into ks (ks, iftygs, bt, bz) values (?, ?, ?, ?)"), r), 0)
                << tr.SQLErrText.toStdString();
        ASSERT_EQ(tr.commit(), 0);
    }
    std::unique_ptr<DataStore> store(const QString &view)
    {
        auto s = std::make_unique<DataStore>();
        EXPECT_EQ(s->setDataObject(view), 1) << s->lastError().toStdString();
        s->setTransaction(&db->tr());
        return s;
    }
    QStringList departments()
    {
        QStringList names;
        auto c = db->tr().select(QStringLiteral("select ks, bt from ks order by ks"));
        while (c.next())
            names << c.value(0).toString() + QLatin1Char('=') + (c.value(1).isValid() ? QString::number(c.value(1).toDouble()) : QStringLiteral("null"));
        db->tr().rollback();
        return names;
    }
    std::unique_ptr<TestDatabase> db;
    platform::ui::ScriptedResponder responder;
};

// The arenas' limit lowered for a test, so that a few texts meet it.
class ArenaLimit {
public:
    explicit ArenaLimit(std::size_t bytes) { platform::dataview::storedetail::arenaLimit = bytes; }
    ~ArenaLimit() { platform::dataview::storedetail::arenaLimit = platform::dataview::storedetail::kArenaLimit; }
    ArenaLimit(const ArenaLimit &) = delete;
    ArenaLimit &operator=(const ArenaLimit &) = delete;
};

TEST_P(StoreTest, RetrievesWithArgumentsAndChineseValues)
{
    auto s = store(QStringLiteral("t_ks"));
    EXPECT_EQ(s->retrieve({QStringLiteral("%")}), 3);
    EXPECT_EQ(s->retrieve({QStringLiteral("门诊%")}), 1);
    EXPECT_EQ(s->getItemString(1, QStringLiteral("ks")), QStringLiteral("内科"));
    EXPECT_EQ(s->getItemNumber(1, QStringLiteral("iftygs")), 1.0);
    EXPECT_EQ(s->getItemStatus(1, 0), Status::NotModified);
    EXPECT_EQ(s->retrieve({QStringLiteral("O'Brien%")}), 1) << "a quote in an argument is a value, not SQL";
    EXPECT_EQ(s->getItemString(1, QStringLiteral("bz")), QStringLiteral("O'Brien's ward"));
    // The delivered unit row through the view the start-up reads.
    auto dw = store(QStringLiteral("d_listdw"));
    ASSERT_EQ(dw->retrieve(), 1);
    EXPECT_FALSE(dw->getItemString(1, QStringLiteral("dwmc")).isEmpty());
    EXPECT_EQ(dw->getItem(1, QStringLiteral("xsw")).typeId(), QMetaType::LongLong);
    EXPECT_TRUE(responder.boxes().isEmpty());
}

TEST_P(StoreTest, UpdateWritesNewChangedRekeyedAndDeletedRows)
{
    auto s = store(QStringLiteral("t_ks"));
    ASSERT_EQ(s->retrieve({QStringLiteral("%")}), 3);
    s->setSort(QStringLiteral("ks A"));
    s->sort();  // 儿科, 内科, 外科 by code point
    ASSERT_EQ(s->getItemString(1, QStringLiteral("ks")), QStringLiteral("儿科"));
    // Change a value, change a key, delete one, add one.
    EXPECT_EQ(s->setItem(1, QStringLiteral("bt"), 7.25), 1);
    EXPECT_EQ(s->setItem(2, QStringLiteral("ks"), QStringLiteral("内一科")), 1);
    EXPECT_EQ(s->deleteRow(3), 1);
    const long r = s->insertRow(0);
    ASSERT_EQ(r, 3);
    EXPECT_EQ(s->getItemStatus(r, 0), Status::New);
    s->setItem(r, QStringLiteral("ks"), QStringLiteral("外科"));  // the deleted row's key, taken again
    s->setItem(r, QStringLiteral("bt"), QStringLiteral("1,234.5"));
    EXPECT_EQ(s->getItemStatus(r, 0), Status::NewModified);
    EXPECT_EQ(s->getItem(2, QStringLiteral("ks"), Buffer::Primary, true).toString(), QStringLiteral("内科"));
    EXPECT_EQ(s->modifiedCount(), 3);
    EXPECT_EQ(s->deletedCount(), 1);

    ASSERT_EQ(s->update(), 1) << s->lastError().toStdString();
    ASSERT_EQ(db->tr().commit(), 0);
    s->resetUpdate();
    EXPECT_EQ(departments(), (QStringList{QStringLiteral("儿科=7.25"), QStringLiteral("内一科=0"), QStringLiteral("外科=1234.5")}));
    EXPECT_EQ(s->modifiedCount(), 0);
    EXPECT_EQ(s->deletedCount(), 0);

    // Nothing left to write: a second update writes nothing.
    EXPECT_EQ(s->update(), 1);
    EXPECT_TRUE(responder.boxes().isEmpty());
}

TEST_P(StoreTest, FailedUpdateRolledBackLeavesRowsUnsavedAndRetrySucceeds)
{
    auto s = store(QStringLiteral("t_ks"));
    ASSERT_EQ(s->retrieve({QStringLiteral("%")}), 3);
    int handled = 0;
    DbError seen;
    s->dbErrorHandler = [&](const DbError &e) { ++handled; seen = e; return 1; };
    const long a = s->insertRow(0);
    s->setItem(a, QStringLiteral("ks"), QStringLiteral("眼科"));
    const long b = s->insertRow(0);
    s->setItem(b, QStringLiteral("ks"), QStringLiteral("内科"));  // duplicate key
    EXPECT_EQ(s->update(), -1);
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(seen.buffer, Buffer::Primary);
    EXPECT_EQ(seen.row, b);
    EXPECT_FALSE(seen.text.isEmpty());
    // A duplicate key is told apart from other failures by its state, on every engine.
    EXPECT_TRUE(seen.sqlState.startsWith(QLatin1String("23"))) << seen.sqlState.toStdString();
    EXPECT_TRUE(db->tr().isUniqueViolation());
    EXPECT_TRUE(responder.boxes().isEmpty()) << "the handler suppressed the default report";
    ASSERT_EQ(db->tr().rollback(), 0);
    EXPECT_EQ(departments().size(), 3) << "the first insert was rolled back";
    EXPECT_EQ(s->getItemStatus(a, 0), Status::NewModified) << "rows stay unsaved after the rollback";

    s->setItem(b, QStringLiteral("ks"), QStringLiteral("骨科"));
    ASSERT_EQ(s->update(), 1);
    ASSERT_EQ(db->tr().commit(), 0);
    s->resetUpdate();
    EXPECT_EQ(departments().size(), 5);

    // Without a handler the engine reports the error itself.
    s->dbErrorHandler = nullptr;
    const long c = s->insertRow(0);
    s->setItem(c, QStringLiteral("ks"), QStringLiteral("骨科"));
    EXPECT_EQ(s->update(), -1);
    EXPECT_EQ(responder.boxes().size(), 1);
    db->tr().rollback();
}

TEST_P(StoreTest, AFailedUpdateHoldsNothingWhileItsMessageWaitsForTheUser)
{
    // Another workstation on the same database saves while this one's error box is still open.
    auto other = db->connectAgain();
    ASSERT_NE(other, nullptr);
    auto s = store(QStringLiteral("t_ks"));
    ASSERT_EQ(s->retrieve({QStringLiteral("%")}), 3);
    int otherSaved = -2;
    QString otherWhy;
    s->dbErrorHandler = [&](const DbError &) {
        otherSaved = other->execute(QStringLiteral("insert into ks (ks, iftygs) values (?, ?)"), {QStringLiteral("急诊科"), 1});
        if (otherSaved == 0)
            otherSaved = other->commit();
        otherWhy = other->SQLErrText;
        return 1;
    };
    const long a = s->insertRow(0);
    s->setItem(a, QStringLiteral("ks"), QStringLiteral("眼科"));
    const long b = s->insertRow(0);
    s->setItem(b, QStringLiteral("ks"), QStringLiteral("内科"));  // a key stored already
    EXPECT_EQ(s->update(), -1);
    EXPECT_EQ(otherSaved, 0) << otherWhy.toStdString();
    // The caller still reads why the update failed, and nothing of it is stored.
    EXPECT_TRUE(db->tr().isUniqueViolation());
    const QStringList stored = departments();
    EXPECT_EQ(stored.size(), 4) << stored.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(stored.join(QLatin1Char(',')).contains(QStringLiteral("急诊科")));
    EXPECT_FALSE(stored.join(QLatin1Char(',')).contains(QStringLiteral("眼科")));
    EXPECT_EQ(s->getItemStatus(a, 0), Status::NewModified);
}

TEST_P(StoreTest, ManyRowsAndATextLongerThanDeclaredRetrieveWhole)
{
    auto &tr = db->tr();
    // SQLite keeps whatever it is given; the store must not cut it to the declared size.
    const QString longRemark = GetParam() == QLatin1String("sqlite") ? QString(60, QChar(0x957F)) : QStringLiteral("长");
    for (int i = 0; i < 1200; ++i)
        ASSERT_EQ(tr.execute(QStringLiteral("insert into ks (ks, bt, bz) values (?, ?, ?)"),
                             {QStringLiteral("K%1").arg(i, 4, 10, QLatin1Char('0')), i * 0.25,
                              i == 700 ? longRemark : QStringLiteral("r%1").arg(i)}), 0);
    ASSERT_EQ(tr.commit(), 0);
    auto s = store(QStringLiteral("t_ks"));
    ASSERT_EQ(s->retrieve({QStringLiteral("%")}), 1203);
    s->setSort(QStringLiteral("ks A"));
    s->sort();
    for (long r = 1; r <= 1200; ++r) {
        ASSERT_EQ(s->getItemString(r, QStringLiteral("ks")), QStringLiteral("K%1").arg(r - 1, 4, 10, QLatin1Char('0')));
        ASSERT_EQ(s->getItemNumber(r, QStringLiteral("bt")), (r - 1) * 0.25);
        ASSERT_EQ(s->getItemString(r, QStringLiteral("bz")), r - 1 == 700 ? longRemark : QStringLiteral("r%1").arg(r - 1));
    }
    tr.rollback();
}

TEST_P(StoreTest, TextsComeBackAsStoredAndBrokenBytesAsReplacementCharacters)
{
    auto &tr = db->tr();
    const QString marked = QStringLiteral("\uFEFF带标记"), wide = QStringLiteral("表情\U0001F600\U00020000");
    ASSERT_EQ(tr.execute(QStringLiteral("insert into ks (ks, bz) values (?, ?)"), {QStringLiteral("标记"), marked}), 0);
    ASSERT_EQ(tr.execute(QStringLiteral("insert into ks (ks, bz) values (?, ?)"), {QStringLiteral("宽字"), wide}), 0);
    const bool sqlite = GetParam() == QLatin1String("sqlite");
    // SQLite keeps bytes that are not UTF-8 in a text; a server refuses them.
    if (sqlite)
        ASSERT_EQ(tr.execute(QStringLiteral("insert into ks (ks, bz) values ('坏字', cast(x'61ff62c3' as text))")), 0)
            << tr.SQLErrText.toStdString();
    ASSERT_EQ(tr.commit(), 0);
    auto s = store(QStringLiteral("t_ks"));
    ASSERT_EQ(s->retrieve({QStringLiteral("%")}), sqlite ? 6 : 5);
    ASSERT_EQ(s->setSort(QStringLiteral("ks A")), 1);
    ASSERT_EQ(s->sort(), 1);
    auto remarkOf = [&](const QString &ks) {
        const long row = s->find(QStringLiteral("ks = '%1'").arg(ks), 1, s->rowCount());
        return row > 0 ? s->getItemString(row, QStringLiteral("bz")) : QStringLiteral("(missing)");
    };
    EXPECT_EQ(remarkOf(QStringLiteral("标记")), marked);
    EXPECT_EQ(remarkOf(QStringLiteral("宽字")), wide);
    if (sqlite)
        EXPECT_EQ(remarkOf(QStringLiteral("坏字")), QStringLiteral("a\uFFFDb\uFFFD"));
    tr.rollback();
}

// A retrieval whose texts would take a column past its limit fails as a whole: told once, no row
// half read, and the next retrieval reads again. Met here under a limit of a few bytes.
TEST_P(StoreTest, ARetrievalPastAColumnsLimitOfTextsFailsAsAWhole)
{
    auto s = store(QStringLiteral("t_ks"));
    std::vector<DbError> told;
    s->dbErrorHandler = [&](const DbError &e) {
        told.push_back(e);
        return 1;
    };
    {
        // The remarks 门诊部 and O'Brien's ward take 25 bytes, each after a byte of length; the
        // departments 21.
        const ArenaLimit limit(22);
        EXPECT_EQ(s->retrieve({QStringLiteral("%")}), -1);
    }
    EXPECT_EQ(s->rowCount(), 0);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].code, -1);
    EXPECT_TRUE(told[0].text.contains(QStringLiteral("bz 列的文字超出了"))) << told[0].text.toStdString();
    EXPECT_EQ(s->lastDbError().text, told[0].text);
    ASSERT_EQ(s->retrieve({QStringLiteral("%")}), 3);
    QStringList remarks;
    for (long r = 1; r <= 3; ++r)
        remarks << s->getItemString(r, QStringLiteral("bz"));
    EXPECT_TRUE(remarks.contains(QStringLiteral("O'Brien's ward"))) << remarks.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(told.size(), 1u);

    // A crosstab pivoted as its cells are read, whose names (14 bytes) or items (20) pass the limit.
    auto &tr = db->tr();
    for (const auto &[xlh, xm, item] : {std::tuple{"A0001", "张三", "西药费"}, std::tuple{"A0002", "李四", "挂号费"}}) {
        ASSERT_EQ(tr.execute(QStringLiteral("insert into sfsj (xlh, xm, zf) values (?, ?, ?)"),
                             {QString::fromUtf8(xlh), QString::fromUtf8(xm), QStringLiteral("否")}), 0);
        ASSERT_EQ(tr.execute(QStringLiteral("insert into sjsfxm (xlh, sfxm2, je) values (?, ?, ?)"), {QString::fromUtf8(xlh), QString::fromUtf8(item), 1.5}), 0);
        ASSERT_EQ(tr.execute(QStringLiteral("insert into sfxm (sfxm2, sfxm, choose) values (?, ?, ?)"), {QString::fromUtf8(item), QStringLiteral("其他"), 1}), 0);
    }
    ASSERT_EQ(tr.commit(), 0);
    auto crosstab = store(QStringLiteral("t_cross"));
    crosstab->dbErrorHandler = s->dbErrorHandler;
    {
        const ArenaLimit limit(13);
        EXPECT_EQ(crosstab->retrieve({QStringLiteral("否")}), -1);
    }
    EXPECT_EQ(crosstab->rowCount(), 0);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_TRUE(told[1].text.contains(QStringLiteral("列的文字超出了"))) << told[1].text.toStdString();
    EXPECT_EQ(crosstab->retrieve({QStringLiteral("否")}), 2);
}

TEST_P(StoreTest, CopiedRowsAreNewRowsOfTheTarget)
{
    auto from = store(QStringLiteral("t_ks"));
    const long a = from->insertRow(0);
    from->setItem(a, QStringLiteral("ks"), QStringLiteral("口腔科"));
    from->setItem(a, QStringLiteral("bt"), 3.5);
    const long b = from->insertRow(0);
    from->setItem(b, QStringLiteral("ks"), QStringLiteral("皮肤科"));
    auto to = store(QStringLiteral("t_ks"));
    ASSERT_EQ(from->rowsCopy(1, 2, Buffer::Primary, *to, 1, Buffer::Primary), 1);
    EXPECT_EQ(from->rowCount(), 2) << "copying leaves the source as it was";
    ASSERT_EQ(to->rowCount(), 2);
    EXPECT_EQ(to->getItemStatus(1, 0), Status::NewModified);
    EXPECT_EQ(to->getItemNumber(1, QStringLiteral("bt")), 3.5);
    EXPECT_EQ(from->rowsCopy(2, 3, Buffer::Primary, *to, 1, Buffer::Primary), -1) << "no row 3";
    ASSERT_EQ(to->update(), 1);
    ASSERT_EQ(db->tr().commit(), 0);
    EXPECT_EQ(departments().size(), 5);
}

TEST_P(StoreTest, RowsInADeleteBufferAreDeletedOnlyWhenTheyWereRead)
{
    // Read: 儿科, 内科, 外科 (sorted). New rows never reached the database.
    auto s = store(QStringLiteral("t_ks"));
    auto other = store(QStringLiteral("t_ks"));
    ASSERT_EQ(s->setSort(QStringLiteral("ks A")), 1);
    ASSERT_EQ(s->retrieve({QStringLiteral("%")}), 3);
    DbError seen;
    s->dbErrorHandler = other->dbErrorHandler = [&](const DbError &e) { seen = e; return 1; };

    const struct { const char *what; std::function<void()> move; } steps[] = {
        {"a read row moved to the delete buffer of its store",
         [&] { ASSERT_EQ(s->rowsMove(1, 1, Buffer::Primary, *s, 1, Buffer::Delete), 1); }},
        {"a changed read row moved to another store's delete buffer, found by its key as read",
         [&] {
             ASSERT_EQ(s->setItem(1, QStringLiteral("ks"), QStringLiteral("内一科")), 1);
             ASSERT_EQ(s->rowsMove(1, 1, Buffer::Primary, *other, 1, Buffer::Delete), 1);
             EXPECT_EQ(other->getItemStatus(1, 0, Buffer::Delete), Status::DataModified);
         }},
        {"a new row moved to the delete buffer",
         [&] {
             const long r = s->insertRow(0);
             s->setItem(r, QStringLiteral("ks"), QStringLiteral("眼科"));
             ASSERT_EQ(s->rowsMove(r, r, Buffer::Primary, *s, 1, Buffer::Delete), 1);
         }},
        {"a read row copied to another store's delete buffer is a new row there",
         [&] { ASSERT_EQ(s->rowsCopy(1, 1, Buffer::Primary, *other, 1, Buffer::Delete), 1); }},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.what);
        step.move();
    }
    EXPECT_EQ(s->deletedCount(), 2);
    EXPECT_EQ(other->deletedCount(), 2);
    ASSERT_EQ(s->update(), 1) << seen.text.toStdString() << " " << seen.sql.toStdString();
    ASSERT_EQ(other->update(), 1) << seen.text.toStdString() << " " << seen.sql.toStdString();
    ASSERT_EQ(db->tr().commit(), 0);
    EXPECT_EQ(departments(), (QStringList{QStringLiteral("外科=12.5")}));
    EXPECT_EQ(seen.code, 0) << "no statement touched no row";
    EXPECT_TRUE(responder.boxes().isEmpty());
}

TEST_P(StoreTest, UpdateOfARowDeletedMeanwhileFails)
{
    auto s = store(QStringLiteral("t_ks"));
    ASSERT_EQ(s->retrieve({QStringLiteral("%")}), 3);
    ASSERT_EQ(db->tr().execute(QStringLiteral("delete from ks where ks = ?"), {s->getItemString(1, QStringLiteral("ks"))}), 0);
    s->setItem(1, QStringLiteral("bz"), QStringLiteral("x"));
    DbError seen;
    s->dbErrorHandler = [&](const DbError &e) { seen = e; return 1; };
    EXPECT_EQ(s->update(), -1);
    EXPECT_EQ(seen.code, -2);
    db->tr().rollback();
}

TEST_P(StoreTest, FindAndFilterWithQuotesInValues)
{
    auto s = store(QStringLiteral("t_ks"));
    ASSERT_EQ(s->retrieve({QStringLiteral("%")}), 3);
    const long r = s->find(QStringLiteral("bz = 'O~'Brien~'s ward'"), 1, s->rowCount());
    ASSERT_GT(r, 0);
    EXPECT_EQ(s->getItemString(r, QStringLiteral("ks")), QStringLiteral("外科"));
    EXPECT_EQ(s->find(QStringLiteral("ks = '牙科'"), 1, 3), 0);
    EXPECT_EQ(s->find(QStringLiteral("ks = '儿科'"), 3, 1), s->find(QStringLiteral("ks = '儿科'"), 1, 3)) << "backwards too";
    EXPECT_LT(s->find(QStringLiteral("ks = 'unclosed"), 1, 3), 0);

    ASSERT_EQ(s->setFilter(QStringLiteral("iftygs = 1 and bt > 1")), 1);
    ASSERT_EQ(s->filter(), 1);
    EXPECT_EQ(s->rowCount(), 1);
    EXPECT_EQ(s->filteredCount(), 2);
    EXPECT_EQ(s->setFilter(QStringLiteral("iftygs = ")), -1) << "an unparsable filter is refused";
    EXPECT_EQ(s->rowCount(), 1) << "and changes nothing";
    ASSERT_EQ(s->setFilter(QString()), 1);
    s->filter();
    EXPECT_EQ(s->rowCount(), 3);
    EXPECT_EQ(s->filteredCount(), 0);
    db->tr().rollback();
}

TEST_P(StoreTest, ItemsRefuseValuesOfTheWrongKind)
{
    auto s = store(QStringLiteral("t_ks"));
    const long r = s->insertRow(0);
    struct Case { const char *column; QVariant value; int result; QVariant stored; };
    const Case cases[] = {
        {"bt", QStringLiteral("12.5"), 1, 12.5},
        {"bt", QStringLiteral("abc"), -1, 12.5},
        {"bt", QStringLiteral(""), 1, QVariant()},
        {"ks", 42, 1, QStringLiteral("42")},
        {"nosuch", 1, -1, QVariant()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(s->setItem(r, QString::fromLatin1(c.column), c.value), c.result);
        if (s->column(QString::fromLatin1(c.column)))
            EXPECT_EQ(s->getItem(r, QString::fromLatin1(c.column)), c.stored);
    }
    EXPECT_EQ(s->setItem(5, QStringLiteral("bt"), 1.0), -1) << "no such row";
    EXPECT_EQ(s->insertRow(9), -1);
}

TEST_P(StoreTest, CrosstabSumsPerReceiptAndItemWithTotals)
{
    auto &tr = db->tr();
    // Three receipts: one voided; items with one not ticked for the report.
    const QVariantList receipts[] = {
        {QStringLiteral("A0001"), QStringLiteral("张三"), QStringLiteral("否")},
        {QStringLiteral("A0002"), QStringLiteral("李四"), QStringLiteral("否")},
        {QStringLiteral("A0003"), QStringLiteral("王五"), QStringLiteral("是")},
    };
    for (const auto &r : receipts)
        ASSERT_EQ(tr.execute(QStringLiteral("insert into sfsj (xlh, xm, zf) values (?, ?, ?)"), r), 0);
    const QVariantList lines[] = {
        {QStringLiteral("A0001"), QStringLiteral("西药费"), 10.5}, {QStringLiteral("A0001"), QStringLiteral("挂号费"), 1.0},
        {QStringLiteral("A0002"), QStringLiteral("西药费"), 0.5},  {QStringLiteral("A0002"), QStringLiteral("床位费"), 40.0},
        {QStringLiteral("A0002"), QStringLiteral("材料费"), 3.0},  {QStringLiteral("A0003"), QStringLiteral("西药费"), 99.0},
    };
    for (const auto &l : lines)
        ASSERT_EQ(tr.execute(QStringLiteral("insert into sjsfxm (xlh, sfxm2, je) values (?, ?, ?)"), l), 0);
    for (const char *item : {"西药费", "挂号费", "床位费", "材料费"})
        ASSERT_EQ(tr.execute(QStringLiteral("insert into sfxm (sfxm2, sfxm, choose) values (?, ?, ?)"),
                             {QString::fromUtf8(item), QStringLiteral("其他"), QString::fromUtf8(item) == QStringLiteral("材料费") ? 0 : 1}), 0);
    ASSERT_EQ(tr.commit(), 0);

    auto s = store(QStringLiteral("t_cross"));
    ASSERT_EQ(s->retrieve({QStringLiteral("否")}), 2);
    // Columns: xlh, xm, then one per item in ascending order, then the row total.
    QStringList names;
    for (int c = 1; c <= s->columnTotal(); ++c)
        names << s->columnName(c);
    EXPECT_EQ(names, (QStringList{QStringLiteral("xlh"), QStringLiteral("xm"), QStringLiteral("je"), QStringLiteral("je_1"),
                                  QStringLiteral("je_2"), QStringLiteral("grand_sum_je")}));
    // The item headers carry the item names, placed one after another.
    QStringList headers;
    for (const QString &n : {QStringLiteral("je_t"), QStringLiteral("je_1_t"), QStringLiteral("je_2_t")})
        headers << s->describe(n + QStringLiteral(".text"));
    QStringList sorted = headers;
    sorted.sort();
    EXPECT_EQ(headers, sorted);
    EXPECT_EQ(QSet<QString>(headers.begin(), headers.end()), (QSet<QString>{QStringLiteral("西药费"), QStringLiteral("挂号费"), QStringLiteral("床位费")}));
    EXPECT_EQ(s->describe(QStringLiteral("je_1.x")), QStringLiteral("1193"));
    EXPECT_EQ(s->describe(QStringLiteral("grand_sum_je.x")), QString::number(864 + 3 * 329));

    auto cellOf = [&](long row, const QString &item) {
        for (const QString &n : {QStringLiteral("je"), QStringLiteral("je_1"), QStringLiteral("je_2")})
            if (s->describe(n + QStringLiteral("_t.text")) == item)
                return s->getItem(row, n);
        return QVariant(QStringLiteral("no column"));
    };
    ASSERT_EQ(s->getItemString(1, QStringLiteral("xlh")), QStringLiteral("A0001"));
    EXPECT_EQ(cellOf(1, QStringLiteral("西药费")).toDouble(), 10.5);
    EXPECT_EQ(cellOf(1, QStringLiteral("挂号费")).toDouble(), 1.0);
    EXPECT_FALSE(cellOf(1, QStringLiteral("床位费")).isValid()) << "no such item on the receipt: an empty cell";
    EXPECT_EQ(s->getItemNumber(1, QStringLiteral("grand_sum_je")), 11.5);
    EXPECT_EQ(s->getItemNumber(2, QStringLiteral("grand_sum_je")), 40.5) << "the unticked item is not counted";
    // The summary computes were repeated per item column.
    EXPECT_EQ(s->evaluate(s->describe(QStringLiteral("compute_33.expression")), 1).toDouble(), 52.0);
    double columnTotals = 0;
    for (const QString &n : {QStringLiteral("compute_32"), QStringLiteral("compute_32_1"), QStringLiteral("compute_32_2")})
        columnTotals += s->evaluate(s->describe(n + QStringLiteral(".expression")), 1).toDouble();
    EXPECT_EQ(columnTotals, 52.0);

    // The result stands on its own: the source rows are let go once it is built, and read again
    // by the next retrieve.
    ASSERT_NE(s->crosstabSource(), nullptr);
    EXPECT_EQ(s->crosstabSource()->rowCount(), 0);
    EXPECT_EQ(s->crosstabSource()->memoryBytes(), 0u);
    ASSERT_EQ(s->retrieve({QStringLiteral("否")}), 2);
    EXPECT_EQ(s->getItemNumber(1, QStringLiteral("grand_sum_je")), 11.5);
    EXPECT_EQ(s->getItemNumber(2, QStringLiteral("grand_sum_je")), 40.5);
    // Built, it still names the select its cells are read with, not the result's columns.
    QString sql;
    QVariantList params;
    ASSERT_TRUE(s->retrieveStatement({QStringLiteral("否")}, &sql, &params));
    EXPECT_EQ(sql, QStringLiteral("select xlh, xm, sfxm2, je from sfsjsfxmchoose where zf = ?"));

    // A receipt's cells need not arrive together: read by amount, A0002's come before and after
    // A0001's, and still make one row each with the same figures.
    auto scattered = store(QStringLiteral("t_cross"));
    ASSERT_EQ(scattered->modify(QStringLiteral("DataWindow.Table.Select='select xlh, xm, sfxm2, je from sfsjsfxmchoose "
                                               "where zf = :zf order by je'")), QString());
    ASSERT_EQ(scattered->retrieve({QStringLiteral("否")}), 2);
    for (long row = 1; row <= 2; ++row) {
        EXPECT_EQ(scattered->getItemString(row, QStringLiteral("xlh")), s->getItemString(row, QStringLiteral("xlh")));
        for (const QString &n : {QStringLiteral("je"), QStringLiteral("je_1"), QStringLiteral("je_2"), QStringLiteral("grand_sum_je")})
            EXPECT_EQ(scattered->getItem(row, n), s->getItem(row, n)) << row << " " << qPrintable(n);
    }

    // No rows: no item columns, the total still there.
    ASSERT_EQ(s->retrieve({QStringLiteral("无")}), 0);
    EXPECT_EQ(s->columnTotal(), 3);
}

// A crosstab as text, a line each for its column names, its value columns' headers and each row.
// Numbers are written whole, so that a sum added in another order shows.
std::string crosstabText(const QStringList &columns, const QStringList &headers, const QList<QVariantList> &rows)
{
    auto text = [](const QVariant &v) {
        if (!v.isValid() || v.isNull())
            return QStringLiteral("null");
        if (v.typeId() == QMetaType::Double)
            return QString::number(v.toDouble(), 'g', 17);
        if (v.typeId() == QMetaType::QDate)
            return v.toDate().toString(Qt::ISODate);
        return QLatin1Char('"') + v.toString() + QLatin1Char('"');
    };
    QStringList out{columns.join(QLatin1Char('|')), headers.join(QLatin1Char('|'))};
    for (const QVariantList &row : rows) {
        QStringList cells;
        for (const QVariant &v : row)
            cells << text(v);
        out << cells.join(QLatin1Char('|'));
    }
    return out.join(QLatin1Char('\n')).toStdString();
}

// The crosstab as it was built before it was pivoted while read: every source row held (read by
// a grid of the same view), the rows and the values sorted by the engine's one ordering (stably),
// each cell's amounts added in the order they came, the row's total over its cells in the
// values' order.
std::string heldPivot(DataStore &grid)
{
    const int n = grid.rowCount();
    std::vector<int> rows(static_cast<std::size_t>(n));
    std::iota(rows.begin(), rows.end(), 1);
    auto compareKeys = [&](int a, int b) {
        for (const char *c : {"k1", "k2", "d"})
            if (const int r = compareValues(grid.getItem(a, QString::fromLatin1(c)), grid.getItem(b, QString::fromLatin1(c))))
                return r;
        return 0;
    };
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) { return compareKeys(a, b) < 0; });
    QVariantList values;
    for (int r = 1; r <= n; ++r) {
        const QVariant item = grid.getItem(r, QStringLiteral("item"));
        if (std::none_of(values.begin(), values.end(), [&](const QVariant &v) { return compareValues(v, item) == 0; }))
            values << item;
    }
    std::stable_sort(values.begin(), values.end(), [](const QVariant &a, const QVariant &b) { return compareValues(a, b) < 0; });
    QStringList columns{QStringLiteral("k1"), QStringLiteral("k2"), QStringLiteral("d")}, headers;
    for (qsizetype k = 0; k < values.size(); ++k) {
        columns << (k == 0 ? QStringLiteral("amt") : QStringLiteral("amt_%1").arg(k));
        // A null value's column keeps the header the view's file gives it.
        headers << (values[k].isNull() ? QStringLiteral("Amt") : generalText(values[k]));
    }
    columns << QStringLiteral("grand_sum_amt");
    QList<QVariantList> out;
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t j = i;
        std::vector<double> sums(std::size_t(values.size()));
        std::vector<bool> present(std::size_t(values.size()));
        for (; j < rows.size() && compareKeys(rows[i], rows[j]) == 0; ++j) {
            const QVariant amount = grid.getItem(rows[j], QStringLiteral("amt"));
            if (!amount.isValid())
                continue;
            const QVariant item = grid.getItem(rows[j], QStringLiteral("item"));
            const auto k = std::size_t(std::find_if(values.begin(), values.end(), [&](const QVariant &v) { return compareValues(v, item) == 0; })
                                       - values.begin());
            sums[k] += amount.toDouble();
            present[k] = true;
        }
        QVariantList row{grid.getItem(rows[i], QStringLiteral("k1")), grid.getItem(rows[i], QStringLiteral("k2")),
                         grid.getItem(rows[i], QStringLiteral("d"))};
        double total = 0;
        for (std::size_t k = 0; k < sums.size(); ++k) {
            row << (present[k] ? QVariant(sums[k]) : QVariant());
            if (present[k])
                total += sums[k];
        }
        row << total;
        out << row;
        i = j;
    }
    return crosstabText(columns, headers, out);
}

std::string builtPivot(const DataStore &crosstab)
{
    QStringList columns, headers;
    for (int c = 1; c <= crosstab.columnTotal(); ++c) {
        columns << crosstab.columnName(c);
        if (columns.last().startsWith(QLatin1String("amt")))
            headers << crosstab.describe(columns.last() + QStringLiteral("_t.text"));
    }
    QList<QVariantList> rows;
    for (long r = 1; r <= crosstab.rowCount(); ++r) {
        QVariantList row;
        for (int c = 1; c <= crosstab.columnTotal(); ++c)
            row << crosstab.getItem(r, c);
        rows << row;
    }
    return crosstabText(columns, headers, rows);
}

TEST_P(StoreTest, CrosstabPivotedWhileReadIsTheCrosstabOfEveryRowHeld)
{
    auto &tr = db->tr();
    ASSERT_EQ(tr.execute(QStringLiteral("create table xt (seq integer, k1 varchar(20), k2 double precision, d date, "
                                        "item varchar(20), amt double precision)")), 0) << tr.SQLErrText.toStdString();
    ASSERT_EQ(tr.commit(), 0);
    const QVariant null;
    const QDate d1(2024, 3, 10), d2(2024, 3, 9);
    struct Cell { QVariant k1, k2, d, item, amt; };
    struct Case { const char *what; std::vector<Cell> cells; long rows; };
    const Case cases[] = {
        {"a receipt's cells together, the items not in their order",
         {{"R2", 1.0, d1, "西药费", 10.5}, {"R2", 1.0, d1, "挂号费", 1.0}, {"R1", 1.0, d1, "床位费", 40.0},
          {"R1", 1.0, d1, "西药费", 0.5}, {"R3", 1.0, d1, "材料费", 3.0}},
         3},
        {"cells of one row and item added, in the order they come",
         {{"R1", 1.0, d1, "A", 0.1}, {"R1", 1.0, d1, "A", 1e16}, {"R1", 1.0, d1, "B", 1.0}, {"R1", 1.0, d1, "A", 0.2},
          {"R1", 1.0, d1, "A", 1.0}, {"R1", 1.0, d1, "A", -1e16}, {"R1", 1.0, d1, "A", 0.3}, {"R2", 1.0, d1, "A", 0.7}},
         2},
        {"nulls in every column, an empty text apart from null",
         {{null, null, null, "A", 5.0}, {"", 0.0, d1, "A", 1.0}, {null, null, null, null, 2.0}, {"X", 1.0, d1, "A", null},
          {"", 0.0, d1, null, 4.0}, {null, 0.0, null, "B", null}, {null, null, null, "A", 0.25}},
         4},
        {"rows told apart by a later column, by case, by sign",
         {{"R", 1.0, d1, "A", 1.0}, {"R", 2.0, d1, "A", 2.0}, {"R", 1.0, d2, "A", 4.0}, {"r", 1.0, d1, "A", 8.0},
          {"R", -1.5, d1, "A", 16.0}, {"R", 1.0, d1, "B", 32.0}, {"R", 2.0, d2, "A", 64.0}},
         6},
        {"values of every kind of text, in code order",
         {{"R", 1.0, d1, "9", 1.0}, {"R", 1.0, d1, "10", 2.0}, {"R", 1.0, d1, "a", 3.0}, {"R", 1.0, d1, "B", 4.0},
          {"R", 1.0, d1, "中", 5.0}, {"S", 1.0, d1, "10", 6.0}},
         2},
        {"no rows", {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto crosstab = store(QStringLiteral("t_crossmix"));
        DataStore grid;
        auto gridDef = std::make_shared<ViewDef>(crosstab->definition());
        gridDef->attrs.set(QStringLiteral("layout"), QStringLiteral("grid"));
        ASSERT_EQ(grid.setDefinition(gridDef), 1);
        grid.setTransaction(&tr);
        // The same cells as listed, backwards, and every other one first: the rows, the values and
        // the sums come out the same however the cells arrive, the same crosstab retrieved anew.
        const std::size_t n = c.cells.size();
        std::vector<std::vector<std::size_t>> orders(3);
        for (std::size_t i = 0; i < n; ++i) {
            orders[0].push_back(i);
            orders[1].push_back(n - 1 - i);
            orders[2].push_back((2 * i + 1) % (n | 1));
        }
        for (const auto &order : orders) {
            ASSERT_EQ(tr.execute(QStringLiteral("delete from xt")), 0);
            for (std::size_t seq = 0; seq < order.size(); ++seq) {
                const Cell &cell = c.cells[order[seq]];
                ASSERT_EQ(tr.execute(QStringLiteral("insert into xt (seq, k1, k2, d, item, amt) values (?, ?, ?, ?, ?, ?)"),
                                     {int(seq), cell.k1, cell.k2, cell.d, cell.item, cell.amt}), 0)
                    << tr.SQLErrText.toStdString();
            }
            ASSERT_EQ(tr.commit(), 0);
            ASSERT_EQ(grid.retrieve(), long(n));
            ASSERT_EQ(crosstab->retrieve(), c.rows) << crosstab->lastError().toStdString();
            EXPECT_EQ(builtPivot(*crosstab), heldPivot(grid));
        }
        EXPECT_EQ(crosstab->crosstabSource()->rowCount(), 0);
        EXPECT_EQ(crosstab->crosstabSource()->memoryBytes(), 0u);
    }

    // A statement that fails leaves the crosstab built before as it was.
    for (int seq = 0; seq < 2; ++seq)
        ASSERT_EQ(tr.execute(QStringLiteral("insert into xt (seq, k1, item, amt) values (?, ?, ?, ?)"),
                             {seq, QStringLiteral("R%1").arg(seq), QStringLiteral("A"), 1.5}), 0);
    ASSERT_EQ(tr.commit(), 0);
    auto crosstab = store(QStringLiteral("t_crossmix"));
    ASSERT_EQ(crosstab->retrieve(), 2);
    const std::string before = builtPivot(*crosstab);
    QStringList errors;
    crosstab->dbErrorHandler = [&](const DbError &e) {
        errors << e.text;
        return 1;
    };
    ASSERT_EQ(tr.execute(QStringLiteral("drop table xt")), 0);
    ASSERT_EQ(tr.commit(), 0);
    EXPECT_EQ(crosstab->retrieve(), -1);
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(builtPivot(*crosstab), before);
}

TEST_P(StoreTest, AViewReadingLongerThanAMomentShowsTheWaitCursorUntilTheReadingIsOver)
{
    auto &tr = db->tr();
    for (int i = 0; i < 9000; ++i)
        ASSERT_EQ(tr.execute(QStringLiteral("insert into ks (ks, bt) values (?, ?)"), {QStringLiteral("K%1").arg(i), i * 0.5}), 0);
    ASSERT_EQ(tr.commit(), 0);
    DataView view;
    ASSERT_EQ(view.setDataObject(QStringLiteral("t_ks")), 1);
    view.setTransaction(&tr);
    // The cursor as it stands when the reading is over (this watcher is told before the view).
    int shape = -2;
    QObject::connect(&view.store(), &DataStore::readEnded, [&] {
        const QCursor *c = QApplication::overrideCursor();
        shape = c ? int(c->shape()) : -1;
    });
    const int moment = DataView::waitCursorAfterMs;
    struct Case { const char *what; int afterMs; QString pattern; long rows; int shape; };
    const Case cases[] = {
        {"a long reading", 0, QStringLiteral("%"), 9003, int(Qt::WaitCursor)},
        {"a reading over within the moment", 60000, QStringLiteral("%"), 9003, -1},
        {"a reading of a few rows", 0, QStringLiteral("门诊部"), 1, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DataView::waitCursorAfterMs = c.afterMs;
        shape = -2;
        EXPECT_EQ(view.retrieve({c.pattern}), c.rows);
        EXPECT_EQ(shape, c.shape);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the cursor is back once the rows are read";
    }
    DataView::waitCursorAfterMs = moment;
}

INSTANTIATE_TEST_SUITE_P(Engines, StoreTest, ::testing::ValuesIn(testing_support::databaseEngines()),
                         [](const auto &info) { return info.param.toStdString(); });

// ---------------------------------------------------------------------------------------------
// Without a database

TEST(StoreProperties, DescribeAndModifyByPropertyText)
{
    addViewSearchPath(fixtures);
    DataStore s(QStringLiteral("t_ks"));
    struct Query { const char *property; const char *answer; };
    const Query queries[] = {
        {"DataWindow.Column.Count", "4"},
        {"#1.Name", "ks"},
        {"#1.ColType", "char(20)"},
        {"#3.coltype", "real"},
        {"#1.Key", "yes"},
        {"#2.key", "no"},
        {"#3.Name", "bt"},
        {"ks_t.Text", "Ks"},
        {"KS_T.TEXT", "Ks"},
        {"bt.Format", "###,###,##0.00"},
        {"bt.x", "627"},
        {"#3.X", "627"},
        {"DataWindow.Header.Height", "76"},
        {"DataWindow.Table.UpdateTable", "ks"},
        {"ks.Edit.Style", "edit"},
        {"nosuch.Text", "!"},
        {"ks_t.nosuchproperty", "!"},
        {"#9.Name", "!"},
        {"ks_t.Font.Face", "?"},
        {"DataWindow.Header[2].Height", "!"},
    };
    for (const Query &q : queries)
        EXPECT_EQ(s.describe(QString::fromUtf8(q.property)), QString::fromUtf8(q.answer)) << q.property;

    struct Assignment { QString text; bool ok; QString property; QString after; };
    const Assignment assignments[] = {
        {QStringLiteral("ks_t.Text='科室'"), true, QStringLiteral("ks_t.text"), QStringLiteral("科室")},
        // A caption with quotes and blanks sets only that text.
        {QStringLiteral("ks_t.Text='病区 ~'A~' x=5' bt.x=700"), true, QStringLiteral("ks_t.text"), QStringLiteral("病区 'A' x=5")},
        {QStringLiteral("bt.x=700"), true, QStringLiteral("bt.x"), QStringLiteral("700")},
        {QStringLiteral("DataWindow.Header.Height=88 DataWindow.Header.Color=16777215"), true, QStringLiteral("DataWindow.Header.Color"), QStringLiteral("16777215")},
        {QStringLiteral("ks.Edit.DisplayOnly='yes'"), true, QStringLiteral("ks.edit.displayonly"), QStringLiteral("yes")},
        {QStringLiteral("bt.Font.Height='-9'"), true, QStringLiteral("bt.font.height"), QStringLiteral("-9")},
        {QStringLiteral("ks.Background.Color=\"536870912~tif(currentrow()=getrow(),16776685,RGB(255,255,255))\""), true,
         QStringLiteral("ks.background.color"), QStringLiteral("536870912\tif(currentrow()=getrow(),16776685,RGB(255,255,255))")},
        // Invalid ones change nothing, not even the valid assignment beside them.
        {QStringLiteral("bt.x=800 nosuch.x=1"), false, QStringLiteral("bt.x"), QStringLiteral("700")},
        {QStringLiteral("bt.x=abc"), false, QStringLiteral("bt.x"), QStringLiteral("700")},
        {QStringLiteral("ks_t.Text='unclosed"), false, QStringLiteral("ks_t.text"), QStringLiteral("病区 'A' x=5")},
        {QStringLiteral("#1.Name='other'"), false, QStringLiteral("#1.name"), QStringLiteral("ks")},
        {QStringLiteral("ks.Edit.Style='wheel'"), false, QStringLiteral("ks.edit.style"), QStringLiteral("edit")},
        {QStringLiteral("ks.Background.Color=\"0~tif(\""), false, QStringLiteral("ks.background.color"), QStringLiteral("536870912\tif(currentrow()=getrow(),16776685,RGB(255,255,255))")},
    };
    for (const Assignment &a : assignments) {
        const QString result = s.modify(a.text);
        EXPECT_EQ(result.isEmpty(), a.ok) << a.text.toStdString() << " -> " << result.toStdString();
        EXPECT_EQ(s.describe(a.property), a.after) << a.text.toStdString();
    }
    EXPECT_EQ(s.describe(QStringLiteral("DataWindow.Header.Height")), QStringLiteral("88"));
    // A changed definition belongs to this store alone.
    DataStore other(QStringLiteral("t_ks"));
    EXPECT_EQ(other.describe(QStringLiteral("ks_t.Text")), QStringLiteral("Ks"));
}

TEST(StoreProperties, AWiderGridColumnMovesTheColumnsToItsRight)
{
    addViewSearchPath(fixtures);
    DataStore s(QStringLiteral("t_ks"));
    // ks 9+400, iftygs 418+200, bt 627+300, bz 936+600: gaps of 9 between them.
    ASSERT_TRUE(s.modify(QStringLiteral("ks.width=600")).isEmpty());
    EXPECT_EQ(s.describe(QStringLiteral("ks.x")), QStringLiteral("9"));
    EXPECT_EQ(s.describe(QStringLiteral("iftygs.x")), QStringLiteral("618"));
    EXPECT_EQ(s.describe(QStringLiteral("bt.x")), QStringLiteral("827"));
    EXPECT_EQ(s.describe(QStringLiteral("bz.x")), QStringLiteral("1136"));
    EXPECT_EQ(s.describe(QStringLiteral("ks_t.x")), QStringLiteral("9")) << "the header stays over its column";
    ASSERT_TRUE(s.modify(QStringLiteral("bt.width=100 iftygs.width=100")).isEmpty());
    EXPECT_EQ(s.describe(QStringLiteral("bt.x")), QStringLiteral("727"));
    EXPECT_EQ(s.describe(QStringLiteral("bz.x")), QStringLiteral("836"));
}

TEST(StoreDefinitions, UnknownAndFaultyViewsFailCleanly)
{
    DataStore s;
    EXPECT_EQ(s.setDataObject(QStringLiteral("dw_xtcs")), -1);
    EXPECT_FALSE(s.lastError().isEmpty());
    EXPECT_FALSE(s.hasDefinition());
    EXPECT_EQ(s.retrieve(), -1);
    EXPECT_EQ(s.insertRow(0), -1);
    EXPECT_EQ(s.describe(QStringLiteral("DataWindow.Column.Count")), QStringLiteral("!"));

    struct Case { const char *text; const char *fault; };
    const Case cases[] = {
        {"column a type=char(5)", "no view line"},
        {"view v\ncolumn a type=char", "no valid type"},
        {"view v\ncolumn a type=char(5)\ncolumn a type=char(5)", "name of its own"},
        {"view v\nband detail height=10\ntext t x=1 text=\"open", "unterminated"},
        {"view v\nwidget w", "unknown kind"},
        {"view v\ncolumn a type=char(5) x=1", "band detail"},
        {"view v\nband detail\nfield f column=b", "names no column"},
    };
    for (const Case &c : cases) {
        ViewDef def;
        QString error;
        EXPECT_FALSE(parseViewDefinition(QString::fromUtf8(c.text), &def, &error)) << c.text;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.fault))) << c.text << " -> " << error.toStdString();
    }
}

TEST(StoreImport, XmlListAndTabSeparatedText)
{
    addViewSearchPath(fixtures);
    DataStore s(QStringLiteral("t_ks"));
    const QString xml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"gb2312\" standalone=\"no\"?>\n"
        "<untitled>\n"
        " <untitled_row __pbband=\"detail\"><ks>内科</ks><iftygs>1</iftygs><bt>2.5</bt><bz>a &amp; b</bz></untitled_row>\n"
        " <untitled_row __pbband=\"detail\"><ks>外科</ks><iftygs>0</iftygs><bt></bt><bz/></untitled_row>\n"
        "</untitled>");
    EXPECT_EQ(s.importXml(xml), 2);
    EXPECT_EQ(s.importXml(xml), 2) << "imported rows are added after those there";
    ASSERT_EQ(s.rowCount(), 4);
    EXPECT_EQ(s.getItemString(1, QStringLiteral("bz")), QStringLiteral("a & b"));
    EXPECT_EQ(s.getItemNumber(1, QStringLiteral("bt")), 2.5);
    EXPECT_FALSE(s.getItem(2, QStringLiteral("bt")).isValid());
    EXPECT_EQ(s.importXml(QStringLiteral("<untitled><untitled_row><bt>abc</bt></untitled_row></untitled>")), -1);
    EXPECT_EQ(s.importXml(QStringLiteral("<untitled><untitled_row>")), -1);
    EXPECT_EQ(s.rowCount(), 4) << "a failed import adds nothing";

    const QString text = s.toText();
    DataStore t(QStringLiteral("t_ks"));
    EXPECT_EQ(t.importText(text), 4);
    EXPECT_EQ(t.toText(), text);
    EXPECT_TRUE(text.startsWith(QStringLiteral("内科\t1\t2.5\ta & b\r\n")));
    EXPECT_EQ(t.importText(QStringLiteral("眼科\tx\t1\tbz\r\n")), -1);
}

// A free-form view of a receipt line with a time column and computed fields, without a database.
std::unique_ptr<DataStore> receiptLines()
{
    const QString text = QStringLiteral(
        "view t_lines\n"
        "band detail height=80\n"
        "column je type=number x=0 y=0 width=100 height=60\n"
        "column sl type=long x=110 y=0 width=100 height=60\n"
        "column sj type=time x=220 y=0 width=100 height=60\n"
        "column rq type=datetime x=330 y=0 width=100 height=60\n"
        "compute total band=detail x=440 y=0 width=100 height=60 expression=\"je * sl\"\n"
        "compute twice band=detail x=550 y=0 width=100 height=60 expression=\"total + total\"\n");
    auto def = std::make_shared<ViewDef>();
    QString error;
    EXPECT_TRUE(parseViewDefinition(text, def.get(), &error)) << error.toStdString();
    auto s = std::make_unique<DataStore>();
    s->setDefinition(def);
    return s;
}

// A store of one text column, `rows` rows of `text(row)`.
std::unique_ptr<DataStore> textRows(int rows, const std::function<QVariant(int)> &text)
{
    auto def = std::make_shared<ViewDef>();
    QString error;
    EXPECT_TRUE(parseViewDefinition(QStringLiteral("view t_texts\nband detail height=80\n"
                                                   "column t type=char(200) x=0 y=0 width=100 height=60\n"),
                                    def.get(), &error))
        << error.toStdString();
    auto s = std::make_unique<DataStore>();
    s->setDefinition(def);
    for (int r = 1; r <= rows; ++r) {
        EXPECT_EQ(s->insertRow(0), r);
        EXPECT_EQ(s->setItem(r, 1, text(r)), 1);
    }
    return s;
}

TEST(StoreRoom, ValuesSurviveEveryWayTheRoomGrowsAndShrinks)
{
    // From the heap to mapped pages to regions of huge pages, and back: what was written stays.
    using platform::dataview::storedetail::PodArray;
    PodArray<std::uint32_t> values;
    const std::size_t steps[] = {10, 1000, 70000, 600000, 3000000, 5000, 40};
    std::size_t written = 0;
    for (const std::size_t n : steps) {
        SCOPED_TRACE(n);
        if (n > written) {
            values.resizeUnwritten(n);
            values.prepare(written, n);
            for (std::size_t i = written; i < n; ++i)
                values[i] = std::uint32_t(i * 2654435761u);
        } else {
            values.resize(n);
            values.shrink();
        }
        written = n;
        ASSERT_EQ(values.size(), n);
        for (std::size_t i = 0; i < n; ++i)
            ASSERT_EQ(values[i], std::uint32_t(i * 2654435761u)) << i;
    }
}

// Whether the page at `p` is mapped in this process.
bool mapped(const void *p)
{
    const std::uintptr_t page = reinterpret_cast<std::uintptr_t>(p) & ~std::uintptr_t(4095);
    unsigned char resident = 0;
    return ::mincore(reinterpret_cast<void *>(page), 4096, &resident) == 0;
}

TEST(StoreRoom, EachRegionTheRoomGrewFromIsHandedBack)
{
    // Past a huge page the room is copied into a fresh region at each doubling: a million-row
    // retrieval goes through several, and every one it left must go back to the system.
    using platform::dataview::storedetail::PodArray;
    PodArray<double> values;
    values.resizeUnwritten(300000);
    int moves = 0;
    while (values.capacity() * sizeof(double) < std::size_t(48) << 20) {
        const char *old = reinterpret_cast<const char *>(values.data());
        const std::size_t oldBytes = values.capacity() * sizeof(double);
        ASSERT_TRUE(mapped(old) && mapped(old + oldBytes - 1));
        values.resizeUnwritten(values.capacity() + 1);
        if (reinterpret_cast<const char *>(values.data()) == old)
            continue;
        ++moves;
        SCOPED_TRACE(oldBytes);
        EXPECT_FALSE(mapped(old)) << "the first page of the region grown from is still mapped";
        EXPECT_FALSE(mapped(old + oldBytes - 1)) << "the last page of the region grown from is still mapped";
    }
    EXPECT_GE(moves, 3);
}

QStringList columnTexts(const DataStore &s)
{
    QStringList texts;
    for (long r = 1; r <= s.rowCount(); ++r)
        texts << s.getItemString(r, QStringLiteral("t"));
    return texts;
}

// A column's texts stop short of 4 GiB, where a cell could no longer say where its text starts:
// whatever would take them further fails and leaves the store as it was. Met here under a limit
// of a few bytes.
TEST(StoreTexts, ATextPastTheColumnsLimitIsRefusedAndLeavesTheStoreAsItWas)
{
    const QStringList names = {QStringLiteral("王建国"), QStringLiteral("李四"), QStringLiteral("王建国"), QStringLiteral("赵丽华")};
    auto s = textRows(4, [&](int r) { return names[r - 1]; });
    ASSERT_EQ(s->resetUpdate(), 1);
    // Each text is its bytes after one byte of length, 王建国 once: 27 bytes held, 4 to spare.
    const ArenaLimit limit(31);

    EXPECT_EQ(s->setItem(2, 1, QStringLiteral("张小明")), -1);
    EXPECT_EQ(columnTexts(*s), names);
    EXPECT_EQ(s->getItemStatus(2, 0), Status::NotModified);
    EXPECT_EQ(s->modifiedCount(), 0);

    EXPECT_EQ(s->importText(QStringLiteral("张小明\r\n")), -1);
    EXPECT_EQ(columnTexts(*s), names);

    auto target = textRows(1, [](int) { return QStringLiteral("张小明"); });
    EXPECT_EQ(s->rowsCopy(1, 4, Buffer::Primary, *target, 0, Buffer::Primary), -1);
    EXPECT_EQ(columnTexts(*target), QStringList{QStringLiteral("张小明")}) << "the rows copied before the one that did not fit stayed";
    EXPECT_EQ(s->rowsMove(1, 4, Buffer::Primary, *target, 0, Buffer::Primary), -1);
    EXPECT_EQ(columnTexts(*s), names);
    EXPECT_EQ(target->rowCount(), 1);

    // A text the column holds already takes no room, and a short one still fits.
    EXPECT_EQ(s->setItem(2, 1, QStringLiteral("王建国")), 1);
    EXPECT_EQ(s->setItem(4, 1, QStringLiteral("张")), 1);
    EXPECT_EQ(columnTexts(*s), (QStringList{names[0], names[0], names[0], QStringLiteral("张")}));
}

// A text shared by many rows is never written over where it stands: the cell changed is the only
// one that changes, whatever the length of its new text.
TEST(StoreTexts, AChangedTextIsTheChangedRowsAloneEvenAtTheSameLength)
{
    // One payer's name over most of the receipts, another's over every third.
    auto name = [](int r) { return r % 3 == 0 ? QStringLiteral("李四") : QStringLiteral("王建国"); };
    auto s = textRows(2000, name);
    QStringList want = columnTexts(*s);
    const struct {
        int row;
        const char *text;
    } changes[] = {
        {5, "赵丽华"},   // as many bytes as 王建国
        {6, "王五"},     // as many as 李四
        {7, "王建"},     // fewer
        {8, "王建国华"}, // more
        {5, "王建国"},   // back again
        {10, "赵丽华"},  // a text another row changed to before
    };
    for (const auto &c : changes) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(s->setItem(c.row, 1, QString::fromUtf8(c.text)), 1);
        want[c.row - 1] = QString::fromUtf8(c.text);
        ASSERT_EQ(columnTexts(*s), want);
    }
}

TEST(StoreTexts, SortInTheOrderOfTheirUtf16UnitsWithNullsFirst)
{
    // Beyond U+FFFF a character is two surrogates in UTF-16 and sorts before U+E000..U+FFFF, though
    // after them by code point.
    const QStringList texts = {
        QStringLiteral("b"), QString(), QStringLiteral(""), QStringLiteral("ab"), QStringLiteral("a"),
        QStringLiteral("\uFFFD"), QStringLiteral("\U0001F600"), QStringLiteral("\uE000"), QStringLiteral("\uD7FF"),
        QStringLiteral("中国"), QStringLiteral("中"), QStringLiteral("x\U00020000"), QStringLiteral("x\uFF01"),
        QStringLiteral("x\u00E9"), QStringLiteral("x\U0001F600"), QStringLiteral("\u00FF"), QStringLiteral("\u0100"),
    };
    auto s = textRows(int(texts.size()), [&](int r) { return texts[r - 1].isNull() ? QVariant() : QVariant(texts[r - 1]); });
    ASSERT_EQ(s->setSort(QStringLiteral("t A")), 1);
    ASSERT_EQ(s->sort(), 1);
    QStringList expected = texts;
    std::stable_sort(expected.begin(), expected.end(), [](const QString &a, const QString &b) {
        if (a.isNull() || b.isNull())
            return a.isNull() && !b.isNull();
        return QString::compare(a, b, Qt::CaseSensitive) < 0;
    });
    QStringList sorted;
    for (long r = 1; r <= s->rowCount(); ++r) {
        const QVariant v = s->getItem(r, 1);
        sorted << (v.isNull() ? QString() : v.toString());
    }
    EXPECT_EQ(sorted, expected);
    EXPECT_TRUE(sorted.first().isNull());
}

TEST(StoreTexts, ATextMetInManyRowsIsStoredOnceAndEachRowKeepsItsOwn)
{
    const int rows = 20000;
    // A few departments over and over, and a serial of its own in every tenth row.
    auto text = [](int r) {
        return r % 10 == 0 ? QStringLiteral("MZ%1").arg(r, 11, 10, QLatin1Char('0'))
                           : QStringLiteral("科室名称第%1号病区").arg(r % 7);
    };
    auto s = textRows(rows, text);
    // The repeated texts take no room of their own: the same rows with a text of that length each
    // their own hold at least 20 bytes a row more.
    auto distinct = textRows(rows, [](int r) { return QStringLiteral("科室名称第%1号病区").arg(r, 5, 10, QLatin1Char('0')); });
    EXPECT_GT(distinct->memoryBytes(), s->memoryBytes() + std::size_t(rows) * 20);
    // A changed cell is its own: the rows that held the same text keep it.
    ASSERT_EQ(s->setItem(8, 1, QStringLiteral("急诊")), 1);
    ASSERT_EQ(s->setItem(15, 1, text(1)), 1);
    for (int r = 1; r <= rows; ++r) {
        const QString want = r == 8 ? QStringLiteral("急诊") : r == 15 ? text(1) : text(r);
        ASSERT_EQ(s->getItem(r, 1).toString(), want) << r;
    }
    const QString exported = s->toText();
    auto again = textRows(0, {});
    ASSERT_EQ(again->importText(exported), rows);
    EXPECT_EQ(again->toText(), exported);
}

TEST(StoreTexts, TextsOfAnyLengthComeBackWhole)
{
    const QString cases[] = {
        QStringLiteral(""), QStringLiteral("a"), QString(127, QLatin1Char('x')), QString(128, QLatin1Char('y')),
        QString(42, QChar(0x4E2D)), QString(43, QChar(0x4E2D)), QString(16383, QLatin1Char('z')),
        QString(16384, QLatin1Char('w')), QString(70000, QChar(0x957F)), QStringLiteral("\uFEFF开头"),
    };
    auto s = textRows(int(std::size(cases)), [&](int r) { return cases[r - 1]; });
    for (int r = 1; r <= int(std::size(cases)); ++r) {
        SCOPED_TRACE(r);
        const QVariant v = s->getItem(r, 1);
        EXPECT_FALSE(v.isNull());
        EXPECT_EQ(v.toString(), cases[r - 1]);
        QString into = QStringLiteral("left over");
        EXPECT_TRUE(s->itemText(r, 1, &into));
        EXPECT_EQ(into, cases[r - 1]);
    }
    ASSERT_EQ(s->insertRow(0), int(std::size(cases)) + 1);
    QString into;
    EXPECT_FALSE(s->itemText(s->rowCount(), 1, &into)) << "a null text";
    EXPECT_FALSE(s->itemText(s->rowCount() + 1, 1, &into)) << "a row that is not there";
}

TEST(StoreComputedFields, FollowChangedValuesAndDefinitions)
{
    auto s = receiptLines();
    ASSERT_EQ(s->insertRow(0), 1);
    ASSERT_EQ(s->setItem(1, QStringLiteral("je"), 2.5), 1);
    ASSERT_EQ(s->setItem(1, QStringLiteral("sl"), 4), 1);
    EXPECT_EQ(s->evaluate(QStringLiteral("twice"), 1).toDouble(), 20.0);
    ASSERT_EQ(s->setItem(1, QStringLiteral("sl"), 6), 1);
    EXPECT_EQ(s->evaluate(QStringLiteral("twice"), 1).toDouble(), 30.0) << "a changed value is seen at once";
    ASSERT_TRUE(s->modify(QStringLiteral("total.Expression='je + sl'")).isEmpty());
    EXPECT_EQ(s->evaluate(QStringLiteral("twice"), 1).toDouble(), 17.0) << "a changed field is seen at once";
}

TEST(StoreComputedFields, TotalsOverAllRowsFollowTheRowsOrder)
{
    // A total that weighs each row by its place: it changes with the order of the rows, not with
    // a change of a value alone.
    auto s = receiptLines();
    for (double je : {1.0, 2.0, 3.0}) {
        const long r = s->insertRow(0);
        ASSERT_EQ(s->setItem(r, QStringLiteral("je"), je), 1);
    }
    const QString weighed = QStringLiteral("sum(je * getrow() for all)");
    struct Step {
        const char *what;
        std::function<void()> change;
        double total;  // the rows' je in their order, each times its row number, added up
    };
    const Step steps[] = {
        {"as inserted: 1, 2, 3", [] {}, 14},
        {"sorted descending: 3, 2, 1", [&] { s->setSort(QStringLiteral("je D")); s->sort(); }, 10},
        {"a value changed after the sort: 4, 2, 1", [&] { s->setItem(1, QStringLiteral("je"), 4.0); }, 11},
        {"a status changed: the order stays", [&] { s->setItemStatus(2, 0, Buffer::Primary, Status::NotModified); }, 11},
        {"sorted ascending again: 1, 2, 4", [&] { s->setSort(QStringLiteral("je A")); s->sort(); }, 17},
        {"the first row deleted: 2, 4", [&] { s->deleteRow(1); }, 10},
        {"filtered to above 2: 4", [&] { s->setFilter(QStringLiteral("je > 2")); s->filter(); }, 4},
        {"the filter lifted, the filtered row after the shown: 4, 2", [&] { s->setFilter(QString()); s->filter(); }, 8},
    };
    for (const Step &step : steps) {
        step.change();
        EXPECT_DOUBLE_EQ(s->evaluate(weighed, 1).toDouble(), step.total) << step.what;
    }
}

TEST(StoreItems, TimesTakeNullTextsAndShortForms)
{
    auto s = receiptLines();
    ASSERT_EQ(s->insertRow(0), 1);
    const struct {
        QVariant in;
        int rc;
        QVariant stored;
    } cases[] = {
        {QStringLiteral("09:30"), 1, QTime(9, 30)},
        {QStringLiteral("9:05"), 1, QTime(9, 5)},
        {QStringLiteral(" 17:04:09 "), 1, QTime(17, 4, 9)},
        {QStringLiteral("17:04:09.250"), 1, QTime(17, 4, 9, 250)},
        {QStringLiteral(""), 1, QVariant()},
        {QStringLiteral("  "), 1, QVariant()},
        {QStringLiteral("25:00"), -1, QVariant()},
        {QStringLiteral("half past nine"), -1, QVariant()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in.toString().toStdString());
        ASSERT_EQ(s->setItem(1, QStringLiteral("sj"), QTime(1, 2, 3)), 1);
        EXPECT_EQ(s->setItem(1, QStringLiteral("sj"), c.in), c.rc);
        EXPECT_EQ(s->getItem(1, QStringLiteral("sj")), c.rc == 1 ? c.stored : QVariant(QTime(1, 2, 3)));
    }

    // A null time goes out as an empty field and comes back as null.
    ASSERT_EQ(s->setItem(1, QStringLiteral("sj"), QVariant()), 1);
    ASSERT_EQ(s->insertRow(0), 2);
    ASSERT_EQ(s->setItem(2, QStringLiteral("sj"), QTime(8, 15)), 1);
    const QString text = s->toText();
    auto again = receiptLines();
    ASSERT_EQ(again->importText(text), 2) << again->lastError().toStdString();
    EXPECT_FALSE(again->getItem(1, QStringLiteral("sj")).isValid());
    EXPECT_EQ(again->getItem(2, QStringLiteral("sj")), QVariant(QTime(8, 15)));
    EXPECT_EQ(again->toText(), text);
}

TEST(StoreImport, EachExportedFieldReadsAsTheValuesExportText)
{
    const QString text = QStringLiteral(
        "view t_kinds\n"
        "band detail height=80\n"
        "column t type=char(40) x=0 y=0 width=100 height=60\n"
        "column n type=number x=110 y=0 width=100 height=60\n"
        "column l type=long x=220 y=0 width=100 height=60\n"
        "column d type=date x=330 y=0 width=100 height=60\n"
        "column dt type=datetime x=440 y=0 width=100 height=60\n"
        "column tm type=time x=550 y=0 width=100 height=60\n");
    auto def = std::make_shared<ViewDef>();
    QString error;
    ASSERT_TRUE(parseViewDefinition(text, def.get(), &error)) << error.toStdString();
    DataStore s;
    s.setDefinition(def);
    struct Case { const char *column; QVariant value; };
    const Case cases[] = {
        {"t", QStringLiteral("门诊 收费")}, {"t", QStringLiteral("a\tb\r\nc")}, {"t", QString(QLatin1String(""))}, {"t", QVariant()},
        {"n", 0.0}, {"n", -0.0}, {"n", 2.675}, {"n", -3.5}, {"n", 0.1 + 0.2}, {"n", 1e-5}, {"n", 1.5e-6}, {"n", 1e-9},
        {"n", 123456789.125}, {"n", 9007199254740991.0}, {"n", 9007199254740993.0}, {"n", 1e22}, {"n", -4.2e30}, {"n", QVariant()},
        {"l", 0}, {"l", -42}, {"l", 2147483647}, {"l", -2147483647}, {"l", QVariant()},
        {"d", QDate(2024, 2, 29)}, {"d", QDate(1, 1, 1)}, {"d", QDate(987, 6, 5)}, {"d", QDate(12345, 1, 1)}, {"d", QVariant()},
        {"dt", QDateTime(QDate(2013, 1, 2), QTime(0, 0))}, {"dt", QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 999))},
        {"dt", QDateTime(QDate(45, 3, 4), QTime(7, 8, 9))}, {"dt", QVariant()},
        {"tm", QTime(0, 0)}, {"tm", QTime(9, 5, 7, 600)}, {"tm", QTime(23, 59, 59)}, {"tm", QVariant()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.column) + " " + c.value.toString().toStdString());
        s.reset();
        ASSERT_EQ(s.insertRow(0), 1);
        ASSERT_EQ(s.setItem(1, QString::fromLatin1(c.column), c.value), 1);
        QString expected = exportText(s.getItem(1, QString::fromLatin1(c.column)));
        for (QChar &ch : expected)
            if (ch == QLatin1Char('\t') || ch == QLatin1Char('\r') || ch == QLatin1Char('\n'))
                ch = QLatin1Char(' ');
        const QStringList fields = s.toText().chopped(2).split(QLatin1Char('\t'));
        ASSERT_EQ(fields.size(), 6);
        EXPECT_EQ(fields[def->columnIndex(QString::fromLatin1(c.column))], expected);
    }
}

TEST(StoreItems, DateTimesBeyondWhatTheColumnHoldsAreRefused)
{
    // Date-times are held as milliseconds since the start of the Julian day count.
    const qint64 lastDay = std::numeric_limits<qint64>::max() / 86400000 - 1;
    const qint64 firstDay = std::numeric_limits<qint64>::min() / 86400000 + 1;
    auto s = receiptLines();
    ASSERT_EQ(s->insertRow(0), 1);
    const QDateTime kept(QDate(2024, 1, 5), QTime(9, 30, 5, 250));
    const struct {
        QDateTime in;
        bool fits;
    } cases[] = {
        {kept, true},
        {QDateTime(QDate::fromJulianDay(lastDay), QTime(23, 59, 59, 999), Qt::UTC), true},
        {QDateTime(QDate::fromJulianDay(firstDay), QTime(0, 0), Qt::UTC), true},
        {QDateTime(QDate::fromJulianDay(lastDay + 2), QTime(0, 0), Qt::UTC), false},
        {QDateTime(QDate::fromJulianDay(firstDay - 2), QTime(0, 0), Qt::UTC), false},
        {QDateTime(QDate::fromJulianDay(std::numeric_limits<qint64>::max() / 2), QTime(12, 0), Qt::UTC), false},
    };
    ASSERT_TRUE(cases[3].in.isValid()) << "a date-time past the ticks that a QDateTime still holds";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in.toString(Qt::ISODateWithMs).toStdString());
        ASSERT_EQ(s->setItem(1, QStringLiteral("rq"), kept), 1);
        if (!c.in.isValid())
            continue;  // beyond what a date-time can be at all: nothing to store
        EXPECT_EQ(s->setItem(1, QStringLiteral("rq"), c.in), c.fits ? 1 : -1);
        const QDateTime back = s->getItemDateTime(1, QStringLiteral("rq"));
        if (c.fits) {
            EXPECT_EQ(back.date(), c.in.date());
            EXPECT_EQ(back.time(), c.in.time());
        } else {
            EXPECT_EQ(back, kept) << "a refused value leaves the item as it was";
        }
    }
}

TEST(StoreProperties, AGridColumnOfAnyWidthKeepsThePositionsWithinRange)
{
    addViewSearchPath(fixtures);
    DataStore s(QStringLiteral("t_grid_edit"));
    // dwmc is the leftmost column; every other column and its header moves right past it.
    ASSERT_TRUE(s.modify(QStringLiteral("dwmc.width=2147483647")).isEmpty());
    EXPECT_EQ(s.describe(QStringLiteral("dwmc.x")), QStringLiteral("9"));
    for (const char *name : {"xylx", "xsw", "dz", "ifrq"}) {
        SCOPED_TRACE(name);
        bool ok = false;
        const long x = s.describe(QString::fromLatin1(name) + QStringLiteral(".x")).toLong(&ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(x, 2147483647L);
        const long header = s.describe(QString::fromLatin1(name) + QStringLiteral("_t.x")).toLong(&ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(header, 2147483647L);
    }
    // A second column as wide again pushes nothing past the end.
    ASSERT_TRUE(s.modify(QStringLiteral("xylx.width=2147483647")).isEmpty());
    EXPECT_EQ(s.describe(QStringLiteral("ifrq.x")), QStringLiteral("2147483647"));
}

TEST(StoreDefinitions, TwentyThousandObjectsLoadAndAreFoundByName)
{
    QString text = QStringLiteral("view big\nband detail height=80\ncolumn a type=long x=0 y=0 width=10 height=10\n");
    const int count = 20000;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("compute c%1 band=detail x=%1 y=0 width=10 height=10 expression=\"%2\"\n")
                    .arg(i)
                    .arg(i + 1 < count ? QStringLiteral("c%1 + 1").arg(i + 1) : QStringLiteral("a"));
    auto def = std::make_shared<ViewDef>();
    QString error;
    ASSERT_TRUE(parseViewDefinition(text, def.get(), &error)) << error.toStdString();
    ASSERT_EQ(def->objects.size(), count + 1);
    DataStore s;
    s.setDefinition(def);
    ASSERT_EQ(s.insertRow(0), 1);
    ASSERT_EQ(s.setItem(1, QStringLiteral("a"), 7), 1);
    EXPECT_EQ(s.describe(QStringLiteral("C19999.Expression")), QStringLiteral("a"));
    EXPECT_EQ(s.evaluate(QStringLiteral("c19950"), 1).toLongLong(), 7 + 49) << "a chain within the limit";
    EXPECT_FALSE(s.evaluate(QStringLiteral("c0"), 1).isValid()) << "a chain beyond the limit is refused";
    // A name taken twice is still found, however far apart.
    ViewDef twice;
    EXPECT_FALSE(parseViewDefinition(text + QStringLiteral("text C7 band=detail x=0 y=0 width=1 height=1\n"), &twice, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("name of its own"))) << error.toStdString();
}

} // namespace
