// A PostgreSQL data source is opened through libpq; the same database through the PostgreSQL ODBC
// driver must give the same answers: values and their types, column descriptions, row counts,
// failures with their SQLSTATEs, and the transaction's rules around them.
#include "platform/db/transaction.h"
#include "tests/platform/db/ways_test_support.h"
#include "tests/proxy/test_proxy.h"
#include "tests/support/database.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using platform::db::ColumnType;
using platform::db::Transaction;
using testing_support::TestDatabase;

namespace {

std::unique_ptr<Transaction> open(const QString &connect, bool direct)
{
    auto tr = std::make_unique<Transaction>();
    tr->DBParm = QStringLiteral("ConnectString='%1'").arg(connect);
    tr->PostgreSQLDirect = direct;
    if (tr->connect() != 0) {
        ADD_FAILURE() << tr->SQLErrText.toStdString();
        return nullptr;
    }
    EXPECT_EQ(tr->isPostgreSQLDirect(), direct);
    EXPECT_EQ(tr->dbmsName(), QStringLiteral("PostgreSQL"));
    return tr;
}

// The two ways of this engine are held to each other by these rules.
constexpr ways_test::Rules kRules{.checkUtf8 = true, .compareStates = true};
using ways_test::Read;

Read readAll(Transaction &tr, const QString &sql, const QVariantList &params = {})
{
    return ways_test::readAll(tr, sql, params, kRules);
}

void expectSame(const Read &odbc, const Read &direct) { ways_test::expectSame(odbc, direct, kRules); }

class PgWays : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!testing_support::databaseEngines().contains(QStringLiteral("postgresql")))
            GTEST_SKIP() << "no PostgreSQL server (QUILLON_TEST_PG)";
        db = std::make_unique<TestDatabase>(QStringLiteral("postgresql"));
        ASSERT_TRUE(db->ok()) << db->error().toStdString();
        // The test data source is opened through libpq, as the program opens it.
        EXPECT_TRUE(db->tr().isPostgreSQLDirect());
        odbc = open(db->connectString(), false);
        direct = open(db->connectString(), true);
        ASSERT_TRUE(odbc && direct);
        ASSERT_EQ(direct->execute(QStringLiteral(
                      "create table v (k varchar(10) not null primary key, t varchar(4000), long_t text, d timestamp, "
                      "day date, at time, r double precision, n integer, big bigint, m numeric(12, 2), u varchar(10) unique, "
                      "c char(4), check (n is null or n > -100))")),
                  0)
            << direct->SQLErrText.toStdString();
        ASSERT_EQ(direct->commit(), 0);
    }
    int insert(Transaction &tr, const QVariantList &values)
    {
        return tr.execute(QStringLiteral("insert into v (k, t, long_t, d, day, at, r, n, big, m, u, c) "
                                         "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                          values);
    }

    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<Transaction> odbc, direct;
};

TEST_F(PgWays, ValuesWrittenAndReadEitherWayAreTheSame)
{
    const QString longText = QStringLiteral("门诊收费").repeated(1500);
    const QList<QVariantList> rows = {
        {QStringLiteral("ascii"), QStringLiteral("plain text"), QStringLiteral("x"), QDateTime(QDate(2024, 3, 5), QTime(10, 11, 12, 345)),
         QDate(2024, 3, 5), QTime(8, 30, 15), 1234.5, 42, qint64(1) << 40, 12.34, QStringLiteral("u1"), QStringLiteral("ab")},
        {QStringLiteral("gbk"), QStringLiteral("张三丰·医药费（住院）"), longText, QDate(2013, 12, 31), QDate(2000, 2, 29),
         QTime(0, 0), 0.1, -7, 0, -0.5, QStringLiteral("u2"), QStringLiteral("门诊")},
        {QStringLiteral("utf8"), QStringLiteral("€ 𠀀 😀 ÿ ? '?' $1"), QStringLiteral("tab\there\nline\r\v\b\f \\N \\ \\\\t end"),
         QDateTime(QDate(1999, 1, 1), QTime(23, 59, 59, 999)), QDate(1970, 1, 1), QTime(23, 59, 59), 1e300, 99, -1, 0,
         QVariant(), QVariant()},
        {QStringLiteral("nulls"), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
         QVariant(), QVariant(), QVariant()},
        {QStringLiteral("empty"), QString(QLatin1String("")), QString(QLatin1String("")), QDate(2024, 1, 1), QDate(2024, 1, 1),
         QTime(12, 0), -0.005, 0, 0, 0.01, QVariant(), QString(QLatin1String(""))},
    };
    for (const QVariantList &row : rows) {
        for (Transaction *tr : {odbc.get(), direct.get()}) {
            QVariantList values = row;
            values[0] = row[0].toString() + (tr == odbc.get() ? QStringLiteral("-o") : QStringLiteral("-d"));
            if (!row[10].toString().isEmpty())
                values[10] = row[10].toString() + values[0].toString().right(2);
            ASSERT_EQ(insert(*tr, values), 0) << tr->SQLErrText.toStdString();
            EXPECT_EQ(tr->SQLNRows, 1);
            ASSERT_EQ(tr->commit(), 0);
        }
    }
    // Stored alike: each way's row holds the same values.
    const Read stored = readAll(*direct, QStringLiteral(
        "select a.k, (a.t is not distinct from b.t) and (a.long_t is not distinct from b.long_t) and (a.d is not distinct from b.d) "
        "and (a.day is not distinct from b.day) and (a.at is not distinct from b.at) and (a.r is not distinct from b.r) "
        "and (a.n is not distinct from b.n) and (a.big is not distinct from b.big) and (a.m is not distinct from b.m) "
        "and (a.c is not distinct from b.c) from v a join v b on b.k = substr(a.k, 1, length(a.k) - 2) || '-d' where a.k like '%-o'"));
    ASSERT_EQ(stored.rows.size(), rows.size());
    for (const QVariantList &row : stored.rows)
        EXPECT_EQ(row.value(1).toLongLong(), 1) << row[0].toString().toStdString();

    // Read alike, every column and every row, through the table and through expressions.
    for (const QString &sql : {QStringLiteral("select * from v order by k"),
                               QStringLiteral("select k, t || '', r * 2, n + 1, coalesce(d, '2000-01-01'), count(*) over (), "
                                              "max(r) over (), upper(t), length(long_t), m * 2, k = 'ascii-o' from v order by k"),
                               QStringLiteral("select count(*), sum(r), max(k), min(d), avg(n), sum(m) from v"),
                               QStringLiteral("select k, d from v where d >= ? and d < ? order by k"),
                               QStringLiteral("select k from v where t = ? or n = ? or r = ? order by k"),
                               QStringLiteral("select * from v where 1 = 0")}) {
        SCOPED_TRACE(sql.toStdString());
        const QVariantList params = sql.contains(QLatin1String("d >="))
                                        ? QVariantList{QDate(2013, 1, 1), QDate(2024, 3, 6)}
                                        : sql.contains(QLatin1String("t ="))
                                              ? QVariantList{QStringLiteral("€ 𠀀 😀 ÿ ? '?' $1"), 42, 0.1}
                                              : QVariantList{};
        expectSame(readAll(*odbc, sql, params), readAll(*direct, sql, params));
    }
    // The dates bound as parameters find the same rows.
    EXPECT_EQ(readAll(*direct, QStringLiteral("select k from v where d = ?"), {QDateTime(QDate(2024, 3, 5), QTime(10, 11, 12, 345))}).rows.size(), 2);
}

TEST_F(PgWays, RowCountsAndNotFoundAreTheSameEitherWay)
{
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(insert(*direct, {QStringLiteral("k%1").arg(i), {}, {}, {}, {}, {}, {}, i, {}, {}, {}, {}}), 0);
    ASSERT_EQ(direct->commit(), 0);
    struct Case { const char *sql; QVariantList params; long rows; };
    const Case cases[] = {
        {"update v set t = ? where n >= ?", {QStringLiteral("x"), 1}, 2},
        {"update v set t = ? where k = ?", {QStringLiteral("x"), QStringLiteral("none")}, 0},
        {"delete from v where k = ?", {QStringLiteral("none")}, 0},
        {"delete from v", {}, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        for (Transaction *tr : {odbc.get(), direct.get()}) {
            EXPECT_EQ(tr->execute(QString::fromLatin1(c.sql), c.params), 0) << tr->SQLErrText.toStdString();
            EXPECT_EQ(tr->SQLCode, 0);
            EXPECT_EQ(tr->SQLNRows, c.rows);
            EXPECT_EQ(tr->rollback(), 0);
        }
    }
    for (Transaction *tr : {odbc.get(), direct.get()}) {
        QVariantList row;
        EXPECT_EQ(tr->selectInto(QStringLiteral("select k from v where k = ?"), {QStringLiteral("none")}, row), 100);
        EXPECT_EQ(tr->SQLCode, 100);
        EXPECT_EQ(tr->selectInto(QStringLiteral("select k from v"), {}, row), -1);
        EXPECT_EQ(tr->SQLState, QStringLiteral("21000"));
    }
}

TEST_F(PgWays, FailuresAreTheSameEitherWay)
{
    ASSERT_EQ(insert(*direct, {QStringLiteral("a"), {}, {}, {}, {}, {}, {}, {}, {}, {}, QStringLiteral("taken"), {}}), 0);
    ASSERT_EQ(direct->execute(QStringLiteral(
                  "create function refuse() returns trigger as $$ begin raise exception 'closed today'; end $$ language plpgsql")),
              0)
        << direct->SQLErrText.toStdString();
    ASSERT_EQ(direct->execute(QStringLiteral("create table shut (k varchar(10))")), 0);
    ASSERT_EQ(direct->execute(QStringLiteral("create trigger shut_refused before insert on shut for each row execute function refuse()")), 0);
    ASSERT_EQ(direct->commit(), 0);
    struct Case { const char *what; QString sql; QVariantList params; QString state; bool select; };
    const Case cases[] = {
        {"duplicate primary key", QStringLiteral("insert into v (k) values (?)"), {QStringLiteral("a")}, QStringLiteral("23505"), false},
        {"duplicate unique column", QStringLiteral("insert into v (k, u) values (?, ?)"), {QStringLiteral("b"), QStringLiteral("taken")}, QStringLiteral("23505"), false},
        {"null in a not-null key", QStringLiteral("insert into v (k) values (?)"), {QVariant()}, QStringLiteral("23502"), false},
        {"a check", QStringLiteral("insert into v (k, n) values (?, ?)"), {QStringLiteral("c"), -500}, QStringLiteral("23514"), false},
        {"too long a text", QStringLiteral("insert into v (k) values (?)"), {QStringLiteral("x").repeated(11)}, QStringLiteral("22001"), false},
        {"a trigger refusing a row", QStringLiteral("insert into shut (k) values (?)"), {QStringLiteral("a")}, QStringLiteral("P0001"), false},
        {"syntax error", QStringLiteral("insert int v values (?)"), {1}, QStringLiteral("42601"), false},
        {"missing table", QStringLiteral("select k from nosuch"), {}, QStringLiteral("42P01"), true},
        {"missing column", QStringLiteral("update v set nosuch = ?"), {1}, QStringLiteral("42703"), false},
        {"a failure found while reading", QStringLiteral("select 1 / (length(k) - length(k)) from v"), {}, QStringLiteral("22012"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QString texts[2];
        int i = 0;
        for (Transaction *tr : {odbc.get(), direct.get()}) {
            SCOPED_TRACE(tr == odbc.get() ? "odbc" : "libpq");
            if (c.select) {
                const Read r = readAll(*tr, c.sql, c.params);
                EXPECT_EQ(r.code, -1);
                EXPECT_EQ(r.state, c.state);
                texts[i++] = r.state;
            } else {
                EXPECT_EQ(tr->execute(c.sql, c.params), -1);
                EXPECT_EQ(tr->SQLCode, -1);
                EXPECT_EQ(tr->SQLState, c.state) << tr->SQLErrText.toStdString();
                EXPECT_EQ(tr->isUniqueViolation(), c.state == QLatin1String("23505"));
                texts[i++] = tr->SQLErrText;
            }
            // A failed statement takes back only itself: the work goes on, and the rollback takes
            // back the rest.
            EXPECT_EQ(insert(*tr, {QStringLiteral("after"), {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}}), 0) << tr->SQLErrText.toStdString();
            EXPECT_EQ(tr->rollback(), 0);
        }
        // The server's own words on both ways.
        if (!c.select)
            EXPECT_TRUE(texts[0].contains(texts[1].section(QLatin1Char('\n'), 0, 0).section(QStringLiteral("ERROR:"), 1).trimmed()))
                << texts[0].toStdString() << " / " << texts[1].toStdString();
    }
    // Nothing of the failed work is stored.
    EXPECT_EQ(db->count(QStringLiteral("v")), 1);
}

TEST_F(PgWays, AResultReadWhileOtherStatementsRunIsReadWhole)
{
    // Rows are streamed; a statement run before the last row is read must neither fail nor cut
    // the rows short.
    ASSERT_EQ(direct->execute(QStringLiteral("insert into v (k, n) select 'g' || i, i from generate_series(1, 3000) i")), 0)
        << direct->SQLErrText.toStdString();
    ASSERT_EQ(direct->commit(), 0);
    for (Transaction *tr : {odbc.get(), direct.get()}) {
        SCOPED_TRACE(tr == odbc.get() ? "odbc" : "libpq");
        auto outer = tr->select(QStringLiteral("select n from v order by n"));
        ASSERT_TRUE(outer.isValid()) << tr->SQLErrText.toStdString();
        qint64 sum = 0, rows = 0;
        while (outer.next()) {
            sum += outer.value(0).toLongLong();
            if (++rows % 1000 == 1) {
                QVariantList n;
                ASSERT_EQ(tr->selectInto(QStringLiteral("select count(*) from v where n <= ?"), {rows}, n), 0) << tr->SQLErrText.toStdString();
                EXPECT_EQ(n.value(0).toLongLong(), rows);
                ASSERT_EQ(tr->execute(QStringLiteral("update v set t = ? where n = ?"), {QStringLiteral("seen"), rows}), 0);
            }
        }
        EXPECT_EQ(tr->SQLCode, 0) << tr->SQLErrText.toStdString();
        EXPECT_EQ(rows, 3000);
        EXPECT_EQ(sum, qint64(3000) * 3001 / 2);
        ASSERT_EQ(tr->commit(), 0);
        // A read given up half-way leaves the connection ready for the next statement.
        auto half = tr->select(QStringLiteral("select n from v"));
        ASSERT_TRUE(half.next());
        half = tr->select(QStringLiteral("select count(*) from v where t = 'seen'"));
        ASSERT_TRUE(half.next()) << tr->SQLErrText.toStdString();
        EXPECT_EQ(half.value(0).toLongLong(), 3);
    }
}

// The server finds a failure after sending some rows, and those rows are read aside while another
// statement runs: the rows are all read, then the failure is told, and the work goes on.
TEST_F(PgWays, AFailureReadAsideWithTheRowsIsToldAfterThem)
{
    for (const char *sql : {"select n, 1000 / (n - 2500) from generate_series(1, 3000) n",
                            "select n, 1000 / (n - 2500) from generate_series(1, 3000) n where n > ?"}) {
        SCOPED_TRACE(sql);
        const QVariantList params = QString::fromLatin1(sql).contains(QLatin1Char('?')) ? QVariantList{0} : QVariantList{};
        auto rows = direct->select(QString::fromLatin1(sql), params);
        ASSERT_TRUE(rows.isValid()) << direct->SQLErrText.toStdString();
        ASSERT_TRUE(rows.next()) << direct->SQLErrText.toStdString();
        QVariantList count;
        ASSERT_EQ(direct->selectInto(QStringLiteral("select count(*) from v"), {}, count), 0) << direct->SQLErrText.toStdString();
        long read = 1;
        while (rows.next())
            ++read;
        EXPECT_EQ(read, 2499);
        EXPECT_EQ(direct->SQLCode, -1);
        EXPECT_EQ(direct->SQLState, QStringLiteral("22012")) << direct->SQLErrText.toStdString();
        EXPECT_EQ(insert(*direct, {QStringLiteral("after"), {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}}), 0) << direct->SQLErrText.toStdString();
        EXPECT_EQ(direct->rollback(), 0);
    }
}

TEST_F(PgWays, ADeferredCheckRefusedAtCommitIsTheSameEitherWay)
{
    ASSERT_EQ(direct->execute(QStringLiteral("create table c (pid integer unique deferrable initially deferred)")), 0);
    ASSERT_EQ(direct->commit(), 0);
    for (Transaction *tr : {odbc.get(), direct.get()}) {
        SCOPED_TRACE(tr == odbc.get() ? "odbc" : "libpq");
        ASSERT_EQ(tr->execute(QStringLiteral("insert into c (pid) values (?)"), {99}), 0);
        ASSERT_EQ(tr->execute(QStringLiteral("insert into c (pid) values (?)"), {99}), 0);
        EXPECT_EQ(tr->commit(), -1);
        EXPECT_EQ(tr->SQLState, QStringLiteral("23505"));
        EXPECT_EQ(tr->rollback(), 0);
        EXPECT_EQ(db->count(QStringLiteral("c")), 0);
    }
}

// Values at the edges of what the server writes read as they always have: numbers beyond a
// double's range or none at all, days the program has no date for, texts full of the copy stream's
// escapes; each read alike through the copy stream and row by row inside a transaction.
TEST_F(PgWays, ValuesAtTheEdgesReadTheSameThroughEitherStream)
{
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    struct Case { const char *expression; QVariant value; };
    const Case cases[] = {
        {"'NaN'::float8", nan},
        {"'Infinity'::float8", inf},
        {"'-Infinity'::float8", -inf},
        {"1e300::float8", 1e300},
        {"'4.9e-324'::float8", 4.9406564584124654e-324},
        {"'-0'::float8", -0.0},
        {"0.1::float8", 0.1},
        {"123456789.123456789::numeric(20, 9)", 123456789.123456789},
        {"'NaN'::numeric", nan},
        {"('1' || repeat('0', 400))::numeric", inf},
        {"9223372036854775807::bigint", std::numeric_limits<qint64>::max()},
        {"(-9223372036854775807 - 1)::bigint", std::numeric_limits<qint64>::min()},
        {"'1969-12-31 23:59:59.5'::timestamp", QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59, 500))},
        {"'1900-02-28'::date", QDate(1900, 2, 28)},
        {"'9999-12-31 23:59:59.999999'::timestamp", QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999))},
        {"'10000-01-01'::timestamp", QVariant()},
        {"'infinity'::timestamp", QVariant()},
        {"'0044-03-15 BC'::date", QVariant()},
        {"E'a\\\\b\\tc\\nd\\re\\\\N'", QStringLiteral("a\\b\tc\nd\re\\N")},
        {"'\\N'", QStringLiteral("\\N")},
        {"'\\'", QStringLiteral("\\")},
        {"''", QString(QLatin1String(""))},
        {"null::text", QVariant()},
        {"'门诊' || chr(9)", QStringLiteral("门诊\t")},
    };
    QStringList expressions;
    for (const Case &c : cases)
        expressions << QString::fromUtf8(c.expression);
    // Once with the escaped texts in the line, once without: a line of plain values is split
    // otherwise than one with escapes.
    const QString withTexts = QStringLiteral("select ") + expressions.join(QStringLiteral(", "));
    const QString plain = QStringLiteral("select ") + expressions.mid(0, 18).join(QStringLiteral(", "));
    for (const QString &sql : {withTexts, plain}) {
        for (const bool inTransaction : {true, false}) {
            SCOPED_TRACE((inTransaction ? "row by row: " : "copy stream: ") + sql.toStdString());
            // A statement not read before, inside a transaction, goes row by row.
            if (inTransaction)
                ASSERT_EQ(insert(*direct, {QStringLiteral("w"), {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}}), 0);
            auto c = direct->select(sql);
            ASSERT_TRUE(c.next()) << direct->SQLErrText.toStdString();
            ways_test::expectRowReadAlike(c);
            for (int i = 0; i < c.columns().size(); ++i) {
                SCOPED_TRACE(cases[i].expression);
                const QVariant &want = cases[i].value;
                const QVariant got = c.value(i);
                EXPECT_EQ(got.typeId(), want.typeId());
                if (want.typeId() == QMetaType::Double) {
                    double real = 0;
                    EXPECT_TRUE(c.real(i, &real));
                    for (const double v : {got.toDouble(), real})
                        EXPECT_EQ(QByteArray::number(v, 'g', 17), QByteArray::number(want.toDouble(), 'g', 17));
                } else {
                    EXPECT_EQ(got, want);
                }
            }
            EXPECT_FALSE(c.next());
            EXPECT_EQ(direct->SQLCode, 0) << direct->SQLErrText.toStdString();
            ASSERT_EQ(direct->rollback(), 0);
        }
    }
}

