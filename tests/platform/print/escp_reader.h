#pragma once

// Reads back the ESC/P that the receipt printer is sent: where the head puts each text, how far
// it travels over it and whether it prints it emphasised, as the printer itself would. Understood
// are the commands the encoder writes and the job's set-up: ESC J (feed), ESC $ (head position),
// ESC C n (page length in lines), ESC p 0 (proportional off), ESC W 0 (double width off),
// ESC SP 0 (no added spacing), ESC E / ESC F (emphasis on, off), ESC P / ESC M / ESC g (10, 12,
// 15 per inch), SI or ESC SI / DC2 (condensed on, off), FS & / FS . (Chinese mode on, off),
// FS W 0 (quadruple size off), FS S n1 n2 and FS T n1 n2 (spacing around a Chinese character of
// two bytes, of one byte; 1/180 inch), CR and FF; in Chinese mode GBK's pairs and its single "€"
// (12 dots and its spacing). Everything else is reported, any other value of those modes
// included, and so is whatever would print differently on printers set up differently: a
// character before the proportional, double-width and spacing modes and the emphasis are set,
// before its pitch (or, in Chinese mode, quadruple size and its spacing) is set, or after
// ESC P, ESC M, ESC g before SI or DC2 says whether it is condensed (printers differ on whether
// those commands end condensed printing); condensed 15 per inch, which printers do not have; a
// character with no head position given since the last CR, FF or feed; a pitch, mode or emphasis
// command inside Chinese mode, or FS W, FS S, FS T outside it, where the printer ignores it.
// ESC * 39 (24-dot graphics at 180 dots per inch) prints a bit image from the head position:
// it is read as a text of its own whose `image` holds the dots and whose left and right are
// where its first and last struck columns lie; any other density is reported, and so is an
// image in Chinese mode or with no head position.

#include "platform/text/gbk.h"

#include <QByteArray>
#include <QColor>
#include <QRect>
#include <QStringList>
#include <QImage>
#include <QList>
#include <QString>

#include <cmath>
#include <optional>

