#include "tests/program/desktop.h"

#include "tests/support/connect.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

namespace desktop {

namespace {

// The numbers after "=" in an xprop line ("_NET_FRAME_EXTENTS(CARDINAL) = 1, 1, 20, 5").
QList<int> cardinals(const QString &xpropLine)
{
    QList<int> numbers;
    const qsizetype equals = xpropLine.indexOf(QLatin1Char('='));
    if (equals < 0)
        return numbers;
    for (const QString &part : xpropLine.mid(equals + 1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int n = part.trimmed().toInt(&ok);
        if (ok)
            numbers.append(n);
    }
    return numbers;
}

QString missingTool(const QStringList &tools)
{
    for (const QString &tool : tools) {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            return tool;
    }
    return QString();
}

void end(QProcess *process)
{
    if (!process || process->state() == QProcess::NotRunning)
        return;
    process->terminate();
    if (!process->waitForFinished(10000)) {
        process->kill();
        process->waitForFinished(5000);
    }
}

} // namespace

bool waitUntil(const std::function<bool()> &condition, int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return condition();
        QThread::msleep(100);
    }
    return true;
}

DisplayRange displayRange(const QString &text)
{
    DisplayRange range;
    const QString given = text.trimmed();
    if (given.isEmpty())
        return range;
    // The highest display an X server listens on: its TCP port, 6000 + the number, stays a port.
    constexpr int highest = 59535;
    static const QRegularExpression form(QStringLiteral("^(\\d{1,5})(?:\\s*-\\s*(\\d{1,5}))?$"));
    const QRegularExpressionMatch m = form.match(given);
    const int first = m.hasMatch() ? m.captured(1).toInt() : -1;
    const int last = m.hasMatch() ? (m.hasCaptured(2) ? m.captured(2).toInt() : first) : -1;
    if (!m.hasMatch() || last < first || last > highest) {
        range.error = QStringLiteral("QUILLON_TEST_DISPLAYS=%1 is no range of display numbers (such as 100-199, "
                                     "or one number, up to %2)")
                          .arg(text)
                          .arg(highest);
        return range;
    }
    range.first = first;
    range.last = last;
    return range;
}

PrivateDesktop::PrivateDesktop(const QSize &screen, const QString &displays)
{
    const QString missing = missingTool({QStringLiteral("Xvfb"), QStringLiteral("openbox"), QStringLiteral("wmctrl"),
                                         QStringLiteral("xprop"), QStringLiteral("xwininfo")});
    if (!missing.isEmpty()) {
        m_failure = QStringLiteral("%1 is not installed (Debian packages xvfb, openbox, wmctrl, x11-utils; "
                                   "scripts/test installs them)")
                        .arg(missing);
        return;
    }
    if (!m_dir.isValid()) {
        m_failure = QStringLiteral("no temporary folder for the desktop");
        return;
    }
    const DisplayRange range = displayRange(displays);
    if (!range.error.isEmpty()) {
        m_failure = range.error;
        return;
    }
    QString said;
    bool taken = false;
    bool started = false;
    if (!range.isGiven()) {
        started = startServer(screen, -1, &said, &taken);
    } else {
        // Another run may take a display between the look and the start: the server's own lock
        // decides, and a display found taken sends us on to the next.
        for (int number = range.first; !started && number <= range.last; ++number) {
            started = startServer(screen, number, &said, &taken);
            if (!started && !taken)
                break;
        }
    }
    if (!started) {
        m_failure = range.isGiven() && taken
                        ? QStringLiteral("no free display in QUILLON_TEST_DISPLAYS=%1: every one of them is taken").arg(displays)
                        : QStringLiteral("Xvfb did not start: %1").arg(said);
        return;
    }

    // openbox runs its start-up command once it manages the screen.
    const QString ready = QDir(m_dir.path()).filePath(QStringLiteral("wm-ready"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(m_dir.path()).filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), QDir(m_dir.path()).filePath(QStringLiteral("cache")));
    m_wm = std::make_unique<QProcess>();
    m_wm->setProcessEnvironment(env);
    m_wm->setStandardOutputFile(QDir(m_dir.path()).filePath(QStringLiteral("openbox.log")));
    m_wm->setStandardErrorFile(QDir(m_dir.path()).filePath(QStringLiteral("openbox.log")), QIODevice::Append);
    m_wm->start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable"), QStringLiteral("--startup"),
                                            QStringLiteral("touch ") + ready});
    if (!m_wm->waitForStarted(10000)
        || !waitUntil([&] { return QFile::exists(ready) || m_wm->state() == QProcess::NotRunning; }, 30000)
        || !QFile::exists(ready)) {
        QFile log(QDir(m_dir.path()).filePath(QStringLiteral("openbox.log")));
        log.open(QIODevice::ReadOnly);
        m_failure = QStringLiteral("openbox did not start on %1: %2").arg(m_display, QString::fromLocal8Bit(log.readAll()).trimmed());
    }
}

