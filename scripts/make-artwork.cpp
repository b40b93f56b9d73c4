// Draws the program's pictures: the button faces in three looks (normal, hover and pressed,
// switched off) with a small picture at their left, where the caption does not cover it; the
// banners of the login window, the About box and the query dialogs; the receipt form's header
// bands, badge and void stamp; the empty report's background; and the news pop-ups' faces and
// their minimise and close buttons (in resource/, where the pop-ups look for them).
// Run through scripts/make-artwork, which builds this file and writes into resources/images.

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <QtMath>

#include <cstdio>
#include <functional>

namespace {

enum class Look { Normal, Hover, Off };

struct Ink {
    QColor main;
    QColor accent;
    QColor line;
};

// Switched off, every colour turns to a grey of the same lightness.
QColor shade(const QColor &colour, Look look)
{
    if (look != Look::Off)
        return colour;
    const int grey = qGray(colour.rgb());
    return QColor(grey + (235 - grey) / 3, grey + (235 - grey) / 3, grey + (235 - grey) / 3);
}

Ink ink(QColor main, QColor accent, Look look)
{
    return {shade(main, look), shade(accent, look), shade(QColor(70, 60, 40), look)};
}

void face(QPainter &p, QSize size, Look look)
{
    QColor top, bottom, border;
    switch (look) {
    case Look::Normal:
        top = QColor(253, 251, 242);
        bottom = QColor(234, 228, 200);
        border = QColor(190, 178, 140);
        break;
    case Look::Hover:
        top = QColor(255, 254, 248);
        bottom = QColor(252, 235, 196);
        border = QColor(224, 150, 56);
        break;
    case Look::Off:
        top = QColor(246, 246, 243);
        bottom = QColor(226, 226, 222);
        border = QColor(192, 192, 188);
        break;
    }
    p.fillRect(QRect(QPoint(0, 0), size), QColor(247, 245, 230));
    QLinearGradient gradient(0, 0, 0, size.height());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    const QRectF body = QRectF(0.5, 0.5, size.width() - 1.0, size.height() - 1.0);
    p.setPen(QPen(border, look == Look::Hover ? 1.5 : 1.0));
    p.setBrush(gradient);
    p.drawRoundedRect(body, 5, 5);
}

using Icon = std::function<void(QPainter &, const QRectF &, Look)>;

void plus(QPainter &p, const QRectF &box, Look look)
{
    const Ink c = ink(QColor(40, 150, 70), QColor(120, 210, 130), look);
    const qreal t = box.width() * 0.28;
    QPainterPath path;
    path.addRect(box.center().x() - t / 2, box.top() + 2, t, box.height() - 4);
    path.addRect(box.left() + 2, box.center().y() - t / 2, box.width() - 4, t);
    path.setFillRule(Qt::WindingFill);
    p.setPen(QPen(c.main.darker(130), 1));
    p.setBrush(c.main);
    p.drawPath(path.simplified());
}

void minus(QPainter &p, const QRectF &box, Look look)
{
    const Ink c = ink(QColor(200, 50, 40), QColor(240, 120, 100), look);
    const qreal t = box.width() * 0.28;
    p.setPen(QPen(c.main.darker(130), 1));
    p.setBrush(c.main);
    p.drawRect(QRectF(box.left() + 2, box.center().y() - t / 2, box.width() - 4, t));
}

void pencil(QPainter &p, const QRectF &box, Look look)
{
    const Ink c = ink(QColor(230, 176, 40), QColor(240, 150, 150), look);
    p.save();
    p.translate(box.center());
    p.rotate(-45);
    const qreal len = box.width() * 1.1, w = box.width() * 0.3;
    p.setPen(QPen(c.line, 1));
    p.setBrush(c.main);
    p.drawRect(QRectF(-len / 2 + w, -w / 2, len - w * 1.6, w));
    p.setBrush(c.accent);
    p.drawRect(QRectF(len / 2 - w * 0.6 - 0.5, -w / 2, w * 0.6, w));
    QPainterPath tip;
    tip.moveTo(-len / 2 + w, -w / 2);
    tip.lineTo(-len / 2, 0);
    tip.lineTo(-len / 2 + w, w / 2);
    tip.closeSubpath();
    p.setBrush(shade(QColor(240, 215, 170), look));
    p.drawPath(tip);
    p.restore();
}

void disk(QPainter &p, const QRectF &box, Look look)
{
    const Ink c = ink(QColor(50, 90, 170), QColor(255, 255, 255), look);
    const QRectF r = box.adjusted(1, 1, -1, -1);
    p.setPen(QPen(c.main.darker(140), 1));
    p.setBrush(c.main);
    p.drawRoundedRect(r, 2, 2);
    p.setBrush(c.accent);
    p.drawRect(QRectF(r.left() + r.width() * 0.2, r.top() + r.height() * 0.5, r.width() * 0.6, r.height() * 0.45));
    p.setBrush(shade(QColor(200, 205, 215), look));
    p.drawRect(QRectF(r.left() + r.width() * 0.25, r.top(), r.width() * 0.45, r.height() * 0.32));
}

void back(QPainter &p, const QRectF &box, Look look)
{
    const Ink c = ink(QColor(30, 130, 150), QColor(120, 200, 210), look);
    QPainterPath arc;
    arc.moveTo(box.left() + box.width() * 0.35, box.top() + box.height() * 0.3);
    arc.cubicTo(box.right() + 1, box.top() + box.height() * 0.2, box.right() + 1, box.bottom() - 1,
                box.left() + box.width() * 0.4, box.bottom() - 2);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(c.main, box.width() * 0.16, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(arc);
    QPainterPath head;
    head.moveTo(box.left() + 1, box.top() + box.height() * 0.3);
    head.lineTo(box.left() + box.width() * 0.45, box.top() + 1);
    head.lineTo(box.left() + box.width() * 0.45, box.top() + box.height() * 0.6);
    head.closeSubpath();
    p.setPen(QPen(c.main, 1));
    p.setBrush(c.main);
    p.drawPath(head);
}

void cross(QPainter &p, const QRectF &box, Look look)
{
    const Ink c = ink(QColor(205, 45, 40), QColor(255, 255, 255), look);
    const QRectF r = box.adjusted(1, 1, -1, -1);
    p.setPen(QPen(c.main.darker(130), 1));
    p.setBrush(c.main);
    p.drawEllipse(r);
    const qreal m = r.width() * 0.3;
    p.setPen(QPen(c.accent, r.width() * 0.13, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(r.left() + m, r.top() + m), QPointF(r.right() - m, r.bottom() - m));
    p.drawLine(QPointF(r.right() - m, r.top() + m), QPointF(r.left() + m, r.bottom() - m));
}

void person(QPainter &p, const QRectF &box, Look look)
{
    const Ink c = ink(QColor(60, 100, 180), QColor(225, 175, 40), look);
    p.setPen(QPen(c.main.darker(130), 1));
    p.setBrush(c.main);
    const qreal w = box.width();
    p.drawEllipse(QRectF(box.left() + w * 0.22, box.top() + 1, w * 0.36, w * 0.36));
    QPainterPath body;
    body.moveTo(box.left() + 1, box.bottom() - 1);
    body.cubicTo(box.left() + 1, box.top() + w * 0.45, box.left() + w * 0.78, box.top() + w * 0.45,
                 box.left() + w * 0.78, box.bottom() - 1);
    body.closeSubpath();
    p.drawPath(body);
    // A key across the lower right corner.
    p.setBrush(c.accent);
    p.setPen(QPen(c.accent.darker(150), 1));
    const QRectF ring(box.right() - w * 0.42, box.top() + w * 0.5, w * 0.3, w * 0.3);
    p.drawEllipse(ring);
    p.setPen(QPen(c.accent.darker(120), w * 0.1));
    p.drawLine(QPointF(ring.center().x(), ring.bottom()), QPointF(ring.center().x(), box.bottom()));
}

void sheet(QPainter &p, const QRectF &box, Look look)
{
    const Ink c = ink(QColor(255, 255, 255), QColor(150, 150, 150), look);
    const qreal fold = box.width() * 0.28;
    const QRectF r(box.left() + box.width() * 0.12, box.top(), box.width() * 0.72, box.height());
    QPainterPath page;
    page.moveTo(r.topLeft());
    page.lineTo(r.right() - fold, r.top());
    page.lineTo(r.right(), r.top() + fold);
    page.lineTo(r.bottomRight());
    page.lineTo(r.bottomLeft());
    page.closeSubpath();
    p.setPen(QPen(c.line, 1));
    p.setBrush(c.main);
    p.drawPath(page);
    p.setPen(QPen(c.accent, 1));
    for (int i = 1; i <= 3; ++i) {
        const qreal y = r.top() + fold + i * r.height() * 0.16;
        p.drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - 3, y));
    }
}

void newReceipt(QPainter &p, const QRectF &box, Look look)
{
    sheet(p, box, look);
    plus(p, QRectF(box.right() - box.width() * 0.5, box.bottom() - box.height() * 0.5, box.width() * 0.5,
                   box.height() * 0.5), look);
}

void report(QPainter &p, const QRectF &box, Look look)
{
    sheet(p, box, look);
    const Ink c = ink(QColor(60, 100, 180), QColor(200, 230, 250), look);
    const QRectF lens(box.left() + box.width() * 0.38, box.top() + box.height() * 0.38, box.width() * 0.42,
                      box.width() * 0.42);
    p.setPen(QPen(c.main, box.width() * 0.09));
    p.setBrush(c.accent);
    p.drawEllipse(lens);
    p.setPen(QPen(c.main, box.width() * 0.14, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(lens.center() + QPointF(lens.width() * 0.36, lens.height() * 0.36), box.bottomRight() - QPointF(1, 1));
}

void calculator(QPainter &p, const QRectF &box, Look look)
{
    const Ink c = ink(QColor(90, 95, 105), QColor(170, 220, 160), look);
    const QRectF r(box.left() + box.width() * 0.15, box.top(), box.width() * 0.7, box.height());
    p.setPen(QPen(c.main.darker(140), 1));
    p.setBrush(c.main);
    p.drawRoundedRect(r, 2, 2);
    p.setBrush(c.accent);
    p.drawRect(QRectF(r.left() + 2, r.top() + 2, r.width() - 4, r.height() * 0.24));
    p.setPen(Qt::NoPen);
    p.setBrush(shade(QColor(235, 235, 230), look));
    const qreal cell = (r.width() - 4) / 3.0, rowH = (r.height() * 0.66) / 3.0;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            p.drawRect(QRectF(r.left() + 2 + col * cell + 0.8, r.top() + r.height() * 0.32 + row * rowH + 0.8,
                              cell - 1.6, rowH - 1.6));
}

void nothing(QPainter &, const QRectF &, Look) {}

// Qt writes BMP files at 24 bits and drops the alpha channel; a picture that must let the form
// show through (the void stamp over the header band) is written here at 32 bits with an alpha
// mask (a version 4 header), which Qt and the system's own readers both take as transparency.
bool writeBmpWithAlpha(const QImage &picture, const QString &path)
{
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    const quint32 headerSize = 108, offset = 14 + headerSize;
    const quint32 dataSize = quint32(image.width()) * quint32(image.height()) * 4;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("BM", 2);
    out << quint32(offset + dataSize) << quint32(0) << offset;
    out << headerSize << qint32(image.width()) << qint32(image.height()) << quint16(1) << quint16(32)
        << quint32(3) /* bit fields */ << dataSize << qint32(3780) << qint32(3780) << quint32(0) << quint32(0);
    out << quint32(0x00ff0000) << quint32(0x0000ff00) << quint32(0x000000ff) << quint32(0xff000000);
    out << quint32(0x73524742); // "sRGB"
    for (int i = 0; i < 12; ++i)
        out << quint32(0); // end points and gamma, unused with sRGB
    // Rows bottom-up; an ARGB32 pixel written little-endian is the file's B, G, R, A.
    for (int y = image.height() - 1; y >= 0; --y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            out << quint32(row[x]);
    }
    return out.status() == QDataStream::Ok && file.flush();
}

bool write(const QImage &image, const QString &folder, const QString &name, const char *format, int quality = -1)
{
    const QString path = QDir(folder).filePath(name);
    const bool alphaBmp = qstrcmp(format, "BMP") == 0 && image.hasAlphaChannel();
    if (!(alphaBmp ? writeBmpWithAlpha(image, path) : image.save(path, format, quality))) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s %dx%d\n", qPrintable(name), image.width(), image.height());
    return true;
}

bool save(const QString &folder, const QString &name, QSize size, const QRectF &iconBox, const Icon &icon, Look look)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    face(p, size, look);
    icon(p, iconBox, look);
    p.end();
    return write(image, folder, name, "BMP");
}

// The tall picture beside the login window and the About box: 690 x 1460 layout units, 151 x 365
// pixels. A red cross over a soft gradient, with the product's purpose written down its length.
bool saveBanner(const QString &folder, const QString &name, const QString &words)
{
    const QSize size(151, 365);
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, QColor(247, 245, 230));
    g.setColorAt(1, QColor(214, 226, 240));
    p.fillRect(image.rect(), g);
    const QRectF cross(45, 40, 60, 60);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 30, 40));
    p.drawRect(QRectF(cross.x() + 20, cross.y(), 20, 60));
    p.drawRect(QRectF(cross.x(), cross.y() + 20, 60, 20));
    QFont f(QStringLiteral("Noto Serif CJK SC"));
    f.setPixelSize(26);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(128, 0, 0));
    for (int i = 0; i < words.size(); ++i)
        p.drawText(QRectF(0, 130 + i * 34, size.width(), 34), Qt::AlignCenter, words.mid(i, 1));
    p.end();
    return write(image, folder, name, "JPG", 92);
}

