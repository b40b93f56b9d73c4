#pragma once

#include <QRect>
#include <QSize>

#include <vector>

class QWidget;

// Where a receipt sheet's visible controls go for a window size, in layout units. The form keeps
// its full size unless the backdrop is narrower (lower) than that full size; then it is reduced to
// the backdrop, less a margin, and never overhangs it. The same size always gives the same layout:
// a form compared in the size the last layout left it would take its full size again at the
// second layout of a small window and lie under the buttons. The buttons and the grid keep their
// design sizes. The entry window and the browser share the rule and differ only in their row of
// buttons.
namespace receipts {

constexpr QSize kFormFullSize{3657, 2160};
constexpr QSize kGridSize{3269, 548};
constexpr QSize kButtonSize{402, 84};
constexpr int kPaneHeight = 140;

// The buttons under the backdrop, right-aligned: how many, the gap between two of them, and what
// the bottom pane leaves free besides the buttons' widths and the 914 units of its right margin.
struct ButtonRow {
    int count;
    int spacing;
    int paneAllowance;
};
constexpr ButtonRow kEntryButtons{3, 30, 150};    // w_sj: 关闭, 打印, 新建
constexpr ButtonRow kBrowserButtons{7, 20, 230};  // w_sjgl: 关闭 ... 首页

struct SheetLayout {
    QRect st_1;                  // the backdrop
    QRect dw_1;                  // the form
    QRect dw_2;                  // the item grid
    std::vector<QRect> buttons;  // cb_1 (rightmost) first, then cb_2 ... leftwards
    QRect ole_bottomson;         // its width may be zero or less for a narrow window

    // Button cb_n, n from 1.
    QRect button(int n) const { return buttons.at(std::size_t(n - 1)); }
};

// `window` is the sheet's size.
SheetLayout layoutSheet(QSize window, const ButtonRow &row = kEntryButtons);

// The controls the layout moves; buttons from cb_1 (rightmost) on, as many as the row has.
struct SheetControls {
    QWidget *st_1, *dw_1, *dw_2;
    std::vector<QWidget *> buttons;
    QWidget *ole_bottomson;
};

// Lays the sheet out for its size and moves the controls there.
SheetLayout placeSheet(const SheetControls &controls, QSize window, const ButtonRow &row = kEntryButtons);

} // namespace receipts
