// A statement the server does not finish within the answer timeout - it waits on a lock another
// workstation holds, as an administrator's long edit does - is cancelled on the server before the
// program gives it up: nothing of it goes on running there, the link stays, and the message says
// what is known (the server did not finish in so many seconds), not that the network failed.
#include "platform/db/link_failure.h"
#include "platform/db/transaction.h"
#include "tests/support/database.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

using platform::db::Transaction;
using testing_support::TestDatabase;

TEST(AnswerTimeout, AStatementWaitingOnALockIsCancelledOnTheServerAndTheRetryStoresOnce)
{
    if (qEnvironmentVariableIsEmpty("QUILLON_TEST_PG"))
        GTEST_SKIP() << "needs the test run's PostgreSQL server (QUILLON_TEST_PG)";
    TestDatabase db(QStringLiteral("postgresql"));
    ASSERT_TRUE(db.ok()) << db.error().toStdString();
    Transaction &admin = db.tr();
    ASSERT_EQ(admin.execute(QStringLiteral("create table ks (ksmc varchar(20) primary key, bz varchar(20))")), 0);
    ASSERT_EQ(admin.execute(QStringLiteral("insert into ks values ('内科', '')")), 0);
    ASSERT_EQ(admin.commit(), 0);

    Transaction cashier;
    cashier.Limits.answerTimeout = 2;
    cashier.DBParm = QStringLiteral("ConnectString='%1'").arg(db.connectString());
    ASSERT_EQ(cashier.connect(), 0) << cashier.SQLErrText.toStdString();
    const std::unique_ptr<Transaction> watcher = db.connectAgain();
    ASSERT_TRUE(watcher);

    // The administrator holds the row.
    ASSERT_EQ(admin.execute(QStringLiteral("update ks set bz = 'admin' where ksmc = '内科'")), 0);
    EXPECT_EQ(cashier.execute(QStringLiteral("update ks set bz = 'cashier' where ksmc = '内科'")), -1);
    EXPECT_EQ(cashier.SQLState, QStringLiteral("HYT00"));
    EXPECT_TRUE(cashier.SQLErrText.startsWith(platform::db::cancelledReason(QStringLiteral("HYT00"), 2)))
        << cashier.SQLErrText.toStdString();
    EXPECT_TRUE(cashier.SQLErrText.contains(QStringLiteral("2 秒")));
    EXPECT_FALSE(cashier.SQLErrText.contains(QStringLiteral("检查网络")));
    EXPECT_FALSE(platform::db::isLinkFailure(cashier.SQLState)) << "the link is fine";
    // Nothing waits on the lock any more: the statement is gone from the server, not left behind.
    QVariantList waiting;
    ASSERT_EQ(watcher->selectInto(QStringLiteral("select count(*) from pg_stat_activity where datname = current_database() "
                                                 "and wait_event_type = 'Lock'"),
                                  {}, waiting),
              0);
    EXPECT_EQ(waiting.value(0).toLongLong(), 0);
    EXPECT_EQ(cashier.rollback(), 0);
    QCoreApplication::processEvents();

    // Once the administrator is done, the same change goes through once, on the same connection.
    ASSERT_EQ(admin.commit(), 0);
    ASSERT_EQ(cashier.execute(QStringLiteral("update ks set bz = 'cashier' where ksmc = '内科'")), 0) << cashier.SQLErrText.toStdString();
    EXPECT_EQ(cashier.SQLNRows, 1);
    ASSERT_EQ(cashier.commit(), 0);
    const auto rows = db.rows(QStringLiteral("select bz from ks"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value(0).toString(), QStringLiteral("cashier"));
}

} // namespace
