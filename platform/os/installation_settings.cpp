#include "platform/os/installation_settings.h"

#include "platform/os/files.h"

#include <QDir>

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

InstallationSettings::InstallationSettings(const QString &path)
    : m_path(path)
    , m_file(path)
{
    m_loaded = fileExists(path) && m_file.load();
}

QString InstallationSettings::value(const QString &section, const QString &key,
                                    const QString &defaultValue) const
{
    return m_file.value(section, key, defaultValue);
}

} // namespace platform::os
