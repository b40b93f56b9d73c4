#pragma once

#include <QString>
#include <QStringList>

namespace platform::os {

// A regular file (a symbolic link to one counts); a directory does not.
bool fileExists(const QString &path);

// Whether two paths name one file: the same inode when both exist, the same name in the same
// folder when neither does. Looks at no file's contents.
bool isSameFile(const QString &a, const QString &b);

// Appends each line in GBK followed by CR LF, creating the file when needed. An exclusive flock
// is held while writing, so the lines of two writers (processes or threads) never interleave.
// False when the file cannot be opened, and then nothing is written; false too when the write
// fails, and then the file is cut back to its size before the call.
bool appendLines(const QString &file, const QStringList &lines);

// With "/" separators.
QString currentDirectory();
bool setCurrentDirectory(const QString &path);

// Paths in the configuration texts are written with "\"; this system separates with "/".
QString nativePath(const QString &path);

} // namespace platform::os
