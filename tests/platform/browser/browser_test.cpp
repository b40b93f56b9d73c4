#include "platform/browser/browser_pane.h"
#include "tests/support/loopback.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <unistd.h>

using platform::browser::BrowserPane;
using testsupport::LoopbackServer;

namespace {

constexpr int kLoadWait = 30000;  // a first page starts the engine process

// Whether this process has started an engine's helper process; the engine-free test can only
// look at the process table while nothing else in this executable started one.
bool g_engineUsed = false;

bool navigateAndWait(BrowserPane &pane, const QString &target)
{
    g_engineUsed = true;
    QSignalSpy finished(&pane, &BrowserPane::loadFinished);
    if (!pane.navigate(target))
        return false;
    return finished.wait(kLoadWait) && pane.isLoaded();
}

// The script's value, waited for; an invalid value when the pane never answered.
QVariant scriptValue(BrowserPane &pane, const QString &script)
{
    bool answered = false;
    QVariant value;
    if (!pane.runScript(script, [&](const QVariant &v) {
            value = v;
            answered = true;
        }))
        return {};
    QTest::qWaitFor([&] { return answered; }, kLoadWait);
    return value;
}

QString pageText(BrowserPane &pane)
{
    return scriptValue(pane, QStringLiteral("document.body ? document.body.innerText : ''")).toString();
}

// The engine runs its renderer and helpers as child processes of the program.
int engineChildren()
{
    int count = 0;
    const QString self = QString::number(::getpid());
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QString line = QString::fromLatin1(stat.readAll());
        // pid (comm) state ppid ...: the comm may hold blanks, so read after its closing bracket.
        const QStringList rest = line.mid(line.lastIndexOf(u')') + 2).split(u' ');
        if (rest.size() > 1 && rest.at(1) == self && line.contains(QLatin1String("QtWebEngine")))
            ++count;
    }
    return count;
}

} // namespace

TEST(BrowserPane, APaneNeverGivenAnAddressMakesNoEngine)
{
    QTemporaryDir dir;
    BrowserPane pane(QStringLiteral("ole_1"));
    pane.resize(200, 100);
    pane.show();
    for (const QString &refused : {QString(), QStringLiteral("   "), dir.path(),
                                   dir.filePath(QStringLiteral("missing.html")),
                                   QStringLiteral("ftp://127.0.0.1/x")})
        EXPECT_FALSE(pane.navigate(refused)) << refused.toStdString();
    QCoreApplication::processEvents();
    EXPECT_FALSE(pane.hasEngine());
    EXPECT_TRUE(pane.findChildren<QWebEngineView *>().isEmpty());
    EXPECT_FALSE(pane.runScript(QStringLiteral("1 + 1"), [](const QVariant &) { ADD_FAILURE(); }));
    pane.stop();
    if (!g_engineUsed)
        EXPECT_EQ(engineChildren(), 0);
}

TEST(BrowserPane, ShowsLocalPagesAndStaysBlankOnWhatItCannotShow)
{
    QTemporaryDir dir;
    QFile page(dir.filePath(QStringLiteral("title.html")));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html><head><meta charset=\"utf-8\"></head><body><p>\xe9\x9d\x92\xe7\x9f\xb3\xe9\x95\x87\xe5\x8d\xab\xe7\x94\x9f\xe9\x99\xa2</p></body></html>");
    page.close();

    BrowserPane pane(QStringLiteral("ole_title"));
    EXPECT_TRUE(pane.isBlank());
    struct Case { QString target; bool taken; };
    const Case refused[] = {
        {QString(), false},
        {dir.filePath(QStringLiteral("missing.html")), false},
        {dir.path(), false},                       // a folder is no page
        {QStringLiteral("ftp://example.lan/x"), false},
    };
    for (const Case &c : refused) {
        EXPECT_EQ(pane.navigate(c.target), c.taken) << c.target.toStdString();
        EXPECT_TRUE(pane.isBlank());
    }
    ASSERT_TRUE(navigateAndWait(pane, page.fileName()));
    EXPECT_FALSE(pane.isBlank());
    EXPECT_TRUE(pane.hasEngine());
    EXPECT_TRUE(pageText(pane).contains(QStringLiteral("青石镇卫生院")));
    // A later failure leaves the page shown.
    EXPECT_FALSE(pane.navigate(dir.filePath(QStringLiteral("missing.html"))));
    EXPECT_EQ(pane.location(), QFileInfo(page.fileName()).absoluteFilePath());
    EXPECT_TRUE(pageText(pane).contains(QStringLiteral("青石镇卫生院")));

    // A bare file name is looked for in the current folder.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    BrowserPane relative(QStringLiteral("ole_bottom"));
    const bool taken = relative.navigate(QStringLiteral("title.html"));
    QDir::setCurrent(previous);
    EXPECT_TRUE(taken);
    EXPECT_EQ(relative.location(), QFileInfo(page.fileName()).absoluteFilePath());
}

TEST(BrowserPane, ShowsAWebPageAndRunsScriptsOnItsDocument)
{
    LoopbackServer server;
    QByteArray tall = "<html><body style=\"margin: 7px\"><p>news of the day</p>";
    for (int i = 0; i < 200; ++i)
        tall += "<p>line</p>";
    server.page(QStringLiteral("/news.html"), tall + "</body></html>");
    BrowserPane pane(QStringLiteral("ole_1"));
    pane.resize(300, 200);
    pane.show();
    ASSERT_TRUE(navigateAndWait(pane, server.address(QStringLiteral("/news.html"))));
    EXPECT_EQ(pane.location(), server.address(QStringLiteral("/news.html")));
    EXPECT_TRUE(pageText(pane).contains(QStringLiteral("news of the day")));

    // What the pop-ups' buttons do to a page: read the body's style, scroll by 30 pixels.
    EXPECT_EQ(scriptValue(pane, QStringLiteral("document.body.style.margin")).toString(), QStringLiteral("7px"));
    EXPECT_EQ(scriptValue(pane, QStringLiteral("window.scrollBy(0, 30); window.scrollY")).toInt(), 30);
    // A script error answers nothing usable and leaves the page as it was.
    EXPECT_FALSE(scriptValue(pane, QStringLiteral("no_such_function()")).isValid());
    EXPECT_FALSE(scriptValue(pane, QStringLiteral("throw new Error('x')")).isValid());
    EXPECT_TRUE(pane.isLoaded());
    EXPECT_TRUE(pageText(pane).contains(QStringLiteral("news of the day")));
}

TEST(BrowserPane, APageThatNeverAnswersCanBeStoppedAndTheNextOneStillShows)
{
    LoopbackServer server;
    server.page(QStringLiteral("/ok.html"), "<html><body>second page</body></html>");
    BrowserPane pane(QStringLiteral("ole_1"));
    g_engineUsed = true;
    QSignalSpy finished(&pane, &BrowserPane::loadFinished);
    ASSERT_TRUE(pane.navigate(server.address(QStringLiteral("/hang"))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.hanging() > 0; }, kLoadWait));
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_FALSE(pane.isLoaded());
    EXPECT_FALSE(pane.runScript(QStringLiteral("1")));
    pane.stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !finished.isEmpty(); }, kLoadWait));
    EXPECT_FALSE(finished.last().at(0).toBool());
    EXPECT_EQ(pane.location(), server.address(QStringLiteral("/hang")));

    ASSERT_TRUE(navigateAndWait(pane, server.address(QStringLiteral("/ok.html"))));
    EXPECT_EQ(pageText(pane), QStringLiteral("second page"));
}
