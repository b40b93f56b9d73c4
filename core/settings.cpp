#include "core/settings.h"

#include "platform/os/installation_settings.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace core {

namespace {
const platform::os::InstallationSettings &settings()
{
    static const platform::os::InstallationSettings s;
    return s;
}
} // namespace

namespace {

const struct {
    const char *key;
    int platform::db::LinkLimits::*field;
} kLinkLimitKeys[] = {
    {"ConnectTimeout", &platform::db::LinkLimits::connectTimeout},
    {"KeepalivesIdle", &platform::db::LinkLimits::keepalivesIdle},
    {"KeepalivesInterval", &platform::db::LinkLimits::keepalivesInterval},
    {"KeepalivesCount", &platform::db::LinkLimits::keepalivesCount},
    {"TcpUserTimeout", &platform::db::LinkLimits::tcpUserTimeout},
    {"AnswerTimeout", &platform::db::LinkLimits::answerTimeout},
};

// The limits as the settings give them, the first value that is no number of seconds named in
// *problem (the value itself is not shown: it stands in the file that holds the password).
platform::db::LinkLimits readLinkLimits(const platform::os::InstallationSettings &from, QString *problem)
{
    platform::db::LinkLimits limits;
    for (const auto &k : kLinkLimitKeys) {
        const QString key = QString::fromLatin1(k.key);
        const QString text = from.value(QStringLiteral("Database"), key);
        if (text.isEmpty())
            continue;
        bool ok = false;
        const int seconds = text.toInt(&ok);
        if (ok && seconds >= 0 && seconds <= 3600)
            limits.*k.field = seconds;
        else if (problem && problem->isEmpty())
            *problem = QStringLiteral("设置 [Database] %1 应是 0 到 3600 之间的整秒数。请管理员改正设置文件 %2。")
                           .arg(key, from.path());
    }
    return limits;
}

} // namespace

// Read anew at each start rather than taken from the values read once: the start judges the
// files as they are then.
QString settingsProblem()
{
    const platform::os::InstallationSettings now;
    QString problem = now.problem();
    if (problem.isEmpty())
        readLinkLimits(now, &problem);
    return problem;
}

// Read anew, as settingsProblem() judges them: once for each connection made.
platform::db::LinkLimits linkLimits() { return readLinkLimits(platform::os::InstallationSettings(), nullptr); }

QString dataSourcePassword() { return settings().value(QStringLiteral("Database"), QStringLiteral("Password")); }

QString webSiteRoot() { return settings().value(QStringLiteral("Web"), QStringLiteral("Root")); }

QStringList calculatorCandidates()
{
    const QString configured = settings().value(QStringLiteral("Programs"), QStringLiteral("Calculator"));
    if (!configured.trimmed().isEmpty())
        return configured.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    return {QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"), QStringLiteral("galculator"),
            QStringLiteral("mate-calc"), QStringLiteral("qalculate-gtk"), QStringLiteral("xcalc")};
}

QString unreadPrinterSectionNote(const QString &dataFolder)
{
    const QString profile = dataFolder + QStringLiteral("/Quillon.ini");
    QFile file(profile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString settingsPath = platform::os::installationSettingsPath();
    QStringList machineFiles;
    for (const QString &path : platform::os::machineSettingsPaths())
        if (QFileInfo::exists(path))
            machineFiles << path;
    const QString profileFile = QFileInfo(profile).canonicalFilePath();
    for (const QString &path : QStringList{settingsPath} + machineFiles)
        if (QFileInfo::exists(path) && QFileInfo(path).canonicalFilePath() == profileFile)
            return {};
    // Section names match as the INI files read them: any case, blanks around the name. The
    // name is ASCII, so the file's encoding (GBK or UTF-8) does not matter here.
    static const QRegularExpression section(QStringLiteral("^[ \\t]*\\[[ \\t]*printer[ \\t]*\\]"),
                                            QRegularExpression::CaseInsensitiveOption);
    for (bool first = true; !file.atEnd(); first = false) {
        QByteArray line = file.readLine();
        if (first && line.startsWith("\xEF\xBB\xBF"))
            line.remove(0, 3);
        if (section.match(QString::fromLatin1(line)).hasMatch()) {
            const QString over = machineFiles.isEmpty() ? QString() : QStringLiteral(" (over %1)").arg(machineFiles.join(QStringLiteral(", ")));
            return QStringLiteral("%1 has a [Printer] section, which is not read: receipts print as section [Printer] of %2%3 says")
                .arg(QFileInfo(profile).absoluteFilePath(), settingsPath, over);
        }
    }
    return {};
}

} // namespace core
