#include "platform/db/like.h"
#include "platform/db/script.h"
#include "platform/db/transaction.h"
#include "tests/support/database.h"

#include <gtest/gtest.h>

using platform::db::Transaction;
using testing_support::TestDatabase;

namespace {

class TransactionTest : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        db = std::make_unique<TestDatabase>(GetParam());
        ASSERT_TRUE(db->ok()) << db->error().toStdString();
        ASSERT_EQ(tr().execute(QStringLiteral(
                      "create table t (k varchar(20) not null primary key, name varchar(2000), "
                      "amount double precision, n integer, rq timestamp)")),
                  0)
            << tr().SQLErrText.toStdString();
        ASSERT_EQ(tr().commit(), 0);
    }
    Transaction &tr() { return db->tr(); }
    long count(const QString &where = {}, const QVariantList &params = {})
    {
        QVariantList row;
        const QString sql = QStringLiteral("select count(*) from t") + (where.isEmpty() ? QString() : QStringLiteral(" where ") + where);
        EXPECT_EQ(tr().selectInto(sql, params, row), 0) << tr().SQLErrText.toStdString();
        return row.isEmpty() ? -1 : long(row.first().toLongLong());
    }
    int insert(const QString &k, const QVariant &name = {}, const QVariant &amount = {},
               const QVariant &n = {}, const QVariant &rq = {})
    {
        return tr().execute(QStringLiteral("insert into t (k, name, amount, n, rq) values (?, ?, ?, ?, ?)"),
                            {k, name, amount, n, rq});
    }
    std::unique_ptr<TestDatabase> db;
};

TEST_P(TransactionTest, ChineseTextAndValuesRoundTripThroughBoundParameters)
{
    // Quotes, a statement separator and a comment marker reach the table as plain text.
    const QString hostile = QStringLiteral("O'Brien'); delete from t; --");
    const QString chinese = QStringLiteral("张三丰·医药费（住院）");
    ASSERT_EQ(insert(QStringLiteral("a"), chinese, 999999.99, 7, QDate(2024, 3, 5)), 0) << tr().SQLErrText.toStdString();
    ASSERT_EQ(insert(QStringLiteral("b"), hostile, 0.01, -3), 0) << tr().SQLErrText.toStdString();
    EXPECT_EQ(tr().SQLNRows, 1);
    ASSERT_EQ(tr().commit(), 0);

    QVariantList row;
    ASSERT_EQ(tr().selectInto(QStringLiteral("select name, amount, n, rq from t where k = ?"), {QStringLiteral("a")}, row), 0);
    EXPECT_EQ(row.at(0).toString(), chinese);
    EXPECT_EQ(row.at(1).toDouble(), 999999.99);
    EXPECT_EQ(row.at(2).toLongLong(), 7);
    EXPECT_EQ(row.at(3).toDateTime(), QDateTime(QDate(2024, 3, 5), QTime(0, 0)));

    ASSERT_EQ(tr().selectInto(QStringLiteral("select name, amount, n, rq from t where name = ?"), {hostile}, row), 0);
    EXPECT_EQ(row.at(0).toString(), hostile);
    EXPECT_EQ(row.at(1).toDouble(), 0.01);
    EXPECT_EQ(row.at(2).toLongLong(), -3);
    EXPECT_FALSE(row.at(3).isValid()) << "a null column comes back as an invalid value";
    EXPECT_EQ(count(), 2);
}

TEST_P(TransactionTest, ALikeLiteralMatchesOnlyItsOwnTextWhateverWildcardsOrEscapesItHolds)
{
    // Names that a wildcard or an escape read as pattern characters would let match their
    // neighbours; a backslash, which some servers read as an escape in literals, stays itself.
    const QStringList names{QStringLiteral("王%"),  QStringLiteral("王五"),  QStringLiteral("王_"),
                            QStringLiteral("王x"),  QStringLiteral("王!"),   QStringLiteral("王!!"),
                            QStringLiteral("王!%"), QStringLiteral("王!五"), QStringLiteral("王\\"),
                            QStringLiteral("王\\%"), QStringLiteral("%")};
    for (qsizetype i = 0; i < names.size(); ++i)
        ASSERT_EQ(insert(QStringLiteral("k%1").arg(i), names[i]), 0) << tr().SQLErrText.toStdString();
    ASSERT_EQ(tr().commit(), 0);
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString pattern = platform::db::likeLiteral(names[i]);
        auto cursor = tr().select(QStringLiteral("select k from t where name like ? escape '!'"), {pattern});
        QStringList found;
        while (cursor.isValid() && cursor.next())
            found << cursor.value(0).toString();
        EXPECT_EQ(found, QStringList{QStringLiteral("k%1").arg(i)}) << names[i].toStdString() << " as " << pattern.toStdString();
    }
    tr().rollback();
}

