#include "platform/db/transaction.h"
#include "tests/support/database.h"
#include "tests/support/database_locks.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <thread>

using platform::db::Transaction;
using testing_support::TestDatabase;

namespace {

// Two workstations on one database: `a` is the fixture's connection, `b` a second one. On
// SQLite both open the same WAL file, as two programs on one data source do.
class TwoWorkstations : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        db = std::make_unique<TestDatabase>(GetParam());
        ASSERT_TRUE(db->ok()) << db->error().toStdString();
        ASSERT_EQ(a().execute(QStringLiteral("create table t (k varchar(20) not null primary key, v varchar(20))")), 0);
        ASSERT_EQ(a().execute(QStringLiteral("insert into t values ('r', 'old')")), 0);
        ASSERT_EQ(a().commit(), 0);
        b = db->connectAgain();
        ASSERT_TRUE(b);
    }
    Transaction &a() { return db->tr(); }

    static QString valueOf(Transaction &tr, const QString &k = QStringLiteral("r"))
    {
        QVariantList row;
        const int rc = tr.selectInto(QStringLiteral("select v from t where k = ?"), {k}, row);
        if (rc == 100)
            return QStringLiteral("<none>");
        EXPECT_EQ(rc, 0) << tr.SQLErrText.toStdString();
        return row.isEmpty() ? QString() : row.first().toString();
    }
    static long rows(Transaction &tr)
    {
        QVariantList row;
        EXPECT_EQ(tr.selectInto(QStringLiteral("select count(*) from t"), {}, row), 0) << tr.SQLErrText.toStdString();
        return row.isEmpty() ? -1 : long(row.first().toLongLong());
    }
    static long readAll(Transaction &tr)
    {
        auto c = tr.select(QStringLiteral("select k, v from t order by k"));
        long n = 0;
        while (c.next())
            ++n;
        EXPECT_EQ(tr.SQLCode, 0) << tr.SQLErrText.toStdString();
        return n;
    }

    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<Transaction> b;
};

TEST_P(TwoWorkstations, ReadsSeeWhatTheOtherCommittedWithoutACommitOfTheirOwn)
{
    // Every way of reading, each followed by the other workstation's save.
    EXPECT_EQ(valueOf(a()), QStringLiteral("old"));
    ASSERT_EQ(b->execute(QStringLiteral("update t set v = 'one' where k = 'r'")), 0);
    ASSERT_EQ(b->commit(), 0);
    EXPECT_EQ(valueOf(a()), QStringLiteral("one"));

    EXPECT_EQ(readAll(a()), 1);
    ASSERT_EQ(b->execute(QStringLiteral("insert into t values ('s', 'two')")), 0);
    ASSERT_EQ(b->commit(), 0);
    EXPECT_EQ(readAll(a()), 2);

    {
        // A cursor given up before its end ends the read too.
        auto c = a().select(QStringLiteral("select k from t order by k"));
        ASSERT_TRUE(c.next());
    }
    ASSERT_EQ(b->execute(QStringLiteral("delete from t where k = 's'")), 0);
    ASSERT_EQ(b->commit(), 0);
    EXPECT_EQ(rows(a()), 1);

    // A select run through execute() is a read as well.
    ASSERT_EQ(a().execute(QStringLiteral("select v from t")), 0);
    ASSERT_EQ(b->execute(QStringLiteral("update t set v = 'three'")), 0);
    ASSERT_EQ(b->commit(), 0);
    EXPECT_EQ(valueOf(a()), QStringLiteral("three"));
}

TEST_P(TwoWorkstations, AReaderNeverHoldsUpTheOthersSave)
{
    struct Case { const char *what; QString read; int code; };
    const Case cases[] = {
        {"a row found", QStringLiteral("select v from t where k = 'r'"), 0},
        {"no row found", QStringLiteral("select v from t where k = 'nobody'"), 100},
        {"a failed read", QStringLiteral("select v from nosuch"), -1},
    };
    int i = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QVariantList row;
        EXPECT_EQ(a().selectInto(c.read, {}, row), c.code);
        // What the read reported stays as the caller reads it.
        EXPECT_EQ(a().SQLCode, c.code);
        EXPECT_EQ(a().SQLNRows, c.code == 0 ? 1 : 0);
        EXPECT_EQ(a().SQLErrText.isEmpty(), c.code != -1);
        // The other workstation saves at once, and then so does this one, on its fresh view.
        ASSERT_EQ(b->execute(QStringLiteral("insert into t values (?, 'b')"), {QStringLiteral("b%1").arg(i)}), 0)
            << b->SQLErrText.toStdString();
        ASSERT_EQ(b->commit(), 0) << b->SQLErrText.toStdString();
        ASSERT_EQ(a().execute(QStringLiteral("insert into t values (?, 'a')"), {QStringLiteral("a%1").arg(i)}), 0)
            << a().SQLErrText.toStdString();
        ASSERT_EQ(a().commit(), 0) << a().SQLErrText.toStdString();
        ++i;
    }
    EXPECT_EQ(rows(*b), 7);
}

