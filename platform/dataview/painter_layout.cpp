/*
 * Turns a view's definition and its data into pixel geometry: unit conversion, band heights,
 * object boxes, widenings, page splits and the lines a paint covers, plus the per-row property,
 * text and font helpers the painter shares. ViewGeometry is built from the definition alone or
 * from a store, and only the store form also widens columns to fit their data. That measurement is
 * kept in the store under a key naming both dpis. planPaint and the page functions combine a
 * geometry with PaintOptions. Many attributes may hold "fallback\texpression", and rowProperty
 * resolves them per row.
 */
#include "platform/dataview/painter_layout.h"

#include "platform/dataview/expression.h"
#include "platform/dataview/format.h"
#include "platform/dataview/painter.h"
#include "platform/dataview/store.h"
#include "platform/ui/units.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace platform::dataview {

namespace {

// Pixels stay well inside an int, so that a position plus a width plus a widening (each from a
// property anyone may assign) can never overflow; NaN is 0.
int roundPx(double v)
{
    // 2^29 bounds every pixel; a NaN fails the comparison and, not being below zero, yields 0,
    // while e.g. -1e12 yields -536870912 and 1e12 yields 536870912.
    constexpr double kLimit = 1 << 29;
    if (!(v > -kLimit))
        return v < 0 ? -int(kLimit) : 0;
    return int(std::lround(std::min(v, kLimit)));
}

// Widths of the characters of one font, so that the texts of many rows are measured by adding
// them up rather than each laid out. A text with anything but plain characters of the Basic
// Multilingual Plane (a surrogate pair, a combining mark) is measured whole.
class TextWidths {
public:
    // One cached advance per UTF-16 code unit; -1 marks a character not measured yet.
    explicit TextWidths(const QFont &font) : m_metrics(font), m_chars(0x10000, -1) {}

    qreal of(QStringView text)
    {
        qreal w = 0;
        for (const QChar c : text) {
            // Surrogates and combining marks do not add up per unit, so the whole text is laid out
            // instead.
            if (c.isSurrogate() || c.isMark())
                return exact(text.toString());
            // A reference into the cache, so the first measurement of a character is stored for
            // every later text.
            float &known = m_chars[c.unicode()];
            if (known < 0)
                known = float(m_metrics.horizontalAdvance(c));
            w += known;
        }
        return w;
    }
    qreal exact(const QString &text) const { return m_metrics.horizontalAdvance(text); }

private:
    QFontMetricsF m_metrics;
    std::vector<float> m_chars;
};

// The widest of the texts offered, measured by adding up characters; the widest of them is also
// laid out whole, and the larger of the two counts.
class Widest {
public:
    explicit Widest(TextWidths &widths) : m_widths(widths) {}
    void offer(const QString &text)
    {
        const qreal w = m_widths.of(text);
        // Strictly wider only, so of equal widths the first text offered stays.
        if (w > m_width) {
            m_width = w;
            m_text = text;
        }
    }
    // Summed advances ignore kerning and shaping, so the winner is also measured whole; with
    // nothing offered the width is 0.
    qreal width() const { return m_text.isEmpty() ? m_width : std::max(m_width, m_widths.exact(m_text)); }

private:
    TextWidths &m_widths;
    qreal m_width = 0;
    QString m_text;
};

// Empty, or "[general]" in any case after trimming.
bool generalFormat(const QString &format)
{
    const QString f = format.trimmed();
    return f.isEmpty() || f.compare(QLatin1String("[general]"), Qt::CaseInsensitive) == 0;
}

// A number format's text grows with the magnitude of the value: the widest of a set of numbers is
// that of the largest, of the most negative or of zero (which may have a section of its own).
// Numbers in their general form have as many decimals as they need and are no such format.
void offerNumbers(const std::vector<double> &values, const std::vector<std::uint8_t> &valid, const QString &format,
                  Widest &widest)
{
    // One pass keeps the smallest and largest valid value and whether any valid value is zero.
    bool any = false, zero = false;
    double low = 0, high = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!valid[i])
            continue;
        const double v = values[i];
        if (!any || v < low)
            low = v;
        if (!any || v > high)
            high = v;
        zero = zero || v == 0;
        any = true;
    }
    if (!any)
        return;
    // E.g. values {-3, 12.5, 0} offer the formatted 12.5, -3 and 0, three texts instead of one per
    // row.
    widest.offer(formatValue(high, format));
    widest.offer(formatValue(low, format));
    if (zero)
        widest.offer(formatValue(0.0, format));
}

