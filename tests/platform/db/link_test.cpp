// A server that cannot be reached, or a link that goes away or silent, as a clinic meets them: the
// program is told in bounded time, in the user's words, once for what the user did, and the next
// action connects again.
#include "platform/db/link_failure.h"
#include "platform/db/transaction.h"
#include "tests/proxy/test_proxy.h"
#include "tests/support/database.h"
#include "tests/support/loopback.h"
#include "tests/support/private_server.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using platform::db::LinkLimits;
using platform::db::Transaction;
using testing_support::PrivateServer;
using testing_support::TestDatabase;

// The program goes back to waiting for the user: the action is over.
void actionOver() { QCoreApplication::processEvents(); }

// Limits short enough for a test to meet them in seconds.
LinkLimits shortLimits()
{
    LinkLimits l;
    l.connectTimeout = 2;
    l.keepalivesIdle = 1;
    l.keepalivesInterval = 1;
    l.keepalivesCount = 2;
    l.tcpUserTimeout = 2;
    l.answerTimeout = 2;
    return l;
}

QString throughPort(const QString &connectString, int port)
{
    QString s = connectString;
    return s.replace(QRegularExpression(QStringLiteral("Port=\\d+"), QRegularExpression::CaseInsensitiveOption),
                     QStringLiteral("Port=%1").arg(port));
}

