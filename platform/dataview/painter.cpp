/*
 * Paints a data view with QPainter for screen or print. paintView builds a Painter that holds what
 * stays the same for one call: the geometry, object order by band, and fonts. paint asks planPaint
 * where lines and bands fall, paints detail lines and the summary clipped to the detail area, and
 * then paints the header, second header and footer over them. Each object goes through
 * paintObject, which dispatches by kind to lines, shapes, pictures, buttons, group boxes, texts
 * and columns. Texts are fitted by fitText as one line, narrowed, marked or wrapped. objectRect
 * and cutText repeat the same placement without painting, to say where an object lies for a row
 * and whether its text is cut.
 */
#include "platform/dataview/painter.h"
#include "platform/os/pictures.h"

#include "platform/dataview/expression.h"
#include "platform/dataview/format.h"
#include "platform/dataview/format_detail.h"
#include "platform/dataview/painter_layout.h"
#include "platform/dataview/store.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <cmath>

namespace platform::dataview {

namespace {

const QString kX = QStringLiteral("x");

// What an object sets as one text for a row, and the part of its box it sets it in: a text's
// text, a computed field's value in its format, a column's shown value or, on screen, the form the
// paper prints it in. Check boxes, radio buttons and the other kinds set none here.
struct ShownText {
    QRectF area;
    QString text;
    bool number = false;   // a box too narrow fills with "#"
    bool printed = false;  // narrowed as far as the box needs, never marked
    QString value;         // what the paper's text was made from, when printed
};

// A Text object keeps the whole box; every other kind uses valueArea for its text. Only Compute
// and Column objects get a text here.
ShownText shownText(const DataStore &store, const ViewGeometry &g, const ObjectDef &o, const QRectF &box, long row,
                    const PaintOptions &options)
{
    ShownText s;
    s.area = box;
    const ObjectKind k = o.type();
    if (k == ObjectKind::Text) {
        s.text = rowProperty(store, o.attrs, QStringLiteral("text"), row).toString();
        return s;
    }
    s.area = valueArea(store, g, o, box, row);
    if (k == ObjectKind::Compute) {
        const QVariant v = computedValue(store, o, row);
        // A computed value counts as a number by its value type, so it fills with '#' when too
        // narrow.
        s.number = detail::isNumber(v);
        s.text = formatValue(v, rowProperty(store, o.attrs, QStringLiteral("format"), row).toString());
        return s;
    }
    if (k != ObjectKind::Column)
        return s;
    const ColumnDef &c = store.definition().columns[o.column];
    const EditStyle style = c.editStyle();
    if (style == EditStyle::CheckBox || style == EditStyle::RadioButtons)
        return s;
    // A column counts as numeric only for a numeric type with no "values" code table and no
    // drop-down view style.
    s.number = isNumeric(c.type) && !c.attrs.has(QStringLiteral("values")) && style != EditStyle::DropDownView;
    s.text = columnDisplayText(store, o, row);
    // The printed-text callback is asked only on screen, never for print, and only for non-empty
    // text.
    if (options.printedText && !options.forPrint && !s.text.isEmpty()) {
        const QString printed = options.printedText(o.name, row, s.text);
        // A null result keeps the screen text. Otherwise the screen text is kept in value so that
        // cutText can tell whether the paper shows something else.
        if (!printed.isNull()) {
            s.value = s.text;
            s.text = printed;
            // The paper's text never fills with '#'.
            s.number = false;
            s.printed = true;
        }
    }
    return s;
}

// Everything of one paint call that does not change from row to row: the geometry, the objects
// in drawing order by band, and fonts made once per object.
class Painter {
public:
    Painter(QPainter &p, const DataStore &store, const PaintOptions &options)
        : m_p(p), m_store(store), m_def(store.definition()), m_g(store, options.dpiX, options.dpiY), m_options(options)
    {
        // Layer 0 lies beneath the band's other objects, layer 2 above them. Inside a layer the
        // pictures come first, so that a picture (a stamp, a form's artwork) never hides the
        // texts and fields laid over it, whatever order the definition lists them in.
        QList<int> order;
        for (int i = 0; i < m_def.objects.size(); ++i)
            order << i;
        const auto depth = [this](int i) {
            const ObjectDef &o = m_def.objects[i];
            // The sort key is (layer, 0 for a picture and 1 otherwise), with layer defaulting to
            // 1. The stable sort keeps definition order among equal keys, so a layer-1 text listed
            // before a layer-1 picture is still drawn after it.
            return std::pair(o.attrs.integer(QStringLiteral("layer"), 1), o.type() == ObjectKind::Picture ? 0 : 1);
        };
        std::stable_sort(order.begin(), order.end(), [&depth](int a, int b) { return depth(a) < depth(b); });
        for (int i : order) {
            // Objects of group and other bands get slot -1 and are left out of every list, so
            // paint never draws them.
            const int b = slot(m_def.objects[i].band());
            if (b >= 0)
                m_byBand[std::size_t(b)].append(i);
        }
        // Looks up the definition band for each painted BandKind; -1 means there is none, which
        // skips that band's colour.
        for (std::size_t b = 0; b < m_bandIndex.size(); ++b)
            m_bandIndex[b] = m_def.bandIndex(BandKind(b));
        // A layout of "grid", in any case, turns on the grid rules.
        m_grid = m_def.layout().compare(QLatin1String("grid"), Qt::CaseInsensitive) == 0;
    }

