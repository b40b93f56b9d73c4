/*
 * Tests the message helpers. pointParam packs a point into a 32-bit value as two signed shorts, x
 * in the low half and y in the high half, and pointFromParam unpacks it. mouseKeyFlags builds the
 * key-state word from buttons and modifiers. sendMessage delivers a MessageEvent and returns the
 * result the receiver set, or 0.
 */
#include "platform/win/messages.h"

#include <QWidget>

#include <gtest/gtest.h>

using namespace platform::win;

TEST(WindowMessages, PositionsPackIntoTheLongParameterAsSignedShorts)
{
    struct Case {
        QPoint point;
        qint32 packed;
    };
    // For example, (-2, -3) puts 0xFFFE in the low half and 0xFFFD in the high half, giving
    // 0xFFFDFFFE; the extremes 32767 and -32768 survive the round trip.
    const Case cases[] = {
        {{0, 0}, 0},
        {{5, 3}, 0x00030005},
        {{-1, 0}, 0x0000FFFF},
        {{0, -1}, qint32(0xFFFF0000)},
        {{-2, -3}, qint32(0xFFFDFFFE)},
        {{32767, -32768}, qint32(0x80007FFF)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x() << "," << c.point.y());
        EXPECT_EQ(pointParam(c.point), c.packed);
        EXPECT_EQ(pointFromParam(c.packed), c.point);
    }
}

TEST(WindowMessages, KeyStateWordFollowsButtonsAndModifiers)
{
    struct Case {
        Qt::MouseButtons buttons;
        Qt::KeyboardModifiers modifiers;
        quint32 flags;
    };
    // Left is 1, right 2, shift 4, control 8 and middle 0x10, so left with shift is 5; back and
    // forward together give 0x60.
    const Case cases[] = {
        {Qt::NoButton, Qt::NoModifier, 0},
        {Qt::LeftButton, Qt::NoModifier, 1},
        {Qt::RightButton, Qt::NoModifier, 2},
        {Qt::LeftButton, Qt::ShiftModifier, 5},
        {Qt::LeftButton, Qt::ControlModifier, 9},
        {Qt::MiddleButton, Qt::NoModifier, 0x10},
        {Qt::LeftButton | Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier, 0x0F},
        {Qt::BackButton | Qt::ForwardButton, Qt::AltModifier, 0x60}, // Alt has no bit
    };
    for (const Case &c : cases)
        EXPECT_EQ(mouseKeyFlags(c.buttons, c.modifiers), c.flags) << c.flags;
}

namespace {

class Answering : public QWidget {
public:
    quint32 seen = 0;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() != MessageEvent::eventType())
            return QWidget::event(event);
        auto *raw = static_cast<MessageEvent *>(event);
        seen = raw->message;
        // Setting result is how the receiver answers; sendMessage returns this 7.
        raw->result = 7;
        raw->accept();
        return true;
    }
};

} // namespace

TEST(WindowMessages, SendingReturnsTheReceiversResultOrZero)
{
    Answering answering;
    QWidget deaf;
    EXPECT_EQ(sendMessage(&answering, message::User + 1, 0, 0), 7);
    EXPECT_EQ(answering.seen, message::User + 1);
    // A widget that does not handle the message, and a null target, both give 0.
    EXPECT_EQ(sendMessage(&deaf, message::User + 1, 0, 0), 0);
    EXPECT_EQ(sendMessage(nullptr, message::User + 1, 0, 0), 0);
}
