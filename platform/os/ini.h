#pragma once

#include <QString>

// One-call access to INI files with the rules of platform/os/ini_file.h; each call reads the
// file anew. Code that reads or writes many keys of one file uses IniFile directly.

namespace platform::os {

// The default when the file, the section or the key is missing or the file cannot be read.
QString iniRead(const QString &file, const QString &section, const QString &key,
                const QString &defaultValue);

// False when the file cannot be read or written, or the text cannot be one INI line; the file
// is then unchanged.
bool iniWrite(const QString &file, const QString &section, const QString &key,
              const QString &value);

} // namespace platform::os
