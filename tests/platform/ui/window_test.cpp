/*
 * Tests Window's user events and lifecycle. Events are registered by name with setEvent, or named
 * as a member-function template argument. trigger runs an event at once and returns its result: 0
 * when it has none, -1 when the event is unknown or fails. post queues the event on the Qt event
 * loop behind work already waiting, and the event is dropped if the window is destroyed first.
 * Exceptions from handlers go through the system-error route that SystemErrorLog collects. The
 * lifecycle tests cover open() on first show, closeQuery answered by a ScriptedResponder, and
 * design sizes turned into pixels under a fixed DPI.
 */
#include "platform/ui/dialogs.h"
#include "platform/ui/response_window.h"
#include "platform/ui/scripted_responder.h"
#include "platform/ui/system_error.h"
#include "platform/ui/units.h"
#include "platform/ui/window.h"

#include "ui_test_support.h"

#include <QPointer>
#include <QPushButton>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace platform::ui;

namespace {

// A work sheet as the program has them: it asks before it closes and logs its events.
class AskingWindow : public Window {
public:
    // The log belongs to the caller and must outlive the window, which only appends to it.
    explicit AskingWindow(QStringList *log) : Window(QStringLiteral("w_asking")), m_log(log)
    {
        setWindowTitle(QStringLiteral("新建医疗收据"));
        // Registered by name so that open() can post it and the test can see it run after open()
        // returns.
        setEvent(QStringLiteral("ue_opened"), [this] { m_log->append(QStringLiteral("ue_opened")); });
    }

protected:
    // Runs from the first show; ue_opened is only queued here and runs once the queue is drained.
    void open() override
    {
        m_log->append(QStringLiteral("open"));
        post(QStringLiteral("ue_opened"));
    }
    // A true result blocks the close: the lifecycle test answers 2 and close() fails, then answers
    // 1 and close() succeeds.
    bool closeQuery() override
    {
        m_log->append(QStringLiteral("closequery"));
        return messageBox(QStringLiteral("操作提示"), QStringLiteral("您确定要关闭当前窗口吗？"), Question, YesNo) == 2;
    }
    // Runs only once closeQuery has let the close go ahead, so it is logged after the last
    // closequery.
    void closing() override { m_log->append(QStringLiteral("close")); }

private:
    QStringList *m_log;
};

// A window whose user events are member functions, as the program's windows have them.
class MemberWindow : public Window {
public:
    explicit MemberWindow(QStringList *log) : Window(QStringLiteral("w_members")), m_log(log) {}

    // Virtual so that ExtendingWindow's override runs whether the event is posted or triggered.
    virtual void ue_note(const QString &text) { m_log->append(text); }
    // Its long result comes back unchanged from trigger, for example 2 and 3 give 5.
    long ue_sum(int a, int b) { return a + b; }
    void ue_chain()
    {
        m_log->append(QStringLiteral("ue_chain"));
        // Posted from inside a posted event: goes behind what is already waiting.
        post<&MemberWindow::ue_note>(QStringLiteral("from ue_chain"));
    }
    // Logs before throwing so the tests can show the member did run before the error route took
    // over.
    void ue_fail()
    {
        m_log->append(QStringLiteral("ue_fail"));
        throw std::runtime_error("数据窗口未连接");
    }

private:
    QStringList *m_log;
};

// Prefixes "extended " to every note before passing it to the base, which makes it visible in the
// log which version ran.
class ExtendingWindow : public MemberWindow {
public:
    using MemberWindow::MemberWindow;
    void ue_note(const QString &text) override { MemberWindow::ue_note(QStringLiteral("extended ") + text); }
};

// A member event called with arguments it does not take does not compile.
template <class... Args>
constexpr bool sumTriggers = requires(MemberWindow &w, Args... args) { w.trigger<&MemberWindow::ue_sum>(args...); };
template <class... Args>
constexpr bool notePosts = requires(MemberWindow &w, Args... args) { w.post<&MemberWindow::ue_note>(args...); };
// ue_sum takes two ints, so one int alone, or a QString in the first place, is rejected at compile
// time.
static_assert(sumTriggers<int, int> && !sumTriggers<int> && !sumTriggers<QString, int>);
// ue_note takes one QString: a const char * converts to it, while no argument or two arguments are
// rejected.
static_assert(notePosts<QString> && notePosts<const char *> && !notePosts<> && !notePosts<QString, QString>);

} // namespace