bool PrivateDesktop::startServer(const QSize &screen, int number, QString *said, bool *taken)
{
    const QString logFile = QDir(m_dir.path()).filePath(QStringLiteral("xvfb.log"));
    QStringList arguments;
    if (number >= 0)
        arguments << QStringLiteral(":%1").arg(number);
    // -displayfd: the server writes its number to standard output once it takes connections, and
    // without a number takes the first free one. -r: no key repeats.
    arguments << QStringLiteral("-displayfd") << QStringLiteral("1") << QStringLiteral("-r") << QStringLiteral("-screen")
              << QStringLiteral("0") << QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height())
              << QStringLiteral("-nolisten") << QStringLiteral("tcp");
    m_xvfb = std::make_unique<QProcess>();
    m_xvfb->setStandardErrorFile(logFile);
    m_xvfb->start(QStringLiteral("Xvfb"), arguments);
    QString written;
    const bool numbered = m_xvfb->waitForStarted(10000) && waitUntil([&] {
        m_xvfb->waitForReadyRead(100);
        written += QString::fromLatin1(m_xvfb->readAllStandardOutput());
        return written.contains(QLatin1Char('\n')) || m_xvfb->state() == QProcess::NotRunning;
    }, 20000);
    written = written.trimmed();
    if (numbered && !written.isEmpty() && m_xvfb->state() != QProcess::NotRunning) {
        m_display = QLatin1Char(':') + written;
        return true;
    }
    end(m_xvfb.get());
    m_xvfb.reset();
    QFile log(logFile);
    log.open(QIODevice::ReadOnly);
    *said = QString::fromLocal8Bit(log.readAll()).trimmed();
    // The words of a server that found the display another's: its lock held by a live server, or
    // its socket in use.
    *taken = said->contains(QLatin1String("already active")) || said->contains(QLatin1String("listening sockets"))
             || said->contains(QLatin1String("lock file"));
    return false;
}

PrivateDesktop::~PrivateDesktop()
{
    end(m_wm.get());
    end(m_xvfb.get());
}

QString PrivateDesktop::tool(const QString &program, const QStringList &arguments) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, arguments);
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished();
        return QString();
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

QStringList PrivateDesktop::windowsTitled(const QString &title) const
{
    // "0x0040000a  0 host title with spaces"
    static const QRegularExpression line(QStringLiteral("^(0x[0-9a-fA-F]+)\\s+-?\\d+\\s+\\S+\\s(.*)$"));
    QStringList ids;
    for (const QString &row : tool(QStringLiteral("wmctrl"), {QStringLiteral("-l")}).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = line.match(row);
        if (m.hasMatch() && m.captured(2) == title)
            ids.append(m.captured(1));
    }
    return ids;
}

QStringList PrivateDesktop::wmState(const QString &window) const
{
    const QString out = tool(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("_NET_WM_STATE")});
    const qsizetype equals = out.indexOf(QLatin1Char('='));
    if (equals < 0)
        return {};
    QStringList atoms;
    for (const QString &atom : out.mid(equals + 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!atom.trimmed().isEmpty())
            atoms.append(atom.trimmed());
    return atoms;
}

bool PrivateDesktop::isMaximised(const QString &window) const
{
    const QStringList state = wmState(window);
    return state.contains(QStringLiteral("_NET_WM_STATE_MAXIMIZED_VERT"))
           && state.contains(QStringLiteral("_NET_WM_STATE_MAXIMIZED_HORZ"));
}

QRect PrivateDesktop::clientGeometry(const QString &window) const
{
    const QString out = tool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
    auto field = [&out](const char *name) {
        const QRegularExpression re(QStringLiteral("^\\s*%1:\\s*(-?\\d+)").arg(QLatin1String(name)),
                                    QRegularExpression::MultilineOption);
        const QRegularExpressionMatch m = re.match(out);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    };
    return QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"));
}

QMargins PrivateDesktop::frameExtents(const QString &window) const
{
    const QList<int> n =
        cardinals(tool(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("_NET_FRAME_EXTENTS")}));
    // left, right, top, bottom
    return n.size() == 4 ? QMargins(n[0], n[2], n[1], n[3]) : QMargins();
}

