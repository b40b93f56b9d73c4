#include "platform/os/installation_settings.h"

#include "platform/os/files.h"
#include "platform/os/ini_line.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::os {

QString installationSettingsPath()
{
    const QString explicitPath = qEnvironmentVariable("QUILLON_SETTINGS");
    if (!explicitPath.isEmpty())
        return explicitPath;
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (configHome.isEmpty() || QDir::isRelativePath(configHome))
        configHome = QDir::homePath() + QStringLiteral("/.config");
    return configHome + QStringLiteral("/quillon/quillon.ini");
}

QStringList machineSettingsPaths()
{
    // The first folder QStandardPaths lists is the user's own, which installationSettingsPath()
    // names (or QUILLON_SETTINGS replaces).
    QStringList folders = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    if (!folders.isEmpty())
        folders.removeFirst();
    QStringList out;
    for (const QString &folder : std::as_const(folders)) {
        if (QDir::isRelativePath(folder))
            continue;
        const QString path = QDir::cleanPath(folder + QStringLiteral("/quillon/quillon.ini"));
        if (!out.contains(path))
            out << path;
    }
    return out;
}

namespace {

QString userName()
{
    if (const passwd *pw = getpwuid(geteuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    return QString::number(geteuid());
}

// The installation settings: comments start with "#" or ";", blanks around a value are dropped and
// double quotes around it keep them.
const ini::Dialect kDialect{u"#;", ini::ValueRule::Trimmed};

QString blanksTrimmed(QStringView text) { return ini::trimBlanks(text).toString(); }

QString badLine(const QString &path, qsizetype number, const QString &why)
{
    // The line itself is not shown: a line meant as "Password = …" would show the password.
    return QStringLiteral("设置文件 %1 第 %2 行无法读取：%3。节写作 [名称]，设置写作 名称 = 值，注释以 # 或 ; 开头。"
                          "请管理员改正这一行。")
        .arg(path)
        .arg(number)
        .arg(why);
}

// Why the system would not open a file, in the words of the program's other messages; the
// system's own words (English without a locale) only for what no administrator meets.
QString unreadableReason(int error)
{
    switch (error) {
    case ELOOP:
        return QStringLiteral("它是一串绕回自身的符号链接（或链接层数过多），不指向任何文件。请管理员改正。");
    case ENAMETOOLONG:
        return QStringLiteral("它的路径太长。请管理员改正。");
    case EIO:
        return QStringLiteral("读取时磁盘出错。请管理员检查该磁盘。");
    default:
        return QStringLiteral("系统拒绝打开它（%1，错误 %2）。请管理员检查该文件。")
            .arg(QString::fromLocal8Bit(std::strerror(error)))
            .arg(error);
    }
}

} // namespace

QString InstallationSettings::readFile(const QString &path, bool machine, QHash<QString, Value> *values,
                                       QList<KeyLine> *keyLines, bool *loaded)
{
    *loaded = false;
    SettingsFileRead read = readSettingsFile(path);
    switch (read.outcome) {
    case SettingsFileRead::Missing:
        return {};
    case SettingsFileRead::Unreadable:
        if (read.error == EACCES || read.error == EPERM) {
            const QString user = userName();
            if (machine)
                return QStringLiteral("无法读取本工作站的设置文件 %1：用户 %2 没有读取它的权限。"
                                      "请管理员把该用户加入 quillon 组（usermod -a -G quillon %2），"
                                      "该用户退出并重新登录后再启动本程序。")
                    .arg(path, user);
            return QStringLiteral("无法读取设置文件 %1：用户 %2 没有读取它的权限。请检查该文件的所有者和权限。").arg(path, user);
        }
        return QStringLiteral("无法读取设置文件 %1：%2").arg(path, unreadableReason(read.error));
    case SettingsFileRead::Folder:
        return QStringLiteral("无法读取设置文件 %1：它是一个文件夹，不是文件。请管理员改正。").arg(path);
    case SettingsFileRead::NotAFile:
        return QStringLiteral("无法读取设置文件 %1：它不是普通文件（是管道、设备或套接字，或指向它们的链接）。"
                              "设置文件须是管理员写的文字文件。请管理员改正。")
            .arg(path);
    case SettingsFileRead::TooLarge:
        return QStringLiteral("无法读取设置文件 %1：它有 %2 字节，设置文件最多 %3 字节，这不是管理员写的设置文件。请管理员改正。")
            .arg(path)
            .arg(read.size)
            .arg(kSettingsFileLimit);
    case SettingsFileRead::Read:
        break;
    }
    QByteArray &bytes = read.bytes;
    *loaded = true;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);

    QString problem;
    QString section, sectionAsWritten;
    const QList<QByteArray> lines = bytes.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray raw = lines[i];
        if (raw.endsWith('\r'))
            raw.chop(1);
        auto report = [&](const QString &why) {
            if (problem.isEmpty())
                problem = badLine(path, i + 1, why);
        };
        // A NUL is valid UTF-8, but a value handed on as a C string (the password) would end there.
        if (raw.contains('\0')) {
            report(QStringLiteral("含有空字节（NUL）"));
            continue;
        }
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8(raw);
        if (utf8.hasError()) {
            report(QStringLiteral("不是 UTF-8 文字"));
            continue;
        }
        const ini::Line line = ini::readLine(text, kDialect);
        switch (line.kind) {
        case ini::Line::Blank:
        case ini::Line::Comment:
            continue;
        case ini::Line::Section:
            sectionAsWritten = line.name.toString();
            section = sectionAsWritten.toLower();
            if (!line.closed) {
                report(QStringLiteral("节名缺少“]”"));
                // Keys under it must not land in the section before.
                section = QStringLiteral("\n");
            } else if (section.isEmpty()) {
                report(QStringLiteral("节名为空"));
                section = QStringLiteral("\n");
            }
            continue;
        case ini::Line::Other:
            report(QStringLiteral("没有“=”"));
            continue;
        case ini::Line::Key:
            break;
        }
        if (line.name.isEmpty()) {
            report(QStringLiteral("“=”前没有名称"));
            continue;
        }
        if (section == QStringLiteral("\n"))
            continue;
        // The last of a repeated key counts, also across a repeated section, as other INI
        // readers have it: a line added under the old one changes the setting.
        values->insert(section + QLatin1Char('\n') + line.name.toString().toLower(), Value{line.value.toString(), i + 1});
        keyLines->append(KeyLine{Place{path, i + 1}, sectionAsWritten, line.name.toString()});
    }
    return problem;
}

