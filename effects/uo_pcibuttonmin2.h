#pragma once

#include "controls/uo_pcibuttonmin.h"
#include "controls/uo_picbutton2.h"
#include "controls/uo_tooltip.h"
#include "platform/ui/window_core.h"

#include <QColor>
#include <QString>
#include <QWidget>

// The picture-only button of the pop-up windows: one picture p_1 that shows s_up1, or s_up2
// while the pointer is over it or presses it, with the tip s_tag; no caption. The container
// sets the strings before the button is made (the Design) or later followed by ue_flash, and
// connects to clicked(), which a click emits through the user event ue_clicked:
//     connect(uo_2, &uo_pcibuttonmin2::clicked, this, [this] { close(); });
// ue_enabled(false) shows s_up3 until the pointer next passes; it blocks nothing.
class uo_pcibuttonmin2 : public QWidget, public platform::ui::WindowCore {
    Q_OBJECT

public:
    // The picture-button family's design values; s_text is kept but shown nowhere.
    using Design = uo_pcibuttonmin::Design;

    explicit uo_pcibuttonmin2(QWidget *parent = nullptr, const QString &name = QStringLiteral("uo_pcibuttonmin2"),
                              const Design &design = {});

    QString s_up1;
    QString s_up2;
    QString s_up3;
    QString s_tag;
    // Kept for containers that set it; the button has no caption to show it.
    QString s_text;

    uo_picbutton2 *p_1 = nullptr;
    uo_tooltip tooltip;

    // Applies s_up1, s_up2 and s_tag to the picture again; it shows s_up1 at once.
    virtual void ue_flash();
    // true: s_up1; false: s_up3. Nothing else changes.
    virtual void ue_enabled(bool b_enabled);
    // What a click runs (also by its name, for whoever triggers the event so): emits clicked().
    void ue_clicked() { emit clicked(); }

    bool tipRegistered() const { return m_tipRegistered; }

    static QColor baseColour() { return QColor(247, 245, 230); }

signals:
    void clicked();

private:
    void pictureMoved(const platform::win::Message &message);

    bool m_tipRegistered = false;
};