namespace escp_reading {

struct Printed {
    int page = 0;
    int y180 = 0;       // paper fed so far, 1/180 inch
    int x60 = 0;        // head position where the text starts, 1/60 inch
    double left = 0;    // inches from the paper's left edge: where the text starts ...
    double right = 0;   // ... and where the head stands after its last character
    QString text;       // empty for an image
    bool bold = false;  // every character printed emphasised
    QImage image;       // a bit image: 24 rows, a column per 1/180 inch, black where a pin struck
    double origin = 0;  // an image's first column, inches across (its blank columns included)
};

struct Reading {
    QList<Printed> texts;
    int pages = 0;
    int pageLines = 0;   // set by ESC C n; 0 when the job does not set it
    QString unknown;     // the first thing not understood, with its offset
};

inline Reading read(const QByteArray &bytes)
{
    Reading r;
    auto at = [&](qsizetype k) { return static_cast<unsigned char>(bytes[k]); };
    auto report = [&](qsizetype offset, const QString &what) {
        if (r.unknown.isEmpty())
            r.unknown = QStringLiteral("%1 at %2").arg(what).arg(offset);
    };
    auto hex = [](unsigned char c) { return QStringLiteral("%1").arg(c, 2, 16, QLatin1Char('0')); };

    int y = 0;
    bool chinese = false;
    std::optional<int> perInch;        // 10, 12 or 15
    std::optional<bool> condensed;
    std::optional<int> hanziAdvance;   // 1/180 inch
    std::optional<int> halfAdvance;    // of "€", 1/180 inch
    // The modes the job must set before it prints, whatever the printer was left in.
    bool proportionalOff = false, singleWidth = false, noSpacing = false, quadrupleOff = false;
    std::optional<bool> bold;
    std::optional<Printed> current;    // the text since the last head position
    auto endText = [&] {
        if (current && !current->text.isEmpty())
            r.texts << *current;
        current.reset();
    };
    // A character where the head stands, if everything it relies on is set: its width (else
    // `unset` says what is missing) and the modes.
    auto print = [&](qsizetype offset, const QString &text, std::optional<double> width, const QString &unset) {
        if (!current)
            report(offset, QStringLiteral("a character with no head position"));
        else if (!width)
            report(offset, unset);
        else if (!proportionalOff || !singleWidth || !noSpacing)
            report(offset, QStringLiteral("a character before the proportional, double-width and spacing modes are set"));
        else if (chinese && !quadrupleOff)
            report(offset, QStringLiteral("a Chinese character before quadruple size is set"));
        else if (!bold)
            report(offset, QStringLiteral("a character before emphasis is set"));
        else {
            current->bold = current->text.isEmpty() ? *bold : current->bold && *bold;
            current->text += text;
            current->right += *width;
        }
    };
    auto pitch = [&]() -> std::optional<double> {
        if (!perInch || !condensed)
            return std::nullopt;
        if (!*condensed)
            return 1.0 / *perInch;
        if (*perInch == 10)
            return 7.0 / 120.0;
        if (*perInch == 12)
            return 1.0 / 20.0;
        return std::nullopt;
    };

    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const unsigned char c = at(i);
        const qsizetype after = bytes.size() - i - 1;
        const unsigned char next = after >= 1 ? at(i + 1) : 0;
        if (c == 0x1b) {
            if (next == 'J' && after >= 2) {
                endText();
                y += at(i + 2);
                i += 2;
            } else if (next == '$' && after >= 3) {
                endText();
                Printed p;
                p.page = r.pages;
                p.y180 = y;
                p.x60 = at(i + 2) + 256 * at(i + 3);
                p.left = p.right = p.x60 / 60.0;
                current = p;
                i += 3;
            } else if (next == '*' && !chinese && after >= 4) {
                const int m = at(i + 2);
                const int columns = at(i + 3) + 256 * at(i + 4);
                if (m != 39) {
                    report(i, QStringLiteral("ESC * %1").arg(m));
                    break;
                }
                if (after < 4 + 3 * qsizetype(columns)) {
                    report(i, QStringLiteral("an image cut short"));
                    break;
                }
                if (!current) {
                    report(i, QStringLiteral("an image with no head position"));
                } else {
                    // The image starts where the head stands: after any characters since its position.
                    const double head = current->right;
                    Printed p = *current;
                    p.text.clear();
                    p.bold = false;
                    endText();
                    p.image = QImage(columns, 24, QImage::Format_Mono);
                    p.image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
                    p.image.fill(0);
                    int first = -1, last = -1;
                    for (int x = 0; x < columns; ++x)
                        for (int y = 0; y < 24; ++y)
                            if (at(i + 5 + 3 * x + y / 8) & (0x80 >> (y % 8))) {
                                p.image.setPixel(x, y, 1);
                                first = first < 0 ? x : first;
                                last = x;
                            }
                    p.origin = head;
                    p.left = head + std::max(first, 0) / 180.0;
                    p.right = head + (last + 1) / 180.0;
                    r.texts << p;
                    // The head stands after the image; the next text says where it goes.
                    current.reset();
                }
                i += 4 + 3 * qsizetype(columns);
            } else if (next == 'C' && after >= 2 && at(i + 2) > 0) {
                r.pageLines = at(i + 2);
                i += 2;
            } else if ((next == 'p' || next == 'W' || next == ' ') && !chinese && after >= 2) {
                if (at(i + 2) != 0 && at(i + 2) != '0')
                    report(i, QStringLiteral("ESC %1 %2").arg(hex(next), hex(at(i + 2))));
                (next == 'p' ? proportionalOff : next == 'W' ? singleWidth : noSpacing) = true;
                i += 2;
            } else if ((next == 'E' || next == 'F') && !chinese) {
                bold = next == 'E';
                ++i;
            } else if ((next == 'P' || next == 'M' || next == 'g') && !chinese) {
                perInch = next == 'P' ? 10 : (next == 'M' ? 12 : 15);
                condensed.reset();
                ++i;
            } else if (next == 0x0f && !chinese) {
                condensed = true;
                ++i;
            } else {
                report(i, QStringLiteral("ESC %1").arg(hex(next)));
            }
        } else if (c == 0x1c) {
            if (next == '&') {
                chinese = true;
                ++i;
            } else if (next == '.') {
                chinese = false;
                ++i;
            } else if (next == 'W' && chinese && after >= 2) {
                if (at(i + 2) & 1)
                    report(i, QStringLiteral("FS W %1").arg(hex(at(i + 2))));
                quadrupleOff = true;
                i += 2;
            } else if (next == 'S' && chinese && after >= 3) {
                hanziAdvance = 24 + at(i + 2) + at(i + 3);
                i += 3;
            } else if (next == 'T' && chinese && after >= 3) {
                halfAdvance = 12 + at(i + 2) + at(i + 3);
                i += 3;
            } else {
                report(i, QStringLiteral("FS %1").arg(hex(next)));
            }
        } else if ((c == 0x0f || c == 0x12) && !chinese) {
            condensed = c == 0x0f;
        } else if (c == '\r') {
            endText();
        } else if (c == '\f') {
            endText();
            ++r.pages;
            y = 0;
        } else if (chinese && c >= 0x81 && c <= 0xfe && after >= 1 && next >= 0x40 && next <= 0xfe && next != 0x7f) {
            print(i, platform::text::fromGbk(bytes.mid(i, 2)), hanziAdvance ? std::optional(*hanziAdvance / 180.0) : std::nullopt,
                  QStringLiteral("a Chinese character before its spacing is set"));
            ++i;
        } else if (chinese && c == 0x80) {
            // GBK's "€", the one single byte of Chinese mode: half a character and its spacing.
            print(i, platform::text::fromGbk(bytes.mid(i, 1)), halfAdvance ? std::optional(*halfAdvance / 180.0) : std::nullopt,
                  QStringLiteral("a Chinese character of one byte before its spacing is set"));
        } else if (!chinese && c >= 0x20 && c < 0x7f) {
            print(i, QString(QChar(c)), pitch(), QStringLiteral("a character before its pitch is set"));
        } else {
            report(i, hex(c));
        }
    }
    endText();
    return r;
}

