#pragma once

#include <QString>

// Picture files named by file name, as the windows' and views' descriptions give them
// ("xtdl.bmp", "resource\min.bmp"). Only the lookup: loading and showing are the callers'.
namespace platform::os {

// Where a named picture is looked for, in this order: the current directory (the program's
// data folder), its images/ and resources/images/ folders, then the pictures delivered with the
// program (images/ and the folder itself, for each of programFolders() in program_files.h), then
// the folders added below. A backslash in a name separates folders, and letter case is ignored as
// on the system the names were written for. Returns the file's absolute path, or an empty string
// when none exists or the one found is a database's file (isDatabaseFile in files.h).
QString findPicture(const QString &name);
// A further folder to look in, after the standard ones (tests, tools run outside the data folder).
void addPictureFolder(const QString &folder);
void removePictureFolder(const QString &folder);

} // namespace platform::os
