/*
 * Tests the loader that puts an advert page into a pane. It shows the local page at once and then
 * asks a reach check about the web address, showing the web page only on a yes. RecordingPane
 * stands in for a pane and only notes each address. reachableExcept and HeldChecks stand in for
 * the check, set before uf_setgg. The later tests use a real BrowserPane with a loopback server or
 * a port that never answers. Also covered: periodic reloads through uf_setflash and timer,
 * re-showing through a caller's store, and answers dropped once a newer request or the loader's
 * end has overtaken them.
 */
#include "news/u_setgg.h"

#include "platform/browser/browser_pane.h"
#include "platform/dataview/store.h"
#include "tests/support/loopback.h"
#include "tests/support/page_script.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

using news::u_setgg;
using testsupport::pageText;

namespace {

// Loads nothing; the order of addresses in shown is the order of the loader's navigate calls.
class RecordingPane : public news::AdvertPane {
public:
    void navigate(const QString &address) override { shown << address; }
    QStringList shown;
};

// Answers at once: reachable unless listed.
news::ReachCheck reachableExcept(const QStringList &unreachable)
{
    // The answer is given inside the call, so by the time uf_setgg returns, pane.shown already
    // holds the web page when it is reachable.
    return [unreachable](const QString &a, const news::ReachAnswer &answer) { answer(!unreachable.contains(a)); };
}

// Keeps every question unanswered until the test answers it.
struct HeldChecks {
    news::ReachCheck check()
    {
        // Captures this, so the HeldChecks must outlive every call to the returned check. Each
        // question is appended in asking order, which is how tests pick pending[n].
        return [this](const QString &a, const news::ReachAnswer &answer) { pending.append({a, answer}); };
    }
    struct Question {
        QString address;
        news::ReachAnswer answer;
    };
    QList<Question> pending;
};

const QString local = QStringLiteral("html/ad.html");
const QString web = QStringLiteral("http://127.0.0.1:9/ad.html");

// The program's data folder, the working folder, with a local page among its pages.
class DataFolder {
public:
    // The page is written through its absolute path before the working folder changes; the
    // destructor restores the previous folder.
    DataFolder() : m_previous(QDir::currentPath())
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("html"));
        QFile file(page());
        file.open(QIODevice::WriteOnly);
        file.write("<html><body>local page</body></html>");
        QDir::setCurrent(m_dir.path());
    }
    ~DataFolder() { QDir::setCurrent(m_previous); }
    QString page() const { return QDir(m_dir.path()).filePath(QStringLiteral("html/local.html")); }

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

} // namespace

TEST(PageLoader, ShowsTheLocalPageAtOnceAndThenTheWebPageWhenItCanBeReached)
{
    struct Case {
        const char *what;
        QString wz;
        QStringList unreachable;
        QStringList shown;
    };
    // Blank, whitespace-only and missing addresses all end with only the local page shown, and no
    // check decides otherwise.
    const Case cases[] = {
        {"reachable web page", web, {}, {local, web}},
        {"unreachable web page", web, {web}, {local}},
        {"blank web address", QStringLiteral("   "), {}, {local}},
        {"no web address", QString(), {}, {local}},
    };
    for (const Case &c : cases) {
        RecordingPane pane;
        u_setgg loader;
        loader.setReachCheck(reachableExcept(c.unreachable));
        loader.uf_setgg(&pane, c.wz, local);
        EXPECT_EQ(pane.shown, c.shown) << c.what;
        EXPECT_EQ(loader.is_mrwzlocal(), local) << c.what;
        // uf_setgg alone never starts reloading; only uf_setflash does.
        EXPECT_FALSE(loader.flashTimer().isActive()) << c.what;
    }
}

TEST(PageLoader, ReloadsTheWebPageEveryPeriodOfAtLeastTenSeconds)
{
    struct Case {
        std::optional<bool> on;
        std::optional<int> seconds;
        int expectedMs;  // 0: no reloading
    };
    // The period in ms is seconds × 1000, raised to 10000 below 10 s or when missing or negative:
    // 3 → 10000, -5 → 10000. It is capped at 32767 s, so 100000 → 32767000. An on that is false or
    // missing leaves the timer stopped.
    const Case cases[] = {
        {true, 3, 10000},     {true, 10, 10000},    {true, 30, 30000},  {true, std::nullopt, 10000},
        {true, -5, 10000},    {true, 100000, 32767000},
        {false, 30, 0},       {std::nullopt, 30, 0},
    };
    for (const Case &c : cases) {
        RecordingPane pane;
        u_setgg loader;
        loader.setReachCheck(reachableExcept({}));
        loader.uf_setgg(&pane, web, local);
        loader.uf_setflash(c.on, c.seconds);
        // -1 marks a missing value in the failure message.
        const QString what = QStringLiteral("%1, %2").arg(c.on ? int(*c.on) : -1).arg(c.seconds.value_or(-1));
        EXPECT_EQ(loader.flashTimer().isActive(), c.expectedMs > 0) << what.toStdString();
        if (c.expectedMs > 0)
            EXPECT_EQ(loader.flashTimer().interval(), c.expectedMs) << what.toStdString();
    }

    // Each period asks for the web page again, the local one never; false stops it.
    RecordingPane pane;
    u_setgg loader;
    loader.setReachCheck(reachableExcept({}));
    loader.uf_setgg(&pane, web, local);
    loader.uf_setflash(true, 30);
    loader.uf_setflash(true, 12);  // a second call replaces the period
    EXPECT_EQ(loader.flashTimer().interval(), 12000);
    // timer() is called directly instead of waiting 12 s. Each call adds one more web entry
    // because the check answers yes.
    loader.timer();
    loader.timer();
    EXPECT_EQ(pane.shown, (QStringList{local, web, web, web}));
    loader.uf_setflash(false, 12);
    EXPECT_FALSE(loader.flashTimer().isActive());
}

