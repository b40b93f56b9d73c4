#include "platform/print/paper.h"

#include "platform/text/gbk.h"

#include <QFont>
#include <QGuiApplication>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace platform::print {

namespace {

// Head positions are compared with a little slack, so that a box edge that falls on a step
// (256 layout units are 35/60 inch) counts as that step whatever the last bit of the double.
constexpr double slack = 1e-6;

int stepAtOrRight(double inches) { return int(std::ceil(inches * 60.0 - slack)); }
int stepAtOrLeft(double inches) { return int(std::floor(inches * 60.0 + slack)); }

constexpr Pitch narrowestPitch = Pitch::Condensed12;

Pitch narrower(Pitch p) { return p == narrowestPitch ? p : Pitch(int(p) + 1); }

} // namespace

double pitchInches(Pitch pitch)
{
    switch (pitch) {
    case Pitch::Cpi10: return 1.0 / 10.0;
    case Pitch::Cpi12: return 1.0 / 12.0;
    case Pitch::Cpi15: return 1.0 / 15.0;
    case Pitch::Condensed10: return 7.0 / 120.0;
    case Pitch::Condensed12: return 1.0 / 20.0;
    }
    return 1.0 / 10.0;
}

PrinterFont printerFontFor(double points)
{
    const double halfEm = points / 144.0;
    PrinterFont font;
    font.pitch = narrowestPitch;
    for (Pitch p : {Pitch::Cpi10, Pitch::Cpi12, Pitch::Cpi15, Pitch::Condensed10}) {
        if (pitchInches(p) <= halfEm + slack) {
            font.pitch = p;
            break;
        }
    }
    // FS S takes the spacing in one byte.
    const int em = int(std::floor(points / 72.0 * 180.0 + slack));
    font.hanziAdvance = std::clamp(em, hanziDots, hanziDots + 255);
    return font;
}

QList<PrintRun> printRuns(const QString &text)
{
    QList<PrintRun> runs;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype width = i + 1 < text.size() && text.at(i).isHighSurrogate() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
        const QString character = text.mid(i, width);
        i += width;
        QByteArray bytes = text::toGbk(character);
        // "€" is GBK's one single byte outside ASCII: the printer has it in Chinese mode only.
        const bool chinese = bytes.size() == 2 || (bytes.size() == 1 && uchar(bytes[0]) == 0x80);
        const bool printable = character.size() == 1 && character.at(0).unicode() >= 0x20 && character.at(0).unicode() < 0x7f;
        QString printed = character;
        if (!chinese && !printable) {
            bytes = QByteArray("?");
            printed = QStringLiteral("?");
        }
        if (runs.isEmpty() || runs.last().chinese != chinese)
            runs.append({chinese, {}, {}});
        runs.last().text += printed;
        runs.last().bytes += bytes;
        if (chinese && bytes.size() == 1)
            ++runs.last().oneByteHanzi;
    }
    return runs;
}

double printedWidth(const QString &text, const PrinterFont &font)
{
    double width = 0;
    for (const PrintRun &r : printRuns(text)) {
        if (!r.chinese) {
            width += double(r.bytes.size()) * pitchInches(font.pitch);
            continue;
        }
        const int halves = r.oneByteHanzi;
        width += (double(r.bytes.size() - halves) / 2 * font.hanziAdvance + double(halves) * hanziHalfAdvance(font.hanziAdvance)) / 180.0;
    }
    return width;
}

