#include "platform/win/window_region.h"

#include <QPainterPath>
#include <QPolygonF>
#include <QVariant>
#include <QWidget>

namespace platform::win {

namespace {

constexpr const char *rectProperty = "_quillon_region_rect";
constexpr const char *ellipseProperty = "_quillon_region_ellipse";

} // namespace

QRegion RoundRectRegion::region() const
{
    if (rect.isEmpty())
        return {};
    if (ellipse.width() <= 0 || ellipse.height() <= 0)
        return QRegion(rect);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect), ellipse.width() / 2.0, ellipse.height() / 2.0);
    return QRegion(path.toFillPolygon().toPolygon()).intersected(rect);
}

RoundRectRegion createRoundRectRegion(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight)
{
    // Right and bottom lie outside, as for every rectangle the region calls take.
    return {QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).normalized(),
            QSize(qMax(0, ellipseWidth), qMax(0, ellipseHeight))};
}

void setWindowRegion(QWidget *window, const RoundRectRegion &region, bool redraw)
{
    if (!window)
        return;
    window->setProperty(rectProperty, region.rect);
    window->setProperty(ellipseProperty, region.ellipse);
    window->setMask(region.region());
    if (redraw)
        window->update();
}

RoundRectRegion windowRegion(const QWidget *window)
{
    if (!window)
        return {};
    return {window->property(rectProperty).toRect(), window->property(ellipseProperty).toSize()};
}

} // namespace platform::win