// Values go into the copy stream's text as literals of the server's own escaping: whatever a text
// holds (quotes, backslashes, what looks like a marker, a comment or the statement's end), the read
// goes the copy stream's way and finds it as it is. A literal the server could not parse would
// send the read the plain way after the stream failed: a second turn, which the proxy counts.
TEST_F(PgWays, TextsHoldingQuotesAndBackslashesReadThroughTheCopyStreamAsTheyAre)
{
    const QStringList values = {
        QStringLiteral("O'Brien"), QStringLiteral("\\"), QStringLiteral("\\'"), QStringLiteral("'\\"),
        QStringLiteral("a\\'b"), QStringLiteral("''"), QStringLiteral("x\\\\y\\"), QStringLiteral("E'x'"),
        QStringLiteral("$1 ? $$"), QStringLiteral("-- no comment"), QStringLiteral("/* nor this"),
        QStringLiteral("'); select 1; --"), QStringLiteral("张'三\\丰"), QStringLiteral("\\N"),
        QStringLiteral("tab\tline\n"),
    };
    for (int i = 0; i < values.size(); ++i)
        ASSERT_EQ(insert(*direct, {QStringLiteral("q%1").arg(i), values[i], {}, {}, {}, {}, {}, {}, {}, {}, {}, {}}), 0)
            << direct->SQLErrText.toStdString();
    ASSERT_EQ(direct->commit(), 0);

    static const QRegularExpression port(QStringLiteral("(?<=Port=)\\d+"), QRegularExpression::CaseInsensitiveOption);
    const QString connect = db->connectString();
    testsupport::TestProxy proxy(port.match(connect).captured().toInt());
    ASSERT_TRUE(proxy.error().isEmpty()) << proxy.error().toStdString();
    auto tr = open(QString(connect).replace(port, QString::number(proxy.port())), true);
    ASSERT_TRUE(tr);
    for (int i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(values[i].toStdString());
        proxy.resetCounts();
        auto c = tr->select(QStringLiteral("select k, t from v where t = ?"), {values[i]});
        const bool found = c.next();
        EXPECT_TRUE(found) << "no row holds the text " << tr->SQLErrText.toStdString();
        if (found) {
            EXPECT_EQ(c.value(0).toString(), QStringLiteral("q%1").arg(i));
            EXPECT_EQ(c.value(1).toString(), values[i]);
            EXPECT_FALSE(c.next());
        }
        EXPECT_EQ(tr->SQLCode, 0) << tr->SQLErrText.toStdString();
        EXPECT_EQ(proxy.turns(), 1) << "the read fell back from the copy stream";
    }
}

