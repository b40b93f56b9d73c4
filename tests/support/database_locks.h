#pragma once

// What another workstation sees of a database this process has open: the locks held on it.
// SQLite's locks belong to the whole process, and the system drops them all as soon as the
// process closes any descriptor of the database's files: then another program that opens and
// closes the database checkpoints and deletes the log this process still writes into, and every
// later write is lost. PostgreSQL's belong to a session, and the server shows who waits for them.

#include "platform/db/transaction.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

namespace testing_support {

// Whether this process holds a lock on the file (/proc/locks names the holder and the inode).
inline bool holdsLock(const QString &file)
{
    struct stat st {};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0)
        return false;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return false;
    const QString inode = QStringLiteral(":%1").arg(qulonglong(st.st_ino));
    const QString pid = QString::number(::getpid());
    for (const QByteArray &line : locks.readAll().split('\n')) {
        const QStringList f = QString::fromLatin1(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (f.size() >= 6 && f.contains(pid) && f.at(f.indexOf(pid) + 1).endsWith(inode))
            return true;
    }
    return false;
}

// Another workstation's short visit: the sqlite3 shell opens the database, runs the statement
// and closes it. Its output, or why it failed.
inline QString visit(const QString &db, const QString &sql)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {db, sql});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("sqlite3 failed: ") + QString::fromLocal8Bit(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

} // namespace testing_support

namespace testing_support {

// The statement with which a session of the watcher's PostgreSQL database waits for a row or
// table another session holds, once one does; empty when none has begun to wait within the time
// given (a bound for a machine under load, not a measure). A race is run in a fixed order by
// letting the holder go on only after this has named the waiter.
inline QString waitingStatement(platform::db::Transaction &watcher, int seconds = 120)
{
    const QDeadlineTimer deadline(std::chrono::seconds{seconds});
    do {
        QVariantList row;
        // Each read ends its own transaction, and with it the server's snapshot of the sessions.
        if (watcher.selectInto(QStringLiteral("select query from pg_stat_activity where datname = current_database() "
                                              "and wait_event_type = 'Lock' limit 1"),
                               {}, row)
            == 0)
            return row.value(0).toString();
        QThread::msleep(10);
    } while (!deadline.hasExpired());
    return {};
}

} // namespace testing_support
