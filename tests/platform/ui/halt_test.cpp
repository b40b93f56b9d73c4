/*
 * Checks halting: haltImmediately, haltClose and restart each hand a kind and a code to the
 * installed handler, here a HaltRecorder that is installed for its lifetime and puts back the one
 * it replaced. haltOnTerminationRequest turns SIGTERM, and SIGINT unless it is ignored, into one
 * Close request with code 0 that arrives asynchronously, so the test waits for it.
 * runHaltCloseHandling closes every window without calling closeQuery, so no window can refuse,
 * and runs each window's closing, with a frame's sheets closing before the frame.
 */
#include "platform/ui/frame.h"
#include "platform/ui/halt.h"
#include "platform/ui/scripted_responder.h"
#include "platform/ui/termination.h"
#include "platform/ui/window.h"

#include "ui_test_support.h"

#include <QMdiArea>
#include <QPointer>
#include <QTest>

#include <csignal>

#include <gtest/gtest.h>

using namespace platform::ui;

namespace {

// A window that would refuse every ordinary close and notes the close handling that ran.
class StubbornWindow : public Window {
public:
    // The log is not owned; the caller keeps it alive while the window exists.
    StubbornWindow(const QString &name, QStringList *log) : Window(name), m_log(log) {}

protected:
    bool closeQuery() override
    {
        m_log->append(name() + QStringLiteral(" asked"));
        // True refuses, so every ordinary close of this window fails.
        return true;
    }
    void closing() override { m_log->append(name() + QStringLiteral(" closed")); }

private:
    QStringList *m_log;
};

class StubbornFrame : public Frame {
public:
    explicit StubbornFrame(QStringList *log) : Frame(QStringLiteral("w_main")), m_log(log) {}

protected:
    // The frame also refuses ordinary closes, so only halt handling can close it.
    bool closeQuery() override { return true; }
    void closing() override { m_log->append(QStringLiteral("w_main closed")); }

private:
    QStringList *m_log;
};

} // namespace

TEST(Halt, EveryKindOfHaltReachesTheInstalledHandler)
{
    HaltRecorder recorder;
    // The forms without an argument carry code 0.
    haltImmediately();
    haltImmediately(3);
    haltClose();
    haltClose(1);
    restart();

    const QList<std::pair<HaltKind, int>> expected = {
        {HaltKind::Immediate, 0}, {HaltKind::Immediate, 3}, {HaltKind::Close, 0}, {HaltKind::Close, 1}, {HaltKind::Restart, 0},
    };
    ASSERT_EQ(recorder.requests().size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "request " << i);
        EXPECT_EQ(recorder.requests()[i].kind, expected[i].first);
        EXPECT_EQ(recorder.requests()[i].code, expected[i].second);
    }
}

TEST(Halt, RecordersNestAndPutBackTheHandlerTheyReplaced)
{
    // While inner lives only it receives requests; afterwards outer gets the haltClose(2) but
    // never sees the restart.
    HaltRecorder outer;
    {
        HaltRecorder inner;
        restart();
        EXPECT_EQ(inner.requests().size(), 1);
    }
    haltClose(2);
    ASSERT_EQ(outer.requests().size(), 1);
    EXPECT_EQ(outer.requests()[0].kind, HaltKind::Close);
}

TEST(Halt, ARequestToTerminateFromOutsideClosesTheProgramWithCodeZero)
{
    // Started in the background, the test has SIGINT ignored, and then it must stay ignored.
    struct sigaction interrupt {};
    // Passing nullptr as the new action only reads the current disposition of SIGINT.
    ASSERT_EQ(::sigaction(SIGINT, nullptr, &interrupt), 0);
    const bool interruptIgnored = interrupt.sa_handler == SIG_IGN;
    haltOnTerminationRequest();
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        HaltRecorder recorder;
        ASSERT_EQ(::raise(signal), 0);
        // An ignored SIGINT must produce no request; the 300 ms wait gives a late delivery time to
        // show up.
        if (signal == SIGINT && interruptIgnored) {
            QTest::qWait(300);
            EXPECT_TRUE(recorder.requests().isEmpty());
            continue;
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder.requests().isEmpty(); }, 5000));
        // Pending events are processed so that a duplicate request would appear before the count
        // is checked.
        QCoreApplication::processEvents();
        ASSERT_EQ(recorder.requests().size(), 1) << "one request, one halt";
        EXPECT_EQ(recorder.requests()[0].kind, HaltKind::Close);
        EXPECT_EQ(recorder.requests()[0].code, 0);
    }
}

TEST(Halt, CloseHandlingRunsEveryWindowsCloseEventAndNothingMayRefuse)
{
    ScriptedResponder user; // any question asked would show up here
    QStringList log;
    auto *frame = new StubbornFrame(&log);
    // The frame deletes itself once closed, so destroyClosed can remove it at the end.
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->resize(800, 600);
    frame->show();
    frame->addSheet(new StubbornWindow(QStringLiteral("w_sj"), &log));
    frame->addSheet(new StubbornWindow(QStringLiteral("w_cxdy"), &log));
    QPointer<StubbornWindow> popup = new StubbornWindow(QStringLiteral("w_logo"), &log);
    popup->show();

    EXPECT_FALSE(popup->close()); // an ordinary close is refused
    // Drops the "w_logo asked" entry from the refused close so that only entries from halt
    // handling are counted.
    log.clear();

    runHaltCloseHandling();
    // isHalting is false again once close handling has finished.
    EXPECT_FALSE(isHalting());
    EXPECT_TRUE(log.contains(QStringLiteral("w_logo closed")));
    // The frame's sheets close before the frame itself.
    const qsizetype mainClosed = log.indexOf(QStringLiteral("w_main closed"));
    ASSERT_GE(mainClosed, 0);
    EXPECT_LT(log.indexOf(QStringLiteral("w_sj closed")), mainClosed);
    EXPECT_LT(log.indexOf(QStringLiteral("w_cxdy closed")), mainClosed);
    EXPECT_FALSE(log.contains(QStringLiteral("w_sj asked")));
    // Four closing entries, from the three windows and the frame, and no asked entries.
    EXPECT_EQ(log.size(), 4);
    EXPECT_TRUE(user.boxes().isEmpty());

    destroyClosed();
    EXPECT_FALSE(popup);
}
