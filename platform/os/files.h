#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace platform::os {

// A regular file (a symbolic link to one counts); a directory does not.
bool fileExists(const QString &path);

// Whether two paths name one file: the same inode when both exist, the same name in the same
// folder when neither does (a symbolic link to a file not made yet counts as its target's name).
// Looks at no file's contents.
bool isSameFile(const QString &a, const QString &b);

// The files of the databases this process has open. SQLite holds POSIX locks on them, and the
// system drops every lock a process holds on a file as soon as the process closes any descriptor
// of it: no code of the program but SQLite may open them, not even to read a byte. A connection
// names its files while it is open; an empty list withdraws them.
void setDatabaseFiles(const void *owner, const QStringList &files);
// Whether the path names one of those files by any name: relative, through a symbolic link, or
// as another hard link. Opens nothing. Whatever a page, a setting or a typed file name leads the
// program to open or write asks this first.
bool isDatabaseFile(const QString &path);

// A file in a folder whose files keep the folder's group (set-group-ID, as the package makes
// /var/lib/quillon) is for every user of that group: in the folder's group, readable and writable
// by it and by no one else (mode 660), as a database made there is made. What giving a file made
// otherwise (by an earlier build, under its maker's umask) those rights came to.
struct GroupShare {
    enum Outcome {
        NotShared,  // no such regular file, or its folder keeps no group: nothing to give
        Shared,     // the group reads and writes it already
        Given,      // it has the rights now
        Refused,    // the system refused (only the file's owner or root may change them): error
    };
    Outcome outcome = NotShared;
    QString group;        // the folder's group, by name where it has one
    unsigned mode = 0;    // the file's permission bits before
    QString formerGroup;  // the file's group before
    QString owner;        // the file's owner
    int error = 0;        // errno, for Refused
};
// Opens the file (never through a symbolic link, nor one with other names), so never while a
// connection of this process has the database open: closing any descriptor of the file would drop
// SQLite's locks.
GroupShare shareWithFolderGroup(const QString &file);

// A settings file read whole, or why it was not. Only a regular file (a symbolic link to one
// counts) of at most kSettingsFileLimit bytes is read: a pipe, a device or a socket put there by
// accident would make the reader wait without end or read without end, and a file that large is
// none an administrator wrote.
constexpr qint64 kSettingsFileLimit = 1024 * 1024;
struct SettingsFileRead {
    enum Outcome { Read, Missing, Unreadable, Folder, NotAFile, TooLarge };
    Outcome outcome = Missing;
    int error = 0;      // errno, for Unreadable
    qint64 size = 0;    // for TooLarge
    QByteArray bytes;   // for Read
};
SettingsFileRead readSettingsFile(const QString &path);

// Appends each line in GBK followed by CR LF, creating the file when needed. An exclusive flock
// is held while writing, so the lines of two writers (processes or threads) never interleave.
// False when the file cannot be opened (or is a database's file), and then nothing is written;
// false too when the write fails, and then the file is cut back to its size before the call.
bool appendLines(const QString &file, const QStringList &lines);

// With "/" separators.
QString currentDirectory();
bool setCurrentDirectory(const QString &path);

// Paths in the configuration texts are written with "\"; this system separates with "/".
QString nativePath(const QString &path);

} // namespace platform::os