// The widest text a detail column or computed field shows in any row.
qreal widestInRows(const DataStore &store, const ObjectDef &o, TextWidths &widths)
{
    Widest widest(widths);
    const int rows = store.rowCount();
    const ViewDef &def = store.definition();
    // The object's own format wins; the column's applies only when the object has no format
    // attribute at all, not when it has an empty one.
    QString format = o.attrs.get(QStringLiteral("format"));
    const ColumnDef *column = o.type() == ObjectKind::Column && o.column >= 0 ? &def.columns[o.column] : nullptr;
    if (column && format.isEmpty() && !o.attrs.has(QStringLiteral("format")))
        format = column->attrs.get(QStringLiteral("format"));
    // A tab marks a row-dependent format (fallback, tab, expression), so no shortcut over values
    // applies.
    const bool rowFormat = format.contains(QLatin1Char('\t'));
    // A plain column's text depends only on its value and the format: no code table, no child
    // lookup, no masking.
    const bool plainColumn = column && !column->attrs.has(QStringLiteral("values")) && column->editStyle() != EditStyle::DropDownView
                             && !column->attrs.flag(QStringLiteral("edit.password")) && !rowFormat;

    const bool numberFormat = !rowFormat && !generalFormat(format);
    // Row indexes here are 0-based into store.value, unlike the 1-based rows below.
    if (plainColumn && column->type == ColType::Char && generalFormat(format)) {
        // Texts shown as they are: most of them differ (serials, numbers of records), so they are
        // measured row by row rather than first told apart.
        for (int r = 0; r < rows; ++r)
            widest.offer(store.value(r, o.column).toString());
        return widest.width();
    }
    if (plainColumn && !(numberFormat && isNumeric(column->type))) {
        // distinctValues takes the 1-based column number, hence o.column + 1.
        for (const QVariant &v : store.distinctValues(o.column + 1))
            widest.offer(formatValue(v, format));
        return widest.width();
    }
    if (numberFormat && ((plainColumn && isNumeric(column->type)) || o.type() == ObjectKind::Compute)) {
        // A column is evaluated through an expression of its own name, a computed field through
        // its expression.
        const Expression e = Expression::parse(column ? column->name : o.attrs.get(QStringLiteral("expression")));
        std::vector<double> values;
        std::vector<std::uint8_t> valid;
        // Only a full vector, one entry per row, is trusted; otherwise the row-by-row loop below
        // is used.
        if (e.evaluateNumbers(store, values, valid) && values.size() == std::size_t(rows)) {
            offerNumbers(values, valid, format, widest);
            // What is no number shows as it is: in a column only null (the crosstab's empty
            // cells, all alike), in a computed field also a text it may give.
            bool nulls = false;
            for (int r = 0; r < rows; ++r) {
                if (valid[std::size_t(r)])
                    continue;
                if (column)
                    nulls = true;
                else
                    widest.offer(formatValue(computedValue(store, o, r + 1), format));
            }
            if (nulls)
                widest.offer(formatValue(QVariant(), format));
            return widest.width();
        }
    }
    // Fallback: each row's display text, as painted, with code tables, child lookups and row
    // formats.
    for (long r = 1; r <= rows; ++r)
        widest.offer(column ? columnDisplayText(store, o, r)
                            : computedDisplayText(store, o, r));
    return widest.width();
}

// Whether an object may be drawn: hidden for good only by a plain "no".
bool mayShow(const ObjectDef &o)
{
    // A visible value holding a tab depends on the row, so the object may show in some rows even
    // if its fallback says no.
    return o.attrs.flag(QStringLiteral("visible"), true) || o.attrs.get(QStringLiteral("visible")).contains(QLatin1Char('\t'));
}

// An object's left edge in units, unless a row expression places it.
bool fixedX(const ObjectDef &o, double *x)
{
    // Lines have x1 and x2 rather than x, and a row-dependent x has no single position, so neither
    // counts as fixed.
    if (o.type() == ObjectKind::Line || o.attrs.get(QStringLiteral("x")).contains(QLatin1Char('\t')))
        return false;
    *x = o.attrs.number(QStringLiteral("x"));
    return true;
}

} // namespace

// Units are thousandths of a centimetre when the view says "cm1000"; otherwise see x() and y(). A
// dpi of 0 or less takes the layout dpi.
ViewGeometry::ViewGeometry(const ViewDef &def, qreal dpiX, qreal dpiY)
    : m_cm(def.attrs.get(QStringLiteral("units")).compare(QLatin1String("cm1000"), Qt::CaseInsensitive) == 0),
      m_dpiX(dpiX > 0 ? dpiX : ui::layoutDpiX()),
      m_dpiY(dpiY > 0 ? dpiY : ui::layoutDpiY())
{
    m_header = bandPx(def, QStringLiteral("header"));
    m_header2 = bandPx(def, QStringLiteral("header[2]"));
    // The detail band is at least one pixel high even when absent or zero.
    m_detail = std::max(1, bandPx(def, QStringLiteral("detail")));
    m_summary = bandPx(def, QStringLiteral("summary"));
    m_footer = bandPx(def, QStringLiteral("footer"));
    // Only an n-up layout puts more than one row on a line; the count is at least 1.
    if (def.layout().compare(QLatin1String("nup"), Qt::CaseInsensitive) == 0)
        m_across = std::max(1, def.attrs.integer(QStringLiteral("nup.across"), 1));
    // Radio widening comes before measureWidth, which adds each object's widening to its right
    // edge.
    widenRadioColumns(def);
    measureWidth(def);
}