// The program's icon: the red cross on a light square, 32 x 32.
bool saveIcon(const QString &folder)
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(120, 120, 120));
    p.setBrush(QColor(247, 245, 230));
    p.drawRoundedRect(QRectF(1, 1, 30, 30), 5, 5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 30, 40));
    p.drawRect(QRectF(12, 6, 8, 20));
    p.drawRect(QRectF(6, 12, 20, 8));
    p.end();
    return write(image, folder, QStringLiteral("Quillon.ico"), "ICO");
}

// The light wash of a printed form: fine crossing waves in the form's ink, the way a receipt's
// paper is printed against copying, fading out towards the ends.
void securityWaves(QPainter &p, const QRectF &area, const QColor &ink, int alpha)
{
    p.save();
    p.setClipRect(area);
    p.setBrush(Qt::NoBrush);
    QLinearGradient fade(area.left(), 0, area.right(), 0);
    QColor edge = ink, full = ink;
    edge.setAlpha(0);
    full.setAlpha(alpha);
    fade.setColorAt(0, edge);
    fade.setColorAt(0.12, full);
    fade.setColorAt(0.88, full);
    fade.setColorAt(1, edge);
    p.setPen(QPen(QBrush(fade), 0.7));
    const qreal wave = 46, height = area.height();
    for (int family = 0; family < 2; ++family) {
        for (int k = 0; k < 9; ++k) {
            QPainterPath path;
            const qreal base = area.top() + height * (k + 0.5) / 9.0;
            const qreal phase = k * 0.7 + family * M_PI;
            for (qreal x = area.left(); x <= area.right() + 1; x += 1.0) {
                const qreal t = (x - area.left()) / wave * 2 * M_PI;
                const qreal y = base + height / 14.0 * std::sin(t + phase) * std::cos(t / 3.0 + family);
                if (path.elementCount() == 0)
                    path.moveTo(x, y);
                else
                    path.lineTo(x, y);
            }
            p.drawPath(path);
        }
    }
    p.restore();
}

