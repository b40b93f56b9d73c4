/*
 * Keeps one guarded pointer to the widget holding the mouse capture and backs it with Qt's mouse
 * grab. setCapture and releaseCapture change the holder through passCapture, which releases the
 * old grab and sends the old holder a CaptureChanged message naming the new one. A watcher,
 * created on first use and parented to the application, filters the holder and its top-level
 * window and follows focus-window changes, dropping the capture when the window is hidden,
 * blocked, disabled or another window becomes active. A destroyed holder nulls the pointer, so it
 * gets no message.
 */
#include "platform/win/capture.h"

#include "platform/win/messages.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace platform::win {

namespace {

QPointer<QWidget> &holder()
{
    static QPointer<QWidget> widget;
    return widget;
}

void releaseGrab(QWidget *window)
{
    if (window && QWidget::mouseGrabber() == window)
        window->releaseMouse();
}

// Ends the capture of the current holder and tells it who took the capture.
void passCapture(QWidget *to)
{
    QPointer<QWidget> from = holder();
    if (!from || from == to)
        return;
    // The holder changes before the message goes out, so a CaptureChanged handler that asks
    // captureWindow sees the new holder (or none), not itself.
    holder() = to;
    releaseGrab(from);
    sendMessage(from, message::CaptureChanged, 0, static_cast<qintptr>(reinterpret_cast<quintptr>(to)));
}

// Watches the holder and its window for what takes the capture away from it.
class CaptureWatch : public QObject {
public:
    CaptureWatch()
    {
        connect(qApp, &QGuiApplication::focusWindowChanged, this, [](QWindow *focus) {
            QWidget *current = holder();
            // A null focus window leaves the capture alone; only a focus window other than the
            // holder's top-level window drops it.
            if (!current || !focus)
                return;
            QWidget *top = current->window();
            if (top->windowHandle() != focus)
                passCapture(nullptr);
        });
    }

    void watch(QWidget *window)
    {
        if (m_widget)
            m_widget->removeEventFilter(this);
        if (m_top)
            m_top->removeEventFilter(this);
        m_widget = window;
        m_top = window ? window->window() : nullptr;
        if (m_widget)
            m_widget->installEventFilter(this);
        // The top-level window is filtered too, so that hiding or blocking the whole window
        // reaches the filter; a holder that is itself top-level gets only one filter.
        if (m_top && m_top != m_widget)
            m_top->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        QWidget *current = holder();
        if (!current || (watched != current && watched != current->window()))
            return false;
        switch (event->type()) {
        case QEvent::WindowBlocked:
        case QEvent::Hide:
            passCapture(nullptr);
            break;
        case QEvent::EnabledChange:
            // The widget hears of its own disabling first and may let go of the capture in its
            // own way; whatever still holds it afterwards is dropped.
            QMetaObject::invokeMethod(this, [] {
                QWidget *still = holder();
                if (still && !still->isEnabled())
                    passCapture(nullptr);
            }, Qt::QueuedConnection);
            break;
        default:
            break;
        }
        // The filter only observes: the watched widget still receives every event.
        return false;
    }

private:
    QPointer<QWidget> m_widget;
    QPointer<QWidget> m_top;
};

CaptureWatch *watcher()
{
    static QPointer<CaptureWatch> instance;
    // Made only once an application object exists; without one the holder is still recorded but
    // nothing watches it.
    if (!instance && qApp) {
        instance = new CaptureWatch;
        instance->setParent(qApp);
    }
    return instance;
}

} // namespace

QWidget *setCapture(QWidget *window)
{
    QWidget *previous = holder();
    if (!window || previous == window)
        return previous;
    // The old holder is released and told of the new one before the new grab is taken.
    if (previous)
        passCapture(window);
    holder() = window;
    // A hidden or disabled window is recorded as the holder without a grab.
    if (window->isVisible() && window->isEnabled())
        window->grabMouse();
    if (CaptureWatch *w = watcher())
        w->watch(window);
    return previous;
}

bool releaseCapture()
{
    if (!holder())
        return false;
    passCapture(nullptr);
    if (CaptureWatch *w = watcher())
        w->watch(nullptr);
    return true;
}

QWidget *captureWindow()
{
    return holder();
}

} // namespace platform::win
