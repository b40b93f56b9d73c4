#pragma once

#include "platform/dataview/definition.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QList>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace platform::dataview {

class DataStore;
struct PaintOptions;

// Pixel geometry of a view at one resolution, shared by the painter and the view widget so that
// what is painted and what is hit, edited and reported by objectRect agree to the pixel. Every
// position converts on its own from the view's units (layout units or thousandths of a cm), as
// platform/ui/units.h does, so an object's size never depends on where it sits.
//
// A grid or crosstab whose definition says `fitcolumns` (the reports, the settings lists) shows
// every value whole: a column whose rows, header or totals hold a text wider than its box is made
// as wide as the widest of them and half an em more, so that it keeps clear of the next column's
// value; the objects above and below it that share its left edge widen with it, and what lies to
// its right moves along. The widths follow the rows: they are worked out from all of them once
// after each change and kept with the store. Geometry made from the definition alone knows no
// rows and fits nothing.
class ViewGeometry {
public:
    ViewGeometry(const ViewDef &def, qreal dpiX, qreal dpiY);  // a dpi of 0: the layout dpi
    ViewGeometry(const DataStore &store, qreal dpiX, qreal dpiY);

    qreal dpiY() const { return m_dpiY; }
    int x(double units) const;
    int y(double units) const;
    QRect rect(const ObjectDef &o) const;       // x, y, width, height of an object in its band

    int headerHeight() const { return m_header + m_header2; }  // header and header[2]
    int header1Height() const { return m_header; }
    int lineHeight() const { return m_detail; }                 // one detail band, at least 1 px
    int summaryHeight() const { return m_summary; }
    int footerHeight() const { return m_footer; }
    int contentWidth() const { return m_width; }                // right edge of the rightmost object

    // n-up: a detail line shows `across` rows; row r (1-based) lies on line (r-1) div across
    // (0-based) in copy ((r-1) mod across) + 1. Other layouts have one row per line.
    int across() const { return m_across; }
    long lineCount(long rows) const { return (rows + m_across - 1) / m_across; }
    long lineOf(long row) const { return (row - 1) / m_across; }
    int copyOf(long row) const { return int((row - 1) % m_across) + 1; }
    // The copy an object shows in an n-up view (its `copy`, 1 for columns without one), 0 for an
    // object drawn once per line.
    int objectCopy(const ObjectDef &o) const;
    static QString bandOf(const ObjectDef &o);  // lower case; detail when the object names none

    // Radio-button columns whose options need more room than their box are widened so that every
    // caption shows whole; in a grid what lies to the right of such a column moves along, in
    // other layouts the options reach past the box. widening() is an object's extra width and
    // shift() how far an object starting at pixel x moves (grids only), both in pixels.
    int widening(const ObjectDef &o) const { return m_widen.value(&o); }
    int shift(int x) const;
    int left(const ObjectDef &o, double xUnits) const { const int px = x(xUnits); return px + shift(px); }

private:
    int bandPx(const ViewDef &def, const QString &band) const;
    void widenRadioColumns(const ViewDef &def);
    void fitColumns(const DataStore &store);
    QVariantList measureFit(const DataStore &store) const;
    void measureWidth(const ViewDef &def);

    bool m_cm = false;
    qreal m_dpiX = 96, m_dpiY = 96;
    int m_header = 0, m_header2 = 0, m_detail = 1, m_summary = 0, m_footer = 0, m_width = 0;
    int m_across = 1;
    QHash<const ObjectDef *, int> m_widen;
    QList<std::pair<int, int>> m_shifts;  // grids: right edge of a widened column, pixels added
};

// Where the painted rows and bands lie for a set of paint options: the one reckoning of
// scrolling and paging that paintView, objectRect and the widget's hit test share. Nothing here
// visits rows outside the visible range, so its cost does not grow with the store.
struct PaintPlan {
    long rows = 0;           // rows in the store
    long firstLine = 0;      // 0-based detail lines painted: [firstLine, endLine)
    long endLine = 0;
    qreal lineTop0 = 0;      // y of line 0 of the range's reckoning (may lie far above)
    qreal detailTop = 0;     // the detail area, between header and footer
    qreal detailBottom = 0;
    qreal summaryTop = -1;   // < 0: the summary is not painted
    qreal footerTop = 0;
    qreal x0 = 0;            // left edge of the view
    qreal y0 = 0;            // top edge of the view

    qreal lineTop(long line) const { return lineTop0 + qreal(line) * lineHeight; }
    int lineHeight = 1;
};
PaintPlan planPaint(const DataStore &store, const ViewGeometry &g, const PaintOptions &options);

