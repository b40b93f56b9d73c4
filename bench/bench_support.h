#pragma once

// What every benchmark prints and how it times: one "name: value" line per figure, and the best
// of several runs, so that a busy machine spoils as few figures as possible. Besides, what the
// benchmarks set up alike: the program's database, the sqlite3 shell and the bare loop over
// SQLite's C API that the figures are measured against.

#include "core/database_setup.h"
#include "platform/db/transaction.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QUuid>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

namespace bench {

inline void figure(const char *name, double value) { std::printf("%s: %.4g\n", name, value); }

// The receipts a benchmark works on: a million, or fewer only to try the benchmark out
// (QUILLON_BENCH_RECEIPTS); the figures are made at a million.
inline long receiptCount()
{
    const long n = qEnvironmentVariableIntValue("QUILLON_BENCH_RECEIPTS");
    return n > 0 ? n : 1000000;
}

// The shortest of `runs` runs of f, in seconds.
inline double best(int runs, const std::function<void()> &f)
{
    double seconds = 1e100;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        seconds = std::min(seconds, t.nsecsElapsed() / 1e9);
    }
    return seconds;
}

// Several runs' figures: the median under the goal's name, the extremes beside it as <name>_min
// and <name>_max, so that one figure read on a busy machine shows how far the runs spread.
inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

inline void spread(const char *name, const std::vector<double> &values)
{
    if (values.empty())
        return;
    figure(name, median(values));
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    std::printf("%s_min: %.4g\n%s_max: %.4g\n", name, *low, name, *high);
}

// The seconds f took.
inline double seconds(const std::function<void()> &f)
{
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed() / 1e9;
}

// Each pair's quotient, a[i] / b[i]: runs of the program and of its baseline taken in turn.
inline std::vector<double> ratios(const std::vector<double> &a, const std::vector<double> &b)
{
    std::vector<double> out;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        out.push_back(a[i] / b[i]);
    return out;
}

// The CPU seconds this process has spent so far, every thread of it, in user and system mode, with
// those of the child processes it has waited for (a shell run as a baseline).
inline double cpuNow()
{
    auto seconds = [](int who) {
        rusage u{};
        getrusage(who, &u);
        return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    };
    return seconds(RUSAGE_SELF) + seconds(RUSAGE_CHILDREN);
}

// Runs timed two ways: by the wall clock, and by the CPU this process spent on them (and on the
// programs it ran and waited for). On a machine other work keeps busy the wall clock counts the
// waits for a core; the CPU seconds do not, so their ratios hold there. A server's work is not in
// them.
struct Runs {
    std::vector<double> wall, cpu;
    void time(const std::function<void()> &f)
    {
        QElapsedTimer t;
        const double before = cpuNow();
        t.start();
        f();
        wall.push_back(t.nsecsElapsed() / 1e9);
        cpu.push_back(cpuNow() - before);
    }
};

// <name>_seconds and <name>_cpu_seconds, each as its spread.
inline void spread(const std::string &name, const Runs &runs)
{
    spread((name + "_seconds").c_str(), runs.wall);
    spread((name + "_cpu_seconds").c_str(), runs.cpu);
}

// <name>_ratio and <name>_cpu_ratio: each run of `a` over the run of `b` taken in turn with it, as
// spreads.
inline void spreadRatio(const std::string &name, const Runs &a, const Runs &b)
{
    spread((name + "_ratio").c_str(), ratios(a.wall, b.wall));
    spread((name + "_cpu_ratio").c_str(), ratios(a.cpu, b.cpu));
}

// The process's resident memory in bytes, as the system counts it (file pages it maps included).
inline double residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) : 0;
}

// The most resident memory the process has held (since it began or since resetPeakResident), in
// bytes; 0 when the system does not say.
inline double peakResidentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() * 1024.0;
    return 0;
}

// Sets the process's peak resident memory back to what it holds now, so that a later
// peakResidentBytes() is the peak of the work in between; false when the system cannot.
inline bool resetPeakResident()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// How far the process's resident memory rose above what it held before while f ran, at its peak,
// in bytes; -1, said on standard error, when the system cannot say. Memory freed before is handed
// back to the system first, so that the start is what the process really holds.
inline double peakGrowth(const std::function<void()> &f)
{
    malloc_trim(0);
    const double before = residentBytes();
    if (!resetPeakResident()) {
        std::fprintf(stderr, "the peak resident memory cannot be set back here (/proc/self/clear_refs)\n");
        return -1;
    }
    f();
    return std::max(0.0, peakResidentBytes() - before);
}

