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
    constexpr double kLimit = 1 << 29;
    if (!(v > -kLimit))
        return v < 0 ? -int(kLimit) : 0;
    return int(std::lround(std::min(v, kLimit)));
}

} // namespace

ViewGeometry::ViewGeometry(const ViewDef &def, qreal dpiX, qreal dpiY)
    : m_cm(def.attrs.get(QStringLiteral("units")).compare(QLatin1String("cm1000"), Qt::CaseInsensitive) == 0),
      m_dpiX(dpiX > 0 ? dpiX : ui::layoutDpiX()),
      m_dpiY(dpiY > 0 ? dpiY : ui::layoutDpiY())
{
    m_header = bandPx(def, QStringLiteral("header"));
    m_header2 = bandPx(def, QStringLiteral("header[2]"));
    m_detail = std::max(1, bandPx(def, QStringLiteral("detail")));
    m_summary = bandPx(def, QStringLiteral("summary"));
    m_footer = bandPx(def, QStringLiteral("footer"));
    if (def.layout().compare(QLatin1String("nup"), Qt::CaseInsensitive) == 0)
        m_across = std::max(1, def.attrs.integer(QStringLiteral("nup.across"), 1));
    widenRadioColumns(def);
    for (const ObjectDef &o : def.objects) {
        if (!o.attrs.flag(QStringLiteral("visible"), true) && !o.attrs.get(QStringLiteral("visible")).contains(QLatin1Char('\t')))
            continue;
        const int right = o.type() == ObjectKind::Line
                              ? std::max(left(o, o.attrs.number(QStringLiteral("x1"))), left(o, o.attrs.number(QStringLiteral("x2"))))
                              : left(o, o.attrs.number(QStringLiteral("x"))) + x(o.attrs.number(QStringLiteral("width"))) + widening(o);
        m_width = std::max(m_width, right);
    }
}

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
        const qreal side = radioMarkSide(*this, c, int(options.size()), y(o.attrs.number(QStringLiteral("height"))));
        const QList<qreal> needs = radioNeeds(options, QFontMetricsF(objectFont(o.attrs, *this)), side);
        const QList<QRectF> cells = radioCells(QRectF(0, 0, width, 1), radioColumns(c), needs);
        qreal right = width;
        for (const QRectF &cell : cells)
            right = std::max(right, cell.right());
        const int extra = int(std::ceil(right)) - width;
        if (extra <= 0)
            continue;
        m_widen.insert(&o, extra);
        if (grid)
            m_shifts.append({x(o.attrs.number(QStringLiteral("x"))) + width, extra});
    }
}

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
    return m_cm ? roundPx(units / 1000.0 / 2.54 * m_dpiX) : roundPx(units * 7.0 / 32.0 * m_dpiX / 96.0);
}

int ViewGeometry::y(double units) const
{
    return m_cm ? roundPx(units / 1000.0 / 2.54 * m_dpiY) : roundPx(units / 4.0 * m_dpiY / 96.0);
}

QRect ViewGeometry::rect(const ObjectDef &o) const
{
    const Attributes &a = o.attrs;
    return QRect(left(o, a.number(QStringLiteral("x"))), y(a.number(QStringLiteral("y"))),
                 x(a.number(QStringLiteral("width"))) + widening(o), y(a.number(QStringLiteral("height"))));
}

int ViewGeometry::bandPx(const ViewDef &def, const QString &band) const
{
    const int i = def.bandIndex(band);
    return i < 0 ? 0 : y(def.bands[i].attrs.number(QStringLiteral("height")));
}

int ViewGeometry::objectCopy(const ObjectDef &o) const
{
    if (m_across == 1)
        return 1;
    if (o.attrs.has(QStringLiteral("copy")))
        return std::clamp(o.attrs.integer(QStringLiteral("copy"), 1), 1, m_across);
    return o.type() == ObjectKind::Column ? 1 : 0;
}