    void paint()
    {
        const PaintPlan plan = planPaint(m_store, m_g, m_options);
        m_p.save();
        m_p.setRenderHint(QPainter::Antialiasing, false);
        m_p.setRenderHint(QPainter::TextAntialiasing, true);
        // The width comes from the options when set, otherwise from the view's content width.
        const qreal width = m_options.width > 0 ? m_options.width : m_g.contentWidth();
        QColor viewColor;
        // The view colour, read for row 0, fills everything from the top down to the footer's
        // bottom, or the options' height when given.
        if (rowColor(m_store, m_def.attrs, QStringLiteral("color"), 0, &viewColor) && viewColor.alpha() > 0) {
            const qreal h = m_options.height > 0 ? m_options.height : plan.footerTop + m_g.footerHeight() - plan.y0;
            m_p.fillRect(QRectF(plan.x0, plan.y0, width, h), viewColor);
        }
        // Bands always get a row of at least 1, even when the view has no rows.
        const long lastRow = std::max(1L, plan.rows);

        // Detail lines and the summary scroll under the header: clip them to the detail area.
        m_p.save();
        // The clip spans the detail area, capped 1e7 below its top, and reaches 1e5 beyond the
        // width so objects past the right edge are not cut.
        const qreal clipBottom = std::min(plan.detailBottom, plan.detailTop + 1e7);
        m_p.setClipRect(QRectF(plan.x0, plan.detailTop, std::max(width, 1.0) + 1e5, clipBottom - plan.detailTop));
        for (long line = plan.firstLine; line < plan.endLine; ++line)
            paintLine(line, plan, width);
        if (plan.rows == 0)
            paintRowless(plan);
        if (plan.summaryTop >= 0)
            paintBand(BandKind::Summary, QPointF(plan.x0, plan.summaryTop), m_g.summaryHeight(), lastRow, width);
        m_p.restore();

        // The header takes the first row of the first line shown: firstLine 3 with across 2 gives
        // row 7. With no lines it takes lastRow. The footer uses the same row.
        const long headerRow = plan.firstLine < plan.endLine ? plan.firstLine * m_g.across() + 1 : lastRow;
        paintBand(BandKind::Header, QPointF(plan.x0, plan.y0), m_g.header1Height(), headerRow, width);
        paintBand(BandKind::Header2, QPointF(plan.x0, plan.y0 + m_g.header1Height()), m_g.headerHeight() - m_g.header1Height(),
                  headerRow, width);
        if (m_g.footerHeight() > 0)
            paintBand(BandKind::Footer, QPointF(plan.x0, plan.footerTop), m_g.footerHeight(), headerRow, width);
        m_p.restore();
    }

private:
    // The bands painted, by BandKind; -1 for group and other bands.
    static int slot(BandKind band) { return int(band) <= int(BandKind::Footer) ? int(band) : -1; }
    // Only bands up to Footer have lists; callers pass only those.
    const QList<int> &objectsOf(BandKind band) const { return m_byBand[std::size_t(slot(band))]; }

