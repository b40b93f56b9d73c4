#include "platform/browser/browser_pane.h"
#include "platform/db/transaction.h"
#include "tests/support/database.h"
#include "tests/support/database_locks.h"
#include "tests/support/loopback.h"
#include "tests/support/page_script.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <unistd.h>

using platform::browser::BrowserPane;
using testsupport::LoopbackServer;
using testsupport::pageText;
using testsupport::scriptValue;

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

// The program's data folder: its pages in html/, its pictures in images/ and the SQLite database
// the program has open, with the locks SQLite holds on it. The folder is the working folder, as
// the program's is.
class DataFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("html")));
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("images")));
        QImage dot(1, 1, QImage::Format_RGB32);
        dot.fill(Qt::red);
        ASSERT_TRUE(dot.save(dir.filePath(QStringLiteral("images/dot.png"))));
        // The same picture outside the picture folders: only the pane's rule keeps it out.
        ASSERT_TRUE(dot.save(dir.filePath(QStringLiteral("dot.png"))));
        database.DBParm = QStringLiteral("ConnectString='DRIVER=SQLite3;Database=%1;JournalMode=WAL'").arg(db());
        ASSERT_EQ(database.connect(), 0) << database.SQLErrText.toStdString();
        ASSERT_EQ(database.execute(QStringLiteral("create table sfsj (xlh varchar(15))")), 0);
        ASSERT_EQ(database.execute(QStringLiteral("insert into sfsj values ('A1')")), 0);
        ASSERT_EQ(database.commit(), 0);
        ASSERT_TRUE(testing_support::holdsLock(db()));
        QDir::setCurrent(dir.path());
    }
    void TearDown() override
    {
        QDir::setCurrent(previous);
        database.disconnect();
    }
    QString db() const { return dir.filePath(QStringLiteral("quillon.db")); }
    QString write(const QString &name, const QByteArray &bytes)
    {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    // The database is still locked by this process; another one opens and closes it, and then
    // sees what this process writes.
    void expectDatabaseKept()
    {
        EXPECT_TRUE(testing_support::holdsLock(db())) << "the engine dropped SQLite's locks";
        const QString count = QStringLiteral("select count(*) from sfsj");
        const int before = testing_support::visit(db(), count).toInt();
        EXPECT_GE(before, 1);
        ASSERT_EQ(database.execute(QStringLiteral("insert into sfsj values ('A2')")), 0);
        ASSERT_EQ(database.commit(), 0);
        EXPECT_EQ(testing_support::visit(db(), count).toInt(), before + 1);
    }

    QTemporaryDir dir;
    QString previous = QDir::currentPath();
    platform::db::Transaction database;
};

TEST_F(DataFolder, ShowsLocalPagesOfThePageFoldersAndStaysBlankOnAnythingElse)
{
    const QString title = write(QStringLiteral("html/title.html"),
                                "<html><head><meta charset=\"utf-8\"></head><body><p>\xe9\x9d\x92\xe7\x9f\xb3\xe9\x95\x87\xe5\x8d\xab\xe7\x94\x9f\xe9\x99\xa2</p></body></html>");
    const QString outside = write(QStringLiteral("bottom.html"), "<p>beside the database</p>");
    QFile::link(db(), dir.filePath(QStringLiteral("html/link.html")));
    QFile::link(outside, dir.filePath(QStringLiteral("html/away.html")));
    ASSERT_EQ(::link(QFile::encodeName(db()).constData(), QFile::encodeName(dir.filePath(QStringLiteral("html/copy.html"))).constData()), 0);

    BrowserPane pane(QStringLiteral("ole_title"));
    EXPECT_TRUE(pane.isBlank());
    const QString refused[] = {
        QString(),
        dir.filePath(QStringLiteral("html/missing.html")),
        dir.filePath(QStringLiteral("html")),                  // a folder is no page
        QStringLiteral("ftp://example.lan/x"),
        outside,                                               // a page of the data folder itself
        db(),
        QStringLiteral("quillon.db"),
        dir.filePath(QStringLiteral("html/../quillon.db")),
        QStringLiteral("file://") + db(),
        dir.filePath(QStringLiteral("html/link.html")),        // a link to the database
        dir.filePath(QStringLiteral("html/away.html")),        // a link out of the folder
        dir.filePath(QStringLiteral("html/copy.html")),        // another name of the database
        QStringLiteral("/etc/hostname"),
    };
    for (const QString &target : refused) {
        EXPECT_FALSE(pane.navigate(target)) << target.toStdString();
        EXPECT_TRUE(pane.isBlank());
    }
    EXPECT_FALSE(pane.hasEngine());
    ASSERT_TRUE(navigateAndWait(pane, title));
    EXPECT_TRUE(pageText(pane).contains(QStringLiteral("青石镇卫生院")));
    // A later refusal leaves the page shown.
    EXPECT_FALSE(pane.navigate(db()));
    EXPECT_EQ(pane.location(), QFileInfo(title).absoluteFilePath());
    EXPECT_TRUE(pageText(pane).contains(QStringLiteral("青石镇卫生院")));

    // A bare file name is looked for in the current folder; a picture of images/ shows too.
    BrowserPane relative(QStringLiteral("ole_bottom"));
    EXPECT_TRUE(relative.navigate(QStringLiteral("html/title.html")));
    EXPECT_EQ(relative.location(), QFileInfo(title).absoluteFilePath());
    EXPECT_TRUE(relative.navigate(QStringLiteral("images/dot.png")));
    expectDatabaseKept();
}