TEST(PageLoader, ACallersStoreShowsTheWebAddressSetEarlierOnlyWhenItHoldsRows)
{
    // Both stores carry the name d_ggdata; only the first holds a row.
    platform::dataview::DataStore rows(QStringLiteral("d_ggdata"));
    rows.insertRow(0);
    platform::dataview::DataStore empty(QStringLiteral("d_ggdata"));

    RecordingPane pane;
    u_setgg loader;
    loader.setReachCheck(reachableExcept({}));
    // With no address set yet, even a store with rows shows nothing.
    loader.uf_setggdata(&pane, &rows);  // no address set yet: nothing
    loader.uf_setggdata(&pane, &empty);
    EXPECT_TRUE(pane.shown.isEmpty());
    loader.uf_setgg(&pane, web, local);
    loader.uf_setggdata(&pane, &empty);
    // A null store is treated like an empty one: nothing is shown.
    loader.uf_setggdata(&pane, nullptr);
    EXPECT_EQ(pane.shown, (QStringList{local, web}));
    loader.uf_setggdata(&pane, &rows);
    EXPECT_EQ(pane.shown, (QStringList{local, web, web}));
}

TEST(PageLoader, AnAnswerThatComesAfterANewerRequestShowsNothing)
{
    HeldChecks held;
    RecordingPane pane, other;
    const QString second = QStringLiteral("http://127.0.0.1:9/second.html");
    {
        u_setgg loader;
        loader.setReachCheck(held.check());
        loader.uf_setgg(&pane, web, local);
        loader.uf_setgg(&pane, second, local);
        // One question per uf_setgg call, in call order.
        ASSERT_EQ(held.pending.size(), 2);
        held.pending[0].answer(true);  // the first address is no longer wanted
        // Each uf_setgg shows the local page at once, hence two locals. The late yes to the first
        // address adds nothing.
        EXPECT_EQ(pane.shown, (QStringList{local, local}));
        held.pending[1].answer(true);
        EXPECT_EQ(pane.shown, (QStringList{local, local, second}));

        // Another pane bound meanwhile: the old request does not reach the first pane.
        loader.uf_setgg(&pane, web, local);
        // Rebinding to another pane supersedes pending[2]. Its yes reaches neither pane, and other
        // still waits on pending[3].
        loader.uf_setgg(&other, web, local);
        held.pending[2].answer(true);
        EXPECT_EQ(pane.shown, (QStringList{local, local, second, local}));
        EXPECT_EQ(other.shown, (QStringList{local}));
    }
    // The loader is gone: the answer to its last question is dropped.
    ASSERT_EQ(held.pending.size(), 4);
    // pending[3] belongs to the destroyed loader; its answer must not touch other.
    held.pending[3].answer(true);
    EXPECT_EQ(other.shown, (QStringList{local}));
}

// No setReachCheck here, so the loader's own check runs against the loopback server.
TEST(PageLoader, FillsARealPaneFromAFileAndThenFromAWebServer)
{
    DataFolder folder;
    QFile file(folder.page());
    testsupport::LoopbackServer server;
    server.page(QStringLiteral("/ad.html"), "<html><body>web page</body></html>");

    platform::browser::BrowserPane pane(QStringLiteral("ole_1"));
    QSignalSpy finished(&pane, &platform::browser::BrowserPane::loadFinished);
    u_setgg loader;
    loader.uf_setgg(&pane, server.address(QStringLiteral("/ad.html")), file.fileName());
    // The local page is asked for at once; the web page once the server has answered.
    EXPECT_EQ(pane.location(), file.fileName());
    // Waits up to 30 s, since the first page also starts the engine.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane.location() == server.address(QStringLiteral("/ad.html")) && pane.isLoaded(); }, 30000));
    EXPECT_EQ(pageText(pane), QStringLiteral("web page"));
}

TEST(PageLoader, AServerThatNeverAnswersLeavesTheLocalPageAndTheWindowResponsive)
{
    testsupport::StalledPort quiet;
    // Some machines accept every loopback connection, and then no stall can be shown.
    if (!quiet.stalled())
        GTEST_SKIP() << "this machine answers every loopback connection";
    DataFolder folder;
    QFile file(folder.page());

    platform::browser::BrowserPane pane(QStringLiteral("ole_1"));
    u_setgg loader;
    // The probe is given a 1500 ms limit; the later 2500 ms wait runs past it.
    loader.setReachCheck(news::connectionProbe(1500));
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(50);
    loader.uf_setgg(&pane, quiet.address(QStringLiteral("/ad.html")), file.fileName());
    loader.uf_setflash(true, 10);
    loader.timer();  // a reload while the first check still waits
    // No tick means uf_setgg, uf_setflash and timer all returned without running the event loop,
    // so none of them waited on the silent server.
    EXPECT_EQ(ticks, 0) << "the call returned before the event loop ran";
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane.isLoaded(); }, 30000));
    QTest::qWait(2500);  // past the check's time limit
    // With a 50 ms ticker, more than 20 ticks over the waits shows the loop kept running while the
    // probe was pending.
    EXPECT_GT(ticks, 20) << "the event loop ran while the server stayed silent";
    // The unanswered probe never counts as reachable, so the local page stays shown.
    EXPECT_EQ(pane.location(), file.fileName());
    EXPECT_EQ(pageText(pane), QStringLiteral("local page"));
}
