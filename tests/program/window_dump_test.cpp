// The screen as the desktop tests read it back: an X window dump decoded pixel for pixel, whether
// the server packs a pixel into three bytes or four and in either byte order.
#include "tests/program/keyboard.h"

#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// A pixel unlike its neighbours, so that a row read at the wrong pixel size shows it.
QRgb pixelAt(int x, int y) { return qRgb(10 + 40 * x, 200 - 30 * y, 5 * x + 17 * y); }

// A dump of a TrueColor screen as the server writes it, with a window name, a small colour map and
// rows padded past their pixels.
QByteArray windowDump(int width, int height, int bitsPerPixel, bool mostSignificantFirst)
{
    const QByteArray name("root", 5);
    const int colours = 3;
    const int bytesPerPixel = bitsPerPixel / 8;
    const int bytesPerLine = (width * bytesPerPixel + 3) / 4 * 4 + 4;
    quint32 fields[25] = {};
    fields[0] = quint32(25 * 4 + name.size());  // header size
    fields[1] = 7;                             // version
    fields[2] = 2;                             // ZPixmap
    fields[3] = 24;                            // depth
    fields[4] = quint32(width);
    fields[5] = quint32(height);
    fields[7] = mostSignificantFirst ? 1 : 0;  // byte order
    fields[8] = 32;
    fields[9] = fields[7];
    fields[10] = 32;
    fields[11] = quint32(bitsPerPixel);
    fields[12] = quint32(bytesPerLine);
    fields[13] = 5;  // TrueColor
    fields[14] = 0xff0000;
    fields[15] = 0xff00;
    fields[16] = 0xff;
    fields[17] = 8;
    fields[18] = 256;
    fields[19] = colours;
    fields[20] = quint32(width);
    fields[21] = quint32(height);
    QByteArray dump;
    for (quint32 f : fields) {
        char be[4];
        qToBigEndian(f, be);
        dump.append(be, 4);
    }
    dump.append(name);
    dump.append(QByteArray(colours * 12, '\x7f'));
    for (int y = 0; y < height; ++y) {
        QByteArray row(bytesPerLine, '\0');
        for (int x = 0; x < width; ++x) {
            const quint32 p = pixelAt(x, y) & 0xffffff;
            for (int b = 0; b < bytesPerPixel; ++b) {
                const int shift = 8 * (mostSignificantFirst ? bytesPerPixel - 1 - b : b);
                row[x * bytesPerPixel + b] = char((p >> shift) & 0xff);
            }
        }
        dump.append(row);
    }
    return dump;
}

TEST(WindowDump, EveryPixelIsReadWhereTheServerPutItWhateverItsSizeAndByteOrder)
{
    struct Case {
        int bitsPerPixel;
        bool mostSignificantFirst;
    };
    for (const Case c : {Case{24, false}, Case{24, true}, Case{32, false}, Case{32, true}}) {
        SCOPED_TRACE(testing::Message() << c.bitsPerPixel << " bits, most significant byte first " << c.mostSignificantFirst);
        const int width = 7, height = 3;
        const QImage image = desktop::readWindowDump(windowDump(width, height, c.bitsPerPixel, c.mostSignificantFirst));
        ASSERT_EQ(image.size(), QSize(width, height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                EXPECT_EQ(image.pixel(x, y) & 0xffffff, pixelAt(x, y) & 0xffffff) << "at " << x << "," << y;
    }
}

TEST(WindowDump, ADumpItCannotReadGivesNoImage)
{
    const QByteArray whole = windowDump(4, 2, 32, false);
    QByteArray sixteenBits = windowDump(4, 2, 24, false);
    const char sixteen[4] = {0, 0, 0, 16};
    sixteenBits.replace(11 * 4, 4, sixteen, 4);
    for (const QByteArray &dump : {QByteArray(), whole.left(60), whole.left(whole.size() - 1), sixteenBits})
        EXPECT_TRUE(desktop::readWindowDump(dump).isNull()) << dump.size() << " bytes";
}

} // namespace
