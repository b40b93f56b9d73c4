#pragma once

#include <QEvent>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <QtGlobal>

// The raw window messages that the controls of subsystems 6 and 9 are written against. Qt
// delivers mouse input as events; the controls translate each into the message it stands for
// (number, key-state word, packed position) and hand it to their handlers, which pass it on to
// whatever needs it (a tooltip relays it). Messages Qt has no event for (the capture changing
// hands) arrive as a MessageEvent.
namespace platform::win {

namespace message {
constexpr quint32 MouseMove = 0x0200;
constexpr quint32 LeftButtonDown = 0x0201;
constexpr quint32 LeftButtonUp = 0x0202;
constexpr quint32 CaptureChanged = 0x0215;
constexpr quint32 User = 0x0400;
} // namespace message

// Bits of the key-state word of a mouse message.
enum MouseKeyFlag : quint32 {
    KeyLeftButton = 0x0001,
    KeyRightButton = 0x0002,
    KeyShift = 0x0004,
    KeyControl = 0x0008,
    KeyMiddleButton = 0x0010,
    KeyExtraButton1 = 0x0020,
    KeyExtraButton2 = 0x0040
};

quint32 mouseKeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);

// A position in a message's long parameter: x in the low and y in the high 16 bits, each signed.
qint32 pointParam(QPoint pixels);
QPoint pointFromParam(qint32 param);

// One message as a window procedure receives it. The window is a guarded pointer: a message
// may outlive the widget it was meant for.
struct Message {
    QPointer<QWidget> window;
    quint32 message = 0;
    quintptr wparam = 0;
    qintptr lparam = 0;
};

// A message that Qt has no event for, sent to a widget. The receiver sets result (what its
// handler returned) and accepts the event when it handled the message.
class MessageEvent : public QEvent {
public:
    MessageEvent(quint32 number, quintptr wordParam, qintptr longParam);

    static QEvent::Type eventType();

    quint32 message;
    quintptr wparam;
    qintptr lparam;
    long result = 0;
};

// Delivers the message now and returns the receiver's result (0 when nobody handled it or the
// window is gone).
long sendMessage(QWidget *window, quint32 message, quintptr wparam, qintptr lparam);

} // namespace platform::win