ViewGeometry::ViewGeometry(const DataStore &store, qreal dpiX, qreal dpiY)
    : ViewGeometry(store.definition(), dpiX, dpiY)
{
    const ViewDef &def = store.definition();
    // Fitting needs the data, so only this constructor does it, then measures the width again with
    // the added widenings.
    if (!def.attrs.flag(QStringLiteral("fitcolumns")))
        return;
    fitColumns(store);
    measureWidth(def);
}

// The view's width is the rightmost edge of any object that may show: the farther end of a line,
// or left plus width plus widening.
void ViewGeometry::measureWidth(const ViewDef &def)
{
    m_width = 0;
    for (const ObjectDef &o : def.objects) {
        if (!mayShow(o))
            continue;
        const int right = o.type() == ObjectKind::Line
                              ? std::max(left(o, o.attrs.number(QStringLiteral("x1"))), left(o, o.attrs.number(QStringLiteral("x2"))))
                              : left(o, o.attrs.number(QStringLiteral("x"))) + x(o.attrs.number(QStringLiteral("width"))) + widening(o);
        m_width = std::max(m_width, right);
    }
}

// A radio-button column whose cells, laid out at their natural widths, run past its box is widened
// by the overshoot; in a grid, everything right of it shifts by the same amount.
void ViewGeometry::widenRadioColumns(const ViewDef &def)
{
    const bool grid = def.layout().compare(QLatin1String("grid"), Qt::CaseInsensitive) == 0;
    for (const ObjectDef &o : def.objects) {
        if (o.type() != ObjectKind::Column || o.column < 0 || def.columns[o.column].editStyle() != EditStyle::RadioButtons)
            continue;
        const ColumnDef &c = def.columns[o.column];
        const QList<CodeEntry> options = parseCodeTable(c.attrs.get(QStringLiteral("values")));
        if (options.isEmpty())
            continue;
        const int width = x(o.attrs.number(QStringLiteral("width")));
        // The mark side depends on the box height and how many lines the options take.
        const qreal side = radioMarkSide(*this, c, int(options.size()), y(o.attrs.number(QStringLiteral("height"))));
        const QList<qreal> needs = radioNeeds(options, QFontMetricsF(objectFont(o.attrs, *this)), side);
        // Only the horizontal extent matters here, so the box is one pixel high.
        const QList<QRectF> cells = radioCells(QRectF(0, 0, width, 1), radioColumns(c), needs);
        qreal right = width;
        for (const QRectF &cell : cells)
            right = std::max(right, cell.right());
        // E.g. width 100 with the last cell ending at 130.4 gives ceil(130.4) - 100 = 31 extra
        // pixels.
        const int extra = int(std::ceil(right)) - width;
        if (extra <= 0)
            continue;
        m_widen.insert(&o, extra);
        if (grid)
            m_shifts.append({x(o.attrs.number(QStringLiteral("x"))) + width, extra});
    }
}

// Only grid and crosstab layouts fit columns to their contents.
void ViewGeometry::fitColumns(const DataStore &store)
{
    const ViewDef &def = store.definition();
    const QString layout = def.layout();
    if (layout.compare(QLatin1String("grid"), Qt::CaseInsensitive) != 0
        && layout.compare(QLatin1String("crosstab"), Qt::CaseInsensitive) != 0)
        return;
    // The measurement depends on the dpi, so the key names both; a later geometry for the same
    // store and dpi reuses it.
    const QString key = QStringLiteral("fitcolumns %1 %2").arg(m_dpiX).arg(m_dpiY);
    QVariant kept = store.keptResult(key);
    if (!kept.isValid()) {
        kept = measureFit(store);
        store.keepResult(key, kept);
    }
    const QVariantList fitted = kept.toList();
    if (fitted.isEmpty())
        return;
    // Widening is matched by left edge in units, so a header or total starting where a widened
    // column starts widens with it.
    QHash<double, int> extraAt;
    for (const QVariant &entry : fitted) {
        const QVariantList column = entry.toList();
        extraAt.insert(column.value(0).toDouble(), column.value(2).toInt());
        m_shifts.append({column.value(1).toInt(), column.value(2).toInt()});
    }
    for (const ObjectDef &o : def.objects) {
        double at = 0;
        // Added to any radio widening already recorded for the object.
        if (fixedX(o, &at) && extraAt.contains(at))
            m_widen[&o] += extraAt.value(at);
    }
}

