/*
 * Starts the named viewer program with the stored address, either at once or from a single-shot
 * timer whose timeout calls timer(). The address is read only when the start happens, and the
 * program's path is resolved then from the set folder or the application's own folder.
 */
#include "news/viewer_launcher.h"

#include "platform/os/programs.h"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>
#include <limits>

namespace news {

ViewerLauncher::ViewerLauncher(QString program) : m_program(std::move(program))
{
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { timer(); });
}

ViewerLauncher::~ViewerLauncher()
{
    m_timer.stop();
}

QString ViewerLauncher::programPath() const
{
    const QString folder = m_folder.isEmpty() ? QCoreApplication::applicationDirPath() : m_folder;
    return QDir(folder).absoluteFilePath(m_program);
}

void ViewerLauncher::uf_setzixun(const QString &as_wz, int ai_time)
{
    m_address = as_wz;
    if (ai_time <= 0) {
        startViewer();
        return;
    }
    // The delay is a 16-bit number of seconds, as the callers were told.
    const int seconds = std::min(ai_time, int(std::numeric_limits<qint16>::max()));
    // For example, an ai_time of 100000 is cut to 32767, so the timer waits 32767000 ms.
    // Restarting the running timer replaces its pending timeout.
    m_timer.start(seconds * 1000);
}

void ViewerLauncher::timer()
{
    m_timer.stop();
    startViewer();
}

void ViewerLauncher::startViewer() const
{
    platform::os::startProgram(programPath(), {m_address});
}

} // namespace news