// A guilloche rosette: the same looped curve turned about its centre.
void rosette(QPainter &p, const QPointF &centre, qreal radius, const QColor &ink)
{
    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ink, 0.6));
    for (int turn = 0; turn < 6; ++turn) {
        QPainterPath path;
        for (int i = 0; i <= 360; ++i) {
            const qreal t = qDegreesToRadians(qreal(i));
            const qreal r = radius * (0.62 + 0.38 * std::cos(7 * t + turn * M_PI / 21.0));
            const QPointF at = centre + QPointF(r * std::cos(t + turn * M_PI / 18.0), r * std::sin(t + turn * M_PI / 18.0));
            if (path.elementCount() == 0)
                path.moveTo(at);
            else
                path.lineTo(at);
        }
        p.drawPath(path);
    }
    p.setPen(QPen(ink, 0.9));
    p.drawEllipse(centre, radius, radius);
    p.restore();
}

// The header band of the receipt form, under the form's printed title, its serial and the first
// row of its table: 1879 x 584 layout units (411 x 146 pixels) for an ordinary receipt, 1883 x 584
// (412 x 146) for a co-operative medical care one. The two kinds are told apart at a glance by
// the ink of the band and by the title written faintly across it; the texts and fields drawn over
// it stay readable because everything here is pale.
bool saveFormBand(const QString &folder, const QString &name, QSize size, const QString &title, const QColor &ink)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The band proper stops at the table's top rule (at 113 pixels); below it the table's first
    // row keeps the paper white.
    const QRectF band(0, 0, size.width(), 110);
    QLinearGradient wash(0, 0, size.width(), 0);
    auto tint = [&](int percent) {
        return QColor(255 - (255 - ink.red()) * percent / 100, 255 - (255 - ink.green()) * percent / 100,
                      255 - (255 - ink.blue()) * percent / 100);
    };
    wash.setColorAt(0, Qt::white);
    wash.setColorAt(0.1, tint(7));
    wash.setColorAt(0.9, tint(7));
    wash.setColorAt(1, Qt::white);
    p.fillRect(band, wash);
    securityWaves(p, band, ink, 46);
    // Rosettes at the ends of the title line, clear of the title itself.
    QColor rosetteInk = ink;
    rosetteInk.setAlpha(120);
    rosette(p, QPointF(30, 24), 20, rosetteInk);
    rosette(p, QPointF(size.width() - 31, 24), 20, rosetteInk);
    // The receipt's kind, large and faint, where the serial and insurance numbers are written.
    QFont f(QStringLiteral("Noto Serif CJK SC"));
    f.setPixelSize(30);
    f.setBold(true);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 8);
    p.setFont(f);
    p.setPen(tint(16));
    p.drawText(QRectF(0, 44, size.width(), 60), Qt::AlignCenter, title);
    p.end();
    return write(image, folder, name, "JPG", 92);
}