    void paintLine(long line, const PaintPlan &plan, qreal width)
    {
        const QPointF at(plan.x0, plan.lineTop(line));
        const long first = line * m_g.across() + 1;
        const int bi = m_bandIndex[std::size_t(BandKind::Detail)];
        QColor c;
        if (bi >= 0 && rowColor(m_store, m_def.bands[bi].attrs, QStringLiteral("color"), first, &c) && c.alpha() > 0)
            m_p.fillRect(QRectF(at.x(), at.y(), width, m_g.lineHeight()), c);
        for (int i : objectsOf(BandKind::Detail)) {
            const ObjectDef &o = m_def.objects[i];
            const int copy = m_g.objectCopy(o);
            const long row = copy == 0 ? first : first + copy - 1;
            // A last line that is only partly filled skips the objects of copies that have no row.
            if (row > plan.rows)
                continue;
            paintObject(o, at, row);
        }
        // The grid rules come after the objects, so they are drawn over them.
        if (m_grid)
            paintGridLines(at, m_g.lineHeight());
    }

    // A view without rows has no detail lines, but what lies in the detail band's background
    // and foreground layers (a placeholder picture) belongs to the view, not to a row: it is
    // drawn once where the first line would be. Columns have no value to show.
    void paintRowless(const PaintPlan &plan)
    {
        const QPointF at(plan.x0, plan.lineTop(0));
        for (int i : objectsOf(BandKind::Detail)) {
            const ObjectDef &o = m_def.objects[i];
            // Only objects that drawnWithoutRows allows are painted, with row 0.
            if (drawnWithoutRows(o))
                paintObject(o, at, 0);
        }
    }

    void paintBand(BandKind band, const QPointF &at, int height, long row, qreal width)
    {
        // A band with no height is skipped entirely, colour included.
        if (height <= 0)
            return;
        const int bi = m_bandIndex[std::size_t(band)];
        QColor c;
        if (bi >= 0 && rowColor(m_store, m_def.bands[bi].attrs, QStringLiteral("color"), row, &c) && c.alpha() > 0)
            m_p.fillRect(QRectF(at.x(), at.y(), width, height), c);
        m_p.save();
        // Objects are cut at the band's own edges; IntersectClip also keeps the summary inside the
        // detail clip set by paint.
        m_p.setClipRect(QRectF(at.x(), at.y(), width + 1e5, height), Qt::IntersectClip);
        for (int i : objectsOf(band))
            paintObject(m_def.objects[i], at, row);
        if (m_grid && band == BandKind::Header)
            paintGridLines(at, height);
        m_p.restore();
    }

    // A grid draws a rule after each detail column and under each line, over header and detail.
    void paintGridLines(const QPointF &at, int height)
    {
        m_p.save();
        // Pen width 0 gives a one-pixel cosmetic line at any scale.
        m_p.setPen(QPen(QColor(192, 192, 192), 0));
        qreal right = 0;
        for (int i : objectsOf(BandKind::Detail)) {
            const ObjectDef &o = m_def.objects[i];
            // Only visible columns and computed fields get a rule, drawn one pixel right of their
            // rectangle.
            if ((o.type() != ObjectKind::Column && o.type() != ObjectKind::Compute) || !o.attrs.flag(QStringLiteral("visible"), true))
                continue;
            const QRect r = m_g.rect(o);
            const qreal x = at.x() + r.right() + 1;
            right = std::max(right, x);
            m_p.drawLine(QPointF(x, at.y()), QPointF(x, at.y() + height - 1));
        }
        // The bottom rule runs to the rightmost column rule, or to x 0 when there is none.
        m_p.drawLine(QPointF(at.x(), at.y() + height - 1), QPointF(right, at.y() + height - 1));
        m_p.restore();
    }

    QFont fontOf(const ObjectDef &o, long row)
    {
        // The font is made with the row of the first call for each object and reused for every
        // later row in this paint call.
        auto it = m_fonts.find(&o);
        if (it != m_fonts.end())
            return *it;
        const QFont f = objectFont(o.attrs, m_g, &m_store, row);
        m_fonts.insert(&o, f);
        return f;
    }