QString ViewGeometry::bandOf(const ObjectDef &o)
{
    const QString b = o.attrs.get(QStringLiteral("band")).toLower();
    return b.isEmpty() ? QStringLiteral("detail") : b;
}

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
    if (paged) {
        const RowRange r = pageRows(store, options, options.page);
        firstRow = r.first;
        rowCount = r.count;
    }
    const long startLine = std::clamp<long>(g.lineOf(std::max(1L, firstRow)), 0, totalLines);
    long limitLine = totalLines;
    if (rowCount >= 0)
        limitLine = std::min(totalLines, startLine + g.lineCount(rowCount));

    p.detailTop = p.y0 + g.headerHeight();
    p.detailBottom = options.height > 0 ? p.y0 + options.height - g.footerHeight() : 1e18;
    const qreal scroll = paged ? 0 : std::max<qreal>(0, options.scrollY);
    // Line startLine sits at the detail top, minus what is scrolled away.
    p.lineTop0 = p.detailTop - scroll - qreal(startLine) * p.lineHeight;
    // Only the lines that meet the detail area: found by arithmetic, not by walking the rows.
    const long skipped = long(std::floor(scroll / p.lineHeight));
    p.firstLine = std::min(limitLine, startLine + skipped);
    long visible = limitLine - p.firstLine;
    if (options.height > 0) {
        const qreal room = p.detailBottom - p.lineTop(p.firstLine);
        visible = std::min(visible, std::max(0L, long(std::ceil(room / p.lineHeight))));
    }
    p.endLine = p.firstLine + visible;

    // The summary follows the last row, once the painted range reaches it.
    if (limitLine == totalLines && p.endLine == totalLines && g.summaryHeight() > 0) {
        const qreal top = p.lineTop(totalLines);
        const bool fits = paged ? top + g.summaryHeight() <= p.detailBottom + 0.5 : top < p.detailBottom;
        if (fits)
            p.summaryTop = top;
    }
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
    if (!store.hasDefinition())
        return 1;
    const ViewGeometry g(store.definition(), options.dpiX, options.dpiY);
    const long lines = g.lineCount(store.rowCount());
    if (options.height <= 0)
        return 1;
    const qreal usable = options.height - g.headerHeight() - g.footerHeight();
    const long perPage = std::max(1L, long(usable / g.lineHeight()));
    long pages = std::max(1L, (lines + perPage - 1) / perPage);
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
    const ViewGeometry g(store.definition(), options.dpiX, options.dpiY);
    const long rows = store.rowCount();
    if (options.height <= 0) {
        r.count = page == 1 ? rows : 0;
        r.first = page == 1 ? 1 : rows + 1;
        return r;
    }
    const qreal usable = options.height - g.headerHeight() - g.footerHeight();
    const long perPage = std::max(1L, long(usable / g.lineHeight()));
    const long firstLine = long(std::max(0, page - 1)) * perPage;
    const long lines = g.lineCount(rows);
    r.first = std::min(rows + 1, firstLine * g.across() + 1);
    const long lastLine = std::min(lines, firstLine + perPage);
    r.count = std::max(0L, std::min(rows, lastLine * g.across()) - r.first + 1);
    return r;
}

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
    if (!o.attrs.has(QStringLiteral("visible")))
        return true;
    const QVariant v = rowProperty(store, o.attrs, QStringLiteral("visible"), row);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    const QString t = v.toString().trimmed().toLower();
    return !(t == QLatin1String("0") || t == QLatin1String("no") || t == QLatin1String("false"));
}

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
    for (const QString &part : values.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const qsizetype tab = part.indexOf(QLatin1Char('\t'));
        entries.append(tab < 0 ? CodeEntry{part, part} : CodeEntry{part.left(tab), part.mid(tab + 1)});
    }
    return entries;
}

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
    if (c.attrs.has(QStringLiteral("values")) && style != EditStyle::CheckBox) {
        for (const CodeEntry &e : parseCodeTable(c.attrs.get(QStringLiteral("values"))))
            if (sameValue(value, e.stored))
                return e.shown;
    }
    if (style == EditStyle::DropDownView) {
        // The display column of the child row whose data column holds the value; the value itself
        // when the child has no such row (yet).
        if (const DataStore *child = store.loadedChild(c.name)) {
            const QString dataCol = c.attrs.get(QStringLiteral("dddw.datacolumn"));
            const QString shownCol = c.attrs.get(QStringLiteral("dddw.displaycolumn"));
            const int dc = child->column(dataCol), sc = child->column(shownCol);
            if (dc > 0 && sc > 0)
                for (long r = 1; r <= child->rowCount(); ++r)
                    if (child->getItem(r, dc) == value || (!value.isNull() && sameValue(value, generalText(child->getItem(r, dc)))))
                        return generalText(child->getItem(r, sc));
        }
    }
    QString format = rowProperty(store, o.attrs, QStringLiteral("format"), row).toString();
    if (format.isEmpty() && !o.attrs.has(QStringLiteral("format")))
        format = c.attrs.get(QStringLiteral("format"));
    const QString text = formatValue(value, format);
    if (c.attrs.flag(QStringLiteral("edit.password")))
        return QString(text.size(), QLatin1Char('*'));
    return text;
}

