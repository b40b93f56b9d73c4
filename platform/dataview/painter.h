#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>

#include <functional>

class QPainter;

namespace platform::dataview {

class DataStore;

// What paintView draws and at what scale. The screen, the print preview and the printer all go
// through the same painter; only these options differ.
//
// Rows: with page > 0 the rows of that page (pages split the detail lines so that header, lines
// and footer fit in `height`); otherwise the lines from firstRow on, rowCount of them or, with
// rowCount < 0, as many as fit in `height` (all of them when height is 0). For an n-up view a
// line holds nup.across rows, so firstRow is rounded down to the first row of its line.
struct PaintOptions {
    long firstRow = 1;
    long rowCount = -1;
    int page = 0;

    // Target resolution; 0 uses the layout dpi of platform/ui/units.h (the screen's, or the one a
    // test fixed). A printer passes its own, e.g. 600.
    qreal dpiX = 0;
    qreal dpiY = 0;

    // Where the view's top-left corner lands on the painter, in device pixels.
    QPointF origin;
    // Area available, in device pixels; 0 is unbounded. The footer sits at the bottom of a
    // bounded height.
    qreal width = 0;
    qreal height = 0;

    // Pixels of the detail area scrolled away above the first painted line (screen only).
    qreal scrollY = 0;

    // Printing: no editor and no focus mark; the row-dependent expressions are evaluated alike.
    bool forPrint = false;

    // On screen, for a view that shows what a printed form prints (the receipt form and its item
    // grid): the text the paper prints for an object's value in a row, the value whole or what
    // fits with the mark where the paper cuts it. The painter draws that text, narrowed into the
    // object's box as far as it must be, so that screen and paper read alike. Unset, or a null
    // answer: the value is drawn as any other. The view showing the store passes its own
    // (DataView::printedText).
    std::function<QString(const QString &object, long row, const QString &value)> printedText;
};

// Paints the bands and objects of the store's view for the chosen rows.
void paintView(QPainter &painter, const DataStore &store, const PaintOptions &options);

// The number of pages at options.height (1 when the height is unbounded or the store is empty).
int pageCount(const DataStore &store, const PaintOptions &options);

// The first row and the number of rows on a page (1-based page).
struct RowRange {
    long first = 1;
    long count = 0;
};
RowRange pageRows(const DataStore &store, const PaintOptions &options, int page);

// Where an object of the view is drawn for a row, in device pixels, under the same options as
// paintView: header, footer and summary objects ignore the row; a detail object of a row not
// painted under these options gives an empty rectangle. Hidden objects still have their place.
QRectF objectRect(const DataStore &store, const PaintOptions &options, const QString &objectName, long row);

// The whole text of a value that paintView, under the same options, draws cut with a mark where
// the rest would be (by the box, or as the paper prints it: see PaintOptions::printedText), so that
// it can still be read whole; null when the object for that row shows its text whole (narrowed
// or not), shows none, or is not drawn.
QString cutText(const DataStore &store, const PaintOptions &options, const QString &objectName, long row);

} // namespace platform::dataview