// The copy stream's columns are described once for a text and kept. Its values are written into
// the text typed as they would have been bound, so the same text with a value of another type is
// another statement, whose column is of that type.
TEST_F(PgWays, TheSameTextWithAValueOfAnotherTypeReadsAColumnOfThatType)
{
    struct Case {
        const char *what;
        QVariant value;
        ColumnType type;
    };
    const Case cases[] = {
        {"a whole number", QVariant(qint64(42)), ColumnType::Integer},
        {"a text", QStringLiteral("四十二"), ColumnType::Text},
        {"an amount", 42.5, ColumnType::Real},
        {"a moment", QDateTime(QDate(2024, 3, 5), QTime(10, 11, 12)), ColumnType::DateTime},
        {"a text of digits", QStringLiteral("42"), ColumnType::Text},
    };
    // Twice over: each case follows reads of other types, and then one of its own.
    for (int round = 0; round < 2; ++round) {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            auto cursor = direct->select(QStringLiteral("select ? as v"), {c.value});
            ASSERT_TRUE(cursor.next()) << direct->SQLErrText.toStdString();
            const QVariant read = cursor.value(0);
            EXPECT_EQ(int(cursor.columns()[0].type), int(c.type)) << "the column is described as of another type";
            EXPECT_EQ(read, c.value) << read.typeName() << " " << read.toString().toStdString();
            EXPECT_FALSE(cursor.next());
            EXPECT_EQ(direct->SQLCode, 0) << direct->SQLErrText.toStdString();
        }
    }
}

} // namespace
