/*
 * Converts between layout units and pixels through a scale taken from the layout dpi, which comes
 * from a process-wide override or the primary screen. setLayoutDpi and FixedLayoutDpi write that
 * override; every conversion reads it anew, so a change affects only later conversions.
 */
#include "platform/ui/units.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace platform::ui {

namespace {

constexpr qreal BaseDpi = 96.0;
// Pixels per unit at 96 dpi.
constexpr qreal UnitX = 7.0 / 32.0;
constexpr qreal UnitY = 1.0 / 4.0;

struct DpiOverride {
    bool fixed = false;
    qreal x = BaseDpi;
    qreal y = BaseDpi;
};

DpiOverride &dpiOverride()
{
    static DpiOverride value;
    return value;
}

QScreen *screen()
{
    // A program with no application, or only a QCoreApplication, has no screen here, and the dpi
    // falls back to 96.
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen()
                                                                         : nullptr;
}

int roundToInt(qreal value)
{
    // lround takes halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    return static_cast<int>(std::lround(value));
}

qreal scaleX()
{
    return UnitX * layoutDpiX() / BaseDpi;
}

qreal scaleY()
{
    return UnitY * layoutDpiY() / BaseDpi;
}

} // namespace

qreal layoutDpiX()
{
    if (dpiOverride().fixed)
        return dpiOverride().x;
    QScreen *s = screen();
    return s ? s->logicalDotsPerInchX() : BaseDpi;
}

qreal layoutDpiY()
{
    if (dpiOverride().fixed)
        return dpiOverride().y;
    QScreen *s = screen();
    return s ? s->logicalDotsPerInchY() : BaseDpi;
}

void setLayoutDpi(qreal dpiX, qreal dpiY)
{
    // Stays fixed from then on; only a FixedLayoutDpi destructor that restores an unfixed state
    // returns to following the screen.
    dpiOverride() = {true, dpiX, dpiY};
}

int unitsToPixelsX(int units)
{
    return roundToInt(units * scaleX());
}

int unitsToPixelsY(int units)
{
    return roundToInt(units * scaleY());
}

int pixelsToUnitsX(int pixels)
{
    // The round trip is not exact: 1 px across gives 4.57, so 5 units, and 5 units give 1.09, so 1
    // px.
    return roundToInt(pixels / scaleX());
}

int pixelsToUnitsY(int pixels)
{
    return roundToInt(pixels / scaleY());
}

QRect unitsToPixels(int x, int y, int width, int height)
{
    return QRect(unitsToPixelsX(x), unitsToPixelsY(y), unitsToPixelsX(width), unitsToPixelsY(height));
}

QRect unitsToPixels(const QRect &units)
{
    return unitsToPixels(units.x(), units.y(), units.width(), units.height());
}

QSize unitsToPixels(const QSize &units)
{
    return QSize(unitsToPixelsX(units.width()), unitsToPixelsY(units.height()));
}

QRect pixelsToUnits(const QRect &pixels)
{
    return QRect(pixelsToUnitsX(pixels.x()), pixelsToUnitsY(pixels.y()), pixelsToUnitsX(pixels.width()),
                 pixelsToUnitsY(pixels.height()));
}

QSize pixelsToUnits(const QSize &pixels)
{
    return QSize(pixelsToUnitsX(pixels.width()), pixelsToUnitsY(pixels.height()));
}

FixedLayoutDpi::FixedLayoutDpi(qreal dpiX, qreal dpiY)
    : m_wasFixed(dpiOverride().fixed), m_previousX(dpiOverride().x), m_previousY(dpiOverride().y)
{
    setLayoutDpi(dpiX, dpiY);
}

FixedLayoutDpi::~FixedLayoutDpi()
{
    dpiOverride() = {m_wasFixed, m_previousX, m_previousY};
}

} // namespace platform::ui
