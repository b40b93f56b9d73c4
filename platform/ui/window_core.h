#pragma once

#include "platform/ui/system_error.h"

#include <QHash>
#include <QSize>
#include <QString>
#include <QVariantList>

#include <functional>
#include <type_traits>
#include <utility>

class QWidget;

namespace platform::ui {

// What every kind of window has, whatever Qt class it is built on (Window: a pop-up or sheet,
// ResponseWindow: a modal dialog, Frame: the MDI frame): a name, a design size in layout units,
// user events, and the open / closeQuery / closing events.
//
// User events are looked up by name, case-insensitively, as the windows' scripts name them
// ("ue_opened"). A subclass registers its ue_ member functions in its constructor:
//     setEvent("ue_opened", [this] { ue_opened(); });
// If the member is virtual, a descendant's override runs instead, so descendants extend events
// the usual C++ way.
//
// Every handler the window layer runs (user events, open, closeQuery, closing, guarded control
// signals) runs through guarded(): an exception ends that handler, reaches the system-error
// handler with this window's name, and the program goes on.
class WindowCore {
public:
    using Handler = std::function<long(const QVariantList &args)>;

    virtual ~WindowCore();
    WindowCore(const WindowCore &) = delete;
    WindowCore &operator=(const WindowCore &) = delete;

    QString name() const { return m_name; }
    QWidget *widget() const { return m_self; }

    // Sizes the window; layout units as the window's description gives them. A titled design's
    // size is the outer size of a window with a title bar and fixed borders (a dialog, a pop-up
    // window): its client area is that size less the title bar and borders the descriptions were
    // drawn with (kTitledChrome), whatever the desktop then draws around it. Any other design
    // (a sheet, the frame, a control) takes the size as its client size. Response windows are
    // titled designs; a pop-up window says so before it sets its design size.
    void setDesignSize(int width, int height);
    void setTitledDesign(bool titled) { m_titledDesign = titled; }
    QSize designSize() const { return m_designSize; }
    // The client area the design size leaves, in pixels.
    QSize designClientSize() const;
    // A title bar 18 pixels high and fixed borders 3 pixels wide at 96 dpi, in layout units.
    static constexpr QSize kTitledChrome{27, 96};

    // How the window shows the first time: centred on its screen (top-level windows only),
    // maximised.
    void setOpenCentered(bool centered) { m_openCentered = centered; }
    bool opensCentered() const { return m_openCentered; }
    void setOpenMaximized(bool maximized) { m_openMaximized = maximized; }
    bool opensMaximized() const { return m_openMaximized; }

    // Registers a user event. The handler may take the event's arguments (const QVariantList &)
    // or nothing, and may return a number (the event's result) or nothing (result 0).
    template <class F>
    void setEvent(const QString &event, F &&handler);
    void setEventHandler(const QString &event, Handler handler);
    bool hasEvent(const QString &event) const;

    // Runs the event now and returns its result; -1 when there is no such event or its handler
    // failed.
    long trigger(const QString &event, const QVariantList &args = {});
    // Queues the event behind everything already queued; posted events run in the order posted,
    // and not at all once the window is gone. False (nothing queued) when there is no such event.
    bool post(const QString &event, const QVariantList &args = {});
    // Runs now, in the order posted, every event still queued for this window (and those they
    // post in turn), so that what a command reads has been through every posted handler.
    void runPosted();

    // Wraps a control's event handler for QObject::connect, so that an exception in it takes
    // the system-error route with this window's and the control's names:
    //     connect(cb_1, &QPushButton::clicked, this, guard("cb_1", "clicked", [this] { ... }));
    // The handler takes as many of the signal's arguments as it wants.
    template <class F>
    auto guard(const QString &object, const QString &script, F handler);

protected:
    WindowCore(QWidget *self, const QString &name);

    // The open event: runs once, when the window first shows.
    virtual void open() {}
    // Asked before the window closes: true keeps it open. Not asked during a halt.
    virtual bool closeQuery() { return false; }
    // Runs as the window goes, once closing is agreed (or during a halt); controls still exist.
    virtual void closing() {}

    // For the subclasses' Qt event handlers.
    void handleFirstShow();
    // Asks closeQuery (unless the program is halting); false when the window stays.
    bool queryClose();
    void runClosing();

private:
    long run(const QString &event, const QVariantList &args);

    QWidget *m_self;
    QString m_name;
    QSize m_designSize;
    QHash<QString, Handler> m_events;
    bool m_shown = false;
    bool m_titledDesign = false;
    bool m_openCentered = false;
    bool m_openMaximized = false;
    int m_queued = 0;
};

template <class F>
void WindowCore::setEvent(const QString &event, F &&handler)
{
    using Fn = std::decay_t<F>;
    if constexpr (std::is_invocable_v<Fn &, const QVariantList &>) {
        using R = std::invoke_result_t<Fn &, const QVariantList &>;
        setEventHandler(event, [f = Fn(std::forward<F>(handler))](const QVariantList &args) mutable -> long {
            if constexpr (std::is_void_v<R>) {
                f(args);
                return 0;
            } else {
                return static_cast<long>(f(args));
            }
        });
    } else {
        static_assert(std::is_invocable_v<Fn &>, "an event handler takes (const QVariantList &) or nothing");
        using R = std::invoke_result_t<Fn &>;
        setEventHandler(event, [f = Fn(std::forward<F>(handler))](const QVariantList &) mutable -> long {
            if constexpr (std::is_void_v<R>) {
                f();
                return 0;
            } else {
                return static_cast<long>(f());
            }
        });
    }
}

template <class F>
auto WindowCore::guard(const QString &object, const QString &script, F handler)
{
    return [this, object, script, f = std::move(handler)](auto &&...args) mutable
        requires std::is_invocable_v<F &, decltype(args)...>
    {
        guarded(m_name, object, script, [&] { std::invoke(f, std::forward<decltype(args)>(args)...); });
    };
}

} // namespace platform::ui
