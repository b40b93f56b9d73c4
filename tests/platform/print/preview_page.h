#pragma once

// A page of the paper as the preview draws it, at the printer's 180 dots per inch, to lay over
// what the printer was sent (escp_reading::previewMismatches).

#include "platform/print/paper.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

inline QImage previewPage(const platform::print::Paper &paper, int page = 0)
{
    constexpr double dpi = 180;
    // Wide enough for every word, whatever the view says its page is.
    double width = paper.pageInches.width(), height = paper.pageInches.height();
    for (const platform::print::PaperWord &w : paper.words) {
        width = std::max(width, w.left() + w.width() + 0.1);
        height = std::max(height, (w.y180 + 24) / dpi);
    }
    QImage image(int(std::ceil(width * dpi)), int(std::ceil(height * dpi)), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    platform::print::paintPaper(painter, paper, page, dpi);
    painter.end();
    return image;
}
