// INI files: any bytes as a file on disk, names and values asked for and written.
#include "fuzz_support.h"

#include "platform/os/ini.h"
#include "platform/os/ini_file.h"
#include "platform/text/gbk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using platform::os::IniFile;

namespace {

// One temporary folder serves the whole run, and every input rewrites the same fuzz.ini inside it.
QString scratchFile()
{
    static QTemporaryDir dir;
    return QDir(dir.path()).filePath(QStringLiteral("fuzz.ini"));
}

// Truncates the file, so no bytes of a longer earlier input remain.
void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fuzz::fail("cannot write the scratch file");
    f.write(bytes);
}

// Names and values that GBK cannot encode are another matter (the file would have to hold "?").
bool gbkSafe(const QString &text)
{
    // True when the text comes back unchanged after being encoded to GBK and decoded again.
    return platform::text::fromGbk(platform::text::toGbk(text)) == text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::ensureApplication();
    fuzz::Input in(data, size);
    const QByteArray sectionBytes = in.piece();
    const QByteArray keyBytes = in.piece();
    const QByteArray valueBytes = in.piece();
    const QByteArray fileBytes = in.rest();
    const QString path = scratchFile();
    write(path, fileBytes);

    IniFile ini(path);
    // Any bytes must load, since the file was just written.
    fuzz::check(ini.load(), "a readable file does not load");
    // Loading changes nothing: the bytes written back are the bytes read.
    fuzz::check(ini.toBytes() == fileBytes, "an unchanged file does not write back byte for byte");

    // Each decoding of the section is paired with each decoding of the key. Every pair is looked
    // up through IniFile and through iniRead with the same default, and the two answers must
    // match.
    for (const QString &section : fuzz::decodings(sectionBytes))
        for (const QString &key : fuzz::decodings(keyBytes)) {
            const QString read = ini.value(section, key, QStringLiteral("<none>"));
            fuzz::check(read == platform::os::iniRead(path, section, key, QStringLiteral("<none>")),
                        "iniRead and IniFile disagree", section + u'/' + key);
        }

    const QString section = QString::fromUtf8(sectionBytes);
    const QString key = QString::fromUtf8(keyBytes);
    const QString value = QString::fromUtf8(valueBytes);
    IniFile changed(path);
    changed.load();
    // Only an accepted value is checked; a refusal by setValue is not a finding.
    if (changed.setValue(section, key, value)) {
        fuzz::check(changed.value(section, key) == value, "a value set does not read back", section + u'/' + key);
        // Saving and loading again is checked only when section, key and value all survive GBK
        // unchanged.
        if (gbkSafe(section) && gbkSafe(key) && gbkSafe(value)) {
            write(path, changed.toBytes());
            IniFile again(path);
            again.load();
            fuzz::check(again.value(section, key) == value, "a value saved does not read back",
                        section + u'/' + key + u'=' + value);
        }
    }
    return 0;
}
