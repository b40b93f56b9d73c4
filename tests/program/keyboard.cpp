#include "tests/program/keyboard.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtEndian>

#include <cstdlib>

namespace desktop {

// The pixels of a row are 24 or 32 bits each, in the dump's byte order. A server started at depth
// 24 may pack them into three bytes and pad only the row's end, so the pixel's size comes from its
// own field: reading such a row four bytes at a time squeezes the screen to three quarters of its
// width.
QImage readWindowDump(const QByteArray &dump)
{
    constexpr int fields = 25;
    if (dump.size() < fields * 4)
        return {};
    auto field = [&dump](int i) { return qFromBigEndian<quint32>(dump.constData() + i * 4); };
    const quint32 headerSize = field(0), depth = field(3), width = field(4), height = field(5), byteOrder = field(7),
                  bitsPerPixel = field(11), bytesPerLine = field(12), redMask = field(14), greenMask = field(15),
                  blueMask = field(16), colours = field(19);
    const quint32 bytesPerPixel = bitsPerPixel / 8;
    if (depth < 24 || (bitsPerPixel != 24 && bitsPerPixel != 32) || width == 0 || height == 0 || width > 10000
        || height > 10000 || bytesPerLine < width * bytesPerPixel)
        return {};
    const qint64 start = qint64(headerSize) + qint64(colours) * 12;
    if (dump.size() < start + qint64(bytesPerLine) * height)
        return {};
    auto shiftOf = [](quint32 mask) {
        int shift = 0;
        while (mask && !(mask & 1)) {
            mask >>= 1;
            ++shift;
        }
        return shift;
    };
    const int redShift = shiftOf(redMask), greenShift = shiftOf(greenMask), blueShift = shiftOf(blueMask);
    QImage image(int(width), int(height), QImage::Format_RGB32);
    for (quint32 y = 0; y < height; ++y) {
        const auto *row = reinterpret_cast<const uchar *>(dump.constData() + start + qint64(y) * bytesPerLine);
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(int(y)));
        for (quint32 x = 0; x < width; ++x) {
            const uchar *bytes = row + x * bytesPerPixel;
            quint32 p = 0;
            for (quint32 b = 0; b < bytesPerPixel; ++b)
                p |= quint32(bytes[byteOrder == 0 ? b : bytesPerPixel - 1 - b]) << (8 * b);
            out[x] = qRgb(int((p & redMask) >> redShift), int((p & greenMask) >> greenShift), int((p & blueMask) >> blueShift));
        }
    }
    return image;
}

Person::Person(const PrivateDesktop &desktop) : m_desktop(desktop)
{
    for (const char *tool : {"xdotool", "xwd"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            m_failure = QStringLiteral("%1 is not installed (Debian packages xdotool, x11-apps; scripts/test installs them)")
                            .arg(QString::fromLatin1(tool));
}

QByteArray Person::run(const QString &program, const QStringList &arguments, bool *ok) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_desktop.display());
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, arguments);
    const bool finished = p.waitForFinished(30000);
    if (!finished) {
        p.kill();
        p.waitForFinished();
    }
    *ok = finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return p.readAllStandardOutput();
}

bool Person::xdotool(const QStringList &arguments) const
{
    bool ok = false;
    run(QStringLiteral("xdotool"), arguments, &ok);
    return ok;
}

bool Person::key(const QString &keys, int times) const
{
    // A person holds a key for a moment; the delay also lets the program take each key in turn.
    if (times < 1)
        return true;
    return xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("80")} + QStringList(times, keys));
}

bool Person::keys(const QStringList &sequence, int delayMs) const
{
    return xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QString::number(delayMs)} + sequence);
}

bool Person::type(const QString &text) const
{
    // "--": a text that starts with a sign is not an option.
    return xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("--"), text});
}

bool Person::click(const QPoint &at) const
{
    return xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("sleep"),
                    QStringLiteral("0.2"), QStringLiteral("click"), QStringLiteral("1")});
}

bool Person::wheel(const QPoint &at, int notches) const
{
    // X reports the wheel as buttons 4 (up) and 5 (down), one click a notch.
    return xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("sleep"),
                    QStringLiteral("0.2"), QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(std::abs(notches)),
                    QStringLiteral("--delay"), QStringLiteral("80"), notches < 0 ? QStringLiteral("5") : QStringLiteral("4")});
}