// A distance across the print form (layout units) in inches, and down it in the printer's
// feed units as the encoder rounds it.
inline double inchesAcross(double units) { return units * 7.0 / 32.0 / 96.0; }
inline int down(double units) { return int(std::lround(units / 4.0 / 96.0 * 180.0)); }
// The head step at which a text starting at the left edge of a box is printed: the first step
// at or right of the edge.
inline int across(double units) { return int(std::ceil(inchesAcross(units) * 60.0 - 1e-6)); }

// The texts printed at a line, left to right.
inline QList<Printed> at(const Reading &r, int y180)
{
    QList<Printed> out;
    for (const Printed &p : r.texts)
        if (p.y180 == y180)
            out << p;
    return out;
}

// Every text printed with exactly this content.
inline QList<Printed> find(const Reading &r, const QString &text)
{
    QList<Printed> out;
    for (const Printed &p : r.texts)
        if (p.text == text)
            out << p;
    return out;
}

// Printed texts that share paper, as "text / text": on one page, lines closer than the head's 24
// dots, reaching over each other across.
inline QStringList overlapping(const Reading &r)
{
    QStringList out;
    auto name = [](const Printed &p) { return p.image.isNull() ? p.text : QStringLiteral("an image at %1/60").arg(p.x60); };
    for (qsizetype i = 0; i < r.texts.size(); ++i)
        for (qsizetype j = i + 1; j < r.texts.size(); ++j) {
            const Printed &a = r.texts[i], &b = r.texts[j];
            if (a.page == b.page && std::abs(a.y180 - b.y180) < 24 && a.left < b.right - 1e-9 && b.left < a.right - 1e-9)
                out << name(a) + QStringLiteral(" / ") + name(b);
        }
    return out;
}

// Where a preview page drawn at 180 dots per inch differs from what the printer was sent: a bit
// image must be there dot for dot; the characters of a text must leave ink in the cells the head
// travels over (two dots of slack for the face's own bearings); no ink anywhere else.
inline QStringList previewMismatches(const Reading &r, const QImage &preview, int page)
{
    QStringList out;
    auto dark = [&](int x, int y) {
        return preview.rect().contains(x, y) && qGray(preview.pixel(x, y)) < 128;
    };
    QList<QRect> areas;
    QList<const Printed *> owners;
    for (const Printed &t : r.texts) {
        if (t.page != page)
            continue;
        if (!t.image.isNull()) {
            const int x0 = int(std::lround(t.origin * 180.0));
            int wrong = 0;
            for (int y = 0; y < t.image.height(); ++y)
                for (int x = 0; x < t.image.width(); ++x)
                    wrong += dark(x0 + x, t.y180 + y) != (qGray(t.image.pixel(x, y)) < 128);
            if (wrong > 0)
                out << QStringLiteral("the image at %1/60 on %2/180: %3 dots differ").arg(t.x60).arg(t.y180).arg(wrong);
            areas << QRect(x0, t.y180, t.image.width(), t.image.height());
        } else {
            constexpr int slack = 2;
            const int left = int(std::floor(t.left * 180.0)) - slack;
            const int right = int(std::ceil(t.right * 180.0)) + slack;
            areas << QRect(left, t.y180 - slack, right - left, 24 + 2 * slack);
        }
        owners << &t;
    }
    QList<int> inked(areas.size(), 0);
    int strays = 0;
    for (int y = 0; y < preview.height(); ++y)
        for (int x = 0; x < preview.width(); ++x) {
            if (!dark(x, y))
                continue;
            bool inside = false;
            for (qsizetype i = 0; i < areas.size(); ++i)
                if (areas[i].contains(x, y)) {
                    ++inked[i];
                    inside = true;
                }
            if (!inside && ++strays == 1)
                out << QStringLiteral("ink outside every printed text at %1, %2").arg(x).arg(y);
        }
    for (qsizetype i = 0; i < areas.size(); ++i)
        if (inked[i] == 0)
            out << QStringLiteral("no ink for %1 at %2/60 on %3/180")
                       .arg(owners[i]->image.isNull() ? owners[i]->text : QStringLiteral("an image"))
                       .arg(owners[i]->x60)
                       .arg(owners[i]->y180);
    return out;
}

} // namespace escp_reading