TEST_P(TwoWorkstations, UnsavedWorkIsSeenOnlyByItsWriterUntilCommitted)
{
    ASSERT_EQ(a().execute(QStringLiteral("update t set v = 'mine' where k = 'r'")), 0);
    ASSERT_EQ(a().execute(QStringLiteral("insert into t values ('n', 'new')")), 0);
    // Reads of the writer, of every kind, see its work and do not commit it.
    EXPECT_EQ(valueOf(a()), QStringLiteral("mine"));
    EXPECT_EQ(readAll(a()), 2);
    EXPECT_EQ(a().execute(QStringLiteral("select count(*) from t")), 0);
    EXPECT_EQ(valueOf(*b), QStringLiteral("old"));
    EXPECT_EQ(rows(*b), 1);

    ASSERT_EQ(a().commit(), 0);
    EXPECT_EQ(valueOf(*b), QStringLiteral("mine"));
    EXPECT_EQ(rows(*b), 2);
}

TEST_P(TwoWorkstations, AReadInsideUnsavedWorkLeavesItToTheRollback)
{
    struct Case { const char *what; std::function<void(Transaction &)> read; };
    const Case cases[] = {
        {"selectInto", [](Transaction &tr) { valueOf(tr); }},
        {"cursor read to its end", [](Transaction &tr) { readAll(tr); }},
        {"failed read", [](Transaction &tr) { QVariantList row; tr.selectInto(QStringLiteral("select x from nosuch"), {}, row); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(a().execute(QStringLiteral("insert into t values ('gone', 'x')")), 0) << a().SQLErrText.toStdString();
        c.read(a());
        EXPECT_EQ(valueOf(a(), QStringLiteral("gone")), QStringLiteral("x"));
        ASSERT_EQ(a().rollback(), 0);
        EXPECT_EQ(valueOf(a(), QStringLiteral("gone")), QStringLiteral("<none>"));
        EXPECT_EQ(valueOf(*b, QStringLiteral("gone")), QStringLiteral("<none>"));
    }
    // A failed write is a write too: what came before it waits for the caller.
    ASSERT_EQ(a().execute(QStringLiteral("insert into t values ('gone', 'x')")), 0);
    EXPECT_EQ(a().execute(QStringLiteral("insert into t values ('r', 'dup')")), -1);
    EXPECT_TRUE(a().isUniqueViolation());
    EXPECT_EQ(rows(a()), 2);
    ASSERT_EQ(a().rollback(), 0);
    EXPECT_EQ(rows(a()), 1);
}

TEST_P(TwoWorkstations, AReadEndsOnlyWhenNoCursorOfItIsOpen)
{
    for (int i = 0; i < 700; ++i)
        ASSERT_EQ(a().execute(QStringLiteral("insert into t values (?, ?)"),
                              {QStringLiteral("k%1").arg(i, 3, 10, QLatin1Char('0')),
                               // One text longer than declared (SQLite keeps it) makes the cursor
                               // read its statement again from its own snapshot.
                               i == 600 && GetParam() == QLatin1String("sqlite")
                                   ? QStringLiteral("longer than twenty characters") : QStringLiteral("v")}),
                  0);
    ASSERT_EQ(a().commit(), 0);

    auto first = a().select(QStringLiteral("select k, v from t where k <> 'r' order by k"));
    ASSERT_TRUE(first.next());
    {
        // A second cursor read to its end and a selectInto, while the first is still open.
        auto second = a().select(QStringLiteral("select k from t"));
        while (second.next()) {
        }
        EXPECT_EQ(rows(a()), 701);
    }
    ASSERT_EQ(b->execute(QStringLiteral("delete from t where k < 'k100'")), 0) << b->SQLErrText.toStdString();
    ASSERT_EQ(b->commit(), 0);

    int n = 1;
    while (first.next()) {
        EXPECT_EQ(first.value(0).toString(), QStringLiteral("k%1").arg(n, 3, 10, QLatin1Char('0')));
        ++n;
    }
    EXPECT_EQ(a().SQLCode, 0) << a().SQLErrText.toStdString();
    EXPECT_EQ(n, 700);
    // With the last cursor done the read has ended: the other's save shows.
    EXPECT_EQ(rows(a()), 601);
}

TEST_P(TwoWorkstations, ASaveWaitsForTheOthersCommitInsteadOfFailing)
{
    ASSERT_EQ(a().execute(QStringLiteral("insert into t values ('a', 'a')")), 0);
    // The other's save runs while this one's is open; it must wait, not give up.
    auto other = std::async(std::launch::async, [&] {
        const int rc = b->execute(QStringLiteral("insert into t values ('b', 'b')"));
        return rc == 0 ? b->commit() : rc;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(a().commit(), 0) << a().SQLErrText.toStdString();
    EXPECT_EQ(other.get(), 0) << b->SQLErrText.toStdString();
    EXPECT_EQ(rows(a()), 3);
}

// On the server one of two transactions can be given up so that the other goes on: two that wait
// on each other (a deadlock), or one that would build on rows the other changed (a serialization
// failure). The one given up is told why in the system's words before the server's report.
class LostRace : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testing_support::databaseEngines().contains(QStringLiteral("postgresql")))
            << "needs the test PostgreSQL server (QUILLON_TEST_PG, set by scripts/test)";
        db = std::make_unique<TestDatabase>(QStringLiteral("postgresql"));
        ASSERT_TRUE(db->ok()) << db->error().toStdString();
        ASSERT_EQ(a().execute(QStringLiteral("create table t (k varchar(20) not null primary key, v varchar(20))")), 0);
        ASSERT_EQ(a().execute(QStringLiteral("insert into t values ('r1', 'old'), ('r2', 'old')")), 0);
        ASSERT_EQ(a().commit(), 0);
        b = db->connectAgain();
        watcher = db->connectAgain();
        ASSERT_TRUE(b && watcher);
    }
    Transaction &a() { return db->tr(); }
    QStringList stored()
    {
        QStringList values;
        for (const QVariantList &row : db->rows(QStringLiteral("select v from t order by k")))
            values << row.value(0).toString();
        return values;
    }

    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<Transaction> b, watcher;
};

const QString kDeadlock = QStringLiteral("与另一工作站的操作互相等待（死锁），数据库撤消了本次操作，请重试：");
const QString kSerialization = QStringLiteral("另一工作站同时修改了这些数据，数据库撤消了本次操作，请重试：");

TEST_F(LostRace, TwoSavesWaitingOnEachOtherEndWithOneStoredAndTheOtherToldWhy)
{
    // The server looks for a deadlock after a session has waited this long: `a` never looks, so
    // `b`, the second to wait, is the one given up.
    ASSERT_EQ(a().execute(QStringLiteral("set deadlock_timeout = '1h'")), 0) << a().SQLErrText.toStdString();
    ASSERT_EQ(a().commit(), 0);
    ASSERT_EQ(b->execute(QStringLiteral("set deadlock_timeout = '1ms'")), 0) << b->SQLErrText.toStdString();
    ASSERT_EQ(b->commit(), 0);

    ASSERT_EQ(a().execute(QStringLiteral("update t set v = 'a' where k = 'r1'")), 0);
    ASSERT_EQ(b->execute(QStringLiteral("update t set v = 'b' where k = 'r2'")), 0);
    auto first = std::async(std::launch::async, [&] {
        return a().execute(QStringLiteral("update t set v = 'a' where k = 'r2'"));
    });
    // Only once `a` waits for `b` does `b` reach for the row `a` holds.
    const QString waiting = testing_support::waitingStatement(*watcher);
    EXPECT_TRUE(waiting.contains(QStringLiteral("'r2'"))) << waiting.toStdString();
    EXPECT_EQ(b->execute(QStringLiteral("update t set v = 'b' where k = 'r1'")), -1);
    EXPECT_EQ(b->SQLState, QStringLiteral("40P01"));
    EXPECT_TRUE(b->SQLErrText.startsWith(kDeadlock)) << b->SQLErrText.toStdString();
    EXPECT_TRUE(b->SQLErrText.contains(QStringLiteral("deadlock detected"))) << "the server's report follows";
    ASSERT_EQ(b->rollback(), 0);
    EXPECT_EQ(first.get(), 0) << a().SQLErrText.toStdString();
    ASSERT_EQ(a().commit(), 0);
    EXPECT_EQ(stored(), QStringList({QStringLiteral("a"), QStringLiteral("a")}));
}

TEST_F(LostRace, EveryWayAFailureOfTheRaceReachesTheCallerCarriesTheReason)
{
    // The server's own failures, raised where a save meets them: a statement, a read, the commit.
    ASSERT_EQ(a().execute(QStringLiteral(
                  "create function fail_with(state text) returns boolean as $$ begin "
                  "raise exception 'given up for another' using errcode = state; end $$ language plpgsql;"
                  "create function give_up() returns trigger as $$ begin "
                  "perform fail_with(tg_argv[0]); return new; end $$ language plpgsql")),
              0)
        << a().SQLErrText.toStdString();
    ASSERT_EQ(a().commit(), 0);
    enum class Route { Statement, Read, Commit };
    struct Case {
        const char *what;
        QString state;
        Route route;
        QString reason;      // before the server's text
    };
    const Case cases[] = {
        {"a deadlock in a statement", QStringLiteral("40P01"), Route::Statement, kDeadlock},
        {"a deadlock in a read", QStringLiteral("40P01"), Route::Read, kDeadlock},
        {"a serialization failure in a statement", QStringLiteral("40001"), Route::Statement, kSerialization},
        {"a serialization failure at commit", QStringLiteral("40001"), Route::Commit, kSerialization},
        {"any other failure has the server's text alone", QStringLiteral("22012"), Route::Statement, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.route != Route::Read) {
            const QString trigger = c.route == Route::Commit
                                        ? QStringLiteral("create constraint trigger give_up after update on t deferrable initially deferred")
                                        : QStringLiteral("create trigger give_up before update on t");
            ASSERT_EQ(a().execute(trigger + QStringLiteral(" for each row execute function give_up('%1')").arg(c.state)), 0)
                << a().SQLErrText.toStdString();
            ASSERT_EQ(a().commit(), 0);
        }
        int rc = 0;
        if (c.route == Route::Read) {
            QVariantList row;
            rc = b->selectInto(QStringLiteral("select fail_with(?)"), {c.state}, row);
        } else {
            rc = b->execute(QStringLiteral("update t set v = ? where k = ?"), {QStringLiteral("new"), QStringLiteral("r1")});
            if (rc == 0)
                rc = b->commit();
        }
        EXPECT_EQ(rc, -1);
        EXPECT_EQ(b->SQLState, c.state);
        EXPECT_TRUE(b->SQLErrText.startsWith(c.reason.isEmpty() ? QStringLiteral("ERROR:") : c.reason)) << b->SQLErrText.toStdString();
        EXPECT_TRUE(b->SQLErrText.contains(QStringLiteral("given up for another"))) << "the server's report follows";
        EXPECT_EQ(b->rollback(), 0);
        EXPECT_EQ(stored(), QStringList({QStringLiteral("old"), QStringLiteral("old")}));
        if (c.route != Route::Read) {
            ASSERT_EQ(a().execute(QStringLiteral("drop trigger give_up on t")), 0);
            ASSERT_EQ(a().commit(), 0);
        }
    }
}

// Rows taken in key order hold the other workstation's taking of them off until the commit where
// the engine locks rows; where it has none (SQLite, one writer at a time) nothing is taken and the
// other goes on at once.
TEST_P(TwoWorkstations, RowsTakenInKeyOrderAreTheOthersOnlyAfterTheCommit)
{
    ASSERT_EQ(a().execute(QStringLiteral("insert into t values ('s', 'old')")), 0);
    ASSERT_EQ(a().commit(), 0);
    const bool server = GetParam() == QLatin1String("postgresql");
    ASSERT_EQ(a().lockRowsInKeyOrder(QStringLiteral("t"), QStringLiteral("k")), 0) << a().SQLErrText.toStdString();
    EXPECT_EQ(a().locksRows(), server);
    EXPECT_EQ(b->locksRows(), server);
    if (!server) {
        EXPECT_EQ(valueOf(*b, QStringLiteral("s")), QStringLiteral("old"));
        ASSERT_EQ(a().rollback(), 0);
        return;
    }
    const QString takeOne = QStringLiteral("select k from t where k = ? for update nowait");
    EXPECT_EQ(b->execute(takeOne, {QStringLiteral("s")}), -1) << "a row another transaction has taken";
    EXPECT_EQ(b->SQLState, QStringLiteral("55P03"));
    ASSERT_EQ(b->rollback(), 0);
    ASSERT_EQ(a().commit(), 0);
    EXPECT_EQ(b->execute(takeOne, {QStringLiteral("s")}), 0) << b->SQLErrText.toStdString();
    ASSERT_EQ(b->rollback(), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, TwoWorkstations, ::testing::ValuesIn(testing_support::databaseEngines()),
                         [](const auto &info) { return info.param.toStdString(); });

} // namespace