    // The object's rectangle for a row: x and y may be row expressions.
    QRectF placeOf(const ObjectDef &o, const QPointF &at, long row) const
    {
        auto unit = [&](const QString &key) {
            // A tab in the attribute marks a row expression, which is evaluated for the row;
            // otherwise the attribute is a plain number.
            return o.attrs.get(key).contains(QLatin1Char('\t')) ? rowProperty(m_store, o.attrs, key, row).toDouble()
                                                                : o.attrs.number(key);
        };
        // Units are turned into pixels by the geometry, and widening is added to the width.
        return QRectF(at.x() + m_g.left(o, unit(kX)), at.y() + m_g.y(unit(QStringLiteral("y"))),
                      m_g.x(unit(QStringLiteral("width"))) + m_g.widening(o), m_g.y(unit(QStringLiteral("height"))));
    }

    QPen penOf(const ObjectDef &o, long row) const
    {
        QColor c(Qt::black);
        rowColor(m_store, o.attrs, QStringLiteral("pen.color"), row, &c);
        const double w = o.attrs.number(QStringLiteral("pen.width"), 1);
        // The pen is at least one pixel wide; the width defaults to 1 unit.
        QPen pen(c, std::max(1, m_g.y(w)));
        // Style codes 1 to 5 map to dash, dot, dash-dot, dash-dot-dot and no pen; any other code
        // stays solid.
        switch (o.attrs.integer(QStringLiteral("pen.style"))) {
        case 1: pen.setStyle(Qt::DashLine); break;
        case 2: pen.setStyle(Qt::DotLine); break;
        case 3: pen.setStyle(Qt::DashDotLine); break;
        case 4: pen.setStyle(Qt::DashDotDotLine); break;
        case 5: pen.setStyle(Qt::NoPen); break;
        default: break;
        }
        // Flat caps end a line at its endpoints instead of overshooting by half the pen width.
        pen.setCapStyle(Qt::FlatCap);
        return pen;
    }

    void paintObject(const ObjectDef &o, const QPointF &at, long row)
    {
        // An object hidden for this row draws nothing, not even its border.
        if (!rowVisible(m_store, o, row))
            return;
        const ObjectKind k = o.type();
        if (k == ObjectKind::Line) {
            // Line ends are always read as row properties, whether or not they hold expressions.
            auto unit = [&](const QString &key) { return rowProperty(m_store, o.attrs, key, row).toDouble(); };
            m_p.setPen(penOf(o, row));
            m_p.drawLine(QPointF(at.x() + m_g.left(o, unit(QStringLiteral("x1"))), at.y() + m_g.y(unit(QStringLiteral("y1")))),
                         QPointF(at.x() + m_g.left(o, unit(QStringLiteral("x2"))), at.y() + m_g.y(unit(QStringLiteral("y2")))));
            return;
        }
        const QRectF r = placeOf(o, at, row);
        if (k == ObjectKind::Rectangle || k == ObjectKind::Ellipse) {
            QColor fill(Qt::transparent);
            rowColor(m_store, o.attrs, QStringLiteral("brush.color"), row, &fill);
            m_p.setPen(penOf(o, row));
            m_p.setBrush(fill.alpha() > 0 ? QBrush(fill) : Qt::NoBrush);
            if (k == ObjectKind::Ellipse)
                m_p.drawEllipse(r);
            else
                m_p.drawRect(r);
            m_p.setBrush(Qt::NoBrush);
            return;
        }
        if (k == ObjectKind::Picture) {
            const QString path = platform::os::findPicture(rowProperty(m_store, o.attrs, QStringLiteral("filename"), row).toString());
            if (path.isEmpty())
                return;  // a missing file leaves its place empty
            // The cache is static and lasts across paint calls, keyed by path. A failed load is
            // stored as a null image and is not tried again.
            static QHash<QString, QImage> cache;
            auto it = cache.find(path);
            if (it == cache.end())
                it = cache.insert(path, QImage(path));
            if (!it->isNull())
                m_p.drawImage(r, *it);
            return;
        }
        // Buttons, group boxes, texts and columns get a background; lines, shapes and pictures
        // have returned already.
        paintBackground(o, r, row);
        if (k == ObjectKind::Button) {
            m_p.fillRect(r, toQColor(ButtonFace));
            m_p.setPen(QColor(160, 160, 160));
            m_p.drawRect(r.adjusted(0, 0, -1, -1));
            paintText(o, r, row, rowProperty(m_store, o.attrs, QStringLiteral("text"), row).toString(), Qt::AlignCenter);
            return;
        }
        if (k == ObjectKind::GroupBox) {
            const QFont f = fontOf(o, row);
            // The frame starts half a font height down so the title sits on its top edge; the
            // title is drawn opaque to hide the frame behind it.
            const qreal half = f.pixelSize() / 2.0;
            m_p.setPen(QColor(160, 160, 160));
            m_p.drawRect(r.adjusted(0, half, -1, -1));
            paintText(o, QRectF(r.x() + 4, r.y(), r.width() - 8, f.pixelSize() + 2), row,
                      rowProperty(m_store, o.attrs, QStringLiteral("text"), row).toString(), Qt::AlignLeft | Qt::AlignVCenter, true);
            return;
        }
        if (k == ObjectKind::Text || k == ObjectKind::Compute) {
            const ShownText s = shownText(m_store, m_g, o, r, row, m_options);
            paintText(o, s.area, row, s.text, -1, false, s.number, s.printed);
        } else if (k == ObjectKind::Column) {
            paintColumn(o, r, row);
        }
        // The border is drawn last, over the text.
        paintBorder(o, r, row);
    }