// A listener whose connections the system completes and nobody ever answers.
class MuteListener {
public:
    MuteListener() { m_fd = testsupport::listenOnLoopback(8, &m_port); }
    ~MuteListener()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

// libpq gives up a server that does not answer its connection after connect_timeout, with its
// own words for it; without the limit the first waits for the system's two minutes and the
// second for ever.
TEST(UnansweringServer, IsGivenUpAfterTheConnectTimeoutWithTheReasonFirst)
{
    // The system gives up an unanswered connection too, after tcp_user_timeout, in words of its
    // own ("Connection timed out"): at the same 2 s the two raced on a loaded machine. Kept far
    // apart, only libpq's limit can end the wait.
    LinkLimits limits = shortLimits();
    limits.tcpUserTimeout = 60;
    testsupport::StalledPort stalled;
    MuteListener mute;
    ASSERT_NE(mute.port(), 0);
    struct Case {
        const char *what;
        int port;
    };
    const Case cases[] = {
        {"a server that never takes the connection", stalled.stalled() ? stalled.port() : 0},
        {"a server that takes it and never answers", mute.port()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.port == 0) {
            ADD_FAILURE() << "the port could not be stalled on this machine";
            continue;
        }
        Transaction tr;
        tr.Limits = limits;
        tr.DBParm = QStringLiteral("ConnectString='DRIVER={PostgreSQL Unicode};Server=127.0.0.1;Port=%1;UID=quillon;Database=postgres'")
                        .arg(c.port);
        EXPECT_EQ(tr.connect(), -1);
        EXPECT_EQ(tr.SQLState, QStringLiteral("08001"));
        EXPECT_TRUE(tr.SQLErrText.startsWith(platform::db::linkFailureReason(QStringLiteral("08001")))) << tr.SQLErrText.toStdString();
        EXPECT_TRUE(tr.SQLErrText.contains(QStringLiteral("timeout expired"))) << tr.SQLErrText.toStdString();
        actionOver();
    }
}

// A relay between program and server that stops passing anything on, with no end to the link
// (the proxy stopped): the system's probes are answered by the relay's machine, so only the
// answer limit ends the wait. The read fails as a failure of the link, and once the relay goes on
// the next action reads again.
TEST(SilentLink, MidReadIsGivenUpAfterTheAnswerTimeoutAndTheNextActionReadsAgain)
{
    if (qEnvironmentVariableIsEmpty("QUILLON_TEST_PG"))
        GTEST_SKIP() << "needs the test run's PostgreSQL server (QUILLON_TEST_PG)";
    TestDatabase db(QStringLiteral("postgresql"));
    ASSERT_TRUE(db.ok()) << db.error().toStdString();
    // More rows than the buffers on the way hold.
    ASSERT_EQ(db.tr().execute(QStringLiteral("create table t as select g as k, repeat('x', 200) as v from generate_series(1, 100000) g")), 0)
        << db.tr().SQLErrText.toStdString();
    ASSERT_EQ(db.tr().commit(), 0);
    const int port = QRegularExpression(QStringLiteral("Port=(\\d+)"), QRegularExpression::CaseInsensitiveOption)
                         .match(db.connectString()).captured(1).toInt();
    testsupport::TestProxy proxy(port);
    ASSERT_TRUE(proxy.error().isEmpty()) << proxy.error().toStdString();

    Transaction tr;
    tr.Limits = shortLimits();
    tr.DBParm = QStringLiteral("ConnectString='%1'").arg(throughPort(db.connectString(), proxy.port()));
    ASSERT_EQ(tr.connect(), 0) << tr.SQLErrText.toStdString();
    {
        platform::db::Cursor c = tr.select(QStringLiteral("select k, v from t order by k"));
        ASSERT_TRUE(c.next()) << tr.SQLErrText.toStdString();
        proxy.stop();
        long read = 1;
        while (c.next())
            ++read;
        EXPECT_LT(read, 100000) << "the whole result came before the link went silent";
        EXPECT_EQ(tr.SQLCode, -1);
        EXPECT_EQ(tr.SQLState, QStringLiteral("HYT01"));
        EXPECT_TRUE(tr.SQLErrText.startsWith(platform::db::linkFailureReason(QStringLiteral("HYT01"), 2))) << tr.SQLErrText.toStdString();
    }
    proxy.resume();
    actionOver();
    QVariantList row;
    ASSERT_EQ(tr.selectInto(QStringLiteral("select count(*) from t"), {}, row), 0) << tr.SQLErrText.toStdString();
    EXPECT_EQ(row.value(0).toLongLong(), 100000);
}

// Only a wait on the server is timed, never a link nobody uses: after a break longer than the
// answer timeout the cashier's first action goes through at once.
TEST(SilentLink, AnIdleLinkIsNotTimedAndServesTheFirstActionAfterABreak)
{
    if (qEnvironmentVariableIsEmpty("QUILLON_TEST_PG"))
        GTEST_SKIP() << "needs the test run's PostgreSQL server (QUILLON_TEST_PG)";
    TestDatabase db(QStringLiteral("postgresql"));
    ASSERT_TRUE(db.ok()) << db.error().toStdString();
    ASSERT_EQ(db.tr().execute(QStringLiteral("create table t (k integer primary key)")), 0) << db.tr().SQLErrText.toStdString();
    ASSERT_EQ(db.tr().commit(), 0);

    Transaction tr;
    tr.Limits = shortLimits();
    tr.Limits.answerTimeout = 1;
    tr.DBParm = QStringLiteral("ConnectString='%1'").arg(db.connectString());
    ASSERT_EQ(tr.connect(), 0) << tr.SQLErrText.toStdString();
    QVariantList row;
    ASSERT_EQ(tr.selectInto(QStringLiteral("select count(*) from t"), {}, row), 0) << tr.SQLErrText.toStdString();
    actionOver();
    // The break: nothing comes from the server for three times the answer timeout, which the
    // watch, looking every half second, would have taken for a silent server twice over.
    QTest::qWait(3000);
    EXPECT_EQ(tr.execute(QStringLiteral("insert into t values (?)"), {1}), 0) << tr.SQLErrText.toStdString();
    EXPECT_EQ(tr.commit(), 0) << tr.SQLErrText.toStdString();
    EXPECT_TRUE(tr.SQLState.isEmpty()) << tr.SQLState.toStdString();
    EXPECT_EQ(db.count(QStringLiteral("t")), 1);
}

// Of one action's failures of the link only the first is shown, however deep the boxes it opens
// run their own loops; a failure that is not the link's always is; the next action shows its own.
TEST(LinkFailureBoxes, TheFirstOfAnActionIsShownAndTheActionEndsWhenTheProgramWaitsAgain)
{
    actionOver();
    using platform::db::noteLinkFailure;
    using platform::db::tellFailure;
    const QString lost = QStringLiteral("08S01"), refused = QStringLiteral("08001"), key = QStringLiteral("23505");
    EXPECT_TRUE(tellFailure(lost)) << "nothing met yet";
    noteLinkFailure();
    EXPECT_TRUE(tellFailure(lost));
    EXPECT_FALSE(tellFailure(refused));
    EXPECT_FALSE(tellFailure(QStringLiteral("57P01")));
    EXPECT_TRUE(tellFailure(key));
    EXPECT_TRUE(tellFailure(QStringLiteral("08003"))) << "not connected at all is the program's own, not the link's";
    // The box's own loop, deeper than the action's, does not end the action.
    QEventLoop box;
    QTimer::singleShot(120, &box, &QEventLoop::quit);
    box.exec();
    EXPECT_FALSE(tellFailure(lost));
    // Back at the action's own level, the program waits again: the look it takes every 50 ms
    // finds the action over.
    QTest::qWait(200);
    EXPECT_TRUE(tellFailure(lost)) << "no failure met in this action";
    noteLinkFailure();
    EXPECT_TRUE(tellFailure(refused));
    EXPECT_FALSE(tellFailure(lost));
    actionOver();
}

// Each failure of the link names its reason before the engine's words.
TEST(LinkFailureReasons, NameWhatHappenedInTheUsersWords)
{
    struct Case {
        const char *state;
        const char *starts;  // null: no reason, the failure is not the link's
    };
    const Case cases[] = {
        {"08001", "无法连接数据库服务器"}, {"08004", "无法连接数据库服务器"},
        {"28P01", "数据库服务器拒绝了登录"}, {"28000", "数据库服务器拒绝了登录"},
        {"08S01", "与数据库服务器的连接已中断"}, {"08006", "与数据库服务器的连接已中断"},
        {"57P01", "与数据库服务器的连接已中断"}, {"HYT01", "数据库服务器长时间没有应答"},
        {"08007", "提交时与数据库服务器的连接中断"},
        {"08003", nullptr}, {"23505", nullptr}, {"HY000", nullptr}, {"", nullptr},
    };
    for (const Case &c : cases) {
        const QString reason = platform::db::linkFailureReason(QString::fromLatin1(c.state));
        if (c.starts)
            EXPECT_TRUE(reason.startsWith(QString::fromUtf8(c.starts)) && reason.endsWith(QStringLiteral("数据库的说明：")))
                << c.state << ": " << reason.toStdString();
        else
            EXPECT_TRUE(reason.isEmpty()) << c.state;
    }
}

} // namespace
