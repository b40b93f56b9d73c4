#pragma once

#include <QRect>
#include <QRegion>
#include <QSize>

class QWidget;

// A window region: the part of a window that is drawn and takes the mouse. On Qt it is the
// widget's mask, which a top-level window's platform window follows as its shape.
namespace platform::win {

// A rectangle with corners cut by an ellipse of ellipse's width and height, in pixels (the
// rounded rectangle regions are built from). An ellipse of 0 in a direction keeps that
// direction's corners square.
struct RoundRectRegion {
    QRect rect;
    QSize ellipse;

    QRegion region() const;
};

RoundRectRegion createRoundRectRegion(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight);

// Replaces the window's region by region (the earlier one is dropped); redraw repaints now.
void setWindowRegion(QWidget *window, const RoundRectRegion &region, bool redraw);

// The rounded rectangle the window was last given, or an empty one when none.
RoundRectRegion windowRegion(const QWidget *window);

} // namespace platform::win