// The round badge at the top left of the receipt form: 251 x 212 layout units, 55 x 53 pixels. A
// red cross in a double ring, on a clear background so that only the round shows.
bool saveBadge(const QString &folder)
{
    const QSize size(55, 53);
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(size.width() / 2.0, size.height() / 2.0);
    const qreal r = size.height() / 2.0 - 1;
    const QColor ring(20, 105, 150);
    p.setPen(QPen(ring, 2.4));
    p.setBrush(Qt::white);
    p.drawEllipse(c, r, r);
    p.setPen(QPen(ring, 0.9));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r - 5, r - 5);
    // Beads between the two rings.
    p.setPen(Qt::NoPen);
    p.setBrush(ring);
    for (int i = 0; i < 24; ++i) {
        const qreal t = 2 * M_PI * i / 24;
        p.drawEllipse(c + QPointF((r - 2.6) * std::cos(t), (r - 2.6) * std::sin(t)), 0.8, 0.8);
    }
    const qreal arm = r * 0.36, half = r * 0.95;
    QPainterPath cross;
    cross.addRoundedRect(QRectF(c.x() - arm / 2, c.y() - half / 2 - arm / 2, arm, half + arm), 1, 1);
    cross.addRoundedRect(QRectF(c.x() - half / 2 - arm / 2, c.y() - arm / 2, half + arm, arm), 1, 1);
    cross.setFillRule(Qt::WindingFill);
    p.setBrush(QColor(205, 30, 40));
    p.setPen(QPen(QColor(150, 20, 30), 0.8));
    p.drawPath(cross.simplified());
    p.end();
    return write(image, folder, QStringLiteral("YLBZ.bmp"), "BMP");
}

