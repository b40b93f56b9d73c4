/*
 * Checks the system-error route: an exception thrown in a posted event script, in a guarded call
 * or during Qt event delivery is caught, stored in error() as an ErrorInfo with a number chosen by
 * its type, its text and the window, object and script it came from, passed to the installed
 * system-error handler, and the program goes on. A SystemErrorLog installs a handler that copies
 * each error() it sees and restores the previous handler when it goes out of scope.
 */
#include "platform/ui/system_error.h"
#include "platform/ui/window.h"

#include "ui_test_support.h"

#include <QApplication>
#include <QEvent>

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

using namespace platform::ui;

TEST(SystemError, AnExceptionInAPostedEventReachesTheHandlerAndTheProgramGoesOn)
{
    SystemErrorLog errors;
    Window w(QStringLiteral("w_sj"));
    QStringList ran;
    // The throw ends the script, so "resumed" is never appended.
    w.setEvent(QStringLiteral("ue_fail"), [&] {
        ran.append(QStringLiteral("ue_fail"));
        throw std::runtime_error("数据窗口未连接");
        ran.append(QStringLiteral("resumed"));
    });
    w.setEvent(QStringLiteral("ue_after"), [&] { ran.append(QStringLiteral("ue_after")); });

    // Posted events run in order, and ue_after still runs after ue_fail has thrown.
    w.post(QStringLiteral("ue_fail"));
    w.post(QStringLiteral("ue_after"));
    runQueued();

    EXPECT_EQ(ran, (QStringList{QStringLiteral("ue_fail"), QStringLiteral("ue_after")}));
    ASSERT_EQ(errors.reports().size(), 1);
    const ErrorInfo &report = errors.reports()[0];
    EXPECT_EQ(report.number, ErrorRuntime);
    EXPECT_EQ(report.text, QStringLiteral("数据窗口未连接"));
    // The script belongs to the window itself, so the window and the object are both w_sj.
    EXPECT_EQ(report.windowMenu, QStringLiteral("w_sj"));
    EXPECT_EQ(report.object, QStringLiteral("w_sj"));
    EXPECT_EQ(report.script, QStringLiteral("ue_fail"));
    EXPECT_EQ(report.line, 0);

    // A later post still runs.
    w.post(QStringLiteral("ue_after"));
    runQueued();
    EXPECT_EQ(ran.size(), 3);
}

TEST(SystemError, EachKindOfExceptionGetsItsOwnNumber)
{
    struct Case {
        const char *name;
        std::function<void()> body;
        int number;
        QString text;
    };
    // out_of_range has its own number, while other logic errors such as invalid_argument get
    // ErrorLogic; overflow_error falls under ErrorRuntime and bad_cast under ErrorStandard. A
    // thrown QString gives its own text, and any other thrown value gets ErrorUnknown with a fixed
    // text.
    const Case cases[] = {
        {"bad_alloc", [] { throw std::bad_alloc(); }, ErrorOutOfMemory, QStringLiteral("std::bad_alloc")},
        {"out_of_range", [] { throw std::out_of_range("row 13"); }, ErrorOutOfRange, QStringLiteral("row 13")},
        {"invalid_argument", [] { throw std::invalid_argument("arg"); }, ErrorLogic, QStringLiteral("arg")},
        {"overflow_error", [] { throw std::overflow_error("big"); }, ErrorRuntime, QStringLiteral("big")},
        {"bad_cast", [] { throw std::bad_cast(); }, ErrorStandard, QStringLiteral("std::bad_cast")},
        {"QString", [] { throw QStringLiteral("文字"); }, ErrorUnknown, QStringLiteral("文字")},
        {"int", [] { throw 7; }, ErrorUnknown, QStringLiteral("未知的异常")},
    };
    SystemErrorLog errors;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // guarded returns false when the body throws and records cb_query as the object.
        EXPECT_FALSE(guarded(QStringLiteral("w_cxdy"), QStringLiteral("cb_query"), QStringLiteral("clicked"), c.body));
        EXPECT_NE(error().number, 0);
        EXPECT_EQ(error().number, c.number);
        EXPECT_EQ(error().text, c.text);
        EXPECT_EQ(error().object, QStringLiteral("cb_query"));
    }
    // The handler is called once per case.
    EXPECT_EQ(errors.reports().size(), std::size(cases));
}

TEST(SystemError, AHandlerThatReturnsNormallyReportsNothing)
{
    SystemErrorLog errors;
    bool ran = false;
    // A body that returns normally makes guarded return true and produces no report.
    EXPECT_TRUE(guarded(QStringLiteral("w"), QStringLiteral("o"), QStringLiteral("s"), [&] { ran = true; }));
    EXPECT_TRUE(ran);
    EXPECT_TRUE(errors.reports().isEmpty());
}

TEST(SystemError, AFailingReportDoesNotEscapeOrRecurse)
{
    int calls = 0;
    // This handler throws itself; guarded must still return false, call it only once and keep the
    // first error's text in error().
    const SystemErrorHandler previous = setSystemErrorHandler([&] {
        ++calls;
        throw std::runtime_error("the report failed too");
    });
    EXPECT_FALSE(guarded(QStringLiteral("w"), QStringLiteral("o"), QStringLiteral("s"), [] { throw std::runtime_error("first"); }));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(error().text, QStringLiteral("first"));
    // No SystemErrorLog restores the handler here, so it is put back by hand.
    setSystemErrorHandler(previous);
}

namespace {

class ThrowingControl : public QObject {
public:
    // Only QEvent::User throws; every other event type is handled normally.
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::User)
            throw std::logic_error("handler failed");
        return QObject::event(event);
    }
};

} // namespace

// What Application::notify does for an exception that escapes a Qt event handler.
TEST(SystemError, AnExceptionEscapingQtEventDeliveryTakesTheSameRoute)
{
    SystemErrorLog errors;
    Window w(QStringLiteral("w_main"));
    auto *control = new ThrowingControl;
    control->setObjectName(QStringLiteral("uo_4"));
    control->setParent(&w);
    QEvent event(QEvent::User);

    // The script is the event type's name, the window is the control's parent Window and the
    // object is the control's objectName.
    EXPECT_FALSE(notifyGuarded(control, &event, [&] { return qApp->QApplication::notify(control, &event); }));
    ASSERT_EQ(errors.reports().size(), 1);
    EXPECT_EQ(errors.reports()[0].number, ErrorLogic);
    EXPECT_EQ(errors.reports()[0].windowMenu, QStringLiteral("w_main"));
    EXPECT_EQ(errors.reports()[0].object, QStringLiteral("uo_4"));
    EXPECT_EQ(errors.reports()[0].script, QStringLiteral("User"));

    // Delivery still works afterwards.
    QEvent other(QEvent::Timer);
    // Later delivery to the same control returns true and adds no report.
    EXPECT_TRUE(notifyGuarded(control, &other, [&] { return qApp->QApplication::notify(control, &other); }));
    EXPECT_EQ(errors.reports().size(), 1);
}
