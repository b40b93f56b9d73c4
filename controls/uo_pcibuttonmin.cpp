#include "controls/uo_pcibuttonmin.h"

uo_pcibuttonmin::uo_pcibuttonmin(QWidget *parent, const QString &name, const Design &design)
    : CaptionPictureButton(parent, name, {QSize(357, 124), QRect(0, 0, 347, 128), QRect(114, 44, 219, 52), QString()})
{
    s_up1 = design.s_up1;
    s_up2 = design.s_up2;
    s_up3 = design.s_up3;
    s_tag = design.s_tag;
    s_text = design.s_text;
    // A null argument counts as false.
    setEvent(QStringLiteral("ue_enabled"), [this](const QVariantList &args) {
        const QVariant value = args.value(0);
        ue_enabled(!value.isNull() && value.toBool());
    });
    constructor();
}

void uo_pcibuttonmin::ue_enabled(bool b_enabled)
{
    p_1->b_enabled = b_enabled;
    p_1->setPictureName(b_enabled ? s_up1 : s_up3);
}
