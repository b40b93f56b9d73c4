/*
 * Turns Qt mouse state into the forms of window messages and delivers messages Qt has no event
 * for. mouseKeyFlags maps buttons and modifiers to key-state bits, pointParam and pointFromParam
 * pack a position into two signed 16-bit halves, and sendMessage wraps a message in a
 * MessageEvent, sends it at once and returns its result only when the receiver accepted it.
 */
#include "platform/win/messages.h"

#include <QCoreApplication>

namespace platform::win {

quint32 mouseKeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    quint32 flags = 0;
    if (buttons & Qt::LeftButton)
        flags |= KeyLeftButton;
    if (buttons & Qt::RightButton)
        flags |= KeyRightButton;
    if (modifiers & Qt::ShiftModifier)
        flags |= KeyShift;
    if (modifiers & Qt::ControlModifier)
        flags |= KeyControl;
    if (buttons & Qt::MiddleButton)
        flags |= KeyMiddleButton;
    if (buttons & Qt::BackButton)
        flags |= KeyExtraButton1;
    if (buttons & Qt::ForwardButton)
        flags |= KeyExtraButton2;
    return flags;
}

qint32 pointParam(QPoint pixels)
{
    // Each coordinate is cut to 16 bits: x = -1 gives 0xFFFF in the low half, which pointFromParam
    // reads back as -1; values outside -32768..32767 wrap.
    const auto low = static_cast<quint16>(static_cast<qint16>(pixels.x()));
    const auto high = static_cast<quint16>(static_cast<qint16>(pixels.y()));
    return static_cast<qint32>((static_cast<quint32>(high) << 16) | low);
}

QPoint pointFromParam(qint32 param)
{
    const auto bits = static_cast<quint32>(param);
    return QPoint(static_cast<qint16>(bits & 0xFFFF), static_cast<qint16>(bits >> 16));
}

MessageEvent::MessageEvent(quint32 number, quintptr wordParam, qintptr longParam)
    : QEvent(eventType()), message(number), wparam(wordParam), lparam(longParam)
{
    // QEvent starts accepted; clearing it lets sendMessage tell a handled message from one no
    // receiver took.
    setAccepted(false);
}

QEvent::Type MessageEvent::eventType()
{
    // Registered once, on first use; every MessageEvent shares this type, so receivers compare
    // against eventType().
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

long sendMessage(QWidget *window, quint32 message, quintptr wparam, qintptr lparam)
{
    if (!window)
        return 0;
    MessageEvent event(message, wparam, lparam);
    QCoreApplication::sendEvent(window, &event);
    return event.isAccepted() ? event.result : 0;
}

} // namespace platform::win
