#pragma once

#include "platform/os/ini_file.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace platform::os {

// The user's own file: QUILLON_SETTINGS when set, else $XDG_CONFIG_HOME/quillon/quillon.ini,
// where XDG_CONFIG_HOME defaults to ~/.config (and a relative one is ignored, as the XDG rules
// say). The only settings file the program would ever write.
QString installationSettingsPath();

// The workstation's files, set up once for whoever logs in to it: quillon/quillon.ini in each
// system configuration folder (XDG_CONFIG_DIRS, /etc/xdg when unset), the most important first,
// as QStandardPaths lists the folders; relative ones are ignored.
QStringList machineSettingsPaths();

// Values of one installation that never belong in the repository: the data-source password,
// the publisher's web-site root, the printer. They must never be logged; nothing here prints
// them, and the class has no debug output on purpose.
//
// Each file is an INI file read once, with the rules of IniFile: values exactly as written,
// blanks included. Of several files the first that holds a key gives its value, even an empty
// one: the user's file over the machine's, key by key.
class InstallationSettings
{
public:
    // The user's file over the workstation's.
    InstallationSettings();
    // That one file alone.
    explicit InstallationSettings(const QString &path);
    // These files, the most important first.
    explicit InstallationSettings(const QStringList &paths);

    // False when no file could be read; every value is then its default.
    bool isLoaded() const;
    // The first file: the user's, where a change would go.
    QString path() const { return m_paths.value(0); }

    QString value(const QString &section, const QString &key,
                  const QString &defaultValue = QString()) const;

private:
    QStringList m_paths;
    QList<IniFile> m_files; // one per path
    QList<bool> m_loaded;   // whether that file was read
};

} // namespace platform::os
