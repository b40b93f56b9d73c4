#pragma once

#include "platform/win/messages.h"
#include "platform/win/picture.h"

#include <QString>
#include <QtGlobal>

// A picture that behaves as a push button: it shows its normal, hover, pressed or disabled
// picture and follows the pointer by taking the mouse capture as soon as the pointer comes over
// it, so that it notices the pointer leaving. A holder sets the four picture names, b_enabled
// and the picture to show first, and overrides clicked(), which arrives posted, once for every
// left-button release the control receives.
//
// The handlers take what the window messages carry: the key-state word (1 = left button only)
// and the pointer position relative to the control in layout units, signed 16-bit; a move and
// every other message also take the message itself, for a holder to pass on. The Qt mouse
// events are translated into these calls; tests and holders may call them directly.
class uo_picbutton2 : public platform::win::PictureBox {
    Q_OBJECT

public:
    explicit uo_picbutton2(QWidget *parent = nullptr);
    ~uo_picbutton2() override;

    // True while the control holds the capture that it took itself.
    bool ib_mousecaptured = false;
    QString is_picnormal;
    QString is_picdisabled;
    QString is_picmouseover;
    QString is_picclickdown;
    // 0 normal, 1 hover, 2 pressed.
    qint16 in_state = 0;
    // Decides only which picture comes back when the pointer moves off the control.
    bool b_enabled = true;

    // Width and height in layout units, which the positions of the handlers are compared with.
    int unitWidth() const;
    int unitHeight() const;

    virtual long mousemove(quint32 flags, int xpos, int ypos, const platform::win::Message &message);
    // A move as the window system would send it for that position.
    long mousemove(quint32 flags, int xpos, int ypos);
    virtual long lbuttondown(quint32 flags, int xpos, int ypos);
    virtual long lbuttonup(quint32 flags, int xpos, int ypos);
    // Every other message. 1 when handled, else 0.
    virtual long other(const platform::win::Message &message);
    // The click, posted by lbuttonup; nothing of its own.
    virtual void clicked() {}

protected:
    bool event(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    bool outside(int xpos, int ypos) const;
    void takeCapture();
    void releaseOwnCapture();
    void postClicked();
    void showPicture(const QString &name);
    long dispatchMouse(quint32 message, QMouseEvent *event);
};