QVariantList ViewGeometry::measureFit(const DataStore &store) const
{
    const ViewDef &def = store.definition();
    // A column is the place of a detail column or computed field; whatever starts at its left
    // edge in another band (its header, its total) belongs to it.
    struct Column {
        // Left edge in the view's units, used to match objects of other bands.
        double x = 0;
        // Right edge in pixels, including widening, used as the shift's edge.
        int right = 0;
        int extra = 0;
    };
    QList<Column> columns;
    const auto columnAt = [&columns](double at) {
        return std::find_if(columns.begin(), columns.end(), [at](const Column &c) { return c.x == at; });
    };
    // First pass: the columns are the distinct left edges of detail columns and computed fields
    // that may show; objects sharing an edge keep the farther right edge.
    for (const ObjectDef &o : def.objects) {
        double at = 0;
        if (o.band() != BandKind::Detail || (o.type() != ObjectKind::Column && o.type() != ObjectKind::Compute) || !mayShow(o)
            || !fixedX(o, &at))
            continue;
        const int right = x(at) + x(o.attrs.number(QStringLiteral("width"))) + widening(o);
        const auto same = columnAt(at);
        if (same == columns.end())
            columns.append(Column{at, right, 0});
        else
            same->right = std::max(same->right, right);
    }

    // Row 1 resolves row-dependent properties; with no rows, row 0 makes rowProperty return the
    // fallback.
    const long row = store.rowCount() > 0 ? 1 : 0;
    // One pixel at 96 dpi, scaled to the target resolution.
    const qreal px = m_dpiY / 96.0;
    // One character cache per font, shared by every object using that font.
    QHash<QString, std::shared_ptr<TextWidths>> widthsOf;
    for (const ObjectDef &o : def.objects) {
        double at = 0;
        const ObjectKind k = o.type();
        // Second pass: texts, columns and computed fields in any band whose left edge matches a
        // column.
        if ((k != ObjectKind::Column && k != ObjectKind::Compute && k != ObjectKind::Text) || !mayShow(o) || !fixedX(o, &at))
            continue;
        const auto column = columnAt(at);
        if (column == columns.end())
            continue;
        const QFont font = objectFont(o.attrs, *this, &store, row);
        // A box two lines high or more wraps its text rather than widening.
        if (y(o.attrs.number(QStringLiteral("height"))) >= 2 * QFontMetricsF(font).height())
            continue;
        std::shared_ptr<TextWidths> &widths = widthsOf[font.key()];
        if (!widths)
            widths = std::make_shared<TextWidths>(font);
        qreal natural = 0;
        qreal inset = 0;
        // A text object is as wide as its widest line.
        if (k == ObjectKind::Text) {
            for (const QString &line : rowProperty(store, o.attrs, QStringLiteral("text"), row).toString().split(QLatin1Char('\n')))
                natural = std::max(natural, widths->exact(line));
        } else {
            // The same inset valueArea leaves on each side: 3 pixels with a border, 1 without.
            inset = rowProperty(store, o.attrs, QStringLiteral("border"), row).toInt() > 0 ? 3 * px : px;
            // Detail objects take their widest row; header and footer fields take their value for
            // row 1.
            if (o.band() == BandKind::Detail)
                natural = widestInRows(store, o, *widths);
            else if (k == ObjectKind::Compute)
                natural = widths->exact(formatValue(computedValue(store, o, row),
                                                    rowProperty(store, o.attrs, QStringLiteral("format"), row).toString()));
            else if (row > 0)
                natural = widths->exact(columnDisplayText(store, o, row));
        }
        const int width = x(o.attrs.number(QStringLiteral("width"))) + widening(o);
        // Half a pixel of tolerance, as in fitText, so rounding alone widens nothing.
        if (natural + 2 * inset <= width + 0.5)
            continue;
        // Half an em to spare keeps the value off the next column's, rule or no rule.
        const int need = int(std::ceil(natural + 2 * inset + font.pixelSize() / 2.0));
        // A column widens by the most any of its objects needs.
        column->extra = std::max(column->extra, need - width);
    }

    // Each widened column: its left edge in units, its right edge in pixels and the pixels added.
    QVariantList fitted;
    // Each entry is [left edge in units, right edge in pixels, extra pixels], the order fitColumns
    // reads.
    for (const Column &c : columns)
        if (c.extra > 0)
            fitted.append(QVariant(QVariantList{c.x, c.right, c.extra}));
    return fitted;
}

// Sums the extras of every shift whose edge is at or left of px; e.g. shifts (100, 20) and (250,
// 10) move 150 by 20 and 300 by 30.
int ViewGeometry::shift(int px) const
{
    int by = 0;
    for (const auto &[edge, extra] : m_shifts)
        if (px >= edge)
            by += extra;
    return by;
}

int ViewGeometry::x(double units) const
{
    // Without cm, a unit is 7/32 of a 96-dpi pixel across: 320 units are 70 pixels at 96 dpi and
    // 140 at 192 dpi.
    return m_cm ? roundPx(units / 1000.0 / 2.54 * m_dpiX) : roundPx(units * 7.0 / 32.0 * m_dpiX / 96.0);
}