TEST_F(DataFolder, APageReachesNoFileOutsideThePageFoldersAndTheDatabaseKeepsItsLocks)
{
    const QByteArray abs = QUrl::fromLocalFile(db()).toEncoded();
    write(QStringLiteral("html/next.html"), "<html><body><p>next page</p></body></html>");
    const QString title = write(QStringLiteral("html/title.html"),
        "<html><body style=\"margin:0\"><p>title</p>"
        "<a id=\"refused\" href=\"../quillon.db\" style=\"display:block;width:300px;height:40px\">database</a>"
        "<a id=\"allowed\" href=\"next.html\" style=\"display:block;width:300px;height:40px\">next</a>"
        "<img id=\"ok\" src=\"../images/dot.png\">"
        "<img id=\"db\" src=\"../quillon.db\">"
        "<img id=\"wal\" src=\"../quillon.db-wal\">"
        "<img id=\"shm\" src=\"" + abs + "-shm\">"
        "<img id=\"abs\" src=\"" + abs + "\">"
        "<img id=\"up\" src=\"../dot.png\">"
        "<iframe src=\"..\"></iframe><iframe src=\"../quillon.db\"></iframe>"
        "<script>fetch('../quillon.db').catch(function () {});"
        "var x = new XMLHttpRequest(); x.open('GET', '" + abs + "'); try { x.send(); } catch (e) {}</script>"
        "</body></html>");
    BrowserPane pane(QStringLiteral("ole_bottom"));
    pane.resize(400, 300);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    ASSERT_TRUE(navigateAndWait(pane, title));

    // Every picture has had its answer: only the one of images/ was read.
    const QString pictures = QStringLiteral(
        "Array.prototype.map.call(document.images, function (i) {"
        " return i.id + ':' + (i.complete ? i.naturalWidth : 'pending'); }).join(' ')");
    QString shown;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        shown = scriptValue(pane, pictures).toString();
        return !shown.isEmpty() && !shown.contains(QLatin1String("pending"));
    }, kLoadWait)) << shown.toStdString();
    EXPECT_EQ(shown, QStringLiteral("ok:1 db:0 wal:0 shm:0 abs:0 up:0"));
    expectDatabaseKept();

    // A click on the link to the database opens nothing: the page stays.
    QWidget *surface = pane.findChild<QWebEngineView *>()->focusProxy();
    ASSERT_NE(surface, nullptr);
    auto pointInLink = [&](const char *id) {
        const QJsonObject r = QJsonDocument::fromJson(
            scriptValue(pane, QStringLiteral("JSON.stringify(document.getElementById('%1').getBoundingClientRect())")
                                  .arg(QLatin1String(id))).toString().toUtf8()).object();
        return QPoint(int(r.value(QStringLiteral("x")).toDouble() + 20), int(r.value(QStringLiteral("y")).toDouble() + 20));
    };
    QSignalSpy finished(&pane, &BrowserPane::loadFinished);
    QTest::mouseClick(surface, Qt::LeftButton, {}, pointInLink("refused"));
    QTest::qWait(1000);
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_TRUE(pane.isLoaded());
    EXPECT_TRUE(pageText(pane).startsWith(QStringLiteral("title")));
    expectDatabaseKept();
    // The same click on a link to a page of the folder follows it.
    QTest::mouseClick(surface, Qt::LeftButton, {}, pointInLink("allowed"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pageText(pane) == QStringLiteral("next page"); }, kLoadWait));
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
