#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

class QWidget;

// Colour-key transparency: one colour of a control shows what lies beneath it. What lies beneath
// is rendered from the parent (its own painting and the siblings under the control), not read
// back from the screen, so it is right before the window is shown and while it is covered.
namespace platform::win {

// The parent's painting under area (in the parent's pixels) as it would look without control
// and the siblings above it. Null without a parent.
QImage renderBeneath(const QWidget *control, const QRect &area);

// pixels with every pixel of exactly key replaced by background's pixel at the same place;
// pixels outside background keep their colour.
QImage applyColourKey(const QImage &pixels, const QImage &background, QColor key);

} // namespace platform::win