// The settings of the program's SQLite connection, as arguments that give the sqlite3 shell's
// connection the same: a baseline reads under the settings the program reads under.
inline QStringList shellSettingsOf(platform::db::Transaction &tr)
{
    QStringList args;
    for (const char *name : {"mmap_size", "cache_size", "synchronous", "temp_store", "foreign_keys", "busy_timeout"}) {
        QVariantList row;
        if (tr.selectInto(QStringLiteral("pragma %1").arg(QLatin1String(name)), {}, row) == 0)
            args << QStringLiteral("-cmd") << QStringLiteral("pragma %1 = %2").arg(QLatin1String(name), row.value(0).toString());
    }
    tr.rollback();
    return args;
}

// A benchmark that opens windows or prints runs without a display unless one is named. Called
// before the application object exists.
inline void offscreenUnlessTold()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// A database of the benchmark's own on a PostgreSQL server (`server`: a connection string without
// a database), named at once, made by create() and dropped at the end.
class ScratchDatabase {
public:
    explicit ScratchDatabase(const QString &server)
        : name(QStringLiteral("bench_") + QUuid::createUuid().toString(QUuid::Id128).left(12))
    {
        admin.DBParm = QStringLiteral("ConnectString='%1;Database=postgres'").arg(server);
        admin.AutoCommit = true;
    }
    ~ScratchDatabase()
    {
        if (m_made)
            admin.execute(QStringLiteral("drop database if exists ") + name);
    }
    ScratchDatabase(const ScratchDatabase &) = delete;
    ScratchDatabase &operator=(const ScratchDatabase &) = delete;

    // False, with the server's words on standard error, when it could not be made.
    bool create()
    {
        m_made = admin.connect() == 0 && admin.execute(QStringLiteral("create database ") + name) == 0;
        if (!m_made)
            std::fprintf(stderr, "database: %s\n", qPrintable(admin.SQLErrText));
        return m_made;
    }

    const QString name;
    platform::db::Transaction admin;  // on the server's database "postgres", AutoCommit on

private:
    bool m_made = false;
};

// The database scripts of the source tree the benchmark was built from (build folders sit inside
// it); empty, and said on standard error, when they are not there.
inline QString databaseScripts()
{
    const QString scripts = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../../resources/db"));
    if (!QFileInfo::exists(scripts + QStringLiteral("/schema.sql"))) {
        std::fprintf(stderr, "no database scripts at %s\n", qPrintable(scripts));
        return QString();
    }
    return scripts;
}

// Connects a transaction to an SQLite database file, as the program connects to its data source;
// false, said on standard error, when it cannot.
inline bool connectSqlite(platform::db::Transaction &tr, const QString &file)
{
    tr.DBParm = QStringLiteral("ConnectString='DRIVER=SQLite3;Database=%1'").arg(file);
    if (tr.connect() != 0) {
        std::fprintf(stderr, "connect: %s\n", qPrintable(tr.SQLErrText));
        return false;
    }
    return true;
}

// A new SQLite database file in `dir` with the program's tables, views, delivered and demo rows,
// and the transaction left connected to it. The file's path; empty, said on standard error, when
// it cannot be made.
inline QString createDemoDatabase(platform::db::Transaction &tr, const QTemporaryDir &dir)
{
    const QString scripts = databaseScripts();
    if (scripts.isEmpty())
        return QString();
    const QString file = dir.filePath(QStringLiteral("bench.db"));
    if (!connectSqlite(tr, file))
        return QString();
    if (core::createDatabase(tr, scripts, true) != 0) {
        std::fprintf(stderr, "database: %s\n", qPrintable(tr.SQLErrText));
        return QString();
    }
    return file;
}

// How the sqlite3 shell runs: what it prints is thrown away unless `printed` keeps it; with an
// `input` file it reads its statements from there; what it complains of goes to `error`, or to
// standard error when no error is asked for.
struct ShellRun {
    QString input;
    QByteArray *printed = nullptr;
    QString *error = nullptr;
};

