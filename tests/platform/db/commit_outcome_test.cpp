// A COMMIT whose answer the link loses, as a clinic's network loses it: the program says stored or
// not stored only once the server has told it, and says the outcome is unknown when the server
// cannot be asked. Each cut is made by the test proxy at the COMMIT itself.
#include "platform/db/link_failure.h"
#include "platform/db/transaction.h"
#include "tests/proxy/test_proxy.h"
#include "tests/support/connect.h"
#include "tests/support/database.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

using platform::db::CommitFate;
using platform::db::CommitMark;
using platform::db::LinkLimits;
using platform::db::Transaction;
using testing_support::TestDatabase;
using Cut = testsupport::TestProxy::Cut;

void actionOver() { QCoreApplication::processEvents(); }

class CommitOutcome : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("QUILLON_TEST_PG"))
            GTEST_SKIP() << "needs the test run's PostgreSQL server (QUILLON_TEST_PG)";
        db = std::make_unique<TestDatabase>(QStringLiteral("postgresql"));
        ASSERT_TRUE(db->ok()) << db->error().toStdString();
        ASSERT_EQ(db->tr().execute(QStringLiteral("create table paid (k varchar(10) primary key, amount double precision)")), 0);
        ASSERT_EQ(db->tr().commit(), 0);
        proxy = std::make_unique<testsupport::TestProxy>(testing_support::serverPort(db->connectString()));
        ASSERT_TRUE(proxy->error().isEmpty()) << proxy->error().toStdString();
        ASSERT_EQ(testing_support::connectByWayOf(tr, db->connectString(), proxy->port()), 0) << tr.SQLErrText.toStdString();
    }
    void TearDown() override { actionOver(); }

    // One receipt's worth of work, up to the COMMIT.
    void write(const QString &key)
    {
        ASSERT_EQ(tr.execute(QStringLiteral("insert into paid (k, amount) values (?, ?)"), {key, 12.34}), 0)
            << tr.SQLErrText.toStdString();
    }
    long stored(const QString &key) { return db->count(QStringLiteral("paid"), QStringLiteral("k = ?"), {key}); }
    // Sessions of the test's database other than the checking one: what the server still runs for
    // the program.
    long otherSessions()
    {
        const auto rows = db->rows(QStringLiteral("select count(*) from pg_stat_activity where datname = current_database() "
                                                  "and pid <> pg_backend_pid() and state <> 'idle'"));
        return rows.isEmpty() ? -1 : rows[0].value(0).toLongLong();
    }

    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<testsupport::TestProxy> proxy;
    Transaction tr;
};

// Wherever the link goes at the COMMIT, commit() says what the server did, and doing the work
// again after a failure stores it exactly once.
TEST_F(CommitOutcome, IsWhatTheServerDidWhereverTheLinkGoes)
{
    struct Case {
        const char *what;
        Cut cut;
        int bytes;
        bool stored;
    };
    const Case cases[] = {
        {"the COMMIT never reaches the server, the link closed", Cut::Before, 0, false},
        {"the COMMIT never reaches the server, the line stalled", Cut::Swallowed, 0, false},
        {"the server commits and its answer is dropped", Cut::DropAnswer, 0, true},
        {"the server commits and 5 bytes of its answer pass", Cut::PartOfAnswer, 5, true},
        {"the server commits and its answer is held past the answer timeout", Cut::HoldAnswer, 0, true},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString key = QStringLiteral("K%1").arg(++n);
        ASSERT_NO_FATAL_FAILURE(write(key));
        ASSERT_TRUE(proxy->cutAt("COMMIT", c.cut, c.bytes));
        const long cutsBefore = proxy->cuts();
        const int rc = tr.commit();
        EXPECT_EQ(proxy->cuts(), cutsBefore + 1) << "the cut did not happen at the COMMIT";
        EXPECT_EQ(stored(key), c.stored ? 1 : 0);
        if (c.stored) {
            EXPECT_EQ(rc, 0) << tr.SQLErrText.toStdString();
        } else {
            EXPECT_EQ(rc, -1);
            EXPECT_TRUE(platform::db::isLinkFailure(tr.SQLState)) << tr.SQLState.toStdString();
            EXPECT_NE(tr.SQLState, QStringLiteral("08007")) << "the server could be asked";
            EXPECT_TRUE(tr.SQLErrText.startsWith(platform::db::linkFailureReason(tr.SQLState, tr.Limits.answerTimeout))) << tr.SQLErrText.toStdString();
            actionOver();
            // As the cashier retries: the same work once more, stored once.
            ASSERT_NO_FATAL_FAILURE(write(key));
            EXPECT_EQ(tr.commit(), 0) << tr.SQLErrText.toStdString();
            EXPECT_EQ(stored(key), 1);
        }
        EXPECT_TRUE(tr.unresolvedCommit().isNull());
        // Nothing of the program's is left running or waiting on the server.
        EXPECT_EQ(otherSessions(), 0);
        actionOver();
    }
}

