#include "platform/os/installation_settings.h"

#include "platform/os/files.h"

#include <QDir>
#include <QStandardPaths>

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
    for (const QString &path : paths) {
        IniFile file(path);
        m_loaded << (fileExists(path) && file.load());
        m_files << file;
    }
}

bool InstallationSettings::isLoaded() const { return m_loaded.contains(true); }

QString InstallationSettings::value(const QString &section, const QString &key,
                                    const QString &defaultValue) const
{
    for (qsizetype i = 0; i < m_files.size(); ++i)
        if (m_loaded[i] && m_files[i].contains(section, key))
            return m_files[i].value(section, key);
    return defaultValue;
}

} // namespace platform::os
