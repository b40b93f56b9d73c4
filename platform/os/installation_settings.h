#pragma once

#include "platform/os/ini_file.h"

#include <QString>

namespace platform::os {

// QUILLON_SETTINGS when set, else $XDG_CONFIG_HOME/quillon/quillon.ini, where XDG_CONFIG_HOME
// defaults to ~/.config (and a relative one is ignored, as the XDG rules say).
QString installationSettingsPath();

// Values of one installation that never belong in the repository: the data-source password,
// the publisher's web-site root. They must never be logged; nothing here prints them, and the
// class has no debug output on purpose.
//
// The file is an INI file read once, with the rules of IniFile: values exactly as written,
// blanks included.
class InstallationSettings
{
public:
    explicit InstallationSettings(const QString &path = installationSettingsPath());

    // False when the file is missing or unreadable; every value is then its default.
    bool isLoaded() const { return m_loaded; }
    QString path() const { return m_path; }

    QString value(const QString &section, const QString &key,
                  const QString &defaultValue = QString()) const;

private:
    QString m_path;
    IniFile m_file;
    bool m_loaded = false;
};

} // namespace platform::os