// A property as it applies to a row: "default<TAB>expression" is the expression's value for the
// row, or the default when the expression gives null; any other text is itself.
QVariant rowProperty(const DataStore &store, const Attributes &attrs, const QString &key, long row);
bool rowVisible(const DataStore &store, const ObjectDef &o, long row);
// A colour property for a row; false when it is absent or names no colour.
bool rowColor(const DataStore &store, const Attributes &attrs, const QString &key, long row, QColor *color);

// A code table "shown<TAB>stored/shown<TAB>stored/" as pairs in order.
struct CodeEntry {
    QString shown;
    QString stored;
};
QList<CodeEntry> parseCodeTable(const QString &values);
// Whether a value is the stored value written as text (numbers compare as numbers).
bool sameValue(const QVariant &value, const QString &stored);

// What a column object shows for a row as text: the code table's shown text, the drop-down
// view's display column, the formatted value; stars for a password.
QString columnDisplayText(const DataStore &store, const ObjectDef &o, long row);

// A computed field's value for a row. Outside the rows (the header, summary or footer of a view
// with no rows) what does not depend on a row still counts: sum(x for all) and count(x for all)
// of no rows are 0.
QVariant computedValue(const DataStore &store, const ObjectDef &o, long row);
// What a computed field shows for a row: its value in the field's format.
QString computedDisplayText(const DataStore &store, const ObjectDef &o, long row);

// Whether a detail-band object is drawn once even when the view has no rows: what lies in the
// background or foreground layer (0 or 2) and needs no row's value, such as a placeholder picture.
bool drawnWithoutRows(const ObjectDef &o);

// Where the options of a radio-button column go inside its box: `radiobuttons.columns` options
// per line, the lines sharing the box's height. Each option is given the width it needs (its
// mark, its whole caption and a gap): while every option fits an equal share of the box the
// columns are equal, as the definitions were drawn; otherwise each column is as wide as its
// widest option needs and the options run on past the box rather than cut their captions.
QList<QRectF> radioCells(const QRectF &box, int perLine, const QList<qreal> &needs);
int radioColumns(const ColumnDef &c);
// The side of an option's mark in a box of that height, and what each option needs as the painter
// draws it: the mark, a gap, the caption and a gap as wide as the mark before the next one.
qreal radioMarkSide(const ViewGeometry &g, const ColumnDef &c, int options, qreal boxHeight);
QList<qreal> radioNeeds(const QList<CodeEntry> &options, const QFontMetricsF &metrics, qreal markSide);

// How a text sits in its box as the painter draws it. Boxes were sized for the faces the
// definitions name; a text that fits its box's width is one line as it is. A box one line high
// whose text is at most a little too wide for it (an 18-digit social-security number in a box
// sized for seventeen) shows the text whole, drawn narrower by `scale`. A line too wide for that
// is never cut silently: drawn as narrow as it goes, it shows what fits and a mark where the rest
// would be (Marked; see markedText). In a box of two lines or more a text wraps anywhere (narrow
// boxes hold vertical labels), and the box shows the lines that fit in it whole, at least the
// first: `lines` of them, of `lineHeight` each; when more would follow, the last line shown ends
// in the mark.
struct TextFit {
    enum Kind { OneLine, Narrowed, Wrapped, Marked };
    Kind kind = OneLine;
    qreal scale = 1;       // Narrowed and Marked: the horizontal scale, kNarrowestText or more
    int lines = 1;         // Wrapped: the lines shown
    qreal lineHeight = 0;
};
constexpr qreal kNarrowestText = 0.88;
// A text the paper prints (see PaintOptions::printedText) is already what may show: one line of it
// narrows as far as its box needs, `narrowest` 0, and is never marked again.
TextFit fitText(const QFontMetricsF &metrics, const QSizeF &box, const QString &text, qreal narrowest = kNarrowestText);
// What a line too wide for `room` pixels shows: a number as a row of "#" filling the room, since
// its first digits alone would read as another amount; any other text as much of its start as
// fits, followed by "…".
QString markedText(const QFontMetricsF &metrics, qreal room, const QString &text, bool number);

// Where a column or computed field sets its value inside its box: a pixel in from each side, so
// that values keep clear of the grid's rules and of the next column's value, and inside a
// bordered field clear of the border too.
QRectF valueArea(const DataStore &store, const ViewGeometry &g, const ObjectDef &o, const QRectF &box, long row);

// The font an object's attributes name (face, height in points when negative or in the view's
// units, weight, italic ...) at the geometry's resolution, for a row of the store; without a store
// row expressions count with their defaults.
QFont objectFont(const Attributes &attrs, const ViewGeometry &g, const DataStore *store = nullptr, long row = 0);

} // namespace platform::dataview