namespace {

// One character of a text set as an image: where the printer's own characters would put it, in
// dots from the text's start, and the cell they would give it.
struct ImageCell {
    QString character;
    double x = 0;
    int dots = 0;
};

// The characters of a text's words at the printer's natural widths: 24 dots for one of two GBK
// bytes, 12 for one of one (what prints: "?" for a character GBK lacks, as in the printer's own
// characters).
QList<ImageCell> imageCells(const PlacedText &t)
{
    QList<ImageCell> cells;
    for (const TextWord &w : t.words) {
        double x = w.offset * 180.0;
        for (const PrintRun &r : printRuns(w.text)) {
            for (qsizetype i = 0; i < r.text.size();) {
                const qsizetype n = r.text.at(i).isHighSurrogate() && i + 1 < r.text.size() ? 2 : 1;
                const QString character = r.text.mid(i, n);
                i += n;
                const int dots = r.chinese && text::gbkLength(character) == 2 ? hanziDots : hanziDots / 2;
                cells.append({character, x, dots});
                x += dots;
            }
        }
    }
    return cells;
}

const QString cutMark = QStringLiteral("…");

// The text's cells drawn `scale` times their width from `lead` columns in: the view's face at the
// em the preview gives the printer's line, each glyph narrowed to its cell, without smoothing
// (the pins strike or they do not).
QImage drawImage(const PlacedText &t, const QList<ImageCell> &cells, double scale, int lead, int width)
{
    QImage canvas(width, hanziDots, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    QFont font;
    if (!t.fontFace.isEmpty())
        font.setFamily(t.fontFace);
    const int em = int(std::lround(hanziDots * 0.9));
    font.setPixelSize(em);
    font.setBold(t.bold);
    font.setStyleStrategy(QFont::NoAntialias);
    painter.setFont(font);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QColor(Qt::black));
    const QFontMetricsF metrics(font);
    for (const ImageCell &c : cells) {
        const double advance = metrics.horizontalAdvance(c.character);
        const double squeeze = advance > c.dots ? c.dots / advance : 1.0;
        painter.save();
        painter.translate(lead + c.x * scale, 0.88 * em);
        painter.scale(scale * squeeze, 1.0);
        painter.drawText(QPointF(0, 0), c.character);
        painter.restore();
    }
    painter.end();
    QImage image(width, hanziDots, QImage::Format_Mono);
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    for (int y = 0; y < hanziDots; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qGray(canvas.pixel(x, y)) < 128 ? 1 : 0);
    return image;
}

bool canDrawImages() { return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr; }

// A text in its room, as the printer sets it: words in the printer's characters where they fit,
// else one image, else (no fonts to draw with) the narrowest characters, cut.
class TextSetter {
public:
    // The text is aligned between its box's left edge and its room's right one, and kept inside
    // its room: a box partly off the paper keeps its text where the box puts it, as far as the
    // paper allows.
    TextSetter(const PlacedText &t, int source, int y180, double boxLeft, double roomLeft, double roomRight)
        : m_t(t), m_source(source), m_y180(y180), m_boxLeft(boxLeft), m_left(roomLeft), m_right(roomRight)
    {
    }

    QList<PaperWord> set() const
    {
        PrinterFont font = printerFontFor(m_t.points);
        font.bold = m_t.bold;
        while (!fits(font)) {
            if (font.pitch != narrowestPitch)
                font.pitch = narrower(font.pitch);
            else if (font.hanziAdvance != hanziDots)
                font.hanziAdvance = hanziDots;
            else
                break;
        }
        if (fits(font))
            return inCharacters(font);
        return canDrawImages() ? asImage(font) : cutCharacters(font);
    }

private:
    // From the text's start to where its last word ends.
    double extent(const PrinterFont &f) const { return m_t.words.last().offset + printedWidth(m_t.words.last().text, f); }
    bool fits(const PrinterFont &f) const { return stepAtOrRight(m_left) / 60.0 + extent(f) <= m_right + slack / 60.0; }

    PaperWord word(const QString &text, const PrinterFont &font, int x60) const
    {
        PaperWord w;
        w.page = m_t.page;
        w.y180 = m_y180;
        w.x60 = std::max(0, x60);
        w.text = text;
        w.font = font;
        w.source = m_source;
        return w;
    }

    QList<PaperWord> inCharacters(const PrinterFont &font) const
    {
        const double width = extent(font);
        double start = m_boxLeft;
        if (m_t.alignment == 1)
            start = m_right - width;
        else if (m_t.alignment == 2)
            start = m_boxLeft + (m_right - m_boxLeft - width) / 2.0;
        QList<PaperWord> out;
        for (const TextWord &w : m_t.words) {
            const int lowest = stepAtOrRight(m_left);
            const int highest = stepAtOrLeft(m_right - printedWidth(w.text, font));
            int x = int(std::lround((start + w.offset) * 60.0));
            x = lowest <= highest ? std::clamp(x, lowest, highest) : lowest;
            out.append(word(w.text, font, x));
        }
        return out;
    }