    void paintBackground(const ObjectDef &o, const QRectF &r, long row)
    {
        // Mode 1 is transparent; 0 and 2 both fill (window code sets 0, the view files write 2).
        if (o.attrs.has(QStringLiteral("background.mode")) && rowProperty(m_store, o.attrs, QStringLiteral("background.mode"), row).toInt() == 1)
            return;
        // A background fills only when a colour is set and is not fully transparent.
        QColor c;
        if (rowColor(m_store, o.attrs, QStringLiteral("background.color"), row, &c) && c.alpha() > 0)
            m_p.fillRect(r, c);
    }

    void paintBorder(const ObjectDef &o, const QRectF &r, long row)
    {
        // 0 or less draws no border; 4 is an underline, 5 and 6 are two-tone, 1 has a shadow, and
        // any other positive code draws a plain frame.
        const int border = rowProperty(m_store, o.attrs, QStringLiteral("border"), row).toInt();
        if (border <= 0)
            return;
        // Taking one pixel off the right and bottom keeps those lines inside r.
        const QRectF b = r.adjusted(0, 0, -1, -1);
        switch (border) {
        case 4:  // underline
            m_p.setPen(QColor(Qt::black));
            m_p.drawLine(b.bottomLeft(), b.bottomRight());
            break;
        case 5:  // lowered
        case 6:  // raised
            m_p.setPen(border == 5 ? QColor(128, 128, 128) : QColor(Qt::white));
            m_p.drawLine(b.topLeft(), b.topRight());
            m_p.drawLine(b.topLeft(), b.bottomLeft());
            m_p.setPen(border == 5 ? QColor(Qt::white) : QColor(128, 128, 128));
            m_p.drawLine(b.bottomLeft(), b.bottomRight());
            m_p.drawLine(b.topRight(), b.bottomRight());
            break;
        case 1:  // shadow box
            m_p.setPen(QColor(Qt::black));
            m_p.drawRect(b);
            // The shadow lies one pixel to the right of and below the frame.
            m_p.drawLine(b.bottomLeft() + QPointF(2, 1), b.bottomRight() + QPointF(1, 1));
            m_p.drawLine(b.topRight() + QPointF(1, 2), b.bottomRight() + QPointF(1, 1));
            break;
        default:
            m_p.setPen(QColor(Qt::black));
            m_p.drawRect(b);
            break;
        }
    }

    int alignmentOf(const ObjectDef &o, long row) const
    {
        // Alignment codes: 1 right, 2 centre, 3 justify, anything else left.
        switch (rowProperty(m_store, o.attrs, QStringLiteral("alignment"), row).toInt()) {
        case 1: return Qt::AlignRight;
        case 2: return Qt::AlignHCenter;
        case 3: return Qt::AlignJustify;
        default: return Qt::AlignLeft;
        }
    }

