#pragma once

#include <QHash>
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
// The files are UTF-8 text written by an administrator, read as Debian's INI readers read them:
//  - "[name]" starts a section; a line whose first non-blank character is "#" or ";" is a
//    comment; blank lines are skipped; any other line is "name = value".
//  - Blanks (space, tab) around the name, the "=" and the value are dropped. A value that must
//    keep blanks at its ends is written in double quotes, which are dropped: Password=" x ".
//  - Section and key names match case-insensitively. Of a key written twice in a section the
//    last counts, also when the section itself is written twice, as other INI readers have it.
//  - Only a regular file of at most kSettingsFileLimit bytes (platform/os/files.h) is read; a
//    pipe, a device, a folder or a larger file there is a problem, named with its file.
//  - A line that is none of these ("[Database" without its "]", a key without "=", text that is
//    not UTF-8, a NUL byte, which would cut a value short where it is handed on) is a problem; so
//    is a file that exists but cannot be read. A file that does not exist is none: it has no
//    values.
// Of several files the first that holds a key gives its value, even an empty one: the user's
// file over the machine's, key by key. A file with a problem still gives what it could read;
// the program refuses to start on a problem (problem()), so only a reader that does not start
// the program (a print job of a test) ever uses such values.
class InstallationSettings
{
public:
    // The user's file over the workstation's.
    InstallationSettings();
    // That one file alone, as the user's own.
    explicit InstallationSettings(const QString &path);
    // The user's file (the first) over the workstation's files (the rest).
    explicit InstallationSettings(const QStringList &paths);

    // False when no file could be read; every value is then its default.
    bool isLoaded() const;
    // The first file: the user's, where a change would go.
    QString path() const { return m_paths.value(0); }

    // Empty when every file that exists was read whole; otherwise a message for the user (in
    // Chinese, as the program's other messages) naming the first file that could not be read,
    // or its first line that could not be, and what to do about it.
    QString problem() const { return m_problem; }

    QString value(const QString &section, const QString &key,
                  const QString &defaultValue = QString()) const;

    // A line of a file: where a value was written.
    struct Place {
        QString file;
        qsizetype line = 0; // from 1; 0: nowhere
    };
    // Where value() takes its value from, so that a message about the value sends the reader to
    // the file that holds it; line 0 when no file sets the key.
    Place place(const QString &section, const QString &key) const;

    // Every key line read, file by file in the order of the paths, each with its section and
    // name as written.
    struct KeyLine {
        Place place;
        QString section, key;
    };
    QList<KeyLine> keyLines() const { return m_keyLines; }

private:
    struct Value {
        QString text;
        qsizetype line = 0;
    };
    // Reads one file into values and its key lines; returns the problem met, empty when none (a
    // missing file too).
    static QString readFile(const QString &path, bool machine, QHash<QString, Value> *values,
                            QList<KeyLine> *keyLines, bool *loaded);

    QStringList m_paths;
    QList<QHash<QString, Value>> m_values;   // one per path: "section\nkey" (lower case) → value
    QList<bool> m_loaded;                    // whether that file was read
    QList<KeyLine> m_keyLines;
    QString m_problem;
};

} // namespace platform::os
