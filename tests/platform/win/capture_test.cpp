/*
 * Tests mouse capture. setCapture returns the previous holder, captureWindow names the current
 * one, and releaseCapture reports whether anything was held. A holder that loses the capture
 * receives a CaptureChanged MessageEvent whose lparam is the new holder's handle, or 0 on release;
 * Recorder logs each one together with the holder at that moment. A shown holder also takes Qt's
 * mouse grab. It loses the capture when it is hidden, disabled, blocked by a modal dialog or
 * destroyed. ReleaseAtEnd releases the capture on scope exit so a failing test leaves none behind.
 */
#include "platform/win/capture.h"
#include "platform/win/messages.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QList>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace platform::win;

namespace {

// Records the capture-changed messages it receives and who held the capture at that moment.
class Recorder : public QWidget {
public:
    using QWidget::QWidget;

    // taker is the message's lparam; holderThen is whoever held the capture when the message
    // arrived.
    struct Seen {
        qintptr taker;
        QWidget *holderThen;
    };
    QList<Seen> seen;

protected:
    bool event(QEvent *event) override
    {
        // Every MessageEvent is consumed, but only CaptureChanged is recorded.
        if (event->type() == MessageEvent::eventType()) {
            auto *raw = static_cast<MessageEvent *>(event);
            if (raw->message == message::CaptureChanged)
                seen.append({raw->lparam, captureWindow()});
            return true;
        }
        return QWidget::event(event);
    }
};

// The tests expect a widget's handle to be its address as an integer, so taker can be compared
// with it.
qintptr handleOf(QWidget *w)
{
    return static_cast<qintptr>(reinterpret_cast<quintptr>(w));
}

void runQueued()
{
    // Several rounds, so that events posted while posted events are being delivered are delivered
    // too.
    for (int round = 0; round < 8; ++round)
        QCoreApplication::sendPostedEvents();
}

struct ReleaseAtEnd {
    ~ReleaseAtEnd() { releaseCapture(); }
};

} // namespace

TEST(MouseCapture, TheLoserIsToldWhoTookTheCapture)
{
    ReleaseAtEnd cleanup;
    Recorder a, b;

    EXPECT_EQ(setCapture(&a), nullptr);
    EXPECT_EQ(captureWindow(), &a);
    // Taking the capture again returns the same holder and sends no message.
    EXPECT_EQ(setCapture(&a), &a); // taken again: nothing changes hands
    EXPECT_TRUE(a.seen.isEmpty());

    EXPECT_EQ(setCapture(&b), &a);
    ASSERT_EQ(a.seen.size(), 1);
    EXPECT_EQ(a.seen[0].taker, handleOf(&b));
    EXPECT_EQ(a.seen[0].holderThen, &b); // the new holder is in place when the loser hears of it
    EXPECT_TRUE(b.seen.isEmpty());

    // Release tells the last holder with a taker of 0 and returns true; a second release returns
    // false and sends nothing.
    EXPECT_TRUE(releaseCapture());
    ASSERT_EQ(b.seen.size(), 1);
    EXPECT_EQ(b.seen[0].taker, 0);
    EXPECT_EQ(b.seen[0].holderThen, nullptr);
    EXPECT_EQ(captureWindow(), nullptr);
    EXPECT_FALSE(releaseCapture());
    EXPECT_EQ(b.seen.size(), 1);
}

TEST(MouseCapture, AShownHolderGrabsTheMouseUntilItLetsGo)
{
    ReleaseAtEnd cleanup;
    Recorder a;
    a.resize(40, 20);
    a.show();
    setCapture(&a);
    EXPECT_EQ(QWidget::mouseGrabber(), &a);
    releaseCapture();
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

TEST(MouseCapture, TheHolderLosesItWhenItCanNoLongerSeeTheMouse)
{
    struct Case {
        const char *what;
        std::function<void(QWidget &top, Recorder &holder)> happen;
    };
    const Case cases[] = {
        {"hidden", [](QWidget &, Recorder &holder) { holder.hide(); }},
        {"its window hidden", [](QWidget &top, Recorder &) { top.hide(); }},
        {"disabled", [](QWidget &, Recorder &holder) { holder.setEnabled(false); }},
        {"its window disabled", [](QWidget &top, Recorder &) { top.setEnabled(false); }},
        {"blocked by a modal window",
         [](QWidget &, Recorder &) {
             // The dialog deletes itself once closed; processEvents lets the modal block take
             // effect before it closes.
             auto *box = new QDialog;
             box->setAttribute(Qt::WA_DeleteOnClose);
             box->setModal(true);
             box->show();
             QCoreApplication::processEvents();
             box->close();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ReleaseAtEnd cleanup;
        QWidget top;
        top.resize(100, 50);
        auto *holder = new Recorder(&top);
        holder->setGeometry(10, 10, 40, 20);
        top.show();
        setCapture(holder);
        c.happen(top, *holder);
        // The loss may reach the holder only through posted events, so the queue is drained before
        // checking.
        runQueued();
        EXPECT_EQ(captureWindow(), nullptr);
        EXPECT_NE(QWidget::mouseGrabber(), holder);
        ASSERT_EQ(holder->seen.size(), 1);
        EXPECT_EQ(holder->seen[0].taker, 0);
    }
}

TEST(MouseCapture, ADestroyedHolderLeavesNoCaptureBehind)
{
    auto holder = std::make_unique<Recorder>();
    holder->show();
    setCapture(holder.get());
    // Destroying the holder clears the capture and the grab with no release call, so a later
    // release finds nothing.
    holder.reset();
    EXPECT_EQ(captureWindow(), nullptr);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_FALSE(releaseCapture());
}