TEST(WindowEvents, TriggerRunsTheHandlerNowAndReturnsItsResult)
{
    Window w(QStringLiteral("w_test"));
    QStringList log;
    // A handler that takes a QVariantList receives the trigger's arguments; two arguments give 2 *
    // 10 = 20.
    w.setEvent(QStringLiteral("ue_count"), [&](const QVariantList &args) {
        log.append(args.value(0).toString());
        return args.size() * 10;
    });
    // A handler with no parameters and no result; trigger reports 0 for it.
    w.setEvent(QStringLiteral("ue_quiet"), [&] { log.append(QStringLiteral("quiet")); });

    EXPECT_EQ(w.trigger(QStringLiteral("ue_count"), {QStringLiteral("a"), 2}), 20);
    EXPECT_EQ(log, QStringList{QStringLiteral("a")}); // ran before trigger returned
    EXPECT_EQ(w.trigger(QStringLiteral("UE_Quiet")), 0); // names ignore case; no result means 0
    // An unknown name gives -1 and runs nothing, so the log stays as it was.
    EXPECT_EQ(w.trigger(QStringLiteral("ue_missing")), -1);
    EXPECT_EQ(log, (QStringList{QStringLiteral("a"), QStringLiteral("quiet")}));
}

TEST(WindowEvents, PostRunsAfterWorkAlreadyQueuedAndInOrder)
{
    Window w(QStringLiteral("w_test"));
    QStringList log;
    w.setEvent(QStringLiteral("ue_a"), [&](const QVariantList &args) { log.append("ue_a " + args.value(0).toString()); });
    w.setEvent(QStringLiteral("ue_b"), [&] {
        log.append(QStringLiteral("ue_b"));
        // Posted from inside a posted event: goes behind what is already waiting.
        w.post(QStringLiteral("ue_a"), {QStringLiteral("from ue_b")});
    });

    // Queued Qt calls before and after the posts show that posted events share one queue with
    // other queued work, in the order they were queued.
    QMetaObject::invokeMethod(&w, [&] { log.append(QStringLiteral("queued before")); }, Qt::QueuedConnection);
    EXPECT_TRUE(w.post(QStringLiteral("ue_b")));
    EXPECT_TRUE(w.post(QStringLiteral("ue_a"), {1}));
    QMetaObject::invokeMethod(&w, [&] { log.append(QStringLiteral("queued after")); }, Qt::QueuedConnection);
    EXPECT_TRUE(log.isEmpty()); // nothing runs at post time

    // ue_b and ue_a 1 run between the two queued calls in the order they were posted; the post
    // that ue_b makes while running lands behind "queued after".
    runQueued();
    EXPECT_EQ(log, (QStringList{QStringLiteral("queued before"), QStringLiteral("ue_b"), QStringLiteral("ue_a 1"),
                                QStringLiteral("queued after"), QStringLiteral("ue_a from ue_b")}));
}

TEST(WindowEvents, PostOfAnUnknownEventQueuesNothing)
{
    Window w(QStringLiteral("w_test"));
    // post reports whether anything was queued; it gives false for a name with no handler.
    EXPECT_FALSE(w.post(QStringLiteral("ue_missing")));
    EXPECT_FALSE(w.hasEvent(QStringLiteral("ue_missing")));
}

TEST(WindowEvents, EventsPostedToAWindowThatIsDestroyedDoNotRun)
{
    int runs = 0;
    auto w = std::make_unique<Window>(QStringLiteral("w_test"));
    w->setEvent(QStringLiteral("ue_late"), [&] { ++runs; });
    w->post(QStringLiteral("ue_late"));
    // The window is destroyed while ue_late still waits, so draining the queue must not run it.
    w.reset();
    runQueued();
    EXPECT_EQ(runs, 0);
}

TEST(WindowEvents, ADescendantOverridesAVirtualUserEvent)
{
    struct Base : Window {
        // The named event forwards to a virtual member, so Derived's override runs and gives
        // Base's 1 + 1 = 2.
        Base() : Window(QStringLiteral("w_base")) { setEvent(QStringLiteral("ue_save"), [this] { return ue_save(); }); }
        virtual long ue_save() { return 1; }
    };
    struct Derived : Base {
        long ue_save() override { return Base::ue_save() + 1; }
    };
    Derived w;
    EXPECT_EQ(w.trigger(QStringLiteral("ue_save")), 2);
}

