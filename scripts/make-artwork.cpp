// Draws the program's button pictures: a button face in three looks (normal, hover and pressed,
// switched off) with a small picture at its left, where the caption does not cover it.
// Run through scripts/make-artwork, which builds this file and writes into resources/images.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QString>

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

bool save(const QString &folder, const QString &name, QSize size, const QRectF &iconBox, const Icon &icon, Look look)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    face(p, size, look);
    icon(p, iconBox, look);
    p.end();
    const QString path = QDir(folder).filePath(name);
    if (!image.save(path, "BMP")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s %dx%d\n", qPrintable(name), size.width(), size.height());
    return true;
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
    const QString path = QDir(folder).filePath(name);
    if (!image.save(path, "JPG", 92)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s %dx%d\n", qPrintable(name), size.width(), size.height());
    return true;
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
    const QString path = QDir(folder).filePath(QStringLiteral("Quillon.ico"));
    if (!image.save(path, "ICO")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("Quillon.ico 32x32\n");
    return true;
}

} // namespace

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
    return ok ? 0 : 1;
}
