#include "controls/uo_picbutton2.h"

#include "platform/ui/system_error.h"
#include "platform/ui/units.h"
#include "platform/win/capture.h"
#include "platform/win/messages.h"

#include <QMetaObject>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace platform::win;

namespace {

// Window messages carry positions as signed 16-bit numbers.
int toShort(int value)
{
    return std::clamp(value, int(std::numeric_limits<qint16>::min()), int(std::numeric_limits<qint16>::max()));
}

} // namespace

uo_picbutton2::uo_picbutton2(QWidget *parent) : PictureBox(parent)
{
    resize(platform::ui::unitsToPixels(QSize(302, 248)));
    setOriginalSize(true);
    setFocusPolicy(Qt::NoFocus);
    // Hover needs every move, not only those with a button held.
    setMouseTracking(true);
    in_state = 0;
}

uo_picbutton2::~uo_picbutton2()
{
    // A control that goes while holding the capture must not leave the grab behind.
    if (captureWindow() == this) {
        ib_mousecaptured = false;
        releaseCapture();
    }
}

int uo_picbutton2::unitWidth() const
{
    return platform::ui::pixelsToUnitsX(width());
}

int uo_picbutton2::unitHeight() const
{
    return platform::ui::pixelsToUnitsY(height());
}

bool uo_picbutton2::outside(int xpos, int ypos) const
{
    // The right and bottom edges count as inside.
    return xpos < 0 || ypos < 0 || xpos > toShort(unitWidth()) || ypos > toShort(unitHeight());
}

void uo_picbutton2::takeCapture()
{
    setCapture(this);
    ib_mousecaptured = true;
}

void uo_picbutton2::releaseOwnCapture()
{
    // The flag goes first: the release sends this control its own capture-changed message,
    // which must find the flag clear and leave the state alone.
    ib_mousecaptured = false;
    releaseCapture();
}

void uo_picbutton2::showPicture(const QString &name)
{
    setPictureName(name);
}

void uo_picbutton2::postClicked()
{
    QMetaObject::invokeMethod(this, [this] {
        const QWidget *top = window();
        platform::ui::guarded(top ? top->objectName() : QString(), objectName(), QStringLiteral("clicked"),
                              [this] { clicked(); });
    }, Qt::QueuedConnection);
}

long uo_picbutton2::mousemove(quint32 flags, int xpos, int ypos)
{
    const QPoint pixels(platform::ui::unitsToPixelsX(xpos), platform::ui::unitsToPixelsY(ypos));
    return mousemove(flags, xpos, ypos, {this, message::MouseMove, flags, pointParam(pixels)});
}

long uo_picbutton2::mousemove(quint32 flags, int xpos, int ypos, const Message &)
{
    if (!ib_mousecaptured) {
        // The pointer has just come over the control; with only the left button held it looks
        // pressed, though the state is hover.
        showPicture(flags == KeyLeftButton ? is_picclickdown : is_picmouseover);
        in_state = 1;
        takeCapture();
    } else if (outside(xpos, ypos)) {
        releaseOwnCapture();
        in_state = 0;
        showPicture(b_enabled ? is_picnormal : is_picdisabled);
    }
    return 1;
}

long uo_picbutton2::lbuttondown(quint32, int, int)
{
    if (ib_mousecaptured)
        releaseOwnCapture();
    in_state = 2;
    showPicture(is_picclickdown);
    takeCapture();
    return 1;
}

long uo_picbutton2::lbuttonup(quint32, int xpos, int ypos)
{
    if (ib_mousecaptured)
        releaseOwnCapture();
    if (outside(xpos, ypos)) {
        in_state = 0;
        showPicture(is_picnormal);
    } else {
        in_state = 1;
        showPicture(is_picmouseover);
        // Held again so that the pointer leaving is noticed.
        takeCapture();
    }
    postClicked();
    return 1;
}

long uo_picbutton2::other(const Message &message)
{
    if (message.message == message::CaptureChanged && ib_mousecaptured) {
        // Another window took the capture: it is gone already, nothing to release.
        ib_mousecaptured = false;
        in_state = 0;
        showPicture(is_picnormal);
        return 1;
    }
    return 0;
}

bool uo_picbutton2::event(QEvent *event)
{
    if (event->type() == MessageEvent::eventType()) {
        auto *raw = static_cast<MessageEvent *>(event);
        raw->result = other({this, raw->message, raw->wparam, raw->lparam});
        raw->setAccepted(raw->result != 0);
        return true;
    }
    return PictureBox::event(event);
}

long uo_picbutton2::dispatchMouse(quint32 message, QMouseEvent *event)
{
    const QPointF at = event->position();
    const QPoint pixels(static_cast<int>(std::floor(at.x())), static_cast<int>(std::floor(at.y())));
    // Qt hands a pressed widget the rest of the drag even when it holds no capture; the window
    // system these controls are written for sends such a message to whatever lies under the
    // pointer instead, never to this control.
    if (captureWindow() != this && !rect().contains(pixels)) {
        event->ignore();
        return 0;
    }
    const quint32 flags = mouseKeyFlags(event->buttons(), event->modifiers());
    const int xpos = toShort(platform::ui::pixelsToUnitsX(pixels.x()));
    const int ypos = toShort(platform::ui::pixelsToUnitsY(pixels.y()));
    event->accept();
    switch (message) {
    case message::MouseMove:
        return mousemove(flags, xpos, ypos, {this, message, flags, pointParam(pixels)});
    case message::LeftButtonDown:
        return lbuttondown(flags, xpos, ypos);
    default:
        return lbuttonup(flags, xpos, ypos);
    }
}

void uo_picbutton2::mouseMoveEvent(QMouseEvent *event)
{
    dispatchMouse(message::MouseMove, event);
}

void uo_picbutton2::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        dispatchMouse(message::LeftButtonDown, event);
    else
        PictureBox::mousePressEvent(event);
}

void uo_picbutton2::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        dispatchMouse(message::LeftButtonUp, event);
    else
        PictureBox::mouseReleaseEvent(event);
}

void uo_picbutton2::changeEvent(QEvent *event)
{
    // A disabled control sees no more pointer moves, so it cannot notice the pointer leaving:
    // it lets go as if the pointer had moved off, which shows the switched-off picture when
    // its holder has switched the look off first.
    if (event->type() == QEvent::EnabledChange && !isEnabled() && ib_mousecaptured) {
        releaseOwnCapture();
        in_state = 0;
        showPicture(b_enabled ? is_picnormal : is_picdisabled);
    }
    PictureBox::changeEvent(event);
}
