// The receipt browser on a PostgreSQL server whose link goes: cut while the list is read, cut
// between two presses, the server stopped. Each action of the user shows one message at most,
// the reason first in Chinese; the window stays usable, and once the server is back the next
// action reads again without a restart.
#include "browser_test_support.h"

#include "platform/db/link_failure.h"
#include "tests/support/private_server.h"
#include "tests/proxy/test_proxy.h"

#include <QRegularExpression>

using namespace browser_testing;
using testing_support::PrivateServer;

namespace {

const QString kLost = QStringLiteral("与数据库服务器的连接已中断");
const QString kUnreachable = QStringLiteral("无法连接数据库服务器");

class BrowserLinkTest : public BrowserTest {
protected:
    int serverPort() const
    {
        return QRegularExpression(QStringLiteral("Port=(\\d+)"), QRegularExpression::CaseInsensitiveOption)
            .match(db->connectString())
            .captured(1)
            .toInt();
    }
    // The browser's connection goes through `port` instead of straight to the server.
    void connectThrough(int port)
    {
        sqlca.disconnect();
        QString through = db->connectString();
        through.replace(QRegularExpression(QStringLiteral("Port=\\d+"), QRegularExpression::CaseInsensitiveOption),
                        QStringLiteral("Port=%1").arg(port));
        sqlca.DBParm = QStringLiteral("ConnectString='%1'").arg(through);
        ASSERT_EQ(sqlca.connect(), 0) << sqlca.SQLErrText.toStdString();
    }
    // Presses a button as the user does: the press, then the program waits for the next one.
    // The boxes it showed, as their texts.
    QStringList press(QPushButton *button)
    {
        const qsizetype before = responder.boxes().size();
        button->click();
        settle();
        QStringList shown;
        for (qsizetype i = before; i < responder.boxes().size(); ++i)
            shown << responder.boxes()[i].text;
        return shown;
    }
    // Many receipts of yesterday in one statement, so that the list outlasts the buffers on the way.
    void storeMany(int count)
    {
        exec(QStringLiteral("insert into sfsj (xlh, rq, zf, xm) select 'R' || lpad(g::text, 6, '0'), ?, '否', '他人' "
                            "from generate_series(1, %1) g").arg(count),
             {QDateTime(testDay().addDays(-1), QTime(0, 0))});
    }
};

// One message, its reason in Chinese before the engine's words.
void expectOneBox(const QStringList &shown, const QString &reason)
{
    ASSERT_EQ(shown.size(), 1) << shown.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(shown[0].contains(reason)) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].contains(QStringLiteral("数据库的说明："))) << shown[0].toStdString();
}

class CutLink : public BrowserLinkTest {};

TEST_P(CutLink, CutWhileTheListIsReadIsToldOnce)
{
    storeMany(20000);
    // A line of 1 MB/s: the list takes about a second to come, so the cut finds most of it on the way.
    testsupport::TestProxy proxy(serverPort(), 10, 1000);
    ASSERT_TRUE(proxy.error().isEmpty()) << proxy.error().toStdString();
    connectThrough(proxy.port());
    auto *w = new w_sjgl;
    windows << w;
    // Cut as soon as the list has begun to arrive.
    bool cut = false;
    QObject::connect(&w->dw_8->store(), &platform::dataview::DataStore::reading, w, [&] {
        if (!cut)
            proxy.kill();
        cut = true;
    });
    w->show();
    settle();
    ASSERT_TRUE(cut) << "the list was not read in parts";
    EXPECT_LT(w->dw_8->store().rowCount(), 20000);
    ASSERT_NO_FATAL_FAILURE(expectOneBox(texts(), kLost));
    // The link is still down: each press says so once, and the window answers the next.
    for (QPushButton *b : {w->cb_4, w->cb_7, w->cb_4})
        EXPECT_LE(press(b).size(), 1) << b->text().toStdString();
    EXPECT_TRUE(w->isVisible());
}

TEST_P(CutLink, EachPressWhileTheLinkIsDownShowsOneMessage)
{
    storeMany(50);
    testsupport::TestProxy proxy(serverPort());
    ASSERT_TRUE(proxy.error().isEmpty()) << proxy.error().toStdString();
    connectThrough(proxy.port());
    w_sjgl *w = openBrowser();
    ASSERT_TRUE(responder.boxes().isEmpty()) << texts().join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(w->dw_8->store().rowCount(), 50);
    proxy.kill();
    // The press that finds the link gone, then those that cannot make it again.
    ASSERT_NO_FATAL_FAILURE(expectOneBox(press(w->cb_4), kLost));
    ASSERT_NO_FATAL_FAILURE(expectOneBox(press(w->cb_4), kUnreachable));
    ASSERT_NO_FATAL_FAILURE(expectOneBox(press(w->cb_6), kUnreachable));
    ASSERT_NO_FATAL_FAILURE(expectOneBox(press(w->cb_7), kUnreachable));
    EXPECT_TRUE(w->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Engines, CutLink,
                         ::testing::ValuesIn(qEnvironmentVariableIsEmpty("QUILLON_TEST_PG") ? QStringList{}
                                                                                            : QStringList{QStringLiteral("postgresql")}),
                         [](const auto &info) { return info.param.toStdString(); });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CutLink);

// The database on a server of the test's own, which the test stops (immediately, as a crash or a
// pulled plug does) and starts again.
class StoppedServer : public BrowserLinkTest {
protected:
    StoppedServer() { dataSource = server.serverString(); }
    PrivateServer server;
};

TEST_P(StoppedServer, IsToldOncePerPressAndTheBrowserReadsAgainOnceItIsBack)
{
    ASSERT_TRUE(server.error().isEmpty()) << server.error().toStdString();
    storeReceipt(QStringLiteral("A00001"), testDay().addDays(-2));
    storeReceipt(QStringLiteral("A00002"), testDay().addDays(-1));
    w_sjgl *w = openBrowser();
    ASSERT_TRUE(responder.boxes().isEmpty()) << texts().join(QLatin1Char('|')).toStdString();
    w->cb_7->click();
    ASSERT_EQ(shownSerial(w), QStringLiteral("A00001"));

    ASSERT_TRUE(server.stop()) << server.error().toStdString();
    const QStringList first = press(w->cb_4);
    ASSERT_EQ(first.size(), 1) << first.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(first[0].contains(kLost) || first[0].contains(kUnreachable)) << first[0].toStdString();
    ASSERT_NO_FATAL_FAILURE(expectOneBox(press(w->cb_4), kUnreachable));

    ASSERT_TRUE(server.start()) << server.error().toStdString();
    EXPECT_TRUE(press(w->cb_4).isEmpty());
    EXPECT_EQ(shownSerial(w), QStringLiteral("A00002"));
    EXPECT_TRUE(press(w->cb_7).isEmpty());
    EXPECT_EQ(shownSerial(w), QStringLiteral("A00001"));
}

INSTANTIATE_TEST_SUITE_P(Engines, StoppedServer, ::testing::Values(QStringLiteral("postgresql")),
                         [](const auto &info) { return info.param.toStdString(); });

} // namespace
