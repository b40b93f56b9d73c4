/*
 * Hands the base class a fixed design: 402 by 64 layout units, enabled.
 */
#include "effects/uo_transparent_st.h"

uo_transparent_st::uo_transparent_st(QWidget *parent)
    : TransparentStaticText(parent, {QSize(402, 64), QStringLiteral("Arial"), 10, true, QString(), true})
{
}
