#include "platform/print/paper.h"

#include "platform/text/gbk.h"

#include <QFont>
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

Paper layOutPaper(const PrintedPages &pages, const PrintOffsets &offsets)
{
    Paper paper;
    paper.pages = pages.pages;
    paper.pageInches = pages.pageInches;
    paper.texts = pages.texts;
    const double across = offsets.acrossMm / 25.4;
    const double down = offsets.downMm / 25.4;

    for (qsizetype i = 0; i < pages.texts.size(); ++i) {
        const PlacedText &t = pages.texts[i];
        if (t.words.isEmpty())
            continue;
        const double boxLeft = t.left + across;
        const double boxRight = boxLeft + t.width;
        // From the text's start to where its last word ends.
        auto extent = [&t](const PrinterFont &f) { return t.words.last().offset + printedWidth(t.words.last().text, f); };
        auto fits = [&](const PrinterFont &f) { return stepAtOrRight(boxLeft) / 60.0 + extent(f) <= boxRight + slack / 60.0; };

        PrinterFont font = printerFontFor(t.points);
        font.bold = t.bold;
        while (!fits(font)) {
            if (font.pitch != narrowestPitch)
                font.pitch = narrower(font.pitch);
            else if (font.hanziAdvance != hanziDots)
                font.hanziAdvance = hanziDots;
            else
                break;
        }
        const double width = extent(font);
        double start = boxLeft;
        if (t.alignment == 1)
            start = boxRight - width;
        else if (t.alignment == 2)
            start = boxLeft + (t.width - width) / 2.0;

        const int y180 = std::max(0, int(std::lround((t.top + down) * 180.0)));
        for (const TextWord &w : t.words) {
            const int lowest = stepAtOrRight(boxLeft);
            const int highest = stepAtOrLeft(boxRight - printedWidth(w.text, font));
            int x = int(std::lround((start + w.offset) * 60.0));
            if (lowest <= highest)
                x = std::clamp(x, lowest, highest);
            else
                x = lowest;
            paper.words.append({t.page, y180, std::max(0, x), w.text, font, int(i)});
        }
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
