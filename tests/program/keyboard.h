#pragma once

#include "tests/program/desktop.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

// A person at the keyboard and the mouse of a private desktop: keys, text and clicks go in as the
// X server's own input (xdotool, through the XTEST extension) to whatever window the window
// manager has made active, and the screen is read back as a picture (xwd), as it would be seen.
namespace desktop {

class Person {
public:
    explicit Person(const PrivateDesktop &desktop);

    // Why keys cannot be sent or the screen read; empty when they can.
    QString failure() const { return m_failure; }

    // One key or chord, as xdotool names them ("Tab", "shift+Tab", "Return", "BackSpace",
    // "alt+s"), pressed `times` times.
    bool key(const QString &keys, int times = 1) const;
    // Keys one after the other with `delayMs` between them, as a quick hand presses a sequence.
    bool keys(const QStringList &sequence, int delayMs) const;
    // Text typed key by key.
    bool type(const QString &text) const;
    // A left click at a point of the screen.
    bool click(const QPoint &at) const;
    // The mouse wheel turned with the pointer at a point of the screen: notches down (negative) or up.
    bool wheel(const QPoint &at, int notches) const;
    // The pointer moved to a point of the screen, and left there.
    bool moveTo(const QPoint &at) const;

    // The window the window manager has made active, as wmctrl names windows ("0x…"); empty when none.
    QString activeWindow() const;
    // Waits until a window titled `title` is the active one; its id, or empty when none came.
    QString waitForActive(const QString &title, int milliseconds) const;
    // Waits until `window` is active again (after a message box over it has gone).
    bool waitUntilActive(const QString &window, int milliseconds) const;
    // Closes with Return each message box titled `title` that comes, one after the other, until
    // `window` is active again; how many came.
    int answerMessages(const QString &title, const QString &window) const;

    // Logs in as the delivered administrator (staff ID 999, no password) from the File menu of
    // the frame, which is active; why that failed, or empty once the frame is active again.
    QString logIn(const QString &frame) const;
    // Waits until the program's frame is the active window; its id, or empty with why in *failure.
    QString waitForFrame(const RunningProgram &program, QString *failure) const;
    // Waits until the program's frame is the active window, then logs in as logIn does. The
    // frame's id; empty when a step did not come, with what was missing in *failure.
    QString logInAtTheFrame(const RunningProgram &program, QString *failure) const;

    // The whole screen as it stands; a null image when it cannot be read.
    QImage screen() const;

private:
    QByteArray run(const QString &program, const QStringList &arguments, bool *ok) const;
    bool xdotool(const QStringList &arguments) const;

    const PrivateDesktop &m_desktop;
    QString m_failure;
};

// An X window dump (xwd's format) of a TrueColor screen as an image: a header of 32-bit
// big-endian fields and the window's name, the colour map, then the rows of pixels. A null image
// for a dump it cannot read.
QImage readWindowDump(const QByteArray &dump);

// The largest block of one colour on a screen: the rectangle of the longest run of `colour` in a
// row, grown down and up while the rows below and above hold the same run. Empty when the colour
// is nowhere in a run of at least `minimumRun` pixels.
QRect solidBlock(const QImage &screen, QRgb colour, int minimumRun);

} // namespace desktop