TEST(WindowEvents, AnExceptionInATriggeredEventEndsOnlyThatHandler)
{
    // Collects the system-error reports that the handlers below raise.
    SystemErrorLog errors;
    Window w(QStringLiteral("w_test"));
    // The throw gives -1 from trigger and one report whose script is the event's name.
    w.setEvent(QStringLiteral("ue_fail"), []() -> long { throw std::invalid_argument("bad"); });

    EXPECT_EQ(w.trigger(QStringLiteral("ue_fail")), -1);
    ASSERT_EQ(errors.reports().size(), 1);
    EXPECT_EQ(errors.reports()[0].script, QStringLiteral("ue_fail"));
}

TEST(WindowMemberEvents, PostQueuesBehindWhatIsQueuedAlreadyInOneOrderWithEventsByName)
{
    QStringList log;
    MemberWindow w(&log);
    w.setEvent(QStringLiteral("ue_named"), [&] { log.append(QStringLiteral("ue_named")); });

    QMetaObject::invokeMethod(&w, [&] { log.append(QStringLiteral("queued before")); }, Qt::QueuedConnection);
    QString text = QStringLiteral("first");
    // The event takes its own copy of the argument, so the later assignment does not reach it.
    w.post<&MemberWindow::ue_note>(text);
    text = QStringLiteral("changed after posting"); // the event has its own copy
    w.post(QStringLiteral("ue_named"));
    // When ue_chain runs it posts ue_note; that post is queued behind "queued after".
    w.post<&MemberWindow::ue_chain>();
    w.post<&MemberWindow::ue_note>(QStringLiteral("last"));
    QMetaObject::invokeMethod(&w, [&] { log.append(QStringLiteral("queued after")); }, Qt::QueuedConnection);
    EXPECT_TRUE(log.isEmpty()); // nothing runs at post time

    runQueued();
    EXPECT_EQ(log, (QStringList{QStringLiteral("queued before"), QStringLiteral("first"), QStringLiteral("ue_named"),
                                QStringLiteral("ue_chain"), QStringLiteral("last"), QStringLiteral("queued after"),
                                QStringLiteral("from ue_chain")}));
}

TEST(WindowMemberEvents, PostedMembersDoNotRunOnceTheWindowIsDestroyed)
{
    QStringList log;
    auto w = std::make_unique<MemberWindow>(&log);
    w->post<&MemberWindow::ue_note>(QStringLiteral("late"));
    w->post<&MemberWindow::ue_chain>();
    // Both member events are still waiting when the window goes, so neither runs and the log stays
    // empty.
    w.reset();
    runQueued();
    EXPECT_TRUE(log.isEmpty());
}

TEST(WindowMemberEvents, RunPostedRunsPostedMembersAndWhatTheyPost)
{
    QStringList log;
    MemberWindow w(&log);
    w.post<&MemberWindow::ue_chain>();
    w.post<&MemberWindow::ue_note>(QStringLiteral("second"));

    // Runs this window's posted members at once, including those posted while they run, in queue
    // order: ue_chain, second, then from ue_chain.
    w.runPosted();
    EXPECT_EQ(log, (QStringList{QStringLiteral("ue_chain"), QStringLiteral("second"), QStringLiteral("from ue_chain")}));
    runQueued(); // nothing was left waiting
    EXPECT_EQ(log.size(), 3);
}

TEST(WindowMemberEvents, TriggerRunsNowAndReturnsTheResultOrMinusOneWhenItFails)
{
    SystemErrorLog errors;
    QStringList log;
    MemberWindow w(&log);

    EXPECT_EQ(w.trigger<&MemberWindow::ue_sum>(2, 3), 5);
    EXPECT_EQ(w.trigger<&MemberWindow::ue_note>(QStringLiteral("now")), 0); // no result means 0
    EXPECT_EQ(log, QStringList{QStringLiteral("now")});                      // ran before trigger returned
    EXPECT_EQ(w.trigger<&MemberWindow::ue_fail>(), -1);
    ASSERT_EQ(errors.reports().size(), 1);
    // windowMenu carries the window's name and script carries the member's name.
    EXPECT_EQ(errors.reports()[0].windowMenu, QStringLiteral("w_members"));
    EXPECT_EQ(errors.reports()[0].script, QStringLiteral("ue_fail"));
}

TEST(WindowMemberEvents, ADescendantsOverrideRunsWhetherPostedOrTriggered)
{
    QStringList log;
    ExtendingWindow w(&log);
    w.post<&MemberWindow::ue_note>(QStringLiteral("posted"));
    w.trigger<&MemberWindow::ue_note>(QStringLiteral("triggered"));
    runQueued();
    // trigger runs at once and post only when the queue drains, so "triggered" comes first; both
    // go through the override.
    EXPECT_EQ(log, (QStringList{QStringLiteral("extended triggered"), QStringLiteral("extended posted")}));
}

