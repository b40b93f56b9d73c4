#include "platform/print/escp.h"

#include "platform/text/gbk.h"

#include <algorithm>
#include <cmath>

namespace platform::print {

namespace {

constexpr char ESC = 0x1b;
constexpr char FS = 0x1c;
constexpr char CR = 0x0d;
constexpr char FF = 0x0c;
constexpr int columnSixtieths = 6;   // 10 characters per inch
constexpr int maxFeed = 255;         // ESC J takes one byte

struct Item {
    int page;
    int y180;
    int x60;
    QByteArray bytes;
};

int roundNonNegative(double v)
{
    return std::max(0, int(std::lround(v)));
}

} // namespace

QByteArray escpText(const QString &text)
{
    QByteArray out;
    QString run;
    bool chinese = false;
    auto flush = [&] {
        if (run.isEmpty())
            return;
        if (chinese) {
            out += FS;
            out += '&';
            out += text::toGbk(run);
            out += FS;
            out += '.';
        } else {
            out += run.toLatin1();
        }
        run.clear();
    };
    for (const QChar c : text) {
        // A surrogate pair's halves both count as non-ASCII, so the pair stays in one run.
        const bool wide = c.unicode() >= 0x80;
        if (wide != chinese) {
            flush();
            chinese = wide;
        }
        run += c;
    }
    flush();
    return out;
}

QByteArray encodeEscp(const PrintedPages &pages, const PrintOffsets &offsets)
{
    const double acrossInches = offsets.acrossMm / 25.4;
    const double downInches = offsets.downMm / 25.4;

    QList<Item> items;
    for (const PlacedText &t : pages.texts) {
        const double boxLeft = (t.left + acrossInches) * 60.0;
        const double boxWidth = t.width * 60.0;
        const double textWidth = double(text::gbkLength(t.text) * columnSixtieths);
        double x = boxLeft;
        if (t.alignment == 1)
            x = boxLeft + boxWidth - textWidth;
        else if (t.alignment == 2)
            x = boxLeft + (boxWidth - textWidth) / 2.0;
        items.append({t.page, roundNonNegative((t.top + downInches) * 180.0), roundNonNegative(x), escpText(t.text)});
    }
    std::stable_sort(items.begin(), items.end(), [](const Item &a, const Item &b) {
        if (a.page != b.page)
            return a.page < b.page;
        if (a.y180 != b.y180)
            return a.y180 < b.y180;
        return a.x60 < b.x60;
    });

    QByteArray out;
    qsizetype next = 0;
    for (int page = 0; page < pages.pages; ++page) {
        int y = 0;
        while (next < items.size() && items[next].page == page) {
            for (int feed = items[next].y180 - y; feed > 0; feed -= maxFeed) {
                out += ESC;
                out += 'J';
                out += char(std::min(feed, maxFeed));
            }
            y = items[next].y180;
            while (next < items.size() && items[next].page == page && items[next].y180 == y) {
                const Item &it = items[next++];
                out += ESC;
                out += '$';
                out += char(it.x60 & 0xff);
                out += char((it.x60 >> 8) & 0xff);
                out += it.bytes;
            }
            out += CR;
        }
        out += FF;
    }
    return out;
}

QByteArray renderEscp(const dataview::DataStore &store, const PrintOffsets &offsets)
{
    return encodeEscp(placeTexts(store), offsets);
}

} // namespace platform::print
