// A receipt reported stored is there, whole, however the program ends: the driver saves and
// voids through the windows' own code and is killed with SIGKILL at random moments, again and
// again; then the store is checked against what the driver had been told.
#include "tests/proof/driver/proof_support.h"
#include "tests/support/database.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <functional>
#include <ostream>
#include <vector>

namespace {

using namespace proof;

// However fast the engine saves, the driver dies at least this often in each proof, its parts
// together.
constexpr int kMinKills = 30;

// Each engine's proofs are shared out in parts, each on a database of its own and run as a test
// entry of its own, so that the parts run beside each other and none comes near its time limit
// on a busy machine. Together the parts kill the driver as often, and store and void as many
// receipts, as one run of the whole proof would.
constexpr int kParts = QUILLON_KILL_PARTS;

struct Part {
    QString engine;
    int number = 1; // 1 .. kParts

    // This part's share of a whole, rounded up: the parts together do no less than the whole.
    long share(long whole) const { return (whole + kParts - 1) / kParts; }
    QString label() const { return QStringLiteral("%1 %2/%3").arg(engine).arg(number).arg(kParts); }
    // Seeds and workstation numbers of their own, so that no two parts replay the same runs.
    int firstRun() const { return (number - 1) * 1000; }
};

void PrintTo(const Part &part, std::ostream *out) { *out << part.label().toStdString(); }

std::vector<Part> parts()
{
    std::vector<Part> out;
    for (const QString &engine : testing_support::databaseEngines())
        for (int n = 1; n <= kParts; ++n)
            out.push_back({engine, n});
    return out;
}

struct Kills {
    int runs = 0;
    int midway = 0; // kills that found the log's last line a begun, unfinished step
};

// The first word of the last whole line of a log, read from its end.
QString lastWord(const QString &log)
{
    QFile f(log);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    f.seek(std::max<qint64>(0, f.size() - 256));
    QByteArray tail = f.readAll();
    if (!tail.endsWith('\n'))
        return QString();
    tail.chop(1);
    const QByteArray line = tail.mid(tail.lastIndexOf('\n') + 1);
    return QString::fromUtf8(line.left(line.indexOf(' ')));
}

// Starts the driver (arguments for run n) until `done` holds and the part's share of the kills is
// reached, and kills every run with SIGKILL.
// Every other run dies at a random moment up to `maxDelayMs` after it said it was ready; the
// others at a random moment shortly after the log says a step `begun` (a save, a void) has
// started: up to a bound that shrinks after a kill that came too late and grows after one that
// fell inside the step, so that about half of these kills fall inside the write itself, fast
// (SQLite) or slow (a server) as it is. The bound starts at a quarter of a millisecond, about
// what an SQLite save takes on a quiet machine, and the log is looked at every few tens of
// microseconds: started higher and looked at more slowly, the few aimed kills of a part could all
// come after a fast save had ended.
Kills killRepeatedly(const std::function<QStringList(int)> &args, const QString &log, const QString &begun,
                     int maxDelayMs, const std::function<bool()> &done, const Part &part)
{
    Kills k;
    QRandomGenerator random(quint32(20261214 + part.number));
    double aimMicroseconds = 250;
    const int minKills = int(part.share(kMinKills));
    while ((!done() || k.runs < minKills) && k.runs < 400) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(driverPath(), args(k.runs));
        EXPECT_TRUE(p.waitForStarted(10000)) << "the driver did not start";
        bool isReady = false;
        while (!isReady && p.waitForReadyRead(15000))
            isReady = p.readAllStandardOutput().contains("ready");
        EXPECT_TRUE(isReady) << "the driver never got ready";
        if (!isReady) {
            p.kill();
            p.waitForFinished();
            break;
        }
        if (k.runs % 2 == 0) {
            QThread::msleep(random.bounded(maxDelayMs + 1));
        } else {
            QThread::msleep(random.bounded(maxDelayMs / 2 + 1));
            QElapsedTimer waited;
            waited.start();
            while (lastWord(log) != begun && waited.elapsed() < 5000)
                QThread::usleep(20);
            QThread::usleep(random.bounded(quint32(aimMicroseconds) + 1));
        }
        p.kill();
        p.waitForFinished();
        const bool inside = lastWord(log) == begun;
        if (k.runs % 2 == 1)
            aimMicroseconds = std::clamp(aimMicroseconds * (inside ? 1.25 : 0.75), 50.0, 50000.0);
        ++k.runs;
        if (inside)
            ++k.midway;
    }
    return k;
}

