#pragma once

#include "controls/static_text.h"
#include "controls/uo_picbutton2.h"
#include "controls/uo_tooltip.h"
#include "platform/ui/window_core.h"

#include <QColor>
#include <QKeySequence>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

// What uo_pcibutton and uo_pcibuttonmin share: a caption st_1 lying over a four-state picture
// p_1, and a tooltip. The container gives the pictures, the caption and the tip through the
// public strings, which the button applies when it is made and again on ue_flash, and connects
// to the button's clicked() signal:
//     connect(uo_4, &uo_pcibutton::clicked, this, [this] { ... });
// A click on the caption or the picture runs the user event ue_clicked, which emits clicked();
// the button itself never asks whether a click is allowed. Moving over the picture turns the caption background lighter for
// good and shows the tip of s_tag unless it is blank.
//
// A container that lets the keyboard reach the button gives it a focus policy: the button then
// shows a focus mark while it has the focus, and Space or Return presses it while it is enabled,
// as a click does.
class CaptionPictureButton : public QWidget, public platform::ui::WindowCore {
    Q_OBJECT

public:
    // Normal picture, picture while the pointer is over or presses the picture, tip, caption.
    QString s_up1;
    QString s_up2;
    QString s_tag;
    QString s_text;
    // The key that presses the button from anywhere in its window, when its container gives it
    // one: a screen reader says it with the button. The container does the pressing.
    QKeySequence shortcutKey;

    StaticText *st_1 = nullptr;
    uo_picbutton2 *p_1 = nullptr;
    uo_tooltip tooltip;

    // Applies the public strings to the picture and the caption again.
    virtual void ue_flash();
    // What a click runs (also by its name, for whoever triggers the event so): emits clicked().
    void ue_clicked() { emit clicked(); }

    static QColor baseColour() { return QColor(247, 245, 230); }
    static QColor hoverColour() { return QColor(250, 249, 240); }

signals:
    void clicked();

protected:
    struct Layout {
        QSize button;      // layout units, as everything here
        QRect picture;
        QRect caption;
        QString designPicture;
    };

    CaptionPictureButton(QWidget *parent, const QString &name, const Layout &layout);

    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

    // The button's constructor script; the class that sets the public strings runs it once
    // they are in place.
    void constructor();
    // The picture p_1 shows as switched off.
    virtual QString disabledPicture() const { return s_up1; }

private:
    void applyProperties();
    void pictureMoved(const platform::win::Message &message);
    void setCaptionBackground(const QColor &colour);

    QWidget *m_focusMark = nullptr;
    bool m_tipRegistered = false;
    QString m_registeredTip;
    QSize m_registeredSize;
};