    QList<PaperWord> asImage(const PrinterFont &font) const
    {
        QList<ImageCell> cells = imageCells(m_t);
        // The drawing may start at the room's own dot: the image's blank lead reaches back to
        // the step before it.
        const int startDot = int(std::ceil(m_left * 180.0 - slack));
        const int room = std::max(0, int(std::floor(m_right * 180.0 + slack)) - startDot);
        const double natural = cells.isEmpty() ? 0 : cells.last().x + cells.last().dots;
        double scale = natural > 0 ? std::min(1.0, room / natural) : 1.0;
        bool cut = false;
        if (scale < narrowestImageScale) {
            // What fits at the narrowest, then the mark where the rest would be.
            scale = narrowestImageScale;
            const int mark = hanziDots;
            qsizetype keep = 0;
            while (keep < cells.size() && (cells[keep].x + cells[keep].dots + mark) * scale <= room + slack)
                ++keep;
            const double markX = keep == 0 ? 0 : cells[keep - 1].x + cells[keep - 1].dots;
            cells.resize(keep);
            cells.append({cutMark, markX, mark});
            // A room narrower than the mark itself takes the mark alone, as narrow as it must be.
            if ((markX + mark) * scale > room && room > 0)
                scale = room / (markX + mark);
            cut = true;
        }
        const double drawn = cells.isEmpty() ? 0 : (cells.last().x + cells.last().dots) * scale;
        const int drawnDots = std::min(room, int(std::ceil(drawn - slack)));
        int drawingStart = startDot;
        if (m_t.alignment == 1)
            drawingStart = startDot + room - drawnDots;
        else if (m_t.alignment == 2)
            drawingStart = std::clamp(int(std::lround((m_boxLeft + m_right) / 2.0 * 180.0 - drawnDots / 2.0)), startDot,
                                      startDot + room - drawnDots);
        // 1/60 inch is three dots.
        const int x60 = drawingStart / 3;
        const int lead = drawingStart - x60 * 3;
        QString shown;
        for (const ImageCell &c : cells)
            shown += c.character;
        PaperWord w = word(shown, font, x60);
        w.lead = lead;
        w.cut = cut;
        w.image = drawImage(m_t, cells, scale, lead, lead + std::max(drawnDots, 1));
        return {w};
    }

    QList<PaperWord> cutCharacters(const PrinterFont &font) const
    {
        QStringList words;
        for (const TextWord &w : m_t.words)
            words << w.text;
        const QString whole = words.join(QLatin1Char(' '));
        const double room = m_right - stepAtOrRight(m_left) / 60.0;
        QString kept;
        for (qsizetype i = 0; i < whole.size();) {
            const qsizetype n = whole.at(i).isHighSurrogate() && i + 1 < whole.size() ? 2 : 1;
            const QString next = kept + whole.mid(i, n);
            if (printedWidth(next + cutMark, font) > room + slack / 60.0)
                break;
            kept = next;
            i += n;
        }
        PaperWord w = word(kept + cutMark, font, stepAtOrRight(m_left));
        w.cut = true;
        return {w};
    }

    const PlacedText &m_t;
    int m_source;
    int m_y180;
    double m_boxLeft;
    double m_left;
    double m_right;
};

} // namespace

