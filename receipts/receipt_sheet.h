#pragma once

#include <QAbstractScrollArea>
#include <QPointer>
#include <QRect>
#include <QSize>

#include <vector>

class QWidget;

namespace platform::dataview { class DataStore; class DataView; }

// Where a receipt sheet's visible controls go for a window size, in layout units. The form keeps
// its full size unless the backdrop is narrower (lower) than that full size; then the form's
// place is reduced to the backdrop, less a margin, and never overhangs it. The same size always
// gives the same layout: a form compared in the size the last layout left it would take its full
// size again at the second layout of a small window and lie under the buttons. The buttons and
// the grid keep their design sizes. The entry window and the browser share the rule and differ
// only in their row of buttons.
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
    QRect dw_1;                  // the form's place: the whole form, or the part of it in view
    QRect dw_2;                  // the item grid, as it lies with the form scrolled to its top left
    std::vector<QRect> buttons;  // cb_1 (rightmost) first, then cb_2 ... leftwards
    QRect ole_bottomson;         // its width may be zero or less for a narrow window

    // Button cb_n, n from 1.
    QRect button(int n) const { return buttons.at(std::size_t(n - 1)); }
};

// `window` is the sheet's size.
SheetLayout layoutSheet(QSize window, const ButtonRow &row = kEntryButtons);

// The form and the grid over it on the form's place of the layout. A place smaller than the form
// does not cut the form: it shows part of it and scrolls, the grid with the form, by its bars and
// the wheel, and brings a field that takes the focus (by a key, after a refusal, from a message
// that names it) into view, so that nothing is typed into a field out of sight. Where the whole
// form fits there is nothing to scroll and no bar.
//
// Inside the pane the form and the grid keep the sheet's coordinates (their geometry is where the
// layout puts them on the sheet, as if nothing were scrolled); only what shows moves.
class FormPane : public QAbstractScrollArea {
    Q_OBJECT
public:
    // Takes the form and the grid into the pane, the grid in front of the form. The views' own
    // scrolling is not used: a sheet of paper moves as a whole.
    FormPane(QWidget *sheet, platform::dataview::DataView *form, platform::dataview::DataView *grid);

    // Puts the pane on the form's place and the form and the grid where the layout puts them.
    void place(const SheetLayout &layout);

    // Scrolls as little as it takes to show `area` (the sheet's coordinates, unscrolled), its top
    // left first where it is larger than the pane.
    void ensureVisible(const QRect &area);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateRanges();
    void placeContents();
    void focusMoved(QWidget *now);
    void showFocusedField();

    QWidget *m_contents;
    platform::dataview::DataView *m_form;
    platform::dataview::DataView *m_grid;
    QPoint m_origin;                  // the form's place on the sheet, in pixels
    QSize m_formSize;                 // the whole form, in pixels
    QPointer<QWidget> m_field;        // the editor that has the focus, followed as it is placed
    QPointer<QWidget> m_focus;        // the part of it that has the focus, which takes the keys
    bool m_paging = false;            // the last key paged the sheet away from the field
};

// What the entry window and the browser show alike of a receipt's form and item grid, besides
// the layout: the fields, the total's boxes and the grid's columns named as a person calls them,
// for messages and screen readers alike (the form's labels are numbered, t_1 ..., not named after
// the fields, so the view cannot find them itself), the two views named, the total told as it
// changes; and the names the receipt prints shown as it prints them, narrowed into their boxes,
// cut only where the paper cuts them, a name so cut reading whole as its tooltip.
void showReceiptViews(platform::dataview::DataView &form, platform::dataview::DataView &grid);

// Reads afresh, from the form's transaction, the lists of the form's drop-downs that hold whole
// tables (departments, payment methods, auditors, doctors, hospital kinds): the entry window for
// each receipt, the browser as it opens while a screen reader listens. A screen reader is offered
// the lists a window has read; its questions never read one.
void readFormLists(platform::dataview::DataStore &form);

// The controls the layout moves; buttons from cb_1 (rightmost) on, as many as the row has.
struct SheetControls {
    QWidget *st_1;
    FormPane *form;
    std::vector<QWidget *> buttons;
    QWidget *ole_bottomson;
};

// Lays the sheet out for its size and moves the controls there.
SheetLayout placeSheet(const SheetControls &controls, QSize window, const ButtonRow &row = kEntryButtons);

} // namespace receipts
