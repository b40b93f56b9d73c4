// The transaction under faults: a write that runs out of room, a commit the database refuses, a
// file that cannot be written, a server that goes away. Each ends with nothing half-stored and
// the next transaction working as one.
#include "platform/db/link_failure.h"
#include "platform/db/transaction.h"
#include "tests/support/database.h"
#include "tests/support/private_server.h"

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

using platform::db::Transaction;
using testing_support::PrivateServer;
using testing_support::TestDatabase;

namespace {

class TransactionFaults : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        db = std::make_unique<TestDatabase>(GetParam());
        ASSERT_TRUE(db->ok()) << db->error().toStdString();
        ASSERT_EQ(tr().execute(QStringLiteral("create table t (k varchar(20) not null primary key, v varchar(4000))")), 0)
            << tr().SQLErrText.toStdString();
        ASSERT_EQ(tr().commit(), 0);
        other = db->connectAgain();
        ASSERT_NE(other, nullptr);
    }
    Transaction &tr() { return db->tr(); }
    int insert(Transaction &on, const QString &k, const QString &v = {})
    {
        return on.execute(QStringLiteral("insert into t (k, v) values (?, ?)"), {k, v});
    }
    // The keys stored, as another workstation reads them.
    QStringList stored()
    {
        QStringList keys;
        auto c = other->select(QStringLiteral("select k from t order by k"));
        while (c.next())
            keys << c.value(0).toString();
        return keys;
    }
    bool sqlite() const { return GetParam() == QLatin1String("sqlite"); }

    // Runs a transaction of one row and tells whether it was stored as one: the rollback takes
    // back the first row, the commit stores the second.
    void expectWholeTransactions(const QString &prefix)
    {
        ASSERT_EQ(insert(tr(), prefix + QStringLiteral("-gone")), 0) << tr().SQLErrText.toStdString();
        ASSERT_EQ(tr().rollback(), 0);
        ASSERT_EQ(insert(tr(), prefix + QStringLiteral("-kept")), 0) << tr().SQLErrText.toStdString();
        EXPECT_FALSE(stored().contains(prefix + QStringLiteral("-kept"))) << "visible before its commit";
        ASSERT_EQ(tr().commit(), 0) << tr().SQLErrText.toStdString();
        EXPECT_TRUE(stored().contains(prefix + QStringLiteral("-kept")));
        EXPECT_FALSE(stored().contains(prefix + QStringLiteral("-gone")));
    }

    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<Transaction> other;
};

TEST_P(TransactionFaults, AWriteWithoutRoomStoresNothingThenAndNothingOnItsOwnAfterwards)
{
    if (!sqlite())
        GTEST_SKIP() << "the page limit is SQLite's";
    QVariantList pages;
    ASSERT_EQ(tr().selectInto(QStringLiteral("pragma page_count"), {}, pages), 0);
    ASSERT_EQ(tr().execute(QStringLiteral("pragma max_page_count = %1").arg(pages.value(0).toLongLong() + 1)), 0);
    ASSERT_EQ(tr().commit(), 0);

    ASSERT_EQ(insert(tr(), QStringLiteral("a")), 0) << tr().SQLErrText.toStdString();
    // SQLite rolls the whole transaction back by itself when the file cannot grow.
    ASSERT_EQ(insert(tr(), QStringLiteral("b"), QString(20000, QLatin1Char('x'))), -1);
    EXPECT_TRUE(tr().SQLErrText.contains(QStringLiteral("full"))) << tr().SQLErrText.toStdString();
    // Before the work is ended nothing runs, so nothing can commit on its own.
    EXPECT_EQ(insert(tr(), QStringLiteral("c")), -1);
    EXPECT_EQ(tr().SQLState, QStringLiteral("25000"));
    EXPECT_EQ(tr().commit(), -1);
    EXPECT_TRUE(tr().SQLErrText.contains(QStringLiteral("full"))) << tr().SQLErrText.toStdString();
    EXPECT_EQ(stored(), QStringList());
    // The connection was made anew, without the page limit: the next transactions are whole ones.
    expectWholeTransactions(QStringLiteral("next"));
    EXPECT_EQ(stored(), QStringList{QStringLiteral("next-kept")});
}

