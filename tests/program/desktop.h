#pragma once

#include <QHash>
#include <QMargins>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>

#include <functional>
#include <memory>

// The program as a user starts it: on a display with a window manager, in a data folder of its
// own with the demo database.
namespace desktop {

// The display numbers the desktops of a run may take, as QUILLON_TEST_DISPLAYS gives them: "100-199",
// or one number. Runs at the same time (several checkouts, a build machine's jobs) each given a
// range of their own never reach for the same displays; none given, the server takes the lowest
// free one.
struct DisplayRange {
    int first = -1;
    int last = -1;
    // Why the text is no range; empty when it is one, or when none was given.
    QString error;
    bool isGiven() const { return first >= 0; }
};
DisplayRange displayRange(const QString &text);

// A virtual X display of its own, its screen of the size given, with openbox managing it; both
// end with the object. Its number is the first free one of `displays` (a DisplayRange's text), or
// any free one when that is empty. What the window manager knows is read with the X tools
// (wmctrl, xprop, xwininfo), as another program on that desktop would see it.
// The server repeats no key: a key goes in as a press and a release sent one after the other,
// and on a busy machine the release may come later than the server's delay for repeating it.
class PrivateDesktop {
public:
    explicit PrivateDesktop(const QSize &screen = QSize(1600, 1000),
                            const QString &displays = qEnvironmentVariable("QUILLON_TEST_DISPLAYS"));
    ~PrivateDesktop();
    PrivateDesktop(const PrivateDesktop &) = delete;
    PrivateDesktop &operator=(const PrivateDesktop &) = delete;

    // Why the desktop could not be had; empty when it runs.
    QString failure() const { return m_failure; }
    // ":N"
    QString display() const { return m_display; }

    // Runs an X tool on this display and returns what it wrote to standard output; a null string
    // when it could not run or failed.
    QString tool(const QString &program, const QStringList &arguments) const;

    // The ids ("0x…") of the managed windows with exactly this title.
    QStringList windowsTitled(const QString &title) const;
    // The window manager's _NET_WM_STATE atoms of a window.
    QStringList wmState(const QString &window) const;
    bool isMaximised(const QString &window) const;
    // Where the window's own area lies on the screen, without the window manager's frame.
    QRect clientGeometry(const QString &window) const;
    // The window manager's frame around it (_NET_FRAME_EXTENTS).
    QMargins frameExtents(const QString &window) const;
    // The screen less the desktop's panels (_NET_WORKAREA of the first desktop).
    QRect workArea() const;

private:
    // Starts the server on display `number`, or on the first free one for -1; false when it did
    // not start, with the server's words in *said and in *taken whether the display was another's.
    bool startServer(const QSize &screen, int number, QString *said, bool *taken);

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_xvfb;
    std::unique_ptr<QProcess> m_wm;
    QString m_display;
    QString m_failure;
};

// A data folder like the one scripts/run makes: the data source "Quillon" on a fresh demo
// database, the title and bottom pages in html/, no installation settings.
class DataFolder {
public:
    DataFolder();
    QString failure() const { return m_failure; }
    QString path() const { return m_dir.path(); }
    // The environment the program runs with: this folder's data source, the given display.
    QProcessEnvironment environment(const QString &display) const;
    // Has the program print into a file of this folder instead of a printer (the installation
    // settings name it); why that could not be written, empty when it was.
    QString printIntoFile(const QString &name) const;
    // The rows a select reads from the folder's database as it stands; none when it cannot be read.
    QList<QVariantList> rows(const QString &sql, const QVariantList &parameters = {}) const;

private:
    QTemporaryDir m_dir;
    QString m_failure;
};

// The program running on a desktop in a data folder; standard output and error go to files in
// the folder, with `environment` added to its environment. Ended (asked with SIGTERM, then killed)
// with the object.
class RunningProgram {
public:
    RunningProgram(const QString &program, const QStringList &arguments, const DataFolder &folder,
                   const PrivateDesktop &desktop, const QHash<QString, QString> &environment = {});
    ~RunningProgram();

    QProcess &process() { return m_process; }
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    QString standardError() const;
    // Whether a web engine process runs under the program: a pane has made its engine and shows
    // a page.
    bool hasWebEngineProcess() const;

private:
    QProcess m_process;
    QString m_errFile;
};

// Calls condition every 100 ms until it is true or the time is up; its last answer.
bool waitUntil(const std::function<bool()> &condition, int milliseconds);

} // namespace desktop
