// An SQLite data source is opened through SQLite's C API; the same file through the SQLite ODBC
// driver must give the same answers: values and their types, column descriptions, what is
// stored, failures with their texts and SQLSTATEs. And the data source's definition decides.
#include "platform/db/transaction.h"
#include "tests/platform/db/ways_test_support.h"
#include "platform/os/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using platform::db::Transaction;

namespace {

std::unique_ptr<Transaction> open(const QString &connect, bool direct)
{
    auto tr = std::make_unique<Transaction>();
    tr->DBParm = QStringLiteral("ConnectString='%1'").arg(connect);
    tr->SQLiteDirect = direct;
    if (tr->connect() != 0) {
        ADD_FAILURE() << tr->SQLErrText.toStdString();
        return nullptr;
    }
    EXPECT_EQ(tr->isSQLiteDirect(), direct);
    return tr;
}

// The two ways of this engine are held to each other by these rules.
constexpr ways_test::Rules kRules{.everyReadRuns = true, .nearDoubles = true};
using ways_test::Read;

Read readAll(Transaction &tr, const QString &sql, const QVariantList &params = {})
{
    return ways_test::readAll(tr, sql, params, kRules);
}

void expectSame(const Read &odbc, const Read &direct) { ways_test::expectSame(odbc, direct, kRules); }

class SqliteWays : public ::testing::Test {
protected:
    void SetUp() override
    {
        connect = QStringLiteral("DRIVER=SQLite3;Database=%1;Timeout=10000;JournalMode=WAL").arg(dir.filePath(QStringLiteral("ways.db")));
        odbc = open(connect, false);
        direct = open(connect, true);
        ASSERT_TRUE(odbc && direct);
        ASSERT_EQ(direct->execute(QStringLiteral(
                      "create table v (k varchar(10) not null primary key, t varchar(4000), long_t text, d timestamp, "
                      "day date, at time, r double precision, n integer, u varchar(10) unique)")),
                  0)
            << direct->SQLErrText.toStdString();
        ASSERT_EQ(direct->commit(), 0);
    }
    int insert(Transaction &tr, const QVariantList &values)
    {
        return tr.execute(QStringLiteral("insert into v (k, t, long_t, d, day, at, r, n, u) values (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                          values);
    }

    QTemporaryDir dir;
    QString connect;
    std::unique_ptr<Transaction> odbc, direct;
};

TEST_F(SqliteWays, ValuesWrittenAndReadEitherWayAreTheSame)
{
    const QString longText = QStringLiteral("门诊收费").repeated(1500);
    // Each row written once through each way, under a key of its way.
    const QList<QVariantList> rows = {
        {QStringLiteral("ascii"), QStringLiteral("plain text"), QStringLiteral("x"), QDateTime(QDate(2024, 3, 5), QTime(10, 11, 12, 345)),
         QDate(2024, 3, 5), QTime(8, 30, 15), 1234.5, 42, QStringLiteral("u1")},
        {QStringLiteral("gbk"), QStringLiteral("张三丰·医药费（住院）"), longText, QDate(2013, 12, 31), QDate(2000, 2, 29),
         QTime(0, 0), 0.1, -7, QStringLiteral("u2")},
        {QStringLiteral("utf8"), QStringLiteral("€ 𠀀 😀 ÿ"), QStringLiteral("tab\there\nline"), QDateTime(QDate(1999, 1, 1), QTime(23, 59, 59, 999)),
         QDate(1970, 1, 1), QTime(23, 59, 59), 1e300, qint64(1) << 40, QVariant()},
        {QStringLiteral("nulls"), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
        {QStringLiteral("empty"), QString(QLatin1String("")), QString(QLatin1String("")), QDate(2024, 1, 1), QDate(2024, 1, 1),
         QTime(12, 0), -0.005, 0, QVariant()},
    };
    for (const QVariantList &row : rows) {
        for (Transaction *tr : {odbc.get(), direct.get()}) {
            QVariantList values = row;
            values[0] = row[0].toString() + (tr == odbc.get() ? QStringLiteral("-o") : QStringLiteral("-d"));
            if (!row[8].toString().isEmpty())
                values[8] = row[8].toString() + values[0].toString().right(2);
            ASSERT_EQ(insert(*tr, values), 0) << tr->SQLErrText.toStdString();
            EXPECT_EQ(tr->SQLNRows, 1);
            ASSERT_EQ(tr->commit(), 0);
        }
    }
    // Values a program of another make may have left: numbers in text columns, texts where
    // numbers and dates belong, dates without a time or with a "T" before it, a date-time in a
    // date column, a month and day of one digit.
    ASSERT_EQ(odbc->execute(QStringLiteral(
                  "insert into v (k, t, d, day, at, r, n) values "
                  "('odd1', 12, '2024-03-05', '2024-03-05 00:00:00.000', '07:08', '12.5', '3'),"
                  "('odd2', 1.5, 'not a date', '2024-13-45', 'noon', 'abc', '1.5'),"
                  "('odd3', null, '2024-03-05T10:11:12', '2024-3-5', null, 7, 2.75)")),
              0)
        << odbc->SQLErrText.toStdString();
    ASSERT_EQ(odbc->commit(), 0);

    // Stored alike: each way's row holds the same values of the same storage classes.
    const Read stored = readAll(*direct, QStringLiteral(
        "select a.k, typeof(a.t) = typeof(b.t) and a.t is b.t, typeof(a.d) = typeof(b.d) and a.d is b.d, "
        "typeof(a.day) = typeof(b.day) and a.day is b.day, typeof(a.at) = typeof(b.at) and a.at is b.at, "
        "typeof(a.r) = typeof(b.r) and a.r is b.r, typeof(a.n) = typeof(b.n) and a.n is b.n, a.long_t is b.long_t "
        "from v a join v b on b.k = substr(a.k, 1, length(a.k) - 2) || '-d' where a.k like '%-o'"));
    ASSERT_EQ(stored.rows.size(), rows.size());
    for (const QVariantList &row : stored.rows)
        for (qsizetype i = 1; i < row.size(); ++i)
            EXPECT_EQ(row[i].toLongLong(), 1) << row[0].toString().toStdString() << " column " << i;

    // Read alike, every column and every row, through the table and through expressions.
    for (const QString &sql : {QStringLiteral("select * from v order by k"),
                               QStringLiteral("select k, t || '', r * 2, n + 1, coalesce(d, 'none'), count(*) over (), "
                                              "max(r) over (), upper(t), length(long_t) from v order by k"),
                               QStringLiteral("select count(*), sum(r), max(k), min(d), avg(n) from v"),
                               QStringLiteral("select k, d from v where d >= ? and d < ? order by k"),
                               QStringLiteral("select * from v where 1 = 0")}) {
        SCOPED_TRACE(sql.toStdString());
        const QVariantList params{QDate(2013, 1, 1), QDate(2024, 3, 6)};
        expectSame(readAll(*odbc, sql, params), readAll(*direct, sql, params));
    }
    // The dates bound as parameters find the same rows.
    EXPECT_EQ(readAll(*direct, QStringLiteral("select k from v where d = ?"), {QDateTime(QDate(2024, 3, 5), QTime(10, 11, 12, 345))}).rows.size(), 2);
}

TEST_F(SqliteWays, FailuresAreTheSameEitherWay)
{
    ASSERT_EQ(insert(*direct, {QStringLiteral("a"), {}, {}, {}, {}, {}, {}, {}, QStringLiteral("taken")}), 0);
    // Tables whose triggers refuse every row, in a key's words and in words of their own.
    for (const char *sql : {"create table dup (k varchar(10))",
                            "create trigger dup_refused before insert on dup begin "
                            "select raise(abort, 'UNIQUE constraint failed: dup.k'); end",
                            "create table shut (k varchar(10))",
                            "create trigger shut_refused before insert on shut begin select raise(abort, 'closed'); end"})
        ASSERT_EQ(direct->execute(QString::fromLatin1(sql)), 0) << direct->SQLErrText.toStdString();
    ASSERT_EQ(direct->commit(), 0);
    struct Case { const char *what; QString sql; QVariantList params; QString state; bool unique; };
    const Case cases[] = {
        {"duplicate primary key", QStringLiteral("insert into v (k) values (?)"), {QStringLiteral("a")}, QStringLiteral("23505"), true},
        {"duplicate unique column", QStringLiteral("insert into v (k, u) values (?, ?)"), {QStringLiteral("b"), QStringLiteral("taken")}, QStringLiteral("23505"), true},
        {"a trigger refusing a row as a duplicate", QStringLiteral("insert into dup (k) values (?)"), {QStringLiteral("a")}, QStringLiteral("23505"), true},
        {"a trigger refusing a row in its own words", QStringLiteral("insert into shut (k) values (?)"), {QStringLiteral("a")}, QStringLiteral("23000"), false},
        {"null in a not-null key", QStringLiteral("insert into v (k) values (?)"), {QVariant()}, QStringLiteral("23502"), false},
        {"syntax error", QStringLiteral("insert int v values (?)"), {1}, QStringLiteral("HY000"), false},
        {"missing table", QStringLiteral("select k from nosuch"), {}, QStringLiteral("HY000"), false},
        {"missing column", QStringLiteral("update v set nosuch = ?"), {1}, QStringLiteral("HY000"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QString texts[2];
        int i = 0;
        for (Transaction *tr : {odbc.get(), direct.get()}) {
            EXPECT_EQ(tr->execute(c.sql, c.params), -1);
            EXPECT_EQ(tr->SQLCode, -1);
            EXPECT_EQ(tr->SQLState, c.state) << tr->SQLErrText.toStdString();
            EXPECT_EQ(tr->isUniqueViolation(), c.unique);
            texts[i++] = tr->SQLErrText;
            EXPECT_EQ(tr->rollback(), 0);
        }
        EXPECT_EQ(texts[0], texts[1]);
    }
}

TEST_F(SqliteWays, EitherWayTheOpenDatabasesFilesAreKnownAsItsOwn)
{
    const QString file = dir.filePath(QStringLiteral("ways.db"));
    for (Transaction *tr : {odbc.get(), direct.get()}) {
        SCOPED_TRACE(tr->isSQLiteDirect() ? "direct" : "ODBC");
        EXPECT_EQ(QFileInfo(tr->databaseFiles().value(0)).canonicalFilePath(), QFileInfo(file).canonicalFilePath());
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
            EXPECT_TRUE(platform::os::isDatabaseFile(file + suffix)) << suffix.toStdString();
    }
    EXPECT_FALSE(platform::os::isDatabaseFile(dir.filePath(QStringLiteral("other.db"))));
    // Known as long as one connection holds the file open.
    ASSERT_EQ(odbc->disconnect(), 0);
    EXPECT_TRUE(platform::os::isDatabaseFile(file));
    ASSERT_EQ(direct->disconnect(), 0);
    EXPECT_FALSE(platform::os::isDatabaseFile(file));
}

TEST_F(SqliteWays, ALockHeldTooLongFailsAliveEitherWay)
{
    // A writer on another connection holds the file; each way waits its timeout, fails as the
    // driver words it, refuses the rest of the work and is whole again after the rollback.
    auto holder = open(connect, true);
    ASSERT_TRUE(holder);
    ASSERT_EQ(insert(*holder, {QStringLiteral("held"), {}, {}, {}, {}, {}, {}, {}, {}}), 0);
    QString texts[2];
    int i = 0;
    for (bool way : {false, true}) {
        SCOPED_TRACE(way ? "direct" : "odbc");
        auto waiting = open(QStringLiteral("DRIVER=SQLite3;Database=%1;Timeout=200").arg(dir.filePath(QStringLiteral("ways.db"))), way);
        ASSERT_TRUE(waiting);
        EXPECT_EQ(insert(*waiting, {QStringLiteral("late"), {}, {}, {}, {}, {}, {}, {}, {}}), -1);
        EXPECT_EQ(waiting->SQLState, QStringLiteral("HY000"));
        texts[i++] = waiting->SQLErrText;
        EXPECT_EQ(insert(*waiting, {QStringLiteral("later"), {}, {}, {}, {}, {}, {}, {}, {}}), -1);
        EXPECT_EQ(waiting->SQLState, QStringLiteral("25000"));
        EXPECT_EQ(waiting->commit(), -1);
        EXPECT_EQ(waiting->rollback(), 0);
    }
    EXPECT_EQ(texts[0], texts[1]);
    EXPECT_TRUE(texts[1].contains(QStringLiteral("locked"))) << texts[1].toStdString();
    ASSERT_EQ(holder->commit(), 0);
    EXPECT_EQ(readAll(*direct, QStringLiteral("select k from v")).rows, QList<QVariantList>{{QStringLiteral("held")}});
}

TEST(SqliteDataSource, TheDefinitionNamesTheFileAndItsSettings)
{
    // A data source of the user's own list, read as the driver manager reads it. The manager
    // keeps what it read of the list, so the list is written once for the process and always
    // names the same files.
    const QDir folder(QStringLiteral(QUILLON_ODBC_DIR));
    const QString file = folder.filePath(QStringLiteral("sqlite_ways.db"));
    static const bool listed = [&] {
        const QString list = folder.filePath(QStringLiteral("sqlite_ways_odbc.ini"));
        QFile f(list);
        f.open(QIODevice::WriteOnly);
        f.write(QStringLiteral("[QuillonWays]\nDriver=SQLite3\nDatabase=%1\nTimeout=1234\nJournalMode=WAL\nFKSupport=1\n"
                               "[QuillonNoFile]\nDriver=SQLite3\nDatabase=%2/no/such/folder/x.db\n")
                    .arg(file, folder.path())
                    .toUtf8());
        qputenv("ODBCINI", list.toLocal8Bit());
        return true;
    }();
    Q_UNUSED(listed);
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(file + suffix);
    Transaction tr;
    tr.DBParm = QStringLiteral("ConnectString='DSN=QuillonWays'");
    ASSERT_EQ(tr.connect(), 0) << tr.SQLErrText.toStdString();
    EXPECT_TRUE(tr.isSQLiteDirect());
    EXPECT_EQ(tr.dbmsName(), QStringLiteral("SQLite"));
    EXPECT_EQ(tr.databaseFiles().value(0), file);
    const struct { const char *pragma; QVariant value; } settings[] = {
        {"pragma journal_mode", QStringLiteral("wal")},
        {"pragma busy_timeout", 1234},
        {"pragma foreign_keys", 1},
        {"pragma synchronous", 1},
    };
    for (const auto &s : settings) {
        QVariantList row;
        ASSERT_EQ(tr.selectInto(QString::fromLatin1(s.pragma), {}, row), 0) << tr.SQLErrText.toStdString();
        EXPECT_EQ(row.value(0).toString(), s.value.toString()) << s.pragma;
    }
    // Attributes in the connection string win over the definition's.
    Transaction quick;
    quick.DBParm = QStringLiteral("ConnectString='DSN=QuillonWays;Timeout=50'");
    ASSERT_EQ(quick.connect(), 0) << quick.SQLErrText.toStdString();
    QVariantList row;
    ASSERT_EQ(quick.selectInto(QStringLiteral("pragma busy_timeout"), {}, row), 0);
    EXPECT_EQ(row.value(0).toInt(), 50);

    // A file that cannot be opened fails the connection with SQLite's words, as the driver does.
    Transaction missing;
    missing.DBParm = QStringLiteral("ConnectString='DSN=QuillonNoFile'");
    EXPECT_EQ(missing.connect(), -1);
    EXPECT_FALSE(missing.isConnected());
    EXPECT_TRUE(missing.SQLErrText.contains(QStringLiteral("unable to open"))) << missing.SQLErrText.toStdString();
}

} // namespace