int ViewGeometry::y(double units) const
{
    // Down, a unit is a quarter of a 96-dpi pixel: 100 units are 25 pixels at 96 dpi.
    return m_cm ? roundPx(units / 1000.0 / 2.54 * m_dpiY) : roundPx(units / 4.0 * m_dpiY / 96.0);
}

// Widening adds to the width only; height and top come straight from the units.
QRect ViewGeometry::rect(const ObjectDef &o) const
{
    const Attributes &a = o.attrs;
    return QRect(left(o, a.number(QStringLiteral("x"))), y(a.number(QStringLiteral("y"))),
                 x(a.number(QStringLiteral("width"))) + widening(o), y(a.number(QStringLiteral("height"))));
}

int ViewGeometry::bandPx(const ViewDef &def, const QString &band) const
{
    // A band the view lacks is 0 pixels high.
    const int i = def.bandIndex(band);
    return i < 0 ? 0 : y(def.bands[i].attrs.number(QStringLiteral("height")));
}

// Only n-up views vary: an explicit copy is clamped to 1..across; without it columns give 1 and
// other kinds 0.
int ViewGeometry::objectCopy(const ObjectDef &o) const
{
    if (m_across == 1)
        return 1;
    if (o.attrs.has(QStringLiteral("copy")))
        return std::clamp(o.attrs.integer(QStringLiteral("copy"), 1), 1, m_across);
    return o.type() == ObjectKind::Column ? 1 : 0;
}

// Lower-cased, with "detail" when the band is not given.
QString ViewGeometry::bandOf(const ObjectDef &o)
{
    const QString b = o.attrs.get(QStringLiteral("band")).toLower();
    return b.isEmpty() ? QStringLiteral("detail") : b;
}

// Works out, without walking the rows, which lines a paint covers and where the detail, summary
// and footer sit.
PaintPlan planPaint(const DataStore &store, const ViewGeometry &g, const PaintOptions &options)
{
    PaintPlan p;
    p.rows = store.rowCount();
    p.lineHeight = g.lineHeight();
    p.x0 = options.origin.x();
    p.y0 = options.origin.y();
    const long totalLines = g.lineCount(p.rows);

    long firstRow = options.firstRow;
    long rowCount = options.rowCount;
    const bool paged = options.page > 0;
    // A page replaces firstRow and rowCount with that page's rows.
    if (paged) {
        const RowRange r = pageRows(store, options, options.page);
        firstRow = r.first;
        rowCount = r.count;
    }
    // Rows below 1 count as row 1; the line is clamped into 0..totalLines.
    const long startLine = std::clamp<long>(g.lineOf(std::max(1L, firstRow)), 0, totalLines);
    long limitLine = totalLines;
    // A negative count paints to the last line.
    if (rowCount >= 0)
        limitLine = std::min(totalLines, startLine + g.lineCount(rowCount));

    p.detailTop = p.y0 + g.headerHeight();
    // An unbounded height puts the detail bottom out of reach.
    p.detailBottom = options.height > 0 ? p.y0 + options.height - g.footerHeight() : 1e18;
    // Printed pages never scroll; a negative scroll counts as none.
    const qreal scroll = paged ? 0 : std::max<qreal>(0, options.scrollY);
    // Line startLine sits at the detail top, minus what is scrolled away.
    p.lineTop0 = p.detailTop - scroll - qreal(startLine) * p.lineHeight;
    // Only the lines that meet the detail area: found by arithmetic, not by walking the rows.
    const long skipped = long(std::floor(scroll / p.lineHeight));
    p.firstLine = std::min(limitLine, startLine + skipped);
    long visible = limitLine - p.firstLine;
    if (options.height > 0) {
        // Rounded up so a line cut by the bottom edge is still painted: room 95 with 20-pixel
        // lines gives 5.
        const qreal room = p.detailBottom - p.lineTop(p.firstLine);
        visible = std::min(visible, std::max(0L, long(std::ceil(room / p.lineHeight))));
    }
    p.endLine = p.firstLine + visible;

    // The summary follows the last row, once the painted range reaches it.
    if (limitLine == totalLines && p.endLine == totalLines && g.summaryHeight() > 0) {
        const qreal top = p.lineTop(totalLines);
        // On paper the summary must fit whole (within half a pixel); on screen its top being above
        // the bottom is enough.
        const bool fits = paged ? top + g.summaryHeight() <= p.detailBottom + 0.5 : top < p.detailBottom;
        if (fits)
            p.summaryTop = top;
    }
    // A bounded footer sits at the bottom; an unbounded one follows the summary or the last
    // painted line.
    if (options.height > 0) {
        p.footerTop = p.y0 + options.height - g.footerHeight();
    } else {
        const qreal after = p.summaryTop >= 0 ? p.summaryTop + g.summaryHeight() : p.lineTop(p.endLine);
        p.footerTop = after;
    }
    return p;
}

