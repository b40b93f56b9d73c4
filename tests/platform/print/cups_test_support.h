#pragma once

// The print scheduler of the test run (scripts/test starts it: see start_cups in scripts/lib.sh)
// and what its queues' device received.

#include "platform/print/destination.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <optional>

namespace cups_testing {

// The queues start_cups makes: the default one, another one, one that takes no jobs.
inline const QString kDefaultQueue = QStringLiteral("quillon-receipts");
inline const QString kQueue = QStringLiteral("quillon-print");
inline const QString kClosedQueue = QStringLiteral("quillon-closed");

// Why the printing suites cannot run here, or nothing when the scheduler is up.
inline std::optional<QString> schedulerMissing()
{
    if (qEnvironmentVariableIsEmpty("QUILLON_TEST_CUPS") || qEnvironmentVariableIsEmpty("QUILLON_TEST_CUPS_OUT")) {
        const QString why = qEnvironmentVariable("QUILLON_CUPS_FAILURE");
        return why.isEmpty() ? QStringLiteral("QUILLON_TEST_CUPS is not set: no print scheduler for this run") : why;
    }
    // The program under test finds its scheduler the usual way, through CUPS_SERVER.
    if (qEnvironmentVariable("CUPS_SERVER") != qEnvironmentVariable("QUILLON_TEST_CUPS"))
        return QStringLiteral("CUPS_SERVER does not name the test print scheduler QUILLON_TEST_CUPS");
    QList<platform::print::QueuedJob> jobs;
    QString error;
    if (!platform::print::listCupsJobs(QString(), qEnvironmentVariable("QUILLON_TEST_CUPS"), &jobs, &error))
        return QStringLiteral("the test print scheduler does not answer: ") + error;
    return std::nullopt;
}

inline bool schedulerRequired() { return qEnvironmentVariable("QUILLON_REQUIRE_CUPS") == QLatin1String("1"); }

// The newest job's number on a queue; 0 for none.
inline int lastJob(const QString &queue)
{
    QList<platform::print::QueuedJob> jobs;
    QString error;
    platform::print::listCupsJobs(queue, qEnvironmentVariable("QUILLON_TEST_CUPS"), &jobs, &error);
    return jobs.isEmpty() ? 0 : jobs.last().id;
}

// The jobs of a queue after the given one, waited for until each is finished.
inline QList<platform::print::QueuedJob> jobsAfter(const QString &queue, int after, int timeoutMs = 10000)
{
    QElapsedTimer clock;
    clock.start();
    QList<platform::print::QueuedJob> out;
    for (;;) {
        QList<platform::print::QueuedJob> jobs;
        QString error;
        platform::print::listCupsJobs(queue, qEnvironmentVariable("QUILLON_TEST_CUPS"), &jobs, &error);
        out.clear();
        bool finished = true;
        for (const auto &j : jobs)
            if (j.id > after) {
                out << j;
                finished = finished && j.state >= 7;
            }
        if (finished || clock.elapsed() > timeoutMs)
            return out;
        QThread::msleep(20);
    }
}

// The bytes the queue's device received for a job.
inline QByteArray deviceBytes(const QString &queue, int job)
{
    QFile f(qEnvironmentVariable("QUILLON_TEST_CUPS_OUT") + QStringLiteral("/%1-%2.prn").arg(queue).arg(job));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<no output for job ") + QByteArray::number(job) + '>';
}

} // namespace cups_testing

// Opens a test that prints through the scheduler: without one it fails with the reason when the
// run requires it (scripts/test), and is skipped with the reason otherwise; it never passes
// without having printed.
#define REQUIRE_PRINT_SCHEDULER()                                                       \
    do {                                                                                \
        if (const auto missing = cups_testing::schedulerMissing()) {                   \
            if (cups_testing::schedulerRequired())                                      \
                FAIL() << "print scheduler required: " << missing->toStdString();       \
            GTEST_SKIP() << "no print scheduler: " << missing->toStdString();           \
        }                                                                               \
    } while (false)