    // `number`: the text shows a number, which a box too narrow for it fills with "#". `printed`:
    // the text is what the paper prints, one line narrowed into the box however far it must be.
    void paintText(const ObjectDef &o, const QRectF &r, long row, const QString &text, int align = -1, bool opaque = false,
                   bool number = false, bool printed = false)
    {
        if (text.isEmpty())
            return;
        QColor c(Qt::black);
        rowColor(m_store, o.attrs, QStringLiteral("color"), row, &c);
        m_p.setFont(fontOf(o, row));
        if (opaque) {
            // The area the text takes is filled with the view colour, white by default, so
            // whatever lies under the text is hidden.
            const QRectF used = m_p.boundingRect(r, int(Qt::AlignLeft | Qt::AlignVCenter), text);
            QColor back(Qt::white);
            rowColor(m_store, m_def.attrs, QStringLiteral("color"), 0, &back);
            m_p.fillRect(used, back);
        }
        m_p.setPen(c);
        // An explicit alignment is used as given; otherwise the object's alignment is used,
        // centred vertically.
        const int flags = align >= 0 ? align : alignmentOf(o, row) | Qt::AlignVCenter;
        const QFontMetricsF metrics(m_p.font());
        // Printed text is fitted into a height of at most one line of the font; other text is
        // fitted to the whole box.
        const TextFit fit = printed ? fitText(metrics, QSizeF(r.width(), std::min(r.height(), metrics.height())), text, 0)
                                    : fitText(metrics, r.size(), text);
        switch (fit.kind) {
        case TextFit::OneLine:
            // Centred on the box; the line's descenders ("g", "y") may reach below a box sized
            // for the original fonts, and are drawn rather than cut.
            m_p.drawText(r, flags | Qt::TextDontClip | Qt::TextSingleLine, text);
            break;
        case TextFit::Narrowed:
        case TextFit::Marked: {
            const bool marked = fit.kind == TextFit::Marked;
            // A marked text is cut to the width before scaling, r.width() / scale, so once scaled
            // it fills r.width().
            const QString shown = marked ? markedText(QFontMetricsF(m_p.font()), r.width() / fit.scale, text, number) : text;
            m_p.save();
            m_p.translate(r.x(), 0);
            // Only x is scaled. With scale 0.8 and a box 80 wide, the text is laid out in 100 and
            // squeezed back to 80, starting at the box's left edge.
            m_p.scale(fit.scale, 1);
            // Narrowed text is left-aligned because it fills the box; marked text keeps the
            // object's horizontal alignment.
            m_p.drawText(QRectF(0, r.y(), r.width() / fit.scale, r.height()),
                         (flags & ~Qt::AlignHorizontal_Mask) | (marked ? (flags & Qt::AlignHorizontal_Mask) : Qt::AlignLeft)
                             | Qt::TextDontClip | Qt::TextSingleLine,
                         shown);
            m_p.restore();
            break;
        }
        case TextFit::Wrapped:
            paintWrapped(r, flags, text, fit.lines);
            break;
        }
    }

    // The first `count` lines of a text wrapped anywhere to the box's width, placed in the box as
    // one block. When more would follow, the last line shown ends in the mark of what is left out.
    void paintWrapped(const QRectF &r, int flags, const QString &text, int count)
    {
        QTextLayout layout(text, m_p.font(), m_p.device());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAnywhere);
        layout.setTextOption(option);
        QList<QTextLine> lines;
        qreal height = 0;
        bool more = false;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // Laying out one line more than count tells whether text follows; that extra line is
            // not kept.
            if (lines.size() == count) {
                more = true;
                break;
            }
            // The width is at least 1 so a zero-width box still lays out lines.
            line.setLineWidth(std::max<qreal>(r.width(), 1));
            line.setPosition(QPointF(0, height));
            height += line.height();
            lines << line;
        }
        layout.endLayout();
        qreal top = r.y();
        // The lines are placed as one block, at the top, centred, or at the bottom.
        if (flags & Qt::AlignVCenter)
            top += (r.height() - height) / 2;
        else if (flags & Qt::AlignBottom)
            top += r.height() - height;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QTextLine &line = lines[i];
            if (more && i == lines.size() - 1) {
                // The rest of the text from this line on, cut to the box with its mark.
                const QString rest = text.mid(line.textStart()).replace(QLatin1Char('\n'), QLatin1Char(' '));
                const QFontMetricsF metrics(m_p.font());
                const QString shown = metrics.elidedText(rest, Qt::ElideRight, r.width());
                m_p.drawText(QRectF(r.x(), top + line.y(), r.width(), line.height()),
                             (flags & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter | Qt::TextDontClip | Qt::TextSingleLine, shown);
                continue;
            }
            // Each other line is placed by its natural width; left and justify both start at
            // r.x().
            qreal left = r.x();
            if (flags & Qt::AlignRight)
                left += r.width() - line.naturalTextWidth();
            else if (flags & Qt::AlignHCenter)
                left += (r.width() - line.naturalTextWidth()) / 2;
            line.draw(&m_p, QPointF(left, top));
        }
    }

