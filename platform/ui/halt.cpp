#include "platform/ui/halt.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QProcess>
#include <QThread>
#include <QWidget>
#include <QtDebug>

#include <cstdio>
#include <cstdlib>

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcHalt, "quillon.halt")

namespace platform::ui {

namespace {

HaltHandler &handlerSlot()
{
    static HaltHandler handler;
    return handler;
}

bool &haltingFlag()
{
    static bool halting = false;
    return halting;
}

void request(HaltKind kind, int code)
{
    const HaltHandler handler = handlerSlot();
    if (handler)
        handler(kind, code);
    else
        performHalt(kind, code);
}

[[noreturn]] void endProcess(int code)
{
    std::fflush(nullptr);
    // No static destructors: the windows and the application object are still alive on the stack.
    std::_Exit(code);
}

} // namespace

HaltHandler setHaltHandler(HaltHandler handler)
{
    HaltHandler previous = std::move(handlerSlot());
    handlerSlot() = std::move(handler);
    return previous;
}

void haltImmediately(int code)
{
    request(HaltKind::Immediate, code);
}

void haltClose(int code)
{
    request(HaltKind::Close, code);
}

void restart()
{
    request(HaltKind::Restart, 0);
}

bool isHalting()
{
    return haltingFlag();
}

void runHaltCloseHandling()
{
    const bool wasHalting = haltingFlag();
    haltingFlag() = true;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        // An earlier close may already have destroyed a window in the list.
        QPointer<QWidget> guard(window);
        if (guard && guard->isVisible())
            guard->close();
    }
    haltingFlag() = wasHalting;
}

void performHalt(HaltKind kind, int code)
{
    switch (kind) {
    case HaltKind::Immediate:
        endProcess(code);
    case HaltKind::Close:
        runHaltCloseHandling();
        if (QThread::currentThread()->loopLevel() == 0)
            endProcess(code);
        QCoreApplication::exit(code);
        return;
    case HaltKind::Restart: {
        const QStringList arguments = QCoreApplication::arguments().mid(1);
        if (!QProcess::startDetached(QCoreApplication::applicationFilePath(), arguments, QDir::currentPath())) {
            qCCritical(lcHalt).noquote() << "restart: cannot start" << QCoreApplication::applicationFilePath();
            return;
        }
        endProcess(0);
    }
    }
}

HaltRecorder::HaltRecorder()
    : m_previous(setHaltHandler([this](HaltKind kind, int code) { m_requests.append({kind, code}); }))
{
}

HaltRecorder::~HaltRecorder()
{
    setHaltHandler(std::move(m_previous));
}

} // namespace platform::ui