// The stamp shown over a voided receipt: 818 x 420 layout units, 179 x 105 pixels. "作废" in red
// inside a double frame, turned as a hand stamp lands; clear around it, so the form shows through.
bool saveVoidStamp(const QString &folder)
{
    const QSize size(179, 105);
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QColor red(214, 24, 32, 225);
    p.translate(size.width() / 2.0, size.height() / 2.0);
    p.rotate(-15);
    const QRectF outer(-70, -28, 140, 56);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(red, 3.6));
    p.drawRoundedRect(outer, 7, 7);
    p.setPen(QPen(red, 1.2));
    p.drawRoundedRect(outer.adjusted(5, 5, -5, -5), 4, 4);
    QFont f(QStringLiteral("Noto Sans CJK SC"));
    f.setPixelSize(36);
    f.setBold(true);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 14);
    p.setFont(f);
    p.setPen(red);
    // The letter spacing also follows the last character; shift by half of it to centre the word.
    p.drawText(outer.translated(7, 0), Qt::AlignCenter, QStringLiteral("作废"));
    p.end();
    return write(image, folder, QStringLiteral("作废斜红.bmp"), "BMP");
}

// The query window's report area before the first query: 2697 x 2384 layout units, 590 x 596
// pixels. A blank report sheet, ruled lightly, on a soft background.
bool savePrintBackground(const QString &folder)
{
    const QSize size(590, 596);
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, QColor(250, 249, 242));
    g.setColorAt(1, QColor(232, 238, 245));
    p.fillRect(image.rect(), g);
    const QRectF sheet(95, 40, 400, 516);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 22));
    p.drawRect(sheet.translated(5, 6));
    p.setBrush(Qt::white);
    p.setPen(QPen(QColor(200, 205, 212), 1));
    p.drawRect(sheet);
    const QColor rule(196, 210, 228), faint(226, 232, 240);
    // Title and date lines of the report.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(214, 224, 238));
    p.drawRect(QRectF(sheet.center().x() - 90, sheet.top() + 34, 180, 14));
    p.setBrush(faint);
    p.drawRect(QRectF(sheet.center().x() - 60, sheet.top() + 58, 120, 7));
    // The table: a header row and ruled lines, five columns.
    const QRectF table(sheet.left() + 30, sheet.top() + 90, sheet.width() - 60, 352);
    p.setBrush(QColor(236, 241, 248));
    p.drawRect(QRectF(table.left(), table.top(), table.width(), 22));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(rule, 1));
    p.drawRect(table);
    for (qreal y = table.top() + 22; y < table.bottom(); y += 22)
        p.drawLine(QPointF(table.left(), y), QPointF(table.right(), y));
    const qreal widths[] = {0.16, 0.30, 0.18, 0.18};
    qreal x = table.left();
    for (qreal w : widths) {
        x += table.width() * w;
        p.drawLine(QPointF(x, table.top()), QPointF(x, table.bottom()));
    }
    // The totals and signature lines under the table.
    p.setPen(Qt::NoPen);
    p.setBrush(faint);
    p.drawRect(QRectF(table.right() - 130, table.bottom() + 16, 130, 8));
    p.drawRect(QRectF(table.left(), sheet.bottom() - 30, 90, 7));
    p.drawRect(QRectF(table.right() - 90, sheet.bottom() - 30, 90, 7));
    p.end();
    return write(image, folder, QStringLiteral("打印背景.jpg"), "JPG", 92);
}

