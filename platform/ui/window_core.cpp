#include "platform/ui/window_core.h"

#include "platform/ui/halt.h"
#include "platform/ui/popups.h"
#include "platform/ui/units.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QWidget>

#include <stdexcept>

namespace platform::ui {

namespace {

QString key(const QString &event)
{
    return event.toLower();
}

} // namespace

WindowCore::WindowCore(QWidget *self, const QString &name) : m_self(self), m_name(name)
{
    m_self->setObjectName(name);
}

WindowCore::~WindowCore() = default;

void WindowCore::setDesignSize(int width, int height)
{
    m_designSize = QSize(width, height);
    m_self->resize(designClientSize());
    m_self->updateGeometry();
}

QSize WindowCore::designClientSize() const
{
    if (!m_titledDesign)
        return unitsToPixels(m_designSize);
    return unitsToPixels((m_designSize - kTitledChrome).expandedTo(QSize(0, 0)));
}

void WindowCore::setEventHandler(const QString &event, Handler handler)
{
    if (handler)
        m_events.insert(key(event), std::move(handler));
    else
        m_events.remove(key(event));
}

bool WindowCore::hasEvent(const QString &event) const
{
    return m_events.contains(key(event));
}

long WindowCore::run(const QString &event, const QVariantList &args)
{
    const auto found = m_events.constFind(key(event));
    if (found == m_events.constEnd())
        return -1;
    // A copy: the handler may replace or remove its own event while it runs.
    const Handler handler = *found;
    return runGuarded(event, [&] { return handler(args); });
}

long WindowCore::runGuarded(const QString &event, const std::function<long()> &body)
{
    long result = -1;
    if (!guarded(m_name, m_name, event, [&] { result = body(); }))
        return -1;
    return result;
}

long WindowCore::refuseReceiver(const QString &event)
{
    return runGuarded(event, []() -> long {
        throw std::logic_error("the event is a member of another window's class, not of this window's");
    });
}

long WindowCore::trigger(const QString &event, const QVariantList &args)
{
    return run(event, args);
}

bool WindowCore::post(const QString &event, const QVariantList &args)
{
    if (!hasEvent(event))
        return false;
    enqueue([this, event, args] { run(event, args); });
    return true;
}

void WindowCore::enqueue(std::function<void()> call)
{
    // The widget is the context: Qt drops the queued call if the window is destroyed first.
    ++m_queued;
    QMetaObject::invokeMethod(m_self, [this, call = std::move(call)] {
        --m_queued;
        call();
    }, Qt::QueuedConnection);
}

void WindowCore::runPosted()
{
    // A handler may post again; the bound only stops a handler that posts itself for ever.
    for (int round = 0; m_queued > 0 && round < 100; ++round)
        QCoreApplication::sendPostedEvents(m_self, QEvent::MetaCall);
}

void WindowCore::handleFirstShow()
{
    if (m_shown)
        return;
    m_shown = true;
    // A window opened maximised was placed before it showed (showWindow): moving it now would
    // move its restored place too.
    if (m_openCentered && m_self->isWindow() && !m_self->isMaximized())
        centerOnScreen(m_self);
    guarded(m_name, m_name, QStringLiteral("open"), [this] { open(); });
}

bool WindowCore::queryClose()
{
    if (isHalting())
        return true;
    bool keep = false;
    // A closeQuery that fails does not hold the window: it is as if it had not objected.
    guarded(m_name, m_name, QStringLiteral("closequery"), [&] { keep = closeQuery(); });
    return !keep;
}

void WindowCore::runClosing()
{
    guarded(m_name, m_name, QStringLiteral("close"), [this] { closing(); });
}

} // namespace platform::ui