TEST_P(TransactionTest, RollbackLeavesNothingAndAutoCommitStaysOff)
{
    ASSERT_EQ(insert(QStringLiteral("x")), 0);
    ASSERT_EQ(tr().rollback(), 0);
    EXPECT_EQ(count(), 0);

    // After a commit the next statements are again in an open transaction.
    ASSERT_EQ(insert(QStringLiteral("y")), 0);
    ASSERT_EQ(tr().commit(), 0);
    ASSERT_EQ(insert(QStringLiteral("z")), 0);
    ASSERT_EQ(tr().rollback(), 0);
    EXPECT_EQ(count(), 1);

    // Nothing uncommitted is visible to a second workstation.
    ASSERT_EQ(insert(QStringLiteral("w")), 0);
    auto other = db->connectAgain();
    ASSERT_TRUE(other);
    QVariantList row;
    ASSERT_EQ(other->selectInto(QStringLiteral("select count(*) from t"), {}, row), 0) << other->SQLErrText.toStdString();
    EXPECT_EQ(row.first().toLongLong(), 1);
    other->rollback();
    tr().rollback();
}

TEST_P(TransactionTest, DuplicateKeyFailsWithTheDriverTextAndTheTransactionRecovers)
{
    ASSERT_EQ(insert(QStringLiteral("a")), 0);
    ASSERT_EQ(tr().commit(), 0);
    EXPECT_EQ(insert(QStringLiteral("a")), -1);
    EXPECT_EQ(tr().SQLCode, -1);
    EXPECT_FALSE(tr().SQLErrText.isEmpty());
    EXPECT_EQ(tr().SQLNRows, 0);
    ASSERT_EQ(tr().rollback(), 0);
    EXPECT_EQ(tr().SQLCode, 0);
    EXPECT_TRUE(tr().SQLErrText.isEmpty());
    // After the rollback the same connection works normally.
    EXPECT_EQ(insert(QStringLiteral("b")), 0) << tr().SQLErrText.toStdString();
    EXPECT_EQ(tr().commit(), 0);
    EXPECT_EQ(count(), 2);
}

