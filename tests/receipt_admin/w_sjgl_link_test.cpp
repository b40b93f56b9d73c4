// The receipt browser on a PostgreSQL server whose link goes: cut while the list is read, cut
// between two presses, the server stopped. Each action of the user shows one message at most,
// the reason first in Chinese; the window stays usable, and once the server is back the next
// action reads again without a restart.
#include "browser_test_support.h"

#include "platform/db/link_failure.h"
#include "tests/support/private_server.h"
#include "tests/proxy/test_proxy.h"

#include <QEventLoop>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

using namespace browser_testing;
using testing_support::PrivateServer;

namespace {

const QString kLost = QStringLiteral("与数据库服务器的连接已中断");
const QString kUnreachable = QStringLiteral("无法连接数据库服务器");

using Box = platform::ui::ScriptedResponder::Box;

// A button of the browser, and how its box about the database is worded.
struct Press {
    const char *button;
    QPushButton *w_sjgl::*control;
    bool search;   // 查询: the search dialog is answered with a serial
    bool voids;    // 作废: the question is answered 是
    QString title, words;  // the box: its title, and the window's words before the reason
    const char *shownOnceBack;  // the receipt shown after a second press that reached the server
};

const QString kForm = QStringLiteral("更新收费单据出错：");
const Press kPresses[] = {
    {"首页", &w_sjgl::cb_7, false, false, QStringLiteral("错误提示0001"), kForm, "A00001"},
    // A failed page keeps the list's cursor where it went: the second press goes one further.
    {"上一页", &w_sjgl::cb_6, false, false, QStringLiteral("错误提示0001"), kForm, "A00001"},
    {"下一页", &w_sjgl::cb_5, false, false, QStringLiteral("错误提示0001"), kForm, "A00005"},
    {"尾页", &w_sjgl::cb_4, false, false, QStringLiteral("错误提示0001"), kForm, "A00005"},
    // The list is brought up to date before the search, and read again when that fails.
    {"查询", &w_sjgl::cb_3, true, false, QStringLiteral("错误提示"), QStringLiteral("数据库操作出错（-1）：\n"), "A00002"},
    // After 是 the administrator's right is read again.
    {"作废", &w_sjgl::cb_2, false, true, QStringLiteral("错误提示026"), QString(), "A00003"},
};

// The boxes about a failure, without the question before 作废.
QList<Box> failureBoxes(const QList<Box> &boxes)
{
    QList<Box> out;
    for (const Box &b : boxes)
        if (b.icon != platform::ui::Question)
            out << b;
    return out;
}

std::string joined(const QList<Box> &boxes)
{
    QStringList texts;
    for (const Box &b : boxes)
        texts << b.title + QLatin1Char(' ') + b.text;
    return texts.join(QStringLiteral(" | ")).toStdString();
}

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
    using BrowserTest::press;
    // Presses one of kPresses as the user does, answering what it asks; the boxes it showed.
    QList<Box> press(const Press &p, w_sjgl *w);
    void closeAll()
    {
        for (const QPointer<QWidget> &w : std::as_const(windows))
            delete w.data();
        windows.clear();
    }
    // Many receipts of yesterday in one statement, so that the list outlasts the buffers on the way.
    void storeMany(int count)
    {
        exec(QStringLiteral("insert into sfsj (xlh, rq, zf, xm) select 'R' || lpad(g::text, 6, '0'), ?, '否', '他人' "
                            "from generate_series(1, %1) g").arg(count),
             {QDateTime(testDay().addDays(-1), QTime(0, 0))});
    }
};

QList<Box> BrowserLinkTest::press(const Press &p, w_sjgl *w)
{
    if (p.search)
        searchWith(QString(), QStringLiteral("A00002"));
    if (p.voids)
        responder.answer(1);
    const qsizetype before = responder.boxes().size();
    (w->*p.control)->click();
    settle();
    return responder.boxes().mid(before);
}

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

// Each box stays up a while with its own loop running, as a real box's does: whatever the
// program queued or timed meanwhile runs deeper than the action that showed the box.
void readForAWhile(const platform::ui::MessageRequest &)
{
    QEventLoop reading;
    QTimer::singleShot(120, &reading, &QEventLoop::quit);
    reading.exec();
}

// Receipts of the day before and of the day: the browser opens on the first of the day, A00003,
// with two receipts on each side of it to page to.
void storeFive(BrowserLinkTest &t)
{
    for (int i = 1; i <= 5; ++i)
        t.storeReceipt(QStringLiteral("A0000%1").arg(i), i <= 2 ? testDay().addDays(-1) : testDay());
}