// A server that cannot be reached to ask: the outcome is unknown and said so, never "not stored"
// and never "try again"; once the server can be reached, the mark the failure left tells what
// happened.
TEST_F(CommitOutcome, IsUnknownWhileTheServerCannotBeAskedAndFoundOutLater)
{
    struct Case {
        const char *what;
        Cut cut;
        CommitFate fate;
    };
    const Case cases[] = {
        {"the server committed, then the network went down", Cut::DropAnswer, CommitFate::Committed},
        {"the network went down before the COMMIT reached the server", Cut::Before, CommitFate::RolledBack},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString key = QStringLiteral("U%1").arg(++n);
        ASSERT_NO_FATAL_FAILURE(write(key));
        ASSERT_TRUE(proxy->cutAt("COMMIT", c.cut, 0, true));
        EXPECT_EQ(tr.commit(), -1);
        EXPECT_EQ(tr.SQLState, QStringLiteral("08007"));
        EXPECT_TRUE(tr.SQLErrText.startsWith(platform::db::linkFailureReason(QStringLiteral("08007")))) << tr.SQLErrText.toStdString();
        EXPECT_TRUE(tr.SQLErrText.contains(QStringLiteral("收据管理"))) << "the text says where to look";
        EXPECT_FALSE(tr.SQLErrText.contains(QStringLiteral("重试"))) << "no blind retry is advised";
        const CommitMark mark = tr.unresolvedCommit();
        ASSERT_FALSE(mark.isNull());
        actionOver();

        // Still down: still unknown, and the mark stays.
        EXPECT_EQ(tr.fateOf(mark), CommitFate::Unknown);
        EXPECT_EQ(tr.unresolvedCommit(), mark);
        actionOver();
        ASSERT_TRUE(proxy->acceptAgain());
        EXPECT_EQ(tr.fateOf(mark), c.fate) << tr.SQLErrText.toStdString();
        EXPECT_TRUE(tr.unresolvedCommit().isNull());
        EXPECT_EQ(stored(key), c.fate == CommitFate::Committed ? 1 : 0);
        EXPECT_EQ(otherSessions(), 0);
        actionOver();
    }
    EXPECT_EQ(tr.fateOf(CommitMark{}), CommitFate::Unknown) << "a null mark names nothing";
}

// A rollback, and a commit that the server refuses on its own, are not asked about: only a lost
// answer is.
TEST_F(CommitOutcome, ARefusedCommitIsNotStoredAndNotUnknown)
{
    ASSERT_EQ(tr.execute(QStringLiteral("create table once (k int primary key deferrable initially deferred)")), 0);
    ASSERT_EQ(tr.commit(), 0);
    ASSERT_EQ(tr.execute(QStringLiteral("insert into once values (1), (1)")), 0) << tr.SQLErrText.toStdString();
    EXPECT_EQ(tr.commit(), -1);
    EXPECT_EQ(tr.SQLState, QStringLiteral("23505"));
    EXPECT_TRUE(tr.unresolvedCommit().isNull());
    EXPECT_EQ(db->count(QStringLiteral("once")), 0);
}

} // namespace
