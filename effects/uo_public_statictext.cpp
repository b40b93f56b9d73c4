/*
 * Hands the base class a fixed design: 274 by 72 layout units, text "none", disabled.
 */
#include "effects/uo_public_statictext.h"

uo_public_statictext::uo_public_statictext(QWidget *parent)
    : TransparentStaticText(parent, {QSize(274, 72), QStringLiteral("宋体"), 9, false, QStringLiteral("none"), false})
{
}