TEST(WindowMemberEvents, AnExceptionInAPostedMemberTakesTheSystemErrorRouteAndTheQueueGoesOn)
{
    SystemErrorLog errors;
    QStringList log;
    MemberWindow w(&log);
    // The failing member is posted first; its exception is reported and the next posted member
    // still runs.
    w.post<&MemberWindow::ue_fail>();
    w.post<&MemberWindow::ue_note>(QStringLiteral("after"));
    runQueued();

    EXPECT_EQ(log, (QStringList{QStringLiteral("ue_fail"), QStringLiteral("after")}));
    ASSERT_EQ(errors.reports().size(), 1);
    const ErrorInfo &report = errors.reports()[0];
    // A thrown std::runtime_error is reported as ErrorRuntime with its what() text, and both
    // windowMenu and object are the window's name.
    EXPECT_EQ(report.number, ErrorRuntime);
    EXPECT_EQ(report.text, QStringLiteral("数据窗口未连接"));
    EXPECT_EQ(report.windowMenu, QStringLiteral("w_members"));
    EXPECT_EQ(report.object, QStringLiteral("w_members"));
    EXPECT_EQ(report.script, QStringLiteral("ue_fail"));
}

TEST(WindowMemberEvents, AMemberOfAnotherWindowsClassIsNotCalledAndTakesTheSystemErrorRoute)
{
    SystemErrorLog errors;
    QStringList log;
    // A window of another class, carrying an event of MemberWindow's: the member must not run on it.
    AskingWindow other(&log);
    // The member belongs to MemberWindow but the window is an AskingWindow; it must not be called,
    // and an ErrorLogic report is made instead.
    other.post<&MemberWindow::ue_note>(QStringLiteral("posted to the wrong window"));
    EXPECT_EQ(other.trigger<&MemberWindow::ue_sum>(2, 3), -1);
    runQueued();

    EXPECT_TRUE(log.isEmpty()) << log.join(QLatin1Char(',')).toStdString();
    // The post's report comes first even though the trigger ran before the queue was drained, so
    // the wrong class is caught when posting, not when the queue runs.
    ASSERT_EQ(errors.reports().size(), 2);
    EXPECT_EQ(errors.reports()[0].number, ErrorLogic);
    EXPECT_EQ(errors.reports()[0].windowMenu, QStringLiteral("w_asking"));
    EXPECT_EQ(errors.reports()[0].script, QStringLiteral("ue_note"));
    EXPECT_EQ(errors.reports()[1].script, QStringLiteral("ue_sum"));
}

TEST(WindowEvents, GuardedControlHandlersReportWithTheControlsName)
{
    SystemErrorLog errors;
    Window w(QStringLiteral("w_test"));
    auto *cb_1 = new QPushButton(&w);
    int clicks = 0;
    // guard wraps the handler so that an exception is reported under this window, with "cb_1" as
    // the object and "clicked" as the script, instead of escaping the signal.
    QObject::connect(cb_1, &QPushButton::clicked, &w, w.guard(QStringLiteral("cb_1"), QStringLiteral("clicked"), [&] {
                         if (++clicks == 1)
                             throw std::runtime_error("first click fails");
                     }));
    // guard passes the signal's arguments through, here toggled's bool.
    QObject::connect(cb_1, &QPushButton::toggled, &w,
                     w.guard(QStringLiteral("cb_1"), QStringLiteral("toggled"), [&](bool on) { clicks += on ? 100 : 0; }));

    cb_1->click();
    ASSERT_EQ(errors.reports().size(), 1);
    EXPECT_EQ(errors.reports()[0].windowMenu, QStringLiteral("w_test"));
    EXPECT_EQ(errors.reports()[0].object, QStringLiteral("cb_1"));
    EXPECT_EQ(errors.reports()[0].script, QStringLiteral("clicked"));
    EXPECT_EQ(errors.reports()[0].text, QStringLiteral("first click fails"));

    // The first click threw and was reported; the second goes through, so clicks becomes 2.
    cb_1->click(); // the button still works
    EXPECT_EQ(clicks, 2);
    cb_1->setCheckable(true);
    // setChecked emits toggled(true) but no click, so only the 100 is added: 2 + 100 = 102, with
    // no new report.
    cb_1->setChecked(true);
    EXPECT_EQ(clicks, 102);
    EXPECT_EQ(errors.reports().size(), 1);
}