// The tall picture at the left of the two query dialogs: 722 x 1540 layout units, 158 x 385
// pixels, the larger of the two boxes that show it (the serial search shows it in 695 x 1460).
// A magnifier over a receipt, in the style of the login banner, with the dialog's purpose below.
bool saveQueryBanner(const QString &folder)
{
    const QSize size(158, 385);
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, QColor(247, 245, 230));
    g.setColorAt(1, QColor(214, 226, 240));
    p.fillRect(image.rect(), g);
    // A receipt, turned a little, under the glass.
    p.save();
    p.translate(66, 78);
    p.rotate(-8);
    const QRectF slip(-34, -44, 68, 88);
    p.setPen(QPen(QColor(150, 140, 120), 1));
    p.setBrush(Qt::white);
    p.drawRect(slip);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 30, 40));
    p.drawRect(QRectF(slip.left() + 8, slip.top() + 8, slip.width() - 16, 6));
    p.setBrush(QColor(200, 200, 195));
    for (int i = 0; i < 6; ++i)
        p.drawRect(QRectF(slip.left() + 8, slip.top() + 22 + i * 10, i % 2 ? 36 : 52, 4));
    p.restore();
    // The magnifier.
    const QPointF lens(82, 92);
    const qreal radius = 30;
    QRadialGradient glass(lens - QPointF(10, 10), radius * 1.4);
    glass.setColorAt(0, QColor(255, 255, 255, 150));
    glass.setColorAt(1, QColor(150, 195, 230, 110));
    p.setBrush(glass);
    p.setPen(QPen(QColor(40, 70, 120), 6));
    p.drawEllipse(lens, radius, radius);
    p.setPen(QPen(QColor(40, 70, 120), 11, Qt::SolidLine, Qt::RoundCap));
    const QPointF grip = lens + QPointF(radius * 0.72 + 3, radius * 0.72 + 3);
    p.drawLine(grip, grip + QPointF(30, 30));
    p.setPen(QPen(QColor(255, 255, 255, 200), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(QRectF(lens.x() - radius + 7, lens.y() - radius + 7, 2 * radius - 14, 2 * radius - 14), 100 * 16, 70 * 16);
    const QString words = QStringLiteral("收费查询");
    QFont f(QStringLiteral("Noto Serif CJK SC"));
    f.setPixelSize(26);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(128, 0, 0));
    for (int i = 0; i < words.size(); ++i)
        p.drawText(QRectF(0, 175 + i * 40, size.width(), 40), Qt::AlignCenter, words.mid(i, 1));
    p.end();
    return write(image, folder, QStringLiteral("查询.jpg"), "JPG", 92);
}

} // namespace