TEST_P(TransactionTest, UpdateAndDeleteReportRowsTouchedAndNoRowIsSuccess)
{
    ASSERT_EQ(insert(QStringLiteral("a"), QStringLiteral("x")), 0);
    ASSERT_EQ(insert(QStringLiteral("b"), QStringLiteral("x")), 0);
    struct Case { QString sql; QVariantList params; long rows; };
    const Case cases[] = {
        {QStringLiteral("update t set name = ? where k = ?"), {QStringLiteral("y"), QStringLiteral("nobody")}, 0},
        {QStringLiteral("update t set name = ? where name = ?"), {QStringLiteral("y"), QStringLiteral("x")}, 2},
        {QStringLiteral("delete from t where k = ?"), {QStringLiteral("nobody")}, 0},
        {QStringLiteral("delete from t where k = ?"), {QStringLiteral("a")}, 1},
        {QStringLiteral("delete from t"), {}, 1},
        {QStringLiteral("delete from t"), {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql.toStdString());
        EXPECT_EQ(tr().execute(c.sql, c.params), 0) << tr().SQLErrText.toStdString();
        EXPECT_EQ(tr().SQLCode, 0);
        EXPECT_EQ(tr().SQLNRows, c.rows);
    }
    tr().rollback();
}

TEST_P(TransactionTest, DatesCompareAsDaysWhateverTheBoundForm)
{
    ASSERT_EQ(insert(QStringLiteral("a"), {}, {}, {}, QDate(2024, 3, 4)), 0);
    ASSERT_EQ(insert(QStringLiteral("b"), {}, {}, {}, QDateTime(QDate(2024, 3, 5), QTime(0, 0))), 0);
    ASSERT_EQ(insert(QStringLiteral("c"), {}, {}, {}, QDate(2024, 3, 5)), 0);
    ASSERT_EQ(insert(QStringLiteral("d"), {}, {}, {}, QDate(2024, 3, 6)), 0);
    ASSERT_EQ(tr().commit(), 0);

    EXPECT_EQ(count(QStringLiteral("rq = ?"), {QDate(2024, 3, 5)}), 2);
    EXPECT_EQ(count(QStringLiteral("rq = ?"), {QDateTime(QDate(2024, 3, 5), QTime(0, 0))}), 2);
    // A date range includes both of its ends.
    EXPECT_EQ(count(QStringLiteral("rq >= ? and rq <= ?"), {QDate(2024, 3, 4), QDate(2024, 3, 5)}), 3);
    EXPECT_EQ(count(QStringLiteral("rq > ?"), {QDate(2024, 3, 5)}), 1);
}

TEST_P(TransactionTest, SelectIntoTellsNoRowFromTooManyRows)
{
    ASSERT_EQ(insert(QStringLiteral("a"), QStringLiteral("same")), 0);
    ASSERT_EQ(insert(QStringLiteral("b"), QStringLiteral("same")), 0);
    QVariantList row{QStringLiteral("stale")};
    EXPECT_EQ(tr().selectInto(QStringLiteral("select k from t where k = ?"), {QStringLiteral("none")}, row), 100);
    EXPECT_EQ(tr().SQLCode, 100);
    EXPECT_TRUE(row.isEmpty());
    EXPECT_EQ(tr().selectInto(QStringLiteral("select k from t where name = ?"), {QStringLiteral("same")}, row), -1);
    EXPECT_EQ(tr().SQLCode, -1);
    EXPECT_FALSE(tr().SQLErrText.isEmpty());
    EXPECT_TRUE(row.isEmpty());
    tr().rollback();
}

TEST_P(TransactionTest, CursorReadsRowsAndTypedColumns)
{
    // More rows than one fetched block, with a null now and then.
    for (int i = 0; i < 1300; ++i)
        ASSERT_EQ(insert(QStringLiteral("k%1").arg(i, 4, 10, QLatin1Char('0')), QString(1500, QChar(0x4E2D)),
                         i % 7 == 0 ? QVariant() : QVariant(i * 0.5), i), 0);
    auto c = tr().select(QStringLiteral("select k, name, amount, n from t order by k"));
    ASSERT_TRUE(c.isValid()) << tr().SQLErrText.toStdString();
    ASSERT_EQ(c.columns().size(), 4);
    EXPECT_EQ(c.columns()[0].name, QStringLiteral("k"));
    EXPECT_EQ(c.columns()[0].type, platform::db::ColumnType::Text);
    EXPECT_EQ(c.columns()[2].type, platform::db::ColumnType::Real);
    EXPECT_EQ(c.columns()[3].type, platform::db::ColumnType::Integer);
    int rows = 0;
    while (c.next()) {
        EXPECT_EQ(c.value(1).toString().size(), 1500) << "long text arrives whole";
        if (rows % 7 == 0) {
            EXPECT_FALSE(c.value(2).isValid());
            EXPECT_TRUE(c.isNull(2));
        } else {
            EXPECT_EQ(c.value(2).toDouble(), rows * 0.5);
        }
        EXPECT_EQ(c.value(0).toString(), QStringLiteral("k%1").arg(rows, 4, 10, QLatin1Char('0')));
        ++rows;
    }
    EXPECT_EQ(rows, 1300);
    EXPECT_EQ(tr().SQLCode, 0);

    auto bad = tr().select(QStringLiteral("select nosuch from t"));
    EXPECT_FALSE(bad.isValid());
    EXPECT_EQ(tr().SQLCode, -1);
    EXPECT_FALSE(tr().SQLErrText.isEmpty());
    tr().rollback();
}

TEST_P(TransactionTest, ScriptStopsAtTheFirstFailureAndKeepsNothing)
{
    const QString script = QStringLiteral(
        "-- a comment; with a semicolon\n"
        "insert into t (k, name) values ('s1', 'a;b -- not a comment');\n"
        "insert into t (k) values ('s1');\n");
    EXPECT_EQ(platform::db::runScript(tr(), script), -1);
    EXPECT_FALSE(tr().SQLErrText.isEmpty());
    EXPECT_EQ(count(), 0);
    tr().rollback();
    ASSERT_EQ(platform::db::runScript(tr(), QStringLiteral("insert into t (k, name) values ('s1', 'a;b -- not a comment');")), 0);
    QVariantList row;
    ASSERT_EQ(tr().selectInto(QStringLiteral("select name from t"), {}, row), 0);
    EXPECT_EQ(row.first().toString(), QStringLiteral("a;b -- not a comment"));
    tr().rollback();
}

TEST_P(TransactionTest, TextLongerThanItsDeclaredSizeIsReadWhole)
{
    if (GetParam() != QLatin1String("sqlite"))
        GTEST_SKIP() << "only SQLite stores more than a column declares";
    ASSERT_EQ(tr().execute(QStringLiteral("create table s (k varchar(3), v varchar(5))")), 0);
    for (int i = 0; i < 700; ++i)
        ASSERT_EQ(tr().execute(QStringLiteral("insert into s values (?, ?)"),
                               {QString::number(i), i == 600 ? QStringLiteral("一二三四五六七八九十") : QStringLiteral("ok")}), 0);
    auto c = tr().select(QStringLiteral("select k, v from s"));
    ASSERT_TRUE(c.isValid());
    int rows = 0;
    while (c.next()) {
        EXPECT_EQ(c.value(1).toString(), rows == 600 ? QStringLiteral("一二三四五六七八九十") : QStringLiteral("ok"));
        ++rows;
    }
    EXPECT_EQ(rows, 700);
    EXPECT_EQ(tr().SQLCode, 0) << tr().SQLErrText.toStdString();
    tr().rollback();
}

TEST_P(TransactionTest, FailuresKeepTheirSqlStateAndADuplicateKeyIsToldApart)
{
    ASSERT_EQ(tr().execute(QStringLiteral("create unique index t_name on t (name)")), 0) << tr().SQLErrText.toStdString();
    ASSERT_EQ(insert(QStringLiteral("a"), QStringLiteral("taken")), 0);
    ASSERT_EQ(tr().commit(), 0);
    EXPECT_TRUE(tr().SQLState.isEmpty());
    EXPECT_FALSE(tr().isUniqueViolation());

    struct Case { const char *what; QString sql; QVariantList params; bool integrity; bool unique; };
    const Case cases[] = {
        {"duplicate primary key", QStringLiteral("insert into t (k) values (?)"), {QStringLiteral("a")}, true, true},
        {"duplicate unique index", QStringLiteral("insert into t (k, name) values (?, ?)"), {QStringLiteral("b"), QStringLiteral("taken")}, true, true},
        {"duplicate by update", QStringLiteral("update t set k = ? where k = ?"), {QStringLiteral("a"), QStringLiteral("c")}, true, true},
        {"null in a not-null key", QStringLiteral("insert into t (k, name) values (?, ?)"), {QVariant(), QStringLiteral("z")}, true, false},
        {"syntax error", QStringLiteral("insert int t values (?)"), {1}, false, false},
        {"missing table", QStringLiteral("insert into nosuch (k) values (?)"), {QStringLiteral("x")}, false, false},
        {"missing column", QStringLiteral("update t set nosuch = ?"), {1}, false, false},
    };
    ASSERT_EQ(insert(QStringLiteral("c")), 0);
    ASSERT_EQ(tr().commit(), 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(tr().execute(c.sql, c.params), -1);
        EXPECT_EQ(tr().SQLCode, -1);
        EXPECT_EQ(tr().SQLState.size(), 5) << tr().SQLState.toStdString();
        EXPECT_EQ(tr().SQLState.startsWith(QLatin1String("23")), c.integrity)
            << tr().SQLState.toStdString() << " " << tr().SQLErrText.toStdString();
        EXPECT_EQ(tr().isUniqueViolation(), c.unique) << tr().SQLErrText.toStdString();
        ASSERT_EQ(tr().rollback(), 0);
        EXPECT_TRUE(tr().SQLState.isEmpty()) << "a success clears the state";
        EXPECT_FALSE(tr().isUniqueViolation());
    }

    // Failures of reads and the transaction's own refusals carry a state too.
    QVariantList row;
    EXPECT_EQ(tr().selectInto(QStringLiteral("select k from nosuch"), {}, row), -1);
    EXPECT_EQ(tr().SQLState.size(), 5);
    EXPECT_FALSE(tr().SQLState.startsWith(QLatin1String("23")));
    EXPECT_FALSE(tr().isUniqueViolation());
    EXPECT_EQ(tr().selectInto(QStringLiteral("select k from t"), {}, row), -1);
    EXPECT_EQ(tr().SQLState, QStringLiteral("21000"));
    EXPECT_FALSE(tr().isUniqueViolation());

    // A script that stops at a duplicate still says so after its rollback.
    EXPECT_EQ(platform::db::runScript(tr(), QStringLiteral("insert into t (k) values ('d'); insert into t (k) values ('a');")), -1);
    EXPECT_TRUE(tr().isUniqueViolation()) << tr().SQLErrText.toStdString();
    EXPECT_EQ(count(), 2);
}

TEST_P(TransactionTest, DateTimesKeepTheirMillisecondsBothWays)
{
    const QDate day(2024, 3, 5);
    const QDateTime stamps[] = {
        QDateTime(day, QTime(10, 11, 12, 345)),
        QDateTime(day, QTime(23, 59, 59, 999)),
        QDateTime(day, QTime(0, 0, 0, 1)),
        QDateTime(day, QTime(8, 0, 0, 0)),
    };
    int i = 0;
    for (const QDateTime &dt : stamps)
        ASSERT_EQ(insert(QStringLiteral("k%1").arg(i++), {}, {}, {}, dt), 0) << tr().SQLErrText.toStdString();
    ASSERT_EQ(insert(QStringLiteral("day"), {}, {}, {}, day), 0);
    ASSERT_EQ(tr().commit(), 0);

    i = 0;
    for (const QDateTime &dt : stamps) {
        SCOPED_TRACE(dt.toString(Qt::ISODateWithMs).toStdString());
        QVariantList row;
        ASSERT_EQ(tr().selectInto(QStringLiteral("select rq from t where k = ?"), {QStringLiteral("k%1").arg(i++)}, row), 0);
        EXPECT_EQ(row.first().toDateTime(), dt);
        // The same value bound as a parameter finds the row again: it is bound as it is stored.
        EXPECT_EQ(count(QStringLiteral("rq = ?"), {dt}), 1);
    }
    // A date is still stored at 00:00:00 and found by the date alone.
    EXPECT_EQ(count(QStringLiteral("rq = ?"), {day}), 1);
    EXPECT_EQ(count(QStringLiteral("rq >= ? and rq < ?"), {day, day.addDays(1)}), 5);

    // The block reads give the same milliseconds.
    auto c = tr().select(QStringLiteral("select rq from t where k <> 'day' order by k"));
    ASSERT_TRUE(c.isValid());
    for (const QDateTime &dt : stamps) {
        ASSERT_TRUE(c.next());
        QDate date;
        int ms = -1;
        if (c.isBlock()) {
            ASSERT_TRUE(c.dateTime(0, &date, &ms));
            EXPECT_EQ(QDateTime(date, QTime::fromMSecsSinceStartOfDay(ms)), dt);
        }
        EXPECT_EQ(c.value(0).toDateTime(), dt);
    }
    EXPECT_FALSE(c.next());
}

TEST_P(TransactionTest, CursorOutlivingItsConnectionIsInvalidAndHarmless)
{
    for (int i = 0; i < 600; ++i)
        ASSERT_EQ(insert(QStringLiteral("k%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("name")), 0);
    ASSERT_EQ(tr().commit(), 0);

    // Cursors of both reading ways, one part read and one not read at all, at a disconnect.
    auto started = tr().select(QStringLiteral("select k, name from t order by k"));
    auto untouched = tr().select(QStringLiteral("select k from t"));
    ASSERT_TRUE(started.isValid() && untouched.isValid());
    ASSERT_TRUE(started.next());
    EXPECT_EQ(started.value(0).toString(), QStringLiteral("k000"));
    ASSERT_EQ(tr().disconnect(), 0);
    for (auto *c : {&started, &untouched}) {
        EXPECT_FALSE(c->isValid());
        EXPECT_FALSE(c->next());
        EXPECT_FALSE(c->value(0).isValid());
        EXPECT_TRUE(c->row().isEmpty() || !c->row().first().isValid());
        EXPECT_TRUE(c->isNull(0));
        EXPECT_TRUE(c->text(0).isEmpty());
        EXPECT_FALSE(c->next()) << "asking again changes nothing";
    }
    EXPECT_EQ(tr().SQLCode, 0);

    // A new connection of the same transaction is no business of the old cursors.
    ASSERT_EQ(tr().connect(), 0) << tr().SQLErrText.toStdString();
    EXPECT_FALSE(started.next());
    EXPECT_EQ(count(), 600);
    { auto gone = std::move(started); }
    EXPECT_EQ(tr().SQLCode, 0);

    // A cursor that outlives the transaction object itself.
    auto other = db->connectAgain();
    ASSERT_TRUE(other);
    auto orphan = other->select(QStringLiteral("select k from t order by k"));
    ASSERT_TRUE(orphan.next());
    other.reset();
    EXPECT_FALSE(orphan.isValid());
    EXPECT_FALSE(orphan.next());
    EXPECT_FALSE(orphan.value(0).isValid());
}

INSTANTIATE_TEST_SUITE_P(Engines, TransactionTest, ::testing::ValuesIn(testing_support::databaseEngines()),
                         [](const auto &info) { return info.param.toStdString(); });

TEST(TransactionConnect, FailureGivesTheDriverTextAndNoPasswordLeaks)
{
    Transaction tr;
    tr.DBParm = QStringLiteral("ConnectString='DSN=NoSuchSourceAnywhere'");
    tr.setPassword(QStringLiteral("s3cret}x;y"));
    EXPECT_EQ(tr.connect(), -1);
    EXPECT_EQ(tr.SQLCode, -1);
    EXPECT_FALSE(tr.SQLErrText.isEmpty());
    EXPECT_EQ(tr.SQLState.size(), 5);
    EXPECT_FALSE(tr.SQLErrText.contains(QStringLiteral("s3cret")));
    EXPECT_FALSE(tr.maskedConnectString().contains(QStringLiteral("s3cret")));
    EXPECT_FALSE(tr.isConnected());
    // Work on a transaction that is not connected fails cleanly.
    EXPECT_EQ(tr.execute(QStringLiteral("select 1")), -1);
    EXPECT_EQ(tr.SQLState, QStringLiteral("08003"));
    EXPECT_EQ(tr.commit(), -1);
    QVariantList row;
    EXPECT_EQ(tr.selectInto(QStringLiteral("select 1"), {}, row), -1);
}

// A data source or driver the program cannot resolve is named, never handed to the driver
// manager to be reached some other way (its [Default] section) or refused in its own words.
TEST(TransactionConnect, ADataSourceThatCannotBeResolvedIsNamed)
{
    struct Case {
        const char *connect;
        QString said;
    };
    const Case cases[] = {
        {"DSN=NoSuchSourceAnywhere", QStringLiteral("找不到数据源“NoSuchSourceAnywhere”")},
        {"DSN=NoSuchSourceAnywhere;UID=quillon", QStringLiteral("找不到数据源“NoSuchSourceAnywhere”")},
        {"DRIVER=Clinic Driver;Database=/nowhere/clinic.db", QStringLiteral("找不到驱动程序“Clinic Driver”")},
        {"DRIVER={No Such Driver};Server=db", QStringLiteral("找不到驱动程序“No Such Driver”")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.connect);
        Transaction tr;
        tr.DBParm = QStringLiteral("ConnectString='%1'").arg(QString::fromLatin1(c.connect));
        EXPECT_EQ(tr.connect(), -1);
        EXPECT_TRUE(tr.SQLErrText.startsWith(c.said)) << tr.SQLErrText.toStdString();
        EXPECT_FALSE(tr.SQLErrText.contains(QStringLiteral("unixODBC"))) << tr.SQLErrText.toStdString();
        EXPECT_EQ(tr.SQLState, QStringLiteral("IM002"));
        EXPECT_FALSE(tr.isConnected());
    }
}

TEST(TransactionConnect, ConnectParameterAndPasswordQuoting)
{
    struct Case { QString dbParm; QString connect; };
    const Case cases[] = {
        {QStringLiteral("ConnectString='DSN=Quillon'"), QStringLiteral("DSN=Quillon")},
        {QStringLiteral("connectstring = 'DSN=Quillon;UID=a'"), QStringLiteral("DSN=Quillon;UID=a")},
        {QStringLiteral("ConnectString='DSN=It''s'"), QStringLiteral("DSN=It's")},
        {QStringLiteral("DisableBind=1"), QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(platform::db::connectStringOf(c.dbParm), c.connect) << c.dbParm.toStdString();
    EXPECT_EQ(platform::db::braceQuoted(QStringLiteral("a}b;c")), QStringLiteral("{a}}b;c}"));

    Transaction tr;
    tr.DBParm = QStringLiteral("ConnectString='DSN=Quillon'");
    tr.setPassword(QStringLiteral("pw"));
    EXPECT_EQ(tr.maskedConnectString(), QStringLiteral("DSN=Quillon;PWD=****"));
}

} // namespace