int pageCount(const DataStore &store, const PaintOptions &options)
{
    // With no definition or an unbounded height there is one page.
    if (!store.hasDefinition())
        return 1;
    const ViewGeometry g(store, options.dpiX, options.dpiY);
    const long lines = g.lineCount(store.rowCount());
    if (options.height <= 0)
        return 1;
    const qreal usable = options.height - g.headerHeight() - g.footerHeight();
    // At least one line per page, even when header and footer leave no room.
    const long perPage = std::max(1L, long(usable / g.lineHeight()));
    long pages = std::max(1L, (lines + perPage - 1) / perPage);
    // A summary that does not fit under the last page's lines takes a page of its own: usable 500
    // with 20-pixel lines holds 25; 75 lines fill 3 pages exactly, so a summary makes 4.
    if (g.summaryHeight() > 0 && lines > 0) {
        const long onLast = lines - (pages - 1) * perPage;
        if (usable - qreal(onLast) * g.lineHeight() < g.summaryHeight())
            ++pages;
    }
    return int(pages);
}

RowRange pageRows(const DataStore &store, const PaintOptions &options, int page)
{
    RowRange r;
    if (!store.hasDefinition())
        return r;
    const ViewGeometry g(store, options.dpiX, options.dpiY);
    const long rows = store.rowCount();
    // Unbounded: page 1 has every row; any other page is empty and starts after the last row.
    if (options.height <= 0) {
        r.count = page == 1 ? rows : 0;
        r.first = page == 1 ? 1 : rows + 1;
        return r;
    }
    const qreal usable = options.height - g.headerHeight() - g.footerHeight();
    const long perPage = std::max(1L, long(usable / g.lineHeight()));
    // Pages below 1 count as page 1.
    const long firstLine = long(std::max(0, page - 1)) * perPage;
    const long lines = g.lineCount(rows);
    // A line holds across rows; e.g. across 3, 10 lines per page, page 2 and 50 rows give first
    // row 31.
    r.first = std::min(rows + 1, firstLine * g.across() + 1);
    const long lastLine = std::min(lines, firstLine + perPage);
    // Continuing the example with lineCount giving 17 lines: the last line is 17, min(50, 51) - 31
    // + 1 = 20 rows.
    r.count = std::max(0L, std::min(rows, lastLine * g.across()) - r.first + 1);
    return r;
}

// A value without a tab is constant; with one, the text before it is the fallback for rows outside
// 1..rowCount and for a null result of the expression after it.
QVariant rowProperty(const DataStore &store, const Attributes &attrs, const QString &key, long row)
{
    const QString text = attrs.get(key);
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    if (tab < 0)
        return text;
    const QString fallback = text.left(tab);
    if (row < 1 || row > store.rowCount())
        return fallback;
    const QVariant v = store.evaluate(text.mid(tab + 1), row);
    return v.isNull() ? QVariant(fallback) : v;
}

bool rowVisible(const DataStore &store, const ObjectDef &o, long row)
{
    // No visible attribute means shown.
    if (!o.attrs.has(QStringLiteral("visible")))
        return true;
    const QVariant v = rowProperty(store, o.attrs, QStringLiteral("visible"), row);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    // Only "0", "no" and "false", in any case and trimmed, hide; anything else, even an empty
    // text, shows.
    const QString t = v.toString().trimmed().toLower();
    return !(t == QLatin1String("0") || t == QLatin1String("no") || t == QLatin1String("false"));
}

// False, leaving color untouched, when the attribute is missing or neither parses as a color nor
// converts to a number.
bool rowColor(const DataStore &store, const Attributes &attrs, const QString &key, long row, QColor *color)
{
    if (!attrs.has(key))
        return false;
    const QVariant v = rowProperty(store, attrs, key, row);
    long number = 0;
    if (v.typeId() == QMetaType::QString) {
        if (!parseColor(v.toString().trimmed(), &number))
            return false;
    } else {
        bool ok = false;
        // A number is truncated to long before conversion.
        number = long(v.toDouble(&ok));
        if (!ok)
            return false;
    }
    *color = toQColor(number);
    return true;
}

QList<CodeEntry> parseCodeTable(const QString &values)
{
    QList<CodeEntry> entries;
    // Entries are separated by '/', empty ones skipped; the text before a tab and after it fill
    // the entry's two fields, and a part without a tab serves as both.
    for (const QString &part : values.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const qsizetype tab = part.indexOf(QLatin1Char('\t'));
        entries.append(tab < 0 ? CodeEntry{part, part} : CodeEntry{part.left(tab), part.mid(tab + 1)});
    }
    return entries;
}

// A null value matches nothing; numbers compare numerically with the trimmed stored text, so "5.0"
// matches 5, and other types by their general text.
bool sameValue(const QVariant &value, const QString &stored)
{
    if (value.isNull())
        return false;
    const int t = value.typeId();
    if (t == QMetaType::Double || t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::Float) {
        bool ok = false;
        const double d = stored.trimmed().toDouble(&ok);
        return ok && d == value.toDouble();
    }
    return generalText(value) == stored;
}

