/*
 * Sets up a label from a Design (size converted from layout units to pixels, face, point size,
 * optional sans-serif hint, text and enabled state) and paints it without filling any background
 * of its own.
 */
#include "effects/transparent_static_text.h"

#include "platform/ui/units.h"

#include <QPalette>

TransparentStaticText::TransparentStaticText(QWidget *parent, const Design &design) : QLabel(parent)
{
    resize(platform::ui::unitsToPixels(design.size));
    QFont font(design.face);
    if (design.swiss)
        font.setStyleHint(QFont::SansSerif);
    font.setPointSize(design.points);
    font.setWeight(QFont::Normal);
    setFont(font);
    setText(design.text);
    setFocusPolicy(Qt::NoFocus);
    // A switched-off text keeps the window-text colour.
    QPalette own = palette();
    own.setColor(QPalette::Disabled, QPalette::WindowText, own.color(QPalette::Active, QPalette::WindowText));
    setPalette(own);
    setEnabled(design.enabled);
    setAutoFillBackground(false);
}

void TransparentStaticText::paintEvent(QPaintEvent *event)
{
    // A paint that arrives while QLabel's own paint is still running returns without drawing
    // anything.
    if (ib_painting)
        return;
    ib_painting = true;
    QLabel::paintEvent(event);
    ib_painting = false;
}
