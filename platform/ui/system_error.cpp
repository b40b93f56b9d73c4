/*
 * Turns an exception that escaped an event handler into one error record and one call of the
 * installed system-error handler. describe rethrows the exception to sort it by type into a number
 * and a text; raiseSystemError stores the record in the shared error() slot before calling the
 * handler, which reads it from there. guarded and notifyGuarded feed it, and windowNameOf and
 * eventNameOf supply the names.
 */
#include "platform/ui/system_error.h"

#include "platform/ui/window_core.h"

#include <QMetaEnum>
#include <QWidget>
#include <QtDebug>

#include <new>
#include <stdexcept>

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSystemError, "quillon.systemerror")

namespace platform::ui {

namespace {

SystemErrorHandler &handlerSlot()
{
    // Starts empty on first use, so only logging happens until setSystemErrorHandler installs a
    // handler.
    static SystemErrorHandler handler;
    return handler;
}

void logError()
{
    // Reads the shared record, so it must run after raiseSystemError has stored it.
    const ErrorInfo &e = error();
    qCCritical(lcSystemError).noquote() << QStringLiteral("system error %1 in %2.%3 (%4): %5")
                                 .arg(e.number)
                                 .arg(e.windowMenu, e.object, e.script, e.text);
}

void describe(std::exception_ptr exception, ErrorInfo &record)
{
    try {
        // The catch order matters: out_of_range derives from logic_error and must come first, so
        // std::invalid_argument gets ErrorLogic while std::out_of_range gets ErrorOutOfRange.
        std::rethrow_exception(exception);
    } catch (const std::bad_alloc &e) {
        record.number = ErrorOutOfMemory;
        record.text = QString::fromLocal8Bit(e.what());
    } catch (const std::out_of_range &e) {
        record.number = ErrorOutOfRange;
        record.text = QString::fromLocal8Bit(e.what());
    } catch (const std::logic_error &e) {
        record.number = ErrorLogic;
        record.text = QString::fromLocal8Bit(e.what());
    } catch (const std::runtime_error &e) {
        record.number = ErrorRuntime;
        record.text = QString::fromLocal8Bit(e.what());
    } catch (const std::exception &e) {
        record.number = ErrorStandard;
        record.text = QString::fromLocal8Bit(e.what());
    } catch (const QString &text) {
        record.number = ErrorUnknown;
        record.text = text;
    } catch (const char *text) {
        record.number = ErrorUnknown;
        record.text = QString::fromLocal8Bit(text);
    } catch (...) {
        // Any other thrown type gets ErrorUnknown and a fixed text.
        record.number = ErrorUnknown;
        record.text = QStringLiteral("未知的异常");
    }
}

} // namespace

ErrorInfo &error()
{
    static ErrorInfo record;
    return record;
}

SystemErrorHandler setSystemErrorHandler(SystemErrorHandler handler)
{
    // The caller gets the old handler back and can reinstall it later.
    SystemErrorHandler previous = std::move(handlerSlot());
    handlerSlot() = std::move(handler);
    return previous;
}

void raiseSystemError(std::exception_ptr exception, const QString &window, const QString &object,
                      const QString &script)
{
    // Built fresh and assigned whole, so no field of an earlier failure survives and line stays 0.
    ErrorInfo record;
    describe(exception, record);
    record.windowMenu = window;
    record.object = object;
    record.script = script;
    error() = record;

    // A copy: the handler may install another one while it runs.
    const SystemErrorHandler handler = handlerSlot();
    if (!handler) {
        logError();
        return;
    }
    try {
        handler();
    } catch (...) {
        // A failing report must not recurse into itself; the original record is what matters.
        qCCritical(lcSystemError, "the system-error handler itself threw an exception");
        logError();
    }
}

bool guarded(const QString &window, const QString &object, const QString &script,
             const std::function<void()> &body)
{
    try {
        body();
        return true;
    } catch (...) {
        // Inside catch (...), current_exception captures whatever was thrown, of any type.
        raiseSystemError(std::current_exception(), window, object, script);
        return false;
    }
}

QString windowNameOf(const QObject *receiver)
{
    // The nearest WindowCore ancestor names the failure: a button inside a sheet reports the
    // sheet's name. Failing that, a widget reports its top-level window's object name, and
    // anything else reports an empty name.
    for (const QObject *o = receiver; o; o = o->parent()) {
        if (auto *w = dynamic_cast<const WindowCore *>(o))
            return w->name();
    }
    if (auto *widget = qobject_cast<const QWidget *>(receiver))
        return widget->window()->objectName();
    return {};
}

QString eventNameOf(const QEvent *event)
{
    if (!event)
        return {};
    const char *key = QMetaEnum::fromType<QEvent::Type>().valueToKey(event->type());
    // valueToKey has no name for custom types, so QEvent::User + 1 becomes "1001".
    return key ? QString::fromLatin1(key) : QString::number(int(event->type()));
}

} // namespace platform::ui
