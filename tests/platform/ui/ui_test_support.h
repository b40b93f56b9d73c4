#pragma once

#include "platform/ui/system_error.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>

#include <ostream>

// Collects every report that reaches the system-error handler while it lives.
class SystemErrorLog {
public:
    SystemErrorLog()
        : m_previous(platform::ui::setSystemErrorHandler([this] { m_reports.append(platform::ui::error()); }))
    {
    }
    ~SystemErrorLog() { platform::ui::setSystemErrorHandler(std::move(m_previous)); }
    SystemErrorLog(const SystemErrorLog &) = delete;
    SystemErrorLog &operator=(const SystemErrorLog &) = delete;

    const QList<platform::ui::ErrorInfo> &reports() const { return m_reports; }

private:
    QList<platform::ui::ErrorInfo> m_reports;
    platform::ui::SystemErrorHandler m_previous;
};

// Runs what is queued, and what that queues in turn, as the event loop would. One round of
// sendPostedEvents delivers only what was queued before the round began.
inline void runQueued()
{
    for (int round = 0; round < 16; ++round)
        QCoreApplication::sendPostedEvents();
}

// Destroys the windows that closed (they delete themselves later).
inline void destroyClosed()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Readable failure messages for Qt's strings.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << '{' << list.join(QStringLiteral(", ")).toStdString() << '}';
}