    void paintColumn(const ObjectDef &o, const QRectF &r, long row)
    {
        const ColumnDef &c = m_def.columns[o.column];
        const EditStyle style = c.editStyle();
        if (style == EditStyle::CheckBox) {
            // getItem takes the column number one above the definition index o.column.
            const QVariant v = m_store.getItem(row, o.column + 1);
            // The box is ticked only when the value equals the "checkbox.on" attribute.
            const bool on = sameValue(v, c.attrs.get(QStringLiteral("checkbox.on")));
            // The mark fits the height less 2 pixels and is no larger than the geometry's y(52).
            const qreal side = std::min<qreal>(r.height() - 2, m_g.y(52));
            const QRectF box(r.x() + 1, r.y() + (r.height() - side) / 2, side, side);
            drawMark(box, on, false, o, row);
            // The label sits to the right of the box, after a 4-pixel gap.
            paintText(o, QRectF(box.right() + 4, r.y(), r.right() - box.right() - 4, r.height()), row,
                      c.attrs.get(QStringLiteral("checkbox.text")), Qt::AlignLeft | Qt::AlignVCenter);
            return;
        }
        if (style == EditStyle::RadioButtons) {
            const QVariant v = m_store.getItem(row, o.column + 1);
            const QList<CodeEntry> options = parseCodeTable(c.attrs.get(QStringLiteral("values")));
            const qreal side = radioMarkSide(m_g, c, int(options.size()), r.height());
            const QList<QRectF> cells = radioCells(r, radioColumns(c), radioNeeds(options, QFontMetricsF(fontOf(o, row)), side));
            for (int i = 0; i < options.size(); ++i) {
                const QRectF &cell = cells[i];
                const QRectF mark(cell.x() + 1, cell.y() + (cell.height() - side) / 2, side, side);
                // An option is marked when its stored value equals the column's value.
                drawMark(mark, sameValue(v, options[i].stored), true, o, row);
                paintText(o, QRectF(mark.right() + 3, cell.y(), cell.right() - mark.right() - 3, cell.height()), row,
                          options[i].shown, Qt::AlignLeft | Qt::AlignVCenter);
            }
            return;
        }
        const ShownText s = shownText(m_store, m_g, o, r, row, m_options);
        paintText(o, s.area, row, s.text, -1, false, s.number, s.printed);
    }

    void drawMark(const QRectF &box, bool on, bool round, const ObjectDef &o, long row)
    {
        QColor c(Qt::black);
        rowColor(m_store, o.attrs, QStringLiteral("color"), row, &c);
        m_p.save();
        // Antialiasing is on only for the marks; restore turns it off again.
        m_p.setRenderHint(QPainter::Antialiasing, true);
        m_p.setPen(QPen(c, 1));
        m_p.setBrush(Qt::white);
        if (round)
            m_p.drawEllipse(box);
        else
            m_p.drawRect(box);
        if (on) {
            if (round) {
                m_p.setBrush(c);
                // The dot is the box shrunk by a quarter on each side.
                m_p.drawEllipse(box.adjusted(box.width() / 4, box.height() / 4, -box.width() / 4, -box.height() / 4));
            } else {
                QPainterPath tick;
                tick.moveTo(box.left() + box.width() * 0.2, box.top() + box.height() * 0.5);
                tick.lineTo(box.left() + box.width() * 0.42, box.top() + box.height() * 0.75);
                tick.lineTo(box.left() + box.width() * 0.8, box.top() + box.height() * 0.25);
                m_p.setBrush(Qt::NoBrush);
                // The tick's pen width is an eighth of the box side, and at least 1.
                m_p.setPen(QPen(c, std::max(1.0, box.width() / 8)));
                m_p.drawPath(tick);
            }
        }
        m_p.restore();
    }