// Runs the sqlite3 shell with these arguments (the database file, settings, statements); false
// when it fails or has not finished within twenty minutes.
inline bool sqlite3Shell(const QStringList &arguments, const ShellRun &run = {})
{
    QProcess p;
    if (!run.input.isEmpty())
        p.setStandardInputFile(run.input);
    if (!run.printed)
        p.setStandardOutputFile(QProcess::nullDevice());
    p.start(QStringLiteral("sqlite3"), arguments);
    if (!p.waitForFinished(1200000) || p.exitCode() != 0) {
        const QByteArray complaint = p.readAllStandardError();
        if (run.error)
            *run.error = QString::fromLocal8Bit(complaint);
        else
            std::fprintf(stderr, "sqlite3: %s\n", complaint.constData());
        return false;
    }
    if (run.printed)
        *run.printed = p.readAllStandardOutput();
    return true;
}

// What the bare loop read: the rows (-1 when the select failed) and the bytes of its texts,
// counted so that every text is read.
struct BareRead {
    long rows = -1;
    std::size_t textBytes = 0;
};

// A statement of the program prepared by hand: its values bound as the program's connection binds
// them (a date as the date-time at 00:00:00 with its milliseconds, the form the rows are stored
// in), so that a baseline reads the same rows by the same plan. Null, said on standard error, when
// it cannot be prepared.
inline sqlite3_stmt *prepareBound(sqlite3 *db, const QString &sql, const QVariantList &params)
{
    sqlite3_stmt *stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    int rc = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &stmt, nullptr);
    for (int i = 0; rc == SQLITE_OK && i < params.size(); ++i) {
        const QVariant &v = params.at(i);
        if (v.isNull())
            rc = sqlite3_bind_null(stmt, i + 1);
        else if (v.typeId() == QMetaType::Double)
            rc = sqlite3_bind_double(stmt, i + 1, v.toDouble());
        else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
            rc = sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
        else {
            const QByteArray value = v.typeId() == QMetaType::QDate
                                         ? v.toDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00.000")).toLatin1()
                                         : v.toString().toUtf8();
            rc = sqlite3_bind_text(stmt, i + 1, value.constData(), int(value.size()), SQLITE_TRANSIENT);
        }
    }
    if (rc != SQLITE_OK) {
        std::fprintf(stderr, "prepare: %s\n", sqlite3_errmsg(db));
        sqlite3_finalize(stmt);
        return nullptr;
    }
    return stmt;
}

// The least a program can do to read a select through SQLite's C API, the baseline of the
// store's retrieval: every row stepped through and every value taken by its type, a number into
// `numbers` (0 there for a value of another type), a text's bytes counted. onRow(stmt, numbers)
// sees each row once its values are taken. The statement is finalized; a null one reads nothing.
template <class OnRow>
BareRead readEveryValue(sqlite3_stmt *stmt, OnRow &&onRow)
{
    BareRead out;
    if (!stmt)
        return out;
    const int ncols = sqlite3_column_count(stmt);
    std::vector<double> numbers(std::size_t(ncols), 0.0);
    std::size_t bytes = 0;
    long rows = 0;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        ++rows;
        for (int c = 0; c < ncols; ++c) {
            double &number = numbers[std::size_t(c)];
            number = 0;
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER:
            case SQLITE_FLOAT:
                number = sqlite3_column_double(stmt, c);
                break;
            case SQLITE_TEXT:
                bytes += std::size_t(sqlite3_column_bytes(stmt, c)) + *sqlite3_column_text(stmt, c);
                break;
            default:
                break;
            }
        }
        onRow(stmt, numbers);
    }
    sqlite3_finalize(stmt);
    if (rc == SQLITE_DONE) {
        out.rows = rows;
        out.textBytes = bytes;
    }
    return out;
}

template <class OnRow>
BareRead readEveryValue(sqlite3 *db, const char *select, OnRow &&onRow)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, select, -1, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        stmt = nullptr;
    }
    return readEveryValue(stmt, std::forward<OnRow>(onRow));
}

} // namespace bench
