#pragma once

#include <QRect>
#include <QSize>

namespace platform::ui {

// Window and control geometry is written in layout units, which follow the screen's font size:
// at 96 dpi one unit is 7/32 of a pixel across and 1/4 of a pixel down. Window code keeps its
// arithmetic in units and converts only where Qt needs pixels. Results round to the nearest
// pixel (or unit), halves away from zero.
int unitsToPixelsX(int units);
int unitsToPixelsY(int units);
int pixelsToUnitsX(int pixels);
int pixelsToUnitsY(int pixels);

// Each of x, y, width and height converts on its own, so a control's pixel size depends only on
// its size in units, never on where it sits.
QRect unitsToPixels(int x, int y, int width, int height);
QRect unitsToPixels(const QRect &units);
QSize unitsToPixels(const QSize &units);
QRect pixelsToUnits(const QRect &pixels);
QSize pixelsToUnits(const QSize &pixels);

// The dots per inch the conversion uses: the primary screen's logical dpi, or what
// setLayoutDpi fixed. Without a screen (no application yet) it is 96.
qreal layoutDpiX();
qreal layoutDpiY();
void setLayoutDpi(qreal dpiX, qreal dpiY);

// Fixes the dpi while it lives, so that sizes do not depend on the machine running the tests.
class FixedLayoutDpi {
public:
    FixedLayoutDpi(qreal dpiX, qreal dpiY);
    ~FixedLayoutDpi();
    FixedLayoutDpi(const FixedLayoutDpi &) = delete;
    FixedLayoutDpi &operator=(const FixedLayoutDpi &) = delete;

private:
    bool m_wasFixed;
    qreal m_previousX;
    qreal m_previousY;
};

} // namespace platform::ui