    QPainter &m_p;
    const DataStore &m_store;
    const ViewDef &m_def;
    ViewGeometry m_g;
    const PaintOptions &m_options;
    std::array<QList<int>, 5> m_byBand;      // header, header[2], detail, summary, footer
    std::array<int, 5> m_bandIndex{};         // the band definitions of the same, -1 none
    // Filled by fontOf; it lives for one paint call.
    QHash<const ObjectDef *, QFont> m_fonts;
    bool m_grid = false;
};

} // namespace

void paintView(QPainter &painter, const DataStore &store, const PaintOptions &options)
{
    // A store without a definition paints nothing.
    if (!store.hasDefinition())
        return;
    Painter(painter, store, options).paint();
}

QRectF objectRect(const DataStore &store, const PaintOptions &options, const QString &objectName, long row)
{
    if (!store.hasDefinition())
        return {};
    const ViewDef &def = store.definition();
    // Object names are looked up in lower case.
    const int i = def.objectIndex(objectName.toLower());
    if (i < 0)
        return {};
    const ObjectDef &o = def.objects[i];
    const ViewGeometry g(store, options.dpiX, options.dpiY);
    const PaintPlan plan = planPaint(store, g, options);
    qreal top = 0;
    switch (o.band()) {
    case BandKind::Header:
        top = plan.y0;
        break;
    case BandKind::Header2:
        top = plan.y0 + g.header1Height();
        break;
    case BandKind::Summary:
        if (plan.summaryTop < 0)
            return {};
        top = plan.summaryTop;
        break;
    case BandKind::Footer:
        top = plan.footerTop;
        break;
    default:
        if (plan.rows == 0 && drawnWithoutRows(o)) {
            top = plan.lineTop(0);
            break;
        }
        // A row outside 1 to rows, on a line scrolled out, or belonging to another copy than the
        // object's gives an empty rectangle.
        if (row < 1 || row > plan.rows)
            return {};
        const long line = g.lineOf(row);
        const int copy = g.objectCopy(o);
        if (line < plan.firstLine || line >= plan.endLine || (copy != 0 && copy != g.copyOf(row)))
            return {};
        top = plan.lineTop(line);
        break;
    }
    const auto unit = [&](const QString &key) {
        return o.attrs.get(key).contains(QLatin1Char('\t')) ? rowProperty(store, o.attrs, key, row).toDouble() : o.attrs.number(key);
    };
    // For a line, the rectangle is the normalized box spanned by its two endpoints.
    if (o.type() == ObjectKind::Line) {
        const QPointF a(plan.x0 + g.left(o, unit(QStringLiteral("x1"))), top + g.y(unit(QStringLiteral("y1"))));
        const QPointF b(plan.x0 + g.left(o, unit(QStringLiteral("x2"))), top + g.y(unit(QStringLiteral("y2"))));
        return QRectF(a, b).normalized();
    }
    // The same placement as placeOf, with the plan's left edge and the band's top.
    return QRectF(plan.x0 + g.left(o, unit(kX)), top + g.y(unit(QStringLiteral("y"))), g.x(unit(QStringLiteral("width"))) + g.widening(o),
                  g.y(unit(QStringLiteral("height"))));
}

QString cutText(const DataStore &store, const PaintOptions &options, const QString &objectName, long row)
{
    const QRectF box = objectRect(store, options, objectName, row);
    // An empty rectangle means the object has no place for this row.
    if (box.isEmpty())
        return {};
    // The index is valid here, because objectRect found the same name.
    const ObjectDef &o = store.definition().objects[store.definition().objectIndex(objectName.toLower())];
    if (!rowVisible(store, o, row))
        return {};
    const ViewGeometry g(store, options.dpiX, options.dpiY);
    const ShownText s = shownText(store, g, o, box, row, options);
    if (s.text.isEmpty())
        return {};
    // The paper's text is drawn whole, however narrow: it is cut only where the paper cuts it.
    if (s.printed)
        return s.text != s.value ? s.value : QString();
    const QFontMetricsF metrics(objectFont(o.attrs, g, &store, row));
    // Otherwise the full text is returned only when fitText has to mark it as cut in this box,
    // measured with the font for this row.
    return fitText(metrics, s.area.size(), s.text).kind == TextFit::Marked ? s.text : QString();
}

} // namespace platform::dataview