// Each button pressed while the link is down shows one box, the window's words then the reason:
// the press that finds the link gone says it went, the next press tries the server again and says
// it cannot be reached.
TEST_P(CutLink, EachButtonPressedWhileTheLinkIsDownShowsOneBoxAndTheNextPressTriesAgain)
{
    storeFive(*this);
    responder.onBox = readForAWhile;
    for (const Press &p : kPresses) {
        SCOPED_TRACE(p.button);
        testsupport::TestProxy proxy(serverPort());
        ASSERT_TRUE(proxy.error().isEmpty()) << proxy.error().toStdString();
        connectThrough(proxy.port());
        const qsizetype boxesBefore = responder.boxes().size();
        w_sjgl *w = openBrowser();
        ASSERT_EQ(responder.boxes().size(), boxesBefore) << texts().join(QLatin1Char('|')).toStdString();
        ASSERT_EQ(shownSerial(w), QStringLiteral("A00003"));
        proxy.kill();
        // 查询 first counts the receipts, and a count that fails says nothing: the box is the
        // list's, read after it, which tries the server again.
        const QString first = p.search ? kUnreachable : kLost;
        for (const QString &reason : {first, kUnreachable}) {
            SCOPED_TRACE(reason.toStdString());
            const QList<Box> shown = failureBoxes(press(p, w));
            ASSERT_EQ(shown.size(), 1) << joined(shown);
            EXPECT_EQ(shown[0].title, p.title);
            EXPECT_TRUE(shown[0].text.startsWith(p.words + reason)) << shown[0].text.toStdString();
            EXPECT_TRUE(shown[0].text.contains(QStringLiteral("数据库的说明："))) << shown[0].text.toStdString();
        }
        EXPECT_TRUE(w->isVisible());
        closeAll();
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, CutLink,
                         ::testing::ValuesIn(testing_support::serverEngines()),
                         [](const auto &info) { return info.param.toStdString(); });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CutLink);

// The database on a server of the test's own, which the test stops (immediately, as a crash or a
// pulled plug does) and starts again.
class StoppedServer : public BrowserLinkTest {
protected:
    StoppedServer() { dataSource = server.serverString(); }
    PrivateServer server;
};

// Each button pressed while the server is stopped shows one box; once the server is back, the
// same button's next press tries again and does what it does, without a word of the database.
TEST_P(StoppedServer, EachButtonShowsOneBoxWhileItIsStoppedAndWorksOnceItIsBack)
{
    ASSERT_TRUE(server.error().isEmpty()) << server.error().toStdString();
    storeFive(*this);
    responder.onBox = readForAWhile;
    for (const Press &p : kPresses) {
        SCOPED_TRACE(p.button);
        const qsizetype boxesBefore = responder.boxes().size();
        w_sjgl *w = openBrowser();
        ASSERT_EQ(responder.boxes().size(), boxesBefore) << texts().join(QLatin1Char('|')).toStdString();
        ASSERT_EQ(shownSerial(w), QStringLiteral("A00003"));
        ASSERT_TRUE(server.stop()) << server.error().toStdString();
        const QList<Box> shown = failureBoxes(press(p, w));
        ASSERT_EQ(shown.size(), 1) << joined(shown);
        EXPECT_EQ(shown[0].title, p.title);
        EXPECT_TRUE(shown[0].text.startsWith(p.words + kLost) || shown[0].text.startsWith(p.words + kUnreachable))
            << shown[0].text.toStdString();
        ASSERT_TRUE(server.start()) << server.error().toStdString();
        for (const Box &b : press(p, w))
            EXPECT_FALSE(b.text.contains(QStringLiteral("数据库的说明："))) << b.text.toStdString();
        EXPECT_EQ(shownSerial(w), QString::fromLatin1(p.shownOnceBack));
        closeAll();
    }
    // The test's own connection went with the server: the void is read through a new one.
    const auto reader = db->connectAgain();
    ASSERT_NE(reader, nullptr);
    QVariantList voided;
    ASSERT_EQ(reader->selectInto(QStringLiteral("select xlh from sfsj where zf = '是'"), {}, voided), 0) << reader->SQLErrText.toStdString();
    EXPECT_EQ(voided.value(0).toString(), QStringLiteral("A00003"));
}

INSTANTIATE_TEST_SUITE_P(Engines, StoppedServer, ::testing::Values(QStringLiteral("postgresql")),
                         [](const auto &info) { return info.param.toStdString(); });

} // namespace
