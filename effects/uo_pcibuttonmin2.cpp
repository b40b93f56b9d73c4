/*
 * Builds the picture button. It copies the Design's strings, makes the hooked picture p_1,
 * registers the three named user events and fills the base colour, then applies the pictures
 * through ue_flash. Moves over p_1 drive the tooltip, and a click triggers ue_clicked, which ends
 * in clicked().
 */
#include "effects/uo_pcibuttonmin2.h"

#include "controls/hooked_picture.h"
#include "platform/ui/units.h"

#include <QPalette>

uo_pcibuttonmin2::uo_pcibuttonmin2(QWidget *parent, const QString &name, const Design &design)
    : QWidget(parent), WindowCore(this, name), s_up1(design.s_up1), s_up2(design.s_up2), s_up3(design.s_up3),
      s_tag(design.s_tag), s_text(design.s_text)
{
    setDesignSize(119, 100);
    setCursor(Qt::PointingHandCursor);

    // The first callback receives each move message of the picture. The second turns a click into
    // the named event ue_clicked.
    p_1 = new HookedPicture(this, [this](const platform::win::Message &message) { pictureMoved(message); }, [this] { trigger(QStringLiteral("ue_clicked")); });
    p_1->setObjectName(QStringLiteral("p_1"));
    p_1->setGeometry(platform::ui::unitsToPixels(0, 0, 110, 96));
    p_1->setCursor(Qt::PointingHandCursor);

    setEvent(QStringLiteral("ue_flash"), [this] { ue_flash(); });
    setEvent(QStringLiteral("ue_clicked"), [this] { ue_clicked(); });
    // A null argument counts as false.
    setEvent(QStringLiteral("ue_enabled"), [this](const QVariantList &args) {
        const QVariant value = args.value(0);
        ue_enabled(!value.isNull() && value.toBool());
    });

    setAutoFillBackground(true);
    QPalette own = palette();
    own.setColor(QPalette::Window, baseColour());
    setPalette(own);
    // This runs last, after p_1 exists, because it writes straight into the picture.
    ue_flash();
}

void uo_pcibuttonmin2::ue_flash()
{
    p_1->setPictureName(s_up1);
    p_1->is_picnormal = s_up1;
    p_1->is_picdisabled = s_up1;
    p_1->is_picmouseover = s_up2;
    p_1->is_picclickdown = s_up2;
    p_1->tag = s_tag;
}

void uo_pcibuttonmin2::ue_enabled(bool b_enabled)
{
    p_1->setPictureName(b_enabled ? s_up1 : s_up3);
}

void uo_pcibuttonmin2::pictureMoved(const platform::win::Message &message)
{
    // A blank or whitespace-only tag shows no tip and registers nothing.
    if (s_tag.trimmed().isEmpty())
        return;
    // One registration for the button's life: the text is the tag of its first move.
    if (!m_tipRegistered)
        m_tipRegistered = tooltip.controlregister(p_1, p_1->tag, 0) >= 1;
    tooltip.showtip(p_1, message);
}
