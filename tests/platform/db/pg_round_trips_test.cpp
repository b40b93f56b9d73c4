// Across a network every wait for the server costs the same whatever the statement: a statement
// waits for the server once, with whatever opens and closes it around it (the transaction's BEGIN,
// its savepoint, the copy stream's description), and a failure still takes back only itself. The
// turns are counted by the loopback proxy between the transaction and the test server.
#include "platform/db/transaction.h"
#include "tests/support/database.h"
#include "tests/proxy/test_proxy.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using platform::db::Transaction;
using testing_support::TestDatabase;

namespace {

TEST(PgRoundTrips, EachStatementWaitsForTheServerOnceAndAFailureStillTakesBackOnlyItself)
{
    if (!testing_support::databaseEngines().contains(QStringLiteral("postgresql")))
        GTEST_SKIP() << "no PostgreSQL server (QUILLON_TEST_PG)";
    TestDatabase db(QStringLiteral("postgresql"));
    ASSERT_TRUE(db.ok()) << db.error().toStdString();
    ASSERT_EQ(db.tr().execute(QStringLiteral("create table t (k integer primary key, name varchar(20), day timestamp)")), 0);
    ASSERT_EQ(db.tr().execute(QStringLiteral("insert into t values (1, 'one', '2024-03-05')")), 0);
    ASSERT_EQ(db.tr().commit(), 0);

    static const QRegularExpression port(QStringLiteral("(?<=Port=)\\d+"), QRegularExpression::CaseInsensitiveOption);
    const QString direct = db.connectString();
    testsupport::TestProxy proxy(port.match(direct).captured().toInt());
    ASSERT_TRUE(proxy.error().isEmpty()) << proxy.error().toStdString();
    Transaction tr;
    tr.DBParm = QStringLiteral("ConnectString='%1'").arg(QString(direct).replace(port, QString::number(proxy.port())));
    ASSERT_EQ(tr.connect(), 0) << tr.SQLErrText.toStdString();

    auto read = [&tr](const QString &sql, const QVariantList &params) {
        QVariantList row;
        return tr.selectInto(sql, params, row);
    };
    const QString byKey = QStringLiteral("select name, day from t where k = ?");
    struct Step {
        const char *what;
        std::function<int()> run;
        int result;
        long turns;
    };
    const Step steps[] = {
        {"a read without values, its columns not yet known", [&] { return read(QStringLiteral("select count(*) from t"), {}); }, 0, 1},
        {"a read with values", [&] { return read(byKey, {1}); }, 0, 1},
        {"the same read with other values", [&] { return read(byKey, {2}); }, 100, 1},
        {"a read with a text value holding quotes", [&] { return read(QStringLiteral("select k from t where name = ?"), {QStringLiteral("o'ne\\'")}); }, 100, 1},
        {"the first write, which begins the transaction", [&] { return tr.execute(QStringLiteral("insert into t values (?, ?, ?)"), {2, QStringLiteral("two"), QDate(2024, 3, 6)}); }, 0, 1},
        {"a write inside the transaction", [&] { return tr.execute(QStringLiteral("update t set name = ? where k = ?"), {QStringLiteral("二"), 2}); }, 0, 1},
        {"a read inside the transaction sees its work", [&] { return read(byKey, {2}); }, 0, 1},
        {"a failed write inside the transaction, then taken back", [&] { return tr.execute(QStringLiteral("insert into t values (?, ?, ?)"), {1, QStringLiteral("again"), QVariant()}); }, -1, 2},
        {"the work goes on after it", [&] { return tr.execute(QStringLiteral("insert into t values (?, ?, ?)"), {3, QStringLiteral("three"), QVariant()}); }, 0, 1},
        {"the commit", [&] { return tr.commit(); }, 0, 1},
        {"a read after the commit", [&] { return read(byKey, {3}); }, 0, 1},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        proxy.resetCounts();
        EXPECT_EQ(s.run(), s.result) << tr.SQLErrText.toStdString();
        EXPECT_EQ(proxy.turns(), s.turns);
        EXPECT_EQ(proxy.connections(), 0);
    }
    // What was committed is the work without the failed statement.
    const QList<QVariantList> stored = db.rows(QStringLiteral("select k, name from t order by k"));
    ASSERT_EQ(stored.size(), 3);
    EXPECT_EQ(stored[1].value(1).toString(), QStringLiteral("二"));
    EXPECT_EQ(stored[2].value(1).toString(), QStringLiteral("three"));
}

} // namespace