QRect PrivateDesktop::workArea() const
{
    const QList<int> n = cardinals(tool(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_WORKAREA")}));
    return n.size() >= 4 ? QRect(n[0], n[1], n[2], n[3]) : QRect();
}

DataFolder::DataFolder()
{
    if (!m_dir.isValid()) {
        m_failure = QStringLiteral("no temporary folder for the data");
        return;
    }
    const QDir dir(m_dir.path());
    auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            m_failure = QStringLiteral("cannot write %1").arg(f.fileName());
    };
    dir.mkpath(QStringLiteral("html"));
    write(QStringLiteral("html/title.html"), "<html><body style=\"margin:0\"><h3>title</h3></body></html>");
    write(QStringLiteral("html/bottom.html"), "<html><body style=\"margin:0\">bottom</body></html>");
    write(QStringLiteral("odbc.ini"),
          QStringLiteral("[Quillon]\nDriver=SQLite3\nDatabase=%1\n").arg(dir.filePath(QStringLiteral("quillon.db"))).toUtf8());
    if (!m_failure.isEmpty())
        return;
    QProcess dbinit;
    dbinit.setProcessEnvironment(environment(QString()));
    dbinit.setWorkingDirectory(m_dir.path());
    dbinit.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("quillon-dbinit")),
                 {QStringLiteral("--connect"), QStringLiteral("DSN=Quillon"), QStringLiteral("--demo")});
    if (!dbinit.waitForFinished(120000) || dbinit.exitStatus() != QProcess::NormalExit || dbinit.exitCode() != 0)
        m_failure = QStringLiteral("quillon-dbinit failed: %1").arg(QString::fromLocal8Bit(dbinit.readAllStandardError()));
}

QProcessEnvironment DataFolder::environment(const QString &display) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    if (!display.isEmpty()) {
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    }
    const QDir dir(m_dir.path());
    env.insert(QStringLiteral("ODBCSYSINI"), QStringLiteral(QUILLON_ODBC_DIR));
    env.insert(QStringLiteral("ODBCINI"), dir.filePath(QStringLiteral("odbc.ini")));
    // No installation settings: the data source has no password, the web site no address.
    env.insert(QStringLiteral("QUILLON_SETTINGS"), dir.filePath(QStringLiteral("no-settings.ini")));
    return env;
}

QString DataFolder::printIntoFile(const QString &name) const
{
    const QDir dir(m_dir.path());
    QFile settings(dir.filePath(QStringLiteral("no-settings.ini")));
    if (!settings.open(QIODevice::WriteOnly)
        || settings.write("[Printer]\nFile=" + dir.filePath(name).toUtf8() + "\n") < 0)
        return settings.errorString();
    return QString();
}

QList<QVariantList> DataFolder::rows(const QString &sql, const QVariantList &parameters) const
{
    QList<QVariantList> out;
    QString error;
    auto tr = testing_support::connectTo(
        QStringLiteral("DRIVER=SQLite3;Database=%1").arg(QDir(m_dir.path()).filePath(QStringLiteral("quillon.db"))), false,
        &error);
    if (!tr)
        return out;
    auto cursor = tr->select(sql, parameters);
    while (cursor.isValid() && cursor.next())
        out << cursor.row().toList();
    tr->rollback();
    return out;
}

RunningProgram::RunningProgram(const QString &program, const QStringList &arguments, const DataFolder &folder,
                               const PrivateDesktop &desktop, const QHash<QString, QString> &environment)
{
    const QDir dir(folder.path());
    m_errFile = dir.filePath(program + QStringLiteral(".err"));
    QProcessEnvironment env = folder.environment(desktop.display());
    for (auto it = environment.cbegin(); it != environment.cend(); ++it)
        env.insert(it.key(), it.value());
    m_process.setProcessEnvironment(env);
    m_process.setWorkingDirectory(folder.path());
    m_process.setStandardOutputFile(dir.filePath(program + QStringLiteral(".out")));
    m_process.setStandardErrorFile(m_errFile);
    m_process.start(QDir(QCoreApplication::applicationDirPath()).filePath(program), arguments);
    m_process.waitForStarted(10000);
}

RunningProgram::~RunningProgram()
{
    end(&m_process);
}

QString RunningProgram::standardError() const
{
    QFile f(m_errFile);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLocal8Bit(f.readAll());
}

bool RunningProgram::hasWebEngineProcess() const
{
    const qint64 root = m_process.processId();
    if (root <= 0)
        return false;
    struct Entry { qint64 parent = 0; QString name; };
    QHash<qint64, Entry> processes;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        bool numeric = false;
        const qint64 id = pid.toLongLong(&numeric);
        if (!numeric)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid …"; the name may hold spaces and brackets.
        const QString line = QString::fromLocal8Bit(stat.readAll());
        const qsizetype open = line.indexOf(QLatin1Char('(')), close = line.lastIndexOf(QLatin1Char(')'));
        if (open < 0 || close < open)
            continue;
        const QStringList rest = line.mid(close + 2).split(QLatin1Char(' '));
        if (rest.size() < 2)
            continue;
        processes.insert(id, {rest[1].toLongLong(), line.mid(open + 1, close - open - 1)});
    }
    for (auto it = processes.cbegin(); it != processes.cend(); ++it) {
        if (!it->name.startsWith(QLatin1String("QtWebEngineProc")))
            continue;
        for (qint64 up = it->parent, steps = 0; up > 1 && steps < 64; up = processes.value(up).parent, ++steps) {
            if (up == root)
                return true;
        }
    }
    return false;
}

} // namespace desktop
