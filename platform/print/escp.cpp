#include "platform/print/escp.h"

#include <algorithm>
#include <initializer_list>
#include <optional>

namespace platform::print {

namespace {

constexpr char ESC = 0x1b;
constexpr char FS = 0x1c;
constexpr char SI = 0x0f;
constexpr char DC2 = 0x12;
constexpr char CR = 0x0d;
constexpr char FF = 0x0c;
constexpr int maxFeed = 255;   // ESC J takes one byte

QByteArray pitchCommand(Pitch pitch)
{
    auto command = [](char base, char condensed) {
        QByteArray b;
        b += ESC;
        b += base;
        b += condensed;
        return b;
    };
    switch (pitch) {
    case Pitch::Cpi10: return command('P', DC2);
    case Pitch::Cpi12: return command('M', DC2);
    case Pitch::Cpi15: return command('g', DC2);
    case Pitch::Condensed10: return command('P', SI);
    case Pitch::Condensed12: return command('M', SI);
    }
    return {};
}

QByteArray command(char introducer, char letter, std::initializer_list<int> parameters = {})
{
    QByteArray b;
    b += introducer;
    b += letter;
    for (int p : parameters)
        b += char(p);
    return b;
}

// The modes every text relies on, whatever the printer was left in: fixed pitch (proportional
// off), single width, no dots added after each character, not emphasised.
QByteArray jobModes()
{
    return command(ESC, 'p', {0}) + command(ESC, 'W', {0}) + command(ESC, ' ', {0}) + command(ESC, 'F');
}

// ESC * 39 nL nH: the image's columns at 180 dots per inch, each three bytes from the top pin
// down, the top pin the highest bit.
QByteArray image(const QImage &image)
{
    const int columns = image.width();
    QByteArray b = command(ESC, '*', {39, columns & 0xff, (columns >> 8) & 0xff});
    b.reserve(b.size() + 3 * columns);
    for (int x = 0; x < columns; ++x)
        for (int band = 0; band < 3; ++band) {
            int bits = 0;
            for (int pin = 0; pin < 8; ++pin) {
                const int y = band * 8 + pin;
                if (y < image.height() && qGray(image.pixel(x, y)) < 128)
                    bits |= 0x80 >> pin;
            }
            b += char(bits);
        }
    return b;
}

// What the printer is set to so far in the job; nothing is known before the job says it.
struct PrinterState {
    std::optional<Pitch> pitch;
    std::optional<int> hanziAdvance;
    std::optional<int> halfAdvance;
    bool chineseSizeSet = false;

    void print(const PaperWord &w, QByteArray *out)
    {
        *out += ESC;
        *out += '$';
        *out += char(w.x60 & 0xff);
        *out += char((w.x60 >> 8) & 0xff);
        if (!w.image.isNull()) {
            *out += image(w.image);
            return;
        }
        if (w.font.bold)
            *out += command(ESC, 'E');
        for (const PrintRun &r : printRuns(w.text)) {
            if (!r.chinese) {
                if (pitch != w.font.pitch) {
                    *out += pitchCommand(w.font.pitch);
                    pitch = w.font.pitch;
                }
                *out += r.bytes;
                continue;
            }
            *out += command(FS, '&');
            // Quadruple size, the Chinese mode's double width, is a mode of Chinese mode only.
            if (!chineseSizeSet) {
                *out += command(FS, 'W', {0});
                chineseSizeSet = true;
            }
            if (hanziAdvance != w.font.hanziAdvance) {
                *out += command(FS, 'S', {0, w.font.hanziAdvance - hanziDots});
                hanziAdvance = w.font.hanziAdvance;
            }
            const int half = hanziHalfAdvance(w.font.hanziAdvance);
            if (r.oneByteHanzi > 0 && halfAdvance != half) {
                *out += command(FS, 'T', {0, half - hanziDots / 2});
                halfAdvance = half;
            }
            *out += r.bytes;
            *out += command(FS, '.');
        }
        if (w.font.bold)
            *out += command(ESC, 'F');
    }
};

} // namespace

QByteArray encodeEscp(const Paper &paper)
{
    QByteArray out;
    if (paper.pages > 0)
        out += jobModes();
    PrinterState state;
    qsizetype next = 0;
    const QList<PaperWord> &words = paper.words;
    for (int page = 0; page < paper.pages; ++page) {
        int y = 0;
        while (next < words.size() && words[next].page == page) {
            for (int feed = words[next].y180 - y; feed > 0; feed -= maxFeed) {
                out += ESC;
                out += 'J';
                out += char(std::min(feed, maxFeed));
            }
            y = words[next].y180;
            while (next < words.size() && words[next].page == page && words[next].y180 == y)
                state.print(words[next++], &out);
            out += CR;
        }
        out += FF;
    }
    return out;
}

QByteArray encodeEscp(const PrintedPages &pages, const PrintOffsets &offsets)
{
    return encodeEscp(layOutPaper(pages, offsets));
}

QByteArray renderEscp(const dataview::DataStore &store, const PrintOffsets &offsets)
{
    return encodeEscp(placeTexts(store), offsets);
}

} // namespace platform::print