InstallationSettings::InstallationSettings()
    : InstallationSettings(QStringList{installationSettingsPath()} + machineSettingsPaths())
{
}

InstallationSettings::InstallationSettings(const QString &path)
    : InstallationSettings(QStringList{path})
{
}

InstallationSettings::InstallationSettings(const QStringList &paths)
    : m_paths(paths)
{
    for (qsizetype i = 0; i < paths.size(); ++i) {
        QHash<QString, Value> values;
        bool loaded = false;
        const QString problem = readFile(paths[i], i > 0, &values, &m_keyLines, &loaded);
        if (m_problem.isEmpty())
            m_problem = problem;
        m_values << values;
        m_loaded << loaded;
    }
}

bool InstallationSettings::isLoaded() const { return m_loaded.contains(true); }

QString InstallationSettings::value(const QString &section, const QString &key,
                                    const QString &defaultValue) const
{
    const QString where = blanksTrimmed(section).toLower() + QLatin1Char('\n') + blanksTrimmed(key).toLower();
    for (const QHash<QString, Value> &values : m_values) {
        const auto found = values.constFind(where);
        if (found != values.constEnd())
            return found->text;
    }
    return defaultValue;
}

InstallationSettings::Place InstallationSettings::place(const QString &section, const QString &key) const
{
    const QString where = blanksTrimmed(section).toLower() + QLatin1Char('\n') + blanksTrimmed(key).toLower();
    for (qsizetype i = 0; i < m_values.size(); ++i) {
        const auto found = m_values[i].constFind(where);
        if (found != m_values[i].constEnd())
            return Place{m_paths[i], found->line};
    }
    return {};
}

} // namespace platform::os
