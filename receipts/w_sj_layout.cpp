#include "receipts/w_sj_layout.h"

namespace receipts {

SheetLayout layoutSheet(QSize window, QSize form)
{
    const int W = window.width();
    const int H = window.height();
    SheetLayout l;
    l.st_1 = QRect(14, 8, W - 60, H - 270);
    const int formWidth = l.st_1.width() < form.width() ? l.st_1.width() - 20 : kFormFullSize.width();
    const int formHeight = l.st_1.height() < form.height() ? l.st_1.height() - 20 : kFormFullSize.height();
    const int formX = int(l.st_1.x() + (l.st_1.width() - formWidth) * 0.5);
    const int formY = int(l.st_1.y() + (l.st_1.height() - formHeight) * 0.5);
    l.dw_1 = QRect(formX, formY, formWidth, formHeight);
    l.dw_2 = QRect(QPoint(formX + 192, formY + 850), kGridSize);
    const int buttonY = l.st_1.y() + l.st_1.height() + 20;
    const int x1 = W - kButtonSize.width() - 60;
    const int x2 = x1 - kButtonSize.width() - 30;
    const int x3 = x2 - kButtonSize.width() - 30;
    l.cb_1 = QRect(QPoint(x1, buttonY), kButtonSize);
    l.cb_2 = QRect(QPoint(x2, buttonY), kButtonSize);
    l.cb_3 = QRect(QPoint(x3, buttonY), kButtonSize);
    // QRect cannot hold a width below zero faithfully: setWidth keeps the number as given.
    l.ole_bottomson = QRect(l.st_1.x(), l.st_1.y() + l.st_1.height(), 0, kPaneHeight);
    l.ole_bottomson.setWidth(W - 3 * kButtonSize.width() - 150 - 914);
    return l;
}

} // namespace receipts
