#include "platform/os/ini.h"

#include "platform/os/ini_file.h"

namespace platform::os {

QString iniRead(const QString &file, const QString &section, const QString &key,
                const QString &defaultValue)
{
    IniFile ini(file);
    if (!ini.load())
        return defaultValue;
    return ini.value(section, key, defaultValue);
}

bool iniWrite(const QString &file, const QString &section, const QString &key,
              const QString &value)
{
    IniFile ini(file);
    return ini.load() && ini.setValue(section, key, value) && ini.save();
}

} // namespace platform::os
