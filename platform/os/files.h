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
