#pragma once

#include <QRect>
#include <QtGlobal>

#include <type_traits>

// A rectangle in pixels laid out as the system's RECT: right and bottom lie just outside it.
struct st_rect {
    qint32 left = 0;
    qint32 top = 0;
    qint32 right = 0;
    qint32 bottom = 0;

    QRect toQRect() const { return QRect(left, top, right - left, bottom - top); }
};

static_assert(sizeof(st_rect) == 16 && std::is_standard_layout_v<st_rect>);
