#include "receipts/receipt_sheet.h"

#include "platform/ui/controls.h"

#include <algorithm>

namespace receipts {

SheetLayout layoutSheet(QSize window, const ButtonRow &row)
{
    const int W = window.width();
    const int H = window.height();
    SheetLayout l;
    l.st_1 = QRect(14, 8, W - 60, H - 270);
    const int formWidth = l.st_1.width() < kFormFullSize.width() ? l.st_1.width() - 20 : kFormFullSize.width();
    const int formHeight = l.st_1.height() < kFormFullSize.height() ? l.st_1.height() - 20 : kFormFullSize.height();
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

SheetLayout placeSheet(const SheetControls &controls, QSize window, const ButtonRow &row)
{
    const SheetLayout l = layoutSheet(window, row);
    // A pane of no width or less is simply not shown.
    auto put = [](QWidget *w, const QRect &r) { platform::ui::place(w, r.x(), r.y(), std::max(r.width(), 0), r.height()); };
    put(controls.st_1, l.st_1);
    put(controls.dw_1, l.dw_1);
    put(controls.dw_2, l.dw_2);
    for (std::size_t i = 0; i < controls.buttons.size() && i < l.buttons.size(); ++i)
        put(controls.buttons[i], l.buttons[i]);
    put(controls.ole_bottomson, l.ole_bottomson);
    return l;
}

} // namespace receipts