TEST(WindowLifecycle, OpenRunsOnceWhenFirstShownAndItsPostsRunAfterIt)
{
    QStringList log;
    auto *w = new AskingWindow(&log);
    // open() runs during the first show, while the ue_opened it posts is still waiting.
    w->show();
    EXPECT_EQ(log, QStringList{QStringLiteral("open")});
    w->hide();
    // Showing again after hiding does not run open() a second time.
    w->show();
    runQueued();
    EXPECT_EQ(log, (QStringList{QStringLiteral("open"), QStringLiteral("ue_opened")}));
    delete w;
}

// The scripted responder stands in for the user at the "are you sure" box of a closing window.
TEST(WindowLifecycle, CloseQueryAsksTheUserAndNoKeepsTheWindowOpen)
{
    ScriptedResponder user;
    user.answer(2).answer(1); // No, then Yes
    QStringList log;
    QPointer<AskingWindow> w = new AskingWindow(&log);
    w->show();

    // The first answer, 2, makes closeQuery refuse, so close() fails and the window stays alive
    // and visible.
    EXPECT_FALSE(w->close());
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    ASSERT_EQ(user.boxes().size(), 1);
    EXPECT_EQ(user.boxes()[0].title, QStringLiteral("操作提示"));
    EXPECT_EQ(user.boxes()[0].text, QStringLiteral("您确定要关闭当前窗口吗？"));
    EXPECT_EQ(user.boxes()[0].buttons, YesNo);
    EXPECT_EQ(user.boxes()[0].icon, Question);
    EXPECT_EQ(user.boxes()[0].answer, 2);

    // The second answer, 1, lets the close go ahead and closing() runs after the second
    // closequery.
    EXPECT_TRUE(w->close());
    EXPECT_EQ(user.boxes().size(), 2);
    // The log is cut from the first closequery onward, which skips whatever open and its posted
    // event wrote before.
    EXPECT_EQ(log.mid(log.indexOf(QStringLiteral("closequery"))),
              (QStringList{QStringLiteral("closequery"), QStringLiteral("closequery"), QStringLiteral("close")}));
    // The closed window is deleted only here, which clears the QPointer.
    destroyClosed();
    EXPECT_FALSE(w); // a closed window is destroyed
    // Both scripted answers were used, one for each close attempt.
    EXPECT_EQ(user.pendingAnswers(), 0);
}

TEST(WindowLifecycle, DesignSizeSetsTheClientSizeInPixels)
{
    // At a fixed 96 by 96 DPI, a design size of 3182 by 1856 comes to 696 by 464 pixels.
    FixedLayoutDpi dpi(96, 96);
    Window w(QStringLiteral("w_sized"));
    w.setDesignSize(3182, 1856);
    EXPECT_EQ(w.designSize(), QSize(3182, 1856));
    // Without a titled design the design size is the client size, so the widget and its size hint
    // are both 696 by 464.
    EXPECT_EQ(w.size(), QSize(696, 464));
    EXPECT_EQ(w.sizeHint(), QSize(696, 464));
    EXPECT_EQ(w.objectName(), QStringLiteral("w_sized"));
}

TEST(WindowLifecycle, ATitledDesignSizeIsTheOuterSizeTitleBarAndBordersIncluded)
{
    FixedLayoutDpi dpi(96, 96);
    Window popup(QStringLiteral("w_popup"));
    // A titled design makes the design size the outer size, as it already is for a ResponseWindow.
    popup.setTitledDesign(true);
    popup.setDesignSize(3182, 1856);
    ResponseWindow dialog(QStringLiteral("w_dialog"));
    dialog.setDesignSize(3182, 1856);
    // 696 x 464 outside; inside, 6 pixels less across for the borders and 24 less down for
    // the title bar and borders.
    for (WindowCore *w : {static_cast<WindowCore *>(&popup), static_cast<WindowCore *>(&dialog)}) {
        SCOPED_TRACE(w->name().toStdString());
        EXPECT_EQ(w->designSize(), QSize(3182, 1856));
        EXPECT_EQ(w->designClientSize(), QSize(690, 440));
        EXPECT_EQ(w->widget()->size(), QSize(690, 440));
    }
    // The popup's size hint follows the client size, not the outer size.
    EXPECT_EQ(popup.sizeHint(), QSize(690, 440));
}