class KilledDriverTest : public ::testing::TestWithParam<Part> {
protected:
    void SetUp() override
    {
        db = std::make_unique<ScratchDatabase>(GetParam().engine, qEnvironmentVariable("QUILLON_TEST_PG"));
        ASSERT_TRUE(db->ok()) << db->error().toStdString();
        tr = connectTo(db->connectString(), false, nullptr);
        ASSERT_TRUE(tr);
    }
    QString path(const QString &name) const { return db->folder() + QLatin1Char('/') + name; }
    QString engine() const { return GetParam().engine; }
    QStringList saveArgs(const QString &log, int run, int count = 100000) const
    {
        run += GetParam().firstRun();
        return {QStringLiteral("save"), QStringLiteral("--connect"), db->connectString(), QStringLiteral("--log"), log,
                QStringLiteral("--cashier"), QString::number(run), QStringLiteral("--seed"), QString::number(run + 1),
                QStringLiteral("--count"), QString::number(count), QStringLiteral("--typed-every"), QStringLiteral("17")};
    }
    std::unique_ptr<ScratchDatabase> db;
    std::unique_ptr<platform::db::Transaction> tr;
};

TEST_P(KilledDriverTest, EveryReceiptReportedStoredSurvivesWholeAndNothingHalfStoredRemains)
{
    const long kSaves = GetParam().share(1000);
    const QString log = path(QStringLiteral("save.log"));
    const Kills k = killRepeatedly([&](int run) { return saveArgs(log, run); }, log, QStringLiteral("start"), engine() == QLatin1String("sqlite") ? 300 : 1000, [&] {
        SaveLog saves;
        addSaveLog(saves, readLog(log));
        return saves.stored.size() >= kSaves;
    }, GetParam());
    SaveLog saves;
    addSaveLog(saves, readLog(log));
    const Findings f = checkStore(*tr, saves, VoidLog(), k.runs);
    EXPECT_TRUE(f.faults.isEmpty()) << f.faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(saves.shown.isEmpty()) << saves.shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_GE(long(saves.stored.size()), kSaves);
    // Many kills must land inside a save, or the proof proved little.
    EXPECT_GE(k.midway, k.runs / 6) << k.midway << " of " << k.runs << " kills landed inside a save";
    std::printf("[%s] saved %lld receipts under %d kills (%d inside a save); stored %ld, unlogged %ld, lost 0 of "
                "them: %s; holes %ld, typed %ld\n",
                qPrintable(GetParam().label()), qint64(saves.stored.size()), k.runs, k.midway, f.receipts, f.unlogged,
                f.faults.isEmpty() ? "yes" : "NO", f.holes, f.typedCounted);
}

TEST_P(KilledDriverTest, AVoidKilledMidwayLeavesTheReceiptWholeUnderOneFlag)
{
    const QString saveLog = path(QStringLiteral("save.log"));
    QProcess save;
    save.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    save.start(driverPath(), saveArgs(saveLog, 0, 150));
    ASSERT_TRUE(save.waitForFinished(120000));
    ASSERT_EQ(save.exitCode(), 0);
    SaveLog saves;
    addSaveLog(saves, readLog(saveLog));
    ASSERT_EQ(saves.stored.size(), 150);
    const QStringList before = receiptSnapshot(*tr);

    const long kVoids = GetParam().share(300);
    const QString log = path(QStringLiteral("void.log"));
    const auto args = [&](int run) {
        return QStringList{QStringLiteral("void"), QStringLiteral("--connect"), db->connectString(), QStringLiteral("--log"),
                           log, QStringLiteral("--seed"), QString::number(GetParam().firstRun() + run + 1)};
    };
    const Kills k = killRepeatedly(args, log, QStringLiteral("void"), 400, [&] {
        VoidLog voids;
        addVoidLog(voids, readLog(log));
        return voids.completed >= kVoids;
    }, GetParam());
    VoidLog voids;
    addVoidLog(voids, readLog(log));
    const Findings f = checkStore(*tr, saves, voids, 0);
    EXPECT_TRUE(f.faults.isEmpty()) << f.faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(voids.shown.isEmpty()) << voids.shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(voids.searchMisses.isEmpty()) << voids.searchMisses.join(QLatin1Char('\n')).toStdString();
    // Voiding writes the flag and nothing else of the receipt or its items.
    EXPECT_EQ(receiptSnapshot(*tr), before);
    EXPECT_GE(k.midway, k.runs / 6) << k.midway << " of " << k.runs << " kills landed inside a void";
    std::printf("[%s] %ld voids under %d kills (%d inside a void)\n", qPrintable(GetParam().label()), voids.completed, k.runs,
                k.midway);
}

INSTANTIATE_TEST_SUITE_P(Engines, KilledDriverTest, ::testing::ValuesIn(parts()), [](const auto &info) {
    return QStringLiteral("%1_%2of%3").arg(info.param.engine).arg(info.param.number).arg(kParts).toStdString();
});

} // namespace
