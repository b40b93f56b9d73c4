#include "core/settings.h"

#include "platform/os/installation_settings.h"
#include "platform/print/print_settings.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdio>

namespace core {

namespace {
const platform::os::InstallationSettings &settings()
{
    static const platform::os::InstallationSettings s;
    return s;
}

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
// *problem by its file and line (the value itself is not shown: it stands in the file that holds
// the password).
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
        if (ok && seconds >= 0 && seconds <= 3600) {
            limits.*k.field = seconds;
        } else if (problem && problem->isEmpty()) {
            const auto where = from.place(QStringLiteral("Database"), key);
            *problem = QStringLiteral("设置文件 %1 第 %2 行：设置 [Database] %3 应是 0 到 3600 之间的整秒数。请管理员改正这一行。")
                           .arg(where.file)
                           .arg(where.line)
                           .arg(key);
        }
    }
    return limits;
}

QString problemOf(const platform::os::InstallationSettings &from)
{
    QString problem = from.problem();
    if (problem.isEmpty())
        readLinkLimits(from, &problem);
    return problem;
}

// "a, b and c"
QString listed(const QStringList &names)
{
    if (names.size() < 2)
        return names.join(QString());
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + names.last();
}

QStringList warningsOf(const platform::os::InstallationSettings &from)
{
    const QList<KnownSection> known = knownSettings();
    QStringList out;
    for (const auto &line : from.keyLines()) {
        const QString where = QStringLiteral("%1 line %2").arg(line.place.file).arg(line.place.line);
        if (line.section.isEmpty()) {
            out << QStringLiteral("%1: %2 stands before any [section], and sets nothing").arg(where, line.key);
            continue;
        }
        for (const KnownSection &section : known) {
            if (section.name.compare(line.section, Qt::CaseInsensitive) != 0)
                continue;
            if (!section.keys.contains(line.key, Qt::CaseInsensitive))
                out << QStringLiteral("%1: [%2] has no setting %3, and the line sets nothing; the settings of [%2] are %4 "
                                      "(FILES in the manual page)")
                           .arg(where, section.name, line.key, listed(section.keys));
            break;
        }
    }
    return out;
}

} // namespace

QList<KnownSection> knownSettings()
{
    QStringList printer, database{QStringLiteral("Password")};
    for (const char *key : platform::print::kPrinterKeys)
        printer << QString::fromLatin1(key);
    for (const auto &k : kLinkLimitKeys)
        database << QString::fromLatin1(k.key);
    return {{QStringLiteral("Printer"), printer},
            {QStringLiteral("Database"), database},
            {QStringLiteral("Web"), {QStringLiteral("Root")}},
            {QStringLiteral("Programs"), {QStringLiteral("Calculator")}}};
}

// Read anew at each start rather than taken from the values read once: the start judges the
// files as they are then.
QString settingsProblem() { return problemOf(platform::os::InstallationSettings()); }

QStringList settingsWarnings() { return warningsOf(platform::os::InstallationSettings()); }

QString checkSettingsAtStart()
{
    const platform::os::InstallationSettings now;
    const QByteArray program = QCoreApplication::applicationName().toLocal8Bit();
    for (const QString &warning : warningsOf(now))
        std::fprintf(stderr, "%s: warning: %s\n", program.constData(), qPrintable(warning));
    const QString problem = problemOf(now);
    if (!problem.isEmpty())
        std::fprintf(stderr, "%s: %s\n", program.constData(), qPrintable(problem));
    std::fflush(stderr);
    return problem;
}

void useDataSourceSettings(platform::db::Transaction &tr)
{
    const platform::os::InstallationSettings now;
    tr.setPassword(now.value(QStringLiteral("Database"), QStringLiteral("Password")));
    tr.Limits = readLinkLimits(now, nullptr);
}

bool connectAsInstalled(platform::db::Transaction &tr, const QString &connectString)
{
    tr.DBParm = QStringLiteral("ConnectString='%1'").arg(connectString);
    useDataSourceSettings(tr);
    if (tr.connect() == 0)
        return true;
    std::fprintf(stderr, "%s: cannot connect to %s: %s\n", qPrintable(QCoreApplication::applicationName()),
                 qPrintable(tr.maskedConnectString()), qPrintable(tr.SQLErrText));
    return false;
}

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