QVariant computedValue(const DataStore &store, const ObjectDef &o, long row)
{
    const QString text = o.attrs.get(QStringLiteral("expression"));
    if (row >= 1 && row <= store.rowCount()) {
        // A band's totals are read one field after another: the first works them all out.
        store.prepareAggregates(o.band());
        return store.evaluate(text, row);
    }
    return Expression::parse(text).evaluate(store, -1);
}

bool drawnWithoutRows(const ObjectDef &o)
{
    if (o.band() != BandKind::Detail || o.type() == ObjectKind::Column || o.type() == ObjectKind::Compute)
        return false;
    const int layer = o.attrs.integer(QStringLiteral("layer"), 1);
    return layer == 0 || layer == 2;
}

int radioColumns(const ColumnDef &c)
{
    return std::max(1, c.attrs.integer(QStringLiteral("radiobuttons.columns"), 1));
}

qreal radioMarkSide(const ViewGeometry &g, const ColumnDef &c, int options, qreal boxHeight)
{
    const int perLine = radioColumns(c);
    const int lines = std::max(1, (options + perLine - 1) / perLine);
    return std::max<qreal>(1, std::min<qreal>(boxHeight / lines - 2, g.y(40)));
}

QList<qreal> radioNeeds(const QList<CodeEntry> &options, const QFontMetricsF &metrics, qreal markSide)
{
    QList<qreal> needs;
    for (const CodeEntry &e : options)
        needs << 1 + markSide + 3 + std::ceil(metrics.horizontalAdvance(e.shown)) + markSide;
    return needs;
}

TextFit fitText(const QFontMetricsF &metrics, const QSizeF &box, const QString &text)
{
    TextFit fit;
    fit.lineHeight = metrics.height();
    const bool oneLine = !text.contains(QLatin1Char('\n'));
    const qreal natural = oneLine ? metrics.horizontalAdvance(text) : 0;
    if (oneLine && natural <= box.width() + 0.5)
        return fit;
    if (oneLine && box.height() < 2 * fit.lineHeight && natural * kNarrowestText <= box.width()) {
        fit.kind = TextFit::Narrowed;
        fit.scale = box.width() / natural;
        return fit;
    }
    fit.kind = TextFit::Wrapped;
    fit.lines = std::max(1, int((box.height() + 0.5) / fit.lineHeight));
    return fit;
}

QRectF valueArea(const DataStore &store, const ViewGeometry &g, const ObjectDef &o, const QRectF &box, long row)
{
    const qreal px = g.dpiY() / 96.0;
    const qreal inset = rowProperty(store, o.attrs, QStringLiteral("border"), row).toInt() > 0 ? 3 * px : px;
    return box.width() > 2 * inset ? box.adjusted(inset, 0, -inset, 0) : box;
}

QFont objectFont(const Attributes &attrs, const ViewGeometry &g, const DataStore *store, long row)
{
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
    f.setPixelSize(std::max(1, px));
    const int weight = property(QStringLiteral("font.weight")).toInt();
    if (weight > 0)
        f.setWeight(QFont::Weight(std::clamp(weight, 100, 900)));
    f.setItalic(attrs.flag(QStringLiteral("font.italic")));
    f.setUnderline(attrs.flag(QStringLiteral("font.underline")));
    f.setStrikeOut(attrs.flag(QStringLiteral("font.strikethrough")));
    return f;
}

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