TEST_P(TransactionFaults, ACommitTheDatabaseRefusesIsRolledBackAndTheNextTransactionIsOne)
{
    // A check the database makes only at COMMIT: a deferred foreign key on SQLite, a deferred
    // unique key on PostgreSQL.
    if (sqlite()) {
        ASSERT_EQ(tr().execute(QStringLiteral("create table p (id integer primary key)")), 0);
        ASSERT_EQ(tr().execute(QStringLiteral(
                      "create table c (pid integer references p (id) deferrable initially deferred)")),
                  0);
        ASSERT_EQ(tr().commit(), 0);
        // The driver turns the checks of foreign keys on for a connection made so.
        tr().DBParm = QStringLiteral("ConnectString='%1;FKSupport=1'").arg(db->connectString());
        ASSERT_EQ(tr().connect(), 0) << tr().SQLErrText.toStdString();
        ASSERT_EQ(tr().execute(QStringLiteral("insert into c (pid) values (99)")), 0) << tr().SQLErrText.toStdString();
    } else {
        ASSERT_EQ(tr().execute(QStringLiteral("create table c (pid integer unique deferrable initially deferred)")), 0);
        ASSERT_EQ(tr().commit(), 0);
        ASSERT_EQ(tr().execute(QStringLiteral("insert into c (pid) values (99)")), 0);
        ASSERT_EQ(tr().execute(QStringLiteral("insert into c (pid) values (99)")), 0);
    }
    ASSERT_EQ(insert(tr(), QStringLiteral("with-c")), 0);
    EXPECT_EQ(tr().commit(), -1);
    EXPECT_FALSE(tr().SQLErrText.isEmpty());
    // The caller's rollback after the refusal is harmless, and nothing of the work is stored.
    EXPECT_EQ(tr().rollback(), 0);
    EXPECT_EQ(stored(), QStringList());
    QVariantList n;
    ASSERT_EQ(other->selectInto(QStringLiteral("select count(*) from c"), {}, n), 0);
    EXPECT_EQ(n.value(0).toLongLong(), 0);
    expectWholeTransactions(QStringLiteral("next"));
}

TEST_P(TransactionFaults, AConnectionThatCannotWriteWorksAgainOnceItCan)
{
    if (!sqlite())
        GTEST_SKIP() << "a read-only connection is SQLite's";
    // A connection that can only read, as one made while its file was unwritable stays: every
    // write is refused, and the next statement after the refusal opens the file again.
    ASSERT_EQ(tr().execute(QStringLiteral("pragma query_only = 1")), 0);
    ASSERT_EQ(tr().commit(), 0);
    ASSERT_EQ(insert(tr(), QStringLiteral("refused")), -1);
    EXPECT_TRUE(tr().SQLErrText.contains(QStringLiteral("readonly"))) << tr().SQLErrText.toStdString();
    EXPECT_EQ(tr().rollback(), 0);
    expectWholeTransactions(QStringLiteral("again"));
    EXPECT_EQ(stored(), QStringList{QStringLiteral("again-kept")});
}

TEST_P(TransactionFaults, AnUnwritableDatabaseFileFailsAndItsConnectionRecoversWithoutARestart)
{
    if (!sqlite())
        GTEST_SKIP() << "the database file is SQLite's";
    const QString file = db->connectString().section(QStringLiteral("Database="), 1).section(QLatin1Char(';'), 0, 0);
    auto chattr = [&](const QString &flag) {
        QProcess p;
        p.start(QStringLiteral("chattr"), {flag, file});
        return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    };
    // A workstation started while the file could not be written.
    ASSERT_TRUE(chattr(QStringLiteral("+i"))) << "chattr +i is needed (root on a file system that has it)";
    Transaction late;
    late.DBParm = QStringLiteral("ConnectString='%1'").arg(db->connectString());
    const int connected = late.connect();
    const int refused = connected == 0 ? insert(late, QStringLiteral("refused")) : 0;
    const QString why = late.SQLErrText;
    late.rollback();
    ASSERT_TRUE(chattr(QStringLiteral("-i")));
    ASSERT_EQ(connected, 0) << late.SQLErrText.toStdString();
    EXPECT_EQ(refused, -1);
    EXPECT_FALSE(why.isEmpty());
    ASSERT_EQ(insert(late, QStringLiteral("stored")), 0) << late.SQLErrText.toStdString();
    ASSERT_EQ(late.commit(), 0) << late.SQLErrText.toStdString();
    EXPECT_EQ(stored(), QStringList{QStringLiteral("stored")});
}

