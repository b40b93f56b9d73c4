#pragma once

#include <QEvent>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>

namespace platform::ui {

// What the system-error handler reads about the failure it is called for. The record keeps the
// last failure until the next one overwrites it.
struct ErrorInfo {
    int number = 0;
    QString text;
    QString windowMenu; // the window whose handler failed
    QString object;     // the control or window that raised the event
    QString script;     // the event or function that was running
    int line = 0;       // C++ gives no line for a thrown exception: always 0
};

ErrorInfo &error();

// The error number says what kind of exception ended the handler.
enum SystemErrorNumber : int {
    ErrorOutOfMemory = 1,   // std::bad_alloc
    ErrorOutOfRange = 2,    // std::out_of_range
    ErrorLogic = 3,         // any other std::logic_error (invalid argument, domain, length)
    ErrorRuntime = 4,       // std::runtime_error and its kin
    ErrorStandard = 5,      // any other std::exception
    ErrorUnknown = 6        // something that is not a std::exception
};

using SystemErrorHandler = std::function<void()>;

// The program's one reaction to a failed handler (the application sets it at start-up). Returns
// the handler it replaces; an empty handler puts back the default, which only logs the record.
SystemErrorHandler setSystemErrorHandler(SystemErrorHandler handler);

// Runs an event handler's body. An exception escaping it ends that handler only: the error record
// is filled, the system-error handler runs once, and the result is false; the program goes on.
bool guarded(const QString &window, const QString &object, const QString &script,
             const std::function<void()> &body);

// Fills the record from a caught exception and calls the system-error handler.
void raiseSystemError(std::exception_ptr exception, const QString &window, const QString &object,
                      const QString &script);

// The names the record gets for an event that failed while Qt delivered it.
QString windowNameOf(const QObject *receiver);
QString eventNameOf(const QEvent *event);

// The last line of defence, for Application::notify: an exception that escapes a Qt event handler
// is routed like a failed handler instead of ending the process. Qt's widget code is built without
// exception support, so objects on the frames it unwinds are not cleaned up; handlers that may
// throw should run inside guarded() (Window::guard does that for control signals).
template <class Deliver>
bool notifyGuarded(QObject *receiver, QEvent *event, Deliver &&deliver)
{
    try {
        return deliver();
    } catch (...) {
        raiseSystemError(std::current_exception(), windowNameOf(receiver),
                         receiver ? receiver->objectName() : QString(), eventNameOf(event));
        return false;
    }
}

} // namespace platform::ui
