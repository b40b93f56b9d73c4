#include "controls/uo_pcibutton.h"

uo_pcibutton::uo_pcibutton(QWidget *parent, const QString &name, const Design &design)
    : CaptionPictureButton(parent, name,
                           {QSize(475, 156), QRect(0, 0, 457, 136), QRect(165, 48, 265, 52), QStringLiteral("bback2.bmp")})
{
    s_up1 = design.s_up1;
    s_up2 = design.s_up2;
    s_tag = design.s_tag;
    s_text = design.s_text;
    constructor();
}
