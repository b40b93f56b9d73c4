#include "receipts/w_sj_layout.h"

namespace receipts {

SheetLayout layoutSheet(QSize window, QSize form, const ButtonRow &row)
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
    int x = W - kButtonSize.width() - 60;
    for (int i = 0; i < row.count; ++i) {
        l.buttons.emplace_back(QPoint(x, buttonY), kButtonSize);
        x -= kButtonSize.width() + row.spacing;
    }
    // QRect cannot hold a width below zero faithfully: setWidth keeps the number as given.
    l.ole_bottomson = QRect(l.st_1.x(), l.st_1.y() + l.st_1.height(), 0, kPaneHeight);
    l.ole_bottomson.setWidth(W - row.count * kButtonSize.width() - row.paneAllowance - 914);
    return l;
}

} // namespace receipts