QString Person::logIn(const QString &frame) const
{
    if (!key(QStringLiteral("alt+f")) || !key(QStringLiteral("l")))
        return QStringLiteral("the keys could not be sent");
    if (waitForActive(QStringLiteral("系统登录"), 20000).isEmpty())
        return QStringLiteral("no login window");
    type(QStringLiteral("999"));
    key(QStringLiteral("Return"));
    key(QStringLiteral("Return"));
    return waitUntilActive(frame, 20000) ? QString() : QStringLiteral("the login window stayed");
}

bool Person::moveTo(const QPoint &at) const
{
    return xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
}

QString Person::activeWindow() const
{
    bool ok = false;
    const QByteArray out = run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}, &ok);
    const qulonglong id = out.trimmed().toULongLong(&ok);
    return ok ? QStringLiteral("0x%1").arg(id, 8, 16, QLatin1Char('0')) : QString();
}

QString Person::waitForActive(const QString &title, int milliseconds) const
{
    QString found;
    waitUntil([&] {
        const QString active = activeWindow();
        found = m_desktop.windowsTitled(title).contains(active) ? active : QString();
        return !found.isEmpty();
    }, milliseconds);
    return found;
}

bool Person::waitUntilActive(const QString &window, int milliseconds) const
{
    return waitUntil([&] { return activeWindow() == window; }, milliseconds);
}

int Person::answerMessages(const QString &title, const QString &window) const
{
    int answered = 0;
    for (QString box; answered < 5 && !(box = waitForActive(title, answered ? 5000 : 15000)).isEmpty();) {
        key(QStringLiteral("Return"));
        ++answered;
        waitUntil([&] { return activeWindow() != box; }, 15000);
    }
    waitUntilActive(window, 15000);
    return answered;
}

QString Person::waitForFrame(const RunningProgram &program, QString *failure) const
{
    QString frame;
    const bool active = waitUntil([&] {
        frame = m_desktop.windowsTitled(QStringLiteral("Pellamy2013")).value(0);
        return (!frame.isEmpty() && activeWindow() == frame) || !program.isRunning();
    }, 60000);
    if (!active || !program.isRunning()) {
        *failure = QStringLiteral("no active frame: ") + program.standardError();
        return {};
    }
    return frame;
}

QString Person::logInAtTheFrame(const RunningProgram &program, QString *failure) const
{
    const QString frame = waitForFrame(program, failure);
    if (frame.isEmpty())
        return {};
    *failure = logIn(frame);
    if (!failure->isEmpty())
        return {};
    return frame;
}

QImage Person::screen() const
{
    bool ok = false;
    const QByteArray dump = run(QStringLiteral("xwd"), {QStringLiteral("-root"), QStringLiteral("-silent")}, &ok);
    return ok ? readWindowDump(dump) : QImage();
}

QRect solidBlock(const QImage &screen, QRgb colour, int minimumRun)
{
    auto runIn = [&](int y, int x, int width) {
        const auto *row = reinterpret_cast<const QRgb *>(screen.constScanLine(y));
        for (int i = x; i < x + width; ++i)
            if ((row[i] & 0xffffff) != (colour & 0xffffff))
                return false;
        return true;
    };
    QRect best;
    for (int y = 0; y < screen.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(screen.constScanLine(y));
        for (int x = 0; x < screen.width();) {
            if ((row[x] & 0xffffff) != (colour & 0xffffff)) {
                ++x;
                continue;
            }
            int end = x;
            while (end < screen.width() && (row[end] & 0xffffff) == (colour & 0xffffff))
                ++end;
            const int width = end - x;
            if (width >= minimumRun && width > best.width()) {
                int top = y, bottom = y;
                while (top > 0 && runIn(top - 1, x, width))
                    --top;
                while (bottom + 1 < screen.height() && runIn(bottom + 1, x, width))
                    ++bottom;
                best = QRect(x, top, width, bottom - top + 1);
            }
            x = end;
        }
    }
    return best;
}

} // namespace desktop
