#include "platform/win/transparency.h"

#include <QPainter>
#include <QWidget>

namespace platform::win {

QImage renderBeneath(const QWidget *control, const QRect &area)
{
    QWidget *parent = control ? control->parentWidget() : nullptr;
    if (!parent || area.isEmpty())
        return {};
    QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // The parent's own painting first, then each sibling that lies below the control.
    parent->render(&image, QPoint(), QRegion(area), QWidget::DrawWindowBackground);
    QPainter painter(&image);
    for (QObject *child : parent->children()) {
        if (child == control)
            break;
        auto *sibling = qobject_cast<QWidget *>(child);
        if (!sibling || sibling->isWindow() || sibling->isHidden() || !sibling->geometry().intersects(area))
            continue;
        sibling->render(&painter, sibling->pos() - area.topLeft(), QRegion(),
                        QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
    return image;
}

QImage applyColourKey(const QImage &pixels, const QImage &background, QColor key)
{
    QImage result = pixels.convertToFormat(QImage::Format_ARGB32);
    const QImage beneath = background.convertToFormat(QImage::Format_ARGB32);
    const QRgb keyRgb = key.rgb();
    const int width = qMin(result.width(), beneath.width());
    const int height = qMin(result.height(), beneath.height());
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(result.scanLine(y));
        const auto *under = reinterpret_cast<const QRgb *>(beneath.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            if (line[x] == keyRgb)
                line[x] = under[x];
        }
    }
    return result;
}

} // namespace platform::win