QString columnDisplayText(const DataStore &store, const ObjectDef &o, long row)
{
    if (o.column < 0)
        return {};
    const ColumnDef &c = store.definition().columns[o.column];
    const QVariant value = store.getItem(row, o.column + 1);
    const EditStyle style = c.editStyle();
    // A code table wins first, except for a check box.
    if (c.attrs.has(QStringLiteral("values")) && style != EditStyle::CheckBox) {
        for (const CodeEntry &e : parseCodeTable(c.attrs.get(QStringLiteral("values"))))
            if (sameValue(value, e.stored))
                return e.shown;
    }
    if (style == EditStyle::DropDownView) {
        // The display column of the child row whose data column holds the value; the value itself
        // when the child has no such row (yet).
        if (const DataStore *child = store.loadedChild(c.name)) {
            // The child's data and display columns are looked up by name; either missing skips the
            // lookup.
            const QString dataCol = c.attrs.get(QStringLiteral("dddw.datacolumn"));
            const QString shownCol = c.attrs.get(QStringLiteral("dddw.displaycolumn"));
            const int dc = child->column(dataCol), sc = child->column(shownCol);
            if (dc > 0 && sc > 0)
                for (long r = 1; r <= child->rowCount(); ++r)
                    if (child->getItem(r, dc) == value || (!value.isNull() && sameValue(value, generalText(child->getItem(r, dc)))))
                        return generalText(child->getItem(r, sc));
        }
    }
    // The row's own format, else the column's when the object has no format attribute.
    QString format = rowProperty(store, o.attrs, QStringLiteral("format"), row).toString();
    if (format.isEmpty() && !o.attrs.has(QStringLiteral("format")))
        format = c.attrs.get(QStringLiteral("format"));
    const QString text = formatValue(value, format);
    // One '*' per character of the formatted text.
    if (c.attrs.flag(QStringLiteral("edit.password")))
        return QString(text.size(), QLatin1Char('*'));
    return text;
}

QVariant computedValue(const DataStore &store, const ObjectDef &o, long row)
{
    const QString text = o.attrs.get(QStringLiteral("expression"));
    // Inside the row range the store evaluates with the band's aggregates prepared; outside it the
    // expression is evaluated with row -1.
    if (row >= 1 && row <= store.rowCount()) {
        // A band's totals are read one field after another: the first works them all out.
        store.prepareAggregates(o.band());
        return store.evaluate(text, row);
    }
    return Expression::parse(text).evaluate(store, -1);
}

QString computedDisplayText(const DataStore &store, const ObjectDef &o, long row)
{
    return formatValue(computedValue(store, o, row), rowProperty(store, o.attrs, QStringLiteral("format"), row).toString());
}

// True only for detail objects other than columns and computed fields whose layer is 0 or 2; the
// default layer 1 gives false.
bool drawnWithoutRows(const ObjectDef &o)
{
    if (o.band() != BandKind::Detail || o.type() == ObjectKind::Column || o.type() == ObjectKind::Compute)
        return false;
    const int layer = o.attrs.integer(QStringLiteral("layer"), 1);
    return layer == 0 || layer == 2;
}

// At least one option per line.
int radioColumns(const ColumnDef &c)
{
    return std::max(1, c.attrs.integer(QStringLiteral("radiobuttons.columns"), 1));
}

qreal radioMarkSide(const ViewGeometry &g, const ColumnDef &c, int options, qreal boxHeight)
{
    const int perLine = radioColumns(c);
    const int lines = std::max(1, (options + perLine - 1) / perLine);
    // The line height less 2, capped at y(40), never below 1: 5 options 2 per line take 3 lines,
    // so a 60-pixel box gives 18, capped to 10 at 96 dpi.
    return std::max<qreal>(1, std::min<qreal>(boxHeight / lines - 2, g.y(40)));
}

QList<qreal> radioNeeds(const QList<CodeEntry> &options, const QFontMetricsF &metrics, qreal markSide)
{
    QList<qreal> needs;
    // Each option needs 1 + mark + 3 + its rounded-up text width + mark.
    for (const CodeEntry &e : options)
        needs << 1 + markSide + 3 + std::ceil(metrics.horizontalAdvance(e.shown)) + markSide;
    return needs;
}

