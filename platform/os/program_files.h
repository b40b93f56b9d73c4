#pragma once

#include <QString>
#include <QStringList>

// What a program is delivered with (pictures, pages, the database scripts), wherever it was
// started from. Only the lookup: reading the files is the callers'.
namespace platform::os {

// The folders that hold the delivered files, in the order they are searched: the program's own
// folder (the build tree keeps them there), then the share folder of the installation the program
// runs from (<prefix>/share/quillon for <prefix>/bin/quillon). The share folder is found from the
// program's own place, so an installation still works after it was moved or staged elsewhere.
// Folders that do not exist are left out.
QStringList programFolders();

// A delivered file ("resource\zixun.BMP", "db/schema.sql") or folder ("db") by its name relative
// to those folders. A backslash separates folders and letter case is ignored, as on the system the
// names were written for. Absolute names and names that climb out ("..") find nothing. Returns
// the absolute path of the first one found, or an empty string.
QString findProgramFile(const QString &name);
QString findProgramFolder(const QString &name);

// The same lookup inside one folder: the file (or, with wantFolder, the folder) of that relative
// name, with backslashes as separators and letter case ignored; an empty string when none exists.
QString resolveRelative(const QString &folder, const QString &name, bool wantFolder = false);

} // namespace platform::os