Paper layOutPaper(const PrintedPages &pages, const PrintOffsets &offsets)
{
    Paper paper;
    paper.pages = pages.pages;
    paper.pageInches = pages.pageInches;
    paper.texts = pages.texts;
    const double across = offsets.acrossMm / 25.4;
    const double down = offsets.downMm / 25.4;

    QList<qsizetype> order;
    for (qsizetype i = 0; i < pages.texts.size(); ++i)
        if (!pages.texts[i].words.isEmpty())
            order.append(i);
    // Right to left: a text knows where the texts right of it print before it takes its room.
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const PlacedText &ta = pages.texts[a], &tb = pages.texts[b];
        return ta.page != tb.page ? ta.page < tb.page : ta.left > tb.left;
    });
    for (qsizetype i : order) {
        const PlacedText &t = pages.texts[i];
        const double boxLeft = t.left + across;
        const double boxRight = boxLeft + t.width;
        const int y180 = std::max(0, int(std::lround((t.top + down) * 180.0)));
        const double roomLeft = std::max(0.0, boxLeft);
        double roomRight = boxRight;
        for (const PaperWord &w : std::as_const(paper.words)) {
            // Texts whose lines the head's 24 dots both cover, and whose print starts in this box.
            if (w.page != t.page || std::abs(w.y180 - y180) >= hanziDots)
                continue;
            if (w.left() > roomLeft + slack && w.left() < boxRight - slack)
                roomRight = std::min(roomRight, w.left() - 1 / 60.0);
        }
        if (stepAtOrRight(roomLeft) / 60.0 >= roomRight)
            roomRight = boxRight;   // no room left at all: overprinting beats leaving it out
        paper.words.append(TextSetter(t, int(i), y180, boxLeft, roomLeft, roomRight).set());
    }
    std::stable_sort(paper.words.begin(), paper.words.end(), [](const PaperWord &a, const PaperWord &b) {
        if (a.page != b.page)
            return a.page < b.page;
        if (a.y180 != b.y180)
            return a.y180 < b.y180;
        return a.x60 < b.x60;
    });
    return paper;
}

void paintPaper(QPainter &painter, const Paper &paper, int page, double dpi)
{
    // The printer's characters are as tall as its 24-dot line whatever the text's size: an em a
    // little under the line, with the baseline where a Song face has it, keeps descenders on it.
    const double line = hanziDots / 180.0 * dpi;
    const int em = std::max(1, int(std::lround(line * 0.9)));
    painter.save();
    painter.setPen(QColor(Qt::black));
    for (const PaperWord &w : paper.words) {
        if (w.page != page)
            continue;
        if (!w.image.isNull()) {
            // Dot for dot: only the struck dots are drawn, so nothing under the image is covered.
            QImage ink = w.image.convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < ink.height(); ++y)
                for (int x = 0; x < ink.width(); ++x)
                    if (qGray(ink.pixel(x, y)) >= 128)
                        ink.setPixel(x, y, qRgba(0, 0, 0, 0));
            const double dot = dpi / 180.0;
            painter.drawImage(QRectF(w.x60 / 60.0 * dpi, w.y180 * dot, ink.width() * dot, ink.height() * dot), ink);
            continue;
        }
        const PlacedText &t = paper.texts[w.source];
        QFont font;
        if (!t.fontFace.isEmpty())
            font.setFamily(t.fontFace);
        font.setPixelSize(em);
        font.setBold(t.bold);
        painter.setFont(font);
        const QFontMetricsF metrics(font);
        const double baseline = w.y180 / 180.0 * dpi + 0.88 * em;
        double x = w.left() * dpi;
        for (const PrintRun &r : printRuns(w.text)) {
            for (qsizetype i = 0; i < r.text.size();) {
                const qsizetype n = r.text.at(i).isHighSurrogate() && i + 1 < r.text.size() ? 2 : 1;
                const QString character = r.text.mid(i, n);
                i += n;
                const bool half = r.chinese && text::gbkLength(character) == 1;
                const double cell = r.chinese ? (half ? hanziHalfAdvance(w.font.hanziAdvance) : w.font.hanziAdvance) / 180.0 * dpi
                                              : pitchInches(w.font.pitch) * dpi;
                const double ink = r.chinese ? line * (half ? 0.5 : 1.0) : cell;
                const double advance = metrics.horizontalAdvance(character);
                painter.save();
                painter.translate(x, baseline);
                if (advance > ink)
                    painter.scale(ink / advance, 1.0);
                painter.drawText(QPointF(0, 0), character);
                painter.restore();
                x += cell;
            }
        }
    }
    painter.restore();
}

} // namespace platform::print