TextFit fitText(const QFontMetricsF &metrics, const QSizeF &box, const QString &text, qreal narrowest)
{
    TextFit fit;
    fit.lineHeight = metrics.height();
    const bool oneLine = !text.contains(QLatin1Char('\n'));
    const qreal natural = oneLine ? metrics.horizontalAdvance(text) : 0;
    // A single line within half a pixel of the box is drawn as it is, with the default fit.
    if (oneLine && natural <= box.width() + 0.5)
        return fit;
    // A single line in a box lower than two lines cannot wrap: it is narrowed when scaling to
    // narrowest suffices, else cut with a mark at narrowest. E.g. box 100, narrowest 0.8: natural
    // 120 scales by 0.833; natural 140 needs 112 and is marked at 0.8.
    if (oneLine && box.height() < 2 * fit.lineHeight) {
        const bool narrowed = natural * narrowest <= box.width();
        fit.kind = narrowed ? TextFit::Narrowed : TextFit::Marked;
        fit.scale = narrowed ? std::max(box.width(), 1.0) / natural : narrowest;
        return fit;
    }
    // Multi-line texts and tall boxes wrap into as many lines as the height holds (half a pixel of
    // tolerance), at least one.
    fit.kind = TextFit::Wrapped;
    fit.lines = std::max(1, int((box.height() + 0.5) / fit.lineHeight));
    return fit;
}

QString markedText(const QFontMetricsF &metrics, qreal room, const QString &text, bool number)
{
    // A number is never cut: it becomes as many '#' as fit, at least one, and one when '#' has no
    // width.
    if (number) {
        const qreal hash = metrics.horizontalAdvance(QLatin1Char('#'));
        return QString(std::max(1, hash > 0 ? int(room / hash) : 1), QLatin1Char('#'));
    }
    const QString shown = metrics.elidedText(text, Qt::ElideRight, room);
    // A box narrower than the mark itself still shows the mark.
    return shown.isEmpty() ? QString(QChar(0x2026)) : shown;
}

QRectF valueArea(const DataStore &store, const ViewGeometry &g, const ObjectDef &o, const QRectF &box, long row)
{
    const qreal px = g.dpiY() / 96.0;
    // Same inset as measureFit; a box not wider than both insets keeps its full width.
    const qreal inset = rowProperty(store, o.attrs, QStringLiteral("border"), row).toInt() > 0 ? 3 * px : px;
    return box.width() > 2 * inset ? box.adjusted(inset, 0, -inset, 0) : box;
}

QFont objectFont(const Attributes &attrs, const ViewGeometry &g, const DataStore *store, long row)
{
    // Without a store, only the fallback before a tab is used.
    auto property = [&](const QString &key) {
        return store ? rowProperty(*store, attrs, key, row) : QVariant(attrs.get(key).section(QLatin1Char('\t'), 0, 0));
    };
    QFont f;
    const QString face = property(QStringLiteral("font.face")).toString();
    if (!face.isEmpty())
        f.setFamily(face);
    const double h = property(QStringLiteral("font.height")).toDouble();
    // Negative heights are points, positive ones a height in the view's units.
    const int px = h < 0 ? int(std::lround(-h * g.dpiY() / 72.0)) : (h > 0 ? g.y(h) : int(std::lround(9 * g.dpiY() / 72.0)));
    // A negative height is points (-10 at 96 dpi gives 13 pixels), a positive one view units, zero
    // 9 points (12 pixels at 96 dpi).
    f.setPixelSize(std::max(1, px));
    const int weight = property(QStringLiteral("font.weight")).toInt();
    // A weight of 0 or less keeps the default; others are clamped to 100..900.
    if (weight > 0)
        f.setWeight(QFont::Weight(std::clamp(weight, 100, 900)));
    // Italic, underline and strikeout read the flags directly, not per row.
    f.setItalic(attrs.flag(QStringLiteral("font.italic")));
    f.setUnderline(attrs.flag(QStringLiteral("font.underline")));
    f.setStrikeOut(attrs.flag(QStringLiteral("font.strikethrough")));
    return f;
}

// Columns take the widest need among their options; all fitting an equal share get equal shares;
// otherwise spare room is split evenly, or widths stay natural and may overrun the box.
QList<QRectF> radioCells(const QRectF &box, int perLine, const QList<qreal> &needs)
{
    perLine = std::max(1, perLine);
    const int count = int(needs.size());
    const int lines = std::max(1, (count + perLine - 1) / perLine);
    const qreal h = box.height() / lines;
    QList<qreal> widths(perLine, 0);
    for (int i = 0; i < count; ++i)
        widths[i % perLine] = std::max(widths[i % perLine], needs[i]);
    const qreal share = box.width() / perLine;
    qreal total = 0;
    for (qreal w : widths)
        total += w;
    if (*std::max_element(widths.begin(), widths.end()) <= share) {
        std::fill(widths.begin(), widths.end(), share);
    } else if (total < box.width()) {
        const qreal spare = (box.width() - total) / perLine;
        for (qreal &w : widths)
            w += spare;
    }
    QList<QRectF> cells;
    cells.reserve(count);
    // Options fill lines left to right; a cell's x is the sum of the widths before its column.
    for (int i = 0; i < count; ++i) {
        const int column = i % perLine;
        qreal x = box.x();
        for (int k = 0; k < column; ++k)
            x += widths[k];
        cells.append(QRectF(x, box.y() + (i / perLine) * h, widths[column], h));
    }
    return cells;
}

} // namespace platform::dataview