INSTANTIATE_TEST_SUITE_P(Engines, TransactionFaults, ::testing::ValuesIn(testing_support::databaseEngines()),
                         [](const auto &info) { return info.param.toStdString(); });

// A server that goes away and comes back while the program keeps its connection.
class LostServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.error().isEmpty()) << server.error().toStdString();
        tr.DBParm = QStringLiteral("ConnectString='%1'").arg(server.connectString());
        ASSERT_EQ(tr.connect(), 0) << tr.SQLErrText.toStdString();
        ASSERT_EQ(tr.execute(QStringLiteral("create table t (k varchar(20) primary key)")), 0);
        ASSERT_EQ(tr.commit(), 0);
    }
    QStringList stored()
    {
        Transaction other;
        other.DBParm = tr.DBParm;
        QStringList keys;
        if (other.connect() != 0)
            return {QStringLiteral("no connection: ") + other.SQLErrText};
        auto c = other.select(QStringLiteral("select k from t order by k"));
        while (c.next())
            keys << c.value(0).toString();
        return keys;
    }
    PrivateServer server;
    Transaction tr;
};

TEST_F(LostServer, TheNextStatementAfterTheLossConnectsAgain)
{
    ASSERT_TRUE(server.stop()) << server.error().toStdString();
    EXPECT_EQ(tr.execute(QStringLiteral("insert into t (k) values ('while-down')")), -1);
    EXPECT_FALSE(tr.SQLErrText.isEmpty());
    tr.rollback();
    // Still away: the next statement tries again and says why it failed.
    EXPECT_EQ(tr.execute(QStringLiteral("insert into t (k) values ('still-down')")), -1);
    EXPECT_EQ(tr.SQLState, QStringLiteral("08001"));
    const QString refused = tr.SQLErrText;
    EXPECT_TRUE(refused.startsWith(platform::db::linkFailureReason(QStringLiteral("08001")))) << refused.toStdString();
    tr.rollback();
    EXPECT_TRUE(tr.isConnected()) << "the program still wants its connection";

    // Within the same action of the user nothing waits on the server again: even a server back by
    // now is not tried until the program has gone back to waiting for the user.
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    EXPECT_EQ(tr.execute(QStringLiteral("insert into t (k) values ('same-action')")), -1);
    EXPECT_EQ(tr.SQLErrText, refused);
    tr.rollback();
    QCoreApplication::processEvents();
    ASSERT_EQ(tr.execute(QStringLiteral("insert into t (k) values ('back')")), 0) << tr.SQLErrText.toStdString();
    ASSERT_EQ(tr.commit(), 0) << tr.SQLErrText.toStdString();
    EXPECT_EQ(stored(), QStringList{QStringLiteral("back")});
}

TEST_F(LostServer, WorkWrittenBeforeTheLossIsNeverReportedAsCommitted)
{
    ASSERT_EQ(tr.execute(QStringLiteral("insert into t (k) values ('pending')")), 0);
    ASSERT_TRUE(server.stop()) << server.error().toStdString();
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    // The server forgot the work with the connection: the commit must say so.
    EXPECT_EQ(tr.commit(), -1);
    EXPECT_FALSE(tr.SQLErrText.isEmpty());
    EXPECT_EQ(stored(), QStringList());
    // And the connection is usable again at once.
    ASSERT_EQ(tr.execute(QStringLiteral("insert into t (k) values ('after')")), 0) << tr.SQLErrText.toStdString();
    ASSERT_EQ(tr.commit(), 0) << tr.SQLErrText.toStdString();
    EXPECT_EQ(stored(), QStringList{QStringLiteral("after")});
}

} // namespace
