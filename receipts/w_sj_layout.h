#pragma once

#include <QRect>
#include <QSize>

// Where the receipt sheet's visible controls go for a window size, in layout units. The form
// keeps its full size unless the backdrop is narrower (lower) than the form as it stands, so a
// form reduced once is compared in its reduced size the next time; the buttons and the grid keep
// their design sizes.
namespace receipts {

constexpr QSize kFormFullSize{3657, 2160};
constexpr QSize kFormDesignSize{3657, 2140};
constexpr QSize kGridSize{3269, 548};
constexpr QSize kButtonSize{402, 84};
constexpr int kPaneHeight = 140;

struct SheetLayout {
    QRect st_1;          // the backdrop
    QRect dw_1;          // the form
    QRect dw_2;          // the item grid
    QRect cb_1, cb_2, cb_3;
    QRect ole_bottomson; // its width may be zero or less for a narrow window
};

// `window` is the sheet's size; `form` the form's size before this layout.
SheetLayout layoutSheet(QSize window, QSize form);

} // namespace receipts
