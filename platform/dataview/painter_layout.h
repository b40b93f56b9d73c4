#pragma once

#include "platform/dataview/definition.h"

#include <QList>
#include <QRect>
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
class ViewGeometry {
public:
    ViewGeometry(const ViewDef &def, qreal dpiX, qreal dpiY);  // a dpi of 0: the layout dpi

    int x(double units) const;
    int y(double units) const;
    QRect rect(const Attributes &attrs) const;  // x, y, width, height of an object in its band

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

private:
    int bandPx(const ViewDef &def, const QString &band) const;

    bool m_cm = false;
    qreal m_dpiX = 96, m_dpiY = 96;
    int m_header = 0, m_header2 = 0, m_detail = 1, m_summary = 0, m_footer = 0, m_width = 0;
    int m_across = 1;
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

// Folders searched for picture files after the working directory; the compiled-in images last.

} // namespace platform::dataview