// The news pop-ups' face: a frame with a title band above the page; the page covers the rest.
// page is the page's place in pixels; the band runs above it.
bool savePopupFace(const QString &folder, const QString &name, QSize size, const QRect &page, const QColor &ink)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(236, 240, 246));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient band(0, 0, 0, page.top());
    // Light enough for the black caption the pop-ups write over it.
    band.setColorAt(0, ink.lighter(230));
    band.setColorAt(1, ink.lighter(175));
    p.fillRect(QRect(0, 0, size.width(), page.top()), band);
    p.setPen(QPen(ink.lighter(120), 1));
    p.drawLine(0, page.top() - 1, size.width(), page.top() - 1);
    // A folded sheet left of the caption.
    const qreal g = qMin<qreal>(page.top() - 8, 16);
    const QRectF sheet(4, (page.top() - g) / 2, g * 0.8, g);
    p.setPen(QPen(ink, 1));
    p.setBrush(QColor(255, 255, 255, 220));
    p.drawRoundedRect(sheet, 1.5, 1.5);
    p.setPen(QPen(ink.darker(120), 1));
    for (int i = 1; i <= 3; ++i)
        p.drawLine(QPointF(sheet.left() + 2, sheet.top() + i * g / 4.5), QPointF(sheet.right() - 2, sheet.top() + i * g / 4.5));
    // The page's frame and the window's edge.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ink.darker(110), 1));
    p.drawRect(page.adjusted(-1, -1, 0, 0));
    p.setPen(QPen(ink.darker(140), 1));
    p.drawRect(QRectF(0.5, 0.5, size.width() - 1.0, size.height() - 1.0));
    p.end();
    return write(image, folder, name, "BMP");
}

enum class Glyph { Minimise, Close };

// The title band's picture buttons, drawn on the band's colour; the hover form is lit.
bool savePopupButton(const QString &folder, const QString &name, QSize size, Glyph glyph, const QColor &ink, bool hover)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(ink.lighter(215));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (hover) {
        p.setPen(Qt::NoPen);
        p.setBrush(glyph == Glyph::Close ? QColor(214, 60, 50) : ink.lighter(120));
        p.drawRoundedRect(QRectF(1, 1, size.width() - 2, size.height() - 2), 3, 3);
    }
    const QPointF c(size.width() / 2.0, size.height() / 2.0);
    p.setPen(QPen(hover ? QColor(Qt::white) : ink.darker(130), 2, Qt::SolidLine, Qt::RoundCap));
    if (glyph == Glyph::Minimise) {
        p.drawLine(QPointF(c.x() - 5, c.y() + 4), QPointF(c.x() + 5, c.y() + 4));
    } else {
        p.drawLine(QPointF(c.x() - 4.5, c.y() - 4.5), QPointF(c.x() + 4.5, c.y() + 4.5));
        p.drawLine(QPointF(c.x() - 4.5, c.y() + 4.5), QPointF(c.x() + 4.5, c.y() - 4.5));
    }
    p.end();
    return write(image, folder, name, "BMP");
}

