// Word between workstations that something was stored: heard by a listener once the work is
// committed, never for work rolled back, and the listening said to be broken once the connection
// was made anew, so that the listener looks for itself instead of trusting a silence.
#include "platform/db/transaction.h"
#include "tests/proxy/test_proxy.h"
#include "tests/support/connect.h"
#include "tests/support/database.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

namespace {

using platform::db::Transaction;
using testing_support::TestDatabase;

const QString kChannel = QStringLiteral("test_stored");

// What the listener hears once the server has had the time to send it; a listening that broke
// gives nullopt.
std::optional<QStringList> hear(Transaction &listener, int expected)
{
    QStringList all;
    const QDeadlineTimer deadline(10000);
    do {
        QStringList words;
        if (!listener.announced(kChannel, &words))
            return std::nullopt;
        all << words;
        if (all.size() >= expected)
            break;
        QThread::msleep(10);
    } while (!deadline.hasExpired());
    return all;
}

TEST(Announcements, AreHeardOnceCommittedAndNeverForWorkRolledBack)
{
    if (qEnvironmentVariableIsEmpty("QUILLON_TEST_PG"))
        GTEST_SKIP() << "needs the test run's PostgreSQL server (QUILLON_TEST_PG)";
    TestDatabase db(QStringLiteral("postgresql"));
    ASSERT_TRUE(db.ok()) << db.error().toStdString();
    Transaction &writer = db.tr();
    ASSERT_EQ(writer.execute(QStringLiteral("create table t (k varchar(10) primary key)")), 0);
    ASSERT_EQ(writer.commit(), 0);
    const auto listener = db.connectAgain();
    ASSERT_TRUE(listener);
    ASSERT_TRUE(listener->announces());
    QStringList words;
    EXPECT_FALSE(listener->announced(kChannel, &words)) << "not listening yet";
    ASSERT_EQ(listener->listen(kChannel), 0) << listener->SQLErrText.toStdString();

    // Work rolled back says nothing; work committed says each word once, in order, words with
    // quotes, tabs and Chinese as they were.
    ASSERT_EQ(writer.execute(QStringLiteral("insert into t values ('gone')")), 0);
    writer.announceAtCommit(kChannel, QStringLiteral("gone"));
    ASSERT_EQ(writer.rollback(), 0);
    const QStringList said{QStringLiteral("A1\t2021-06-15"), QStringLiteral("收据 'B2'")};
    ASSERT_EQ(writer.execute(QStringLiteral("insert into t values ('kept')")), 0);
    for (const QString &w : said)
        writer.announceAtCommit(kChannel, w);
    ASSERT_EQ(writer.commit(), 0);
    const auto heard = hear(*listener, 2);
    ASSERT_TRUE(heard);
    EXPECT_EQ(*heard, said);
    // Nothing more since.
    ASSERT_TRUE(listener->announced(kChannel, &words));
    EXPECT_TRUE(words.isEmpty());
    // A transaction that wrote nothing has nothing to announce.
    writer.announceAtCommit(kChannel, QStringLiteral("nothing"));
    ASSERT_EQ(writer.commit(), 0);
    ASSERT_TRUE(writer.execute(QStringLiteral("insert into t values ('later')")) == 0);
    writer.announceAtCommit(kChannel, QStringLiteral("later"));
    ASSERT_EQ(writer.commit(), 0);
    EXPECT_EQ(hear(*listener, 1), QStringList{QStringLiteral("later")});
}

// The listener's link is cut: what was said while it was down is lost, and announced() says so
// once the connection is made again instead of giving an empty list; listening again hears what
// comes after.
TEST(Announcements, ABrokenListeningIsToldNotTakenForSilence)
{
    if (qEnvironmentVariableIsEmpty("QUILLON_TEST_PG"))
        GTEST_SKIP() << "needs the test run's PostgreSQL server (QUILLON_TEST_PG)";
    TestDatabase db(QStringLiteral("postgresql"));
    ASSERT_TRUE(db.ok()) << db.error().toStdString();
    Transaction &writer = db.tr();
    ASSERT_EQ(writer.execute(QStringLiteral("create table t (k varchar(10) primary key)")), 0);
    ASSERT_EQ(writer.commit(), 0);
    testsupport::TestProxy proxy(testing_support::serverPort(db.connectString()));
    ASSERT_TRUE(proxy.error().isEmpty()) << proxy.error().toStdString();
    Transaction listener;
    ASSERT_EQ(testing_support::connectByWayOf(listener, db.connectString(), proxy.port()), 0) << listener.SQLErrText.toStdString();
    ASSERT_EQ(listener.listen(kChannel), 0);
    // The link goes under the listener's next statement; what is said meanwhile never reaches it.
    ASSERT_TRUE(proxy.cutAt("select 1", testsupport::TestProxy::Cut::Before));
    QVariantList row;
    EXPECT_EQ(listener.selectInto(QStringLiteral("select 1"), {}, row), -1);
    QCoreApplication::processEvents();
    ASSERT_EQ(writer.execute(QStringLiteral("insert into t values ('missed')")), 0);
    writer.announceAtCommit(kChannel, QStringLiteral("missed"));
    ASSERT_EQ(writer.commit(), 0);
    // The next action connects again.
    ASSERT_EQ(listener.selectInto(QStringLiteral("select 2"), {}, row), 0) << listener.SQLErrText.toStdString();
    QStringList words;
    EXPECT_FALSE(listener.announced(kChannel, &words)) << "a silence after a new connection is no news";
    EXPECT_FALSE(listener.announced(kChannel, &words)) << "and stays so until listened again";
    ASSERT_EQ(listener.listen(kChannel), 0);
    ASSERT_EQ(writer.execute(QStringLiteral("insert into t values ('heard')")), 0);
    writer.announceAtCommit(kChannel, QStringLiteral("heard"));
    ASSERT_EQ(writer.commit(), 0);
    EXPECT_EQ(hear(listener, 1), QStringList{QStringLiteral("heard")});
    QCoreApplication::processEvents();
}

// Where the way has no word between workstations, a listener is told so at once.
TEST(Announcements, AWayWithoutThemSaysSo)
{
    TestDatabase db(QStringLiteral("sqlite"));
    ASSERT_TRUE(db.ok()) << db.error().toStdString();
    EXPECT_FALSE(db.tr().announces());
    EXPECT_EQ(db.tr().listen(kChannel), -1);
    QStringList words;
    EXPECT_FALSE(db.tr().announced(kChannel, &words));
}

} // namespace
