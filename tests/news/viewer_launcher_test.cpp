/*
 * Tests the two news launchers, which start the viewer programs zixun and zixunright with an
 * address. While RecordedStarts lives, QUILLON_VIEWER_RECORD names a temporary folder. Started
 * viewers write their arguments there as JSON files, which starts() reads back oldest first.
 * uf_setzixun starts at once when the delay is 0 or negative; a positive delay arms delayTimer,
 * whose single start uses the address stored last. Destroying the launcher or a missing program
 * means nothing starts.
 */
#include "news/u_zixunmanger.h"
#include "news/u_zixunrightmanger.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A start as recorded: program name and arguments.
struct Start {
    QString program;
    QStringList args;
};

// The viewers, started for real, only write down what they received (QUILLON_VIEWER_RECORD).
class RecordedStarts {
public:
    // Viewers started after construction inherit the variable; the destructor removes it again.
    RecordedStarts() { qputenv("QUILLON_VIEWER_RECORD", m_dir.path().toLocal8Bit()); }
    ~RecordedStarts() { qunsetenv("QUILLON_VIEWER_RECORD"); }

    QList<Start> starts() const
    {
        QList<Start> out;
        const QDir dir(m_dir.path());
        // Time plus Reversed sorts the files oldest first, so starts() keeps the order of starts.
        for (const QString &name : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Time | QDir::Reversed)) {
            QFile file(dir.filePath(name));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            QStringList args;
            for (const QJsonValue &v : QJsonDocument::fromJson(file.readAll()).array())
                args << v.toString();
            // The program name is the file name before its last '-': "zixunright-7.json" gives
            // "zixunright".
            out.append({name.left(name.lastIndexOf(u'-')), args});
        }
        return out;
    }
    bool waitFor(int count) const
    {
        // Polls the folder for up to 15 s until count starts are recorded.
        return QTest::qWaitFor([&] { return starts().size() >= count; }, 15000);
    }

private:
    QTemporaryDir m_dir;
};

} // namespace

TEST(NewsLauncher, TheViewerReceivesTheWholeAddressAsItsOneArgument)
{
    // Blanks, quotes and shell characters must arrive unchanged as one argument. The two file
    // checks after the loop show no shell ran them.
    const QString addresses[] = {
        QStringLiteral("http://127.0.0.1:8080/news.html"),
        QStringLiteral("http://127.0.0.1/a page with blanks.html"),
        QStringLiteral("http://127.0.0.1/x?q=\"quoted\" 'single'; touch launched-by-shell"),
        QStringLiteral("$(id) `id` | cat > out & echo \\ ;"),
        QStringLiteral("  leading and trailing  "),
        QString(),  // an empty address starts the viewer all the same
    };
    for (const QString &address : addresses) {
        RecordedStarts record;
        news::u_zixunmanger launcher;
        launcher.uf_setzixun(address, 0);
        // A delay of 0 starts at once and arms no timer.
        EXPECT_FALSE(launcher.delayTimer().isActive());
        ASSERT_TRUE(record.waitFor(1)) << address.toStdString();
        const QList<Start> starts = record.starts();
        ASSERT_EQ(starts.size(), 1);
        EXPECT_EQ(starts[0].program, QStringLiteral("zixun"));
        EXPECT_EQ(starts[0].args, QStringList{address}) << address.toStdString();
    }
    EXPECT_FALSE(QFile::exists(QStringLiteral("launched-by-shell")));
    EXPECT_FALSE(QFile::exists(QStringLiteral("out")));

    RecordedStarts record;
    news::u_zixunrightmanger right;
    // A negative delay also starts at once.
    right.uf_setzixun(addresses[2], -3);
    ASSERT_TRUE(record.waitFor(1));
    EXPECT_EQ(record.starts()[0].program, QStringLiteral("zixunright"));
    EXPECT_EQ(record.starts()[0].args, QStringList{addresses[2]});
}

TEST(NewsLauncher, ADelayedStartFiresOnceWithTheAddressStoredLast)
{
    RecordedStarts record;
    news::u_zixunrightmanger launcher;
    // The viewer is looked for beside the running program.
    EXPECT_EQ(launcher.programPath(), QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("zixunright")));
    const QString first = QStringLiteral("http://127.0.0.1/first"), second = QStringLiteral("http://127.0.0.1/second");
    launcher.uf_setzixun(first, 1);
    EXPECT_TRUE(launcher.delayTimer().isActive());
    QTest::qWait(300);
    EXPECT_TRUE(record.starts().isEmpty()) << "nothing starts during the delay";
    // A start now with another address; the pending one then shows that address too.
    launcher.uf_setzixun(second, 0);
    ASSERT_TRUE(record.waitFor(2));
    // Waits well past the 1 s delay to catch a third start.
    QTest::qWait(1500);
    const QList<Start> starts = record.starts();
    ASSERT_EQ(starts.size(), 2) << "the delayed start fires once";
    for (const Start &s : starts)
        EXPECT_EQ(s.args, QStringList{second});
    EXPECT_FALSE(launcher.delayTimer().isActive());
}

TEST(NewsLauncher, NothingStartsWhenTheLauncherGoesFirstOrTheViewerIsMissing)
{
    RecordedStarts record;
    auto pending = std::make_unique<news::u_zixunmanger>();
    pending->uf_setzixun(QStringLiteral("http://127.0.0.1/dropped"), 1);
    // Destroying the launcher before its delay ends drops the pending start.
    pending.reset();

    QTemporaryDir empty;
    news::u_zixunmanger missing;
    // With no viewer in the folder, neither an immediate nor a delayed call starts anything, the
    // timer ends idle, and is_wz still keeps the address.
    missing.setProgramFolder(empty.path());
    missing.uf_setzixun(QStringLiteral("http://127.0.0.1/nowhere"), 0);
    missing.uf_setzixun(QStringLiteral("http://127.0.0.1/nowhere"), 1);
    QTest::qWait(1800);
    EXPECT_TRUE(record.starts().isEmpty());
    EXPECT_FALSE(missing.delayTimer().isActive());
    EXPECT_EQ(missing.is_wz(), QStringLiteral("http://127.0.0.1/nowhere"));
}