bool savePopups(const QString &folder)
{
    // Sizes are the windows' pictures and panes in layout units at 96 dots per inch: the news
    // window 2715 x 1708 with its page at 14, 132; the lower-right one 1582 x 1240 with its page
    // at 18, 104 (336 x 280); its small copy 992 x 636 with its page at 14, 100 (210 x 131).
    const QString resource = QDir(folder).filePath(QStringLiteral("resource"));
    QDir().mkpath(resource);
    const QColor news(38, 96, 160), message(190, 92, 40);
    bool ok = savePopupFace(resource, QStringLiteral("zixun.bmp"), QSize(594, 427), QRect(3, 33, 589, 352), news);
    ok &= savePopupFace(resource, QStringLiteral("popuright336x280.bmp"), QSize(346, 310), QRect(4, 26, 336, 280), message);
    ok &= savePopupFace(resource, QStringLiteral("popurightm.bmp"), QSize(217, 159), QRect(3, 25, 210, 131), message);
    // Minimise 133 x 80 and close 169 x 80 layout units.
    const QSize minimise(29, 20), close(37, 20);
    for (bool hover : {false, true}) {
        const QString suffix = hover ? QStringLiteral("2.bmp") : QStringLiteral(".bmp");
        ok &= savePopupButton(resource, QStringLiteral("min") + suffix, minimise, Glyph::Minimise, news, hover);
        ok &= savePopupButton(resource, QStringLiteral("close") + suffix, close, Glyph::Close, news, hover);
        ok &= savePopupButton(resource, QStringLiteral("closeright") + suffix, close, Glyph::Close, message, hover);
    }
    return ok;
}

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-artwork <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    bool ok = true;

    // Toolbar buttons of the frame: the picture part is 457 x 136 layout units, 100 x 34
    // pixels; the caption covers x 36 to 94, so the picture keeps to the left.
    const QSize toolbar(100, 34);
    const QRectF toolbarIcon(6, 5, 24, 24);
    struct Named {
        const char *name;
        Icon icon;
    };
    const Named toolbarPictures[] = {{"xtdl", person}, {"gaiqian", newReceipt}, {"report", report}, {"jsq", calculator}};
    for (const Named &n : toolbarPictures) {
        ok &= save(folder, QString::fromLatin1(n.name) + QStringLiteral(".bmp"), toolbar, toolbarIcon, n.icon, Look::Normal);
        ok &= save(folder, QString::fromLatin1(n.name) + QStringLiteral("2.bmp"), toolbar, toolbarIcon, n.icon, Look::Hover);
    }
    ok &= save(folder, QStringLiteral("bback2.bmp"), toolbar, toolbarIcon, nothing, Look::Normal);

    // Buttons of the data-edit windows: 347 x 128 layout units, 76 x 32 pixels; the caption
    // covers x 25 to 73.
    const QSize small(76, 32);
    const QRectF smallIcon(4, 7, 18, 18);
    const Named editPictures[] = {{"minadd", plus}, {"minj", minus}, {"minedit", pencil},
                                  {"minnsave", disk}, {"minfh", back}, {"minclose", cross}};
    for (const Named &n : editPictures) {
        const QString base = QString::fromLatin1(n.name);
        ok &= save(folder, base + QStringLiteral(".bmp"), small, smallIcon, n.icon, Look::Normal);
        ok &= save(folder, base + QStringLiteral("2.bmp"), small, smallIcon, n.icon, Look::Hover);
        // The exit button is never switched off and has no picture for it.
        if (base != QLatin1String("minclose"))
            ok &= save(folder, base + QStringLiteral("3.bmp"), small, smallIcon, n.icon, Look::Off);
    }
    ok &= saveBanner(folder, QStringLiteral("login.jpg"), QStringLiteral("医疗收费收据"));
    ok &= saveBanner(folder, QStringLiteral("logo.jpg"), QStringLiteral("医疗收费系统"));
    ok &= saveIcon(folder);
    ok &= saveQueryBanner(folder);
    ok &= saveFormBand(folder, QStringLiteral("普通版.jpg"), QSize(411, 146), QStringLiteral("医疗收费收据"),
                       QColor(190, 40, 50));
    ok &= saveFormBand(folder, QStringLiteral("合作医疗版.jpg"), QSize(412, 146), QStringLiteral("合作医疗收费收据"),
                       QColor(30, 130, 80));
    ok &= saveBadge(folder);
    ok &= saveVoidStamp(folder);
    ok &= savePrintBackground(folder);
    ok &= savePopups(folder);
    return ok ? 0 : 1;
}
