#pragma once

#include "platform/ui/system_error.h"

#include <QHash>
#include <QSize>
#include <QString>
#include <QVariantList>
#include <QtGlobal>

#include <functional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

class QWidget;

namespace platform::ui {

class WindowCore;

namespace detail {

template <class Member>
struct EventMember {};
template <class R, class C>
struct EventMember<R C::*> {
    using Class = C;
};

// A member function of a window or control that takes these arguments.
template <auto Event, class... Args>
concept UserEvent = std::is_member_function_pointer_v<decltype(Event)>
                    && std::is_base_of_v<WindowCore, typename EventMember<decltype(Event)>::Class>
                    && std::is_invocable_v<decltype(Event), typename EventMember<decltype(Event)>::Class &, Args...>;

// The member's own name, out of the compiler's name for eventName<&w_sj::ue_jsje>: GCC words it
// "... [with auto Event = &w_sj::ue_jsje; ...]", Clang "... [Event = &w_sj::ue_jsje]".
constexpr std::string_view memberName(std::string_view signature)
{
    constexpr std::string_view marker = "Event = ";
    const auto start = signature.find(marker);
    const auto end = signature.find_first_of(";]", start);
    const auto scope = signature.rfind("::", end);
    // Evaluated while compiling: a compiler that words it otherwise stops the build here.
    if (start == std::string_view::npos || end == std::string_view::npos || scope == std::string_view::npos
        || scope < start)
        throw "the compiler names template arguments in another way";
    return signature.substr(scope + 2, end - scope - 2);
}

template <auto Event>
constexpr std::string_view eventName()
{
    return memberName(__PRETTY_FUNCTION__);
}

template <auto Event>
const QString &eventNameText()
{
    static const QString name = [] {
        constexpr std::string_view text = eventName<Event>();
        return QString::fromLatin1(text.data(), qsizetype(text.size()));
    }();
    return name;
}

// An event's result as trigger returns it: a number, or 0 for an event without one.
template <auto Event, class Object, class... Args>
long callEvent(Object &object, Args &&...args)
{
    using R = std::invoke_result_t<decltype(Event), Object &, Args...>;
    static_assert(std::is_void_v<R> || std::is_convertible_v<R, long>, "an event returns a number or nothing");
    if constexpr (std::is_void_v<R>) {
        std::invoke(Event, object, std::forward<Args>(args)...);
        return 0;
    } else {
        return static_cast<long>(std::invoke(Event, object, std::forward<Args>(args)...));
    }
}

} // namespace detail

// What every kind of window has, whatever Qt class it is built on (Window: a pop-up or sheet,
// ResponseWindow: a modal dialog, Frame: the MDI frame): a name, a design size in layout units,
// user events, and the open / closeQuery / closing events.
//
// User events are member functions, posted and triggered as such, so that the compiler checks
// the event's name and its arguments:
//     post<&w_main::ue_opened>();
//     uo_11->trigger<&uo_pcibuttonmin::ue_enabled>(false);
// If the member is virtual, a descendant's override runs, so descendants extend events the usual
// C++ way. A member of a class this window is not (another window's event) is never called on
// it: the post or trigger fails through the system-error route instead, naming the event.
//
// An event that is triggered from outside by its name is registered by name, and looked up
// case-insensitively:
//     uo_4->setEvent("ue_flash", [this] { ... });
//     uo_4->trigger("ue_flash");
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

    // The same for a user event that is a member function of the window: Event is the member
    // (&w_sj::ue_jsje), the arguments are its own. post queues it on the one queue the events by
    // name take; trigger runs it now and returns its result (0 when it has none), or -1 when it
    // failed. A failure is reported under the member's name; so is a member of a class this
    // window is not, which is not called (post queues nothing).
    template <auto Event, class... Args>
        requires detail::UserEvent<Event, std::decay_t<Args> &...>
    void post(Args &&...args);
    template <auto Event, class... Args>
        requires detail::UserEvent<Event, Args...>
    long trigger(Args &&...args);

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
    // This window as the class that declares Event; null when it is not one.
    template <auto Event>
    auto *eventTarget();
    // Reports through the system-error route that `event` was sent to a window not of its class.
    long refuseReceiver(const QString &event);
    long run(const QString &event, const QVariantList &args);
    // Runs an event's body through the system-error route; -1 when it failed.
    long runGuarded(const QString &event, const std::function<long()> &body);
    // Queues a call behind everything already queued for this window; runPosted counts it, and
    // it is dropped if the window goes first.
    void enqueue(std::function<void()> call);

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

template <auto Event>
auto *WindowCore::eventTarget()
{
    using Class = typename detail::EventMember<decltype(Event)>::Class;
    return dynamic_cast<Class *>(this);
}

template <auto Event, class... Args>
    requires detail::UserEvent<Event, std::decay_t<Args> &...>
void WindowCore::post(Args &&...args)
{
    auto *target = eventTarget<Event>();
    if (!target) {
        refuseReceiver(detail::eventNameText<Event>());
        return;
    }
    enqueue([this, target, arguments = std::make_tuple(std::forward<Args>(args)...)]() mutable {
        runGuarded(detail::eventNameText<Event>(), [&] {
            return std::apply([&](auto &...a) { return detail::callEvent<Event>(*target, a...); }, arguments);
        });
    });
}

template <auto Event, class... Args>
    requires detail::UserEvent<Event, Args...>
long WindowCore::trigger(Args &&...args)
{
    auto *target = eventTarget<Event>();
    if (!target)
        return refuseReceiver(detail::eventNameText<Event>());
    return runGuarded(detail::eventNameText<Event>(),
                      [&] { return detail::callEvent<Event>(*target, std::forward<Args>(args)...); });
}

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
