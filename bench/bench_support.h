#pragma once

// What every benchmark prints and how it times: one "name: value" line per figure, and the best
// of several runs, so that a busy machine spoils as few figures as possible.

#include "platform/db/transaction.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <functional>

#include <unistd.h>

namespace bench {

inline void figure(const char *name, double value) { std::printf("%s: %.4g\n", name, value); }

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

// The process's resident memory in bytes, as the system counts it (file pages it maps included).
inline double residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) : 0;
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

} // namespace bench
