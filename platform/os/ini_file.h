#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace platform::os {

// An INI file held in memory, so that changing one value rewrites nothing else: every line the
// change does not touch goes back to disk byte for byte, in the file's own encoding and line
// ends.
//
// Reading:
//  - "[name]" starts a section; a line whose first non-blank character is ";" is a comment; any
//    other line with "=" is a key (platform/os/ini_line.h reads each line). Lines before the first section belong to no section.
//  - Section and key names match case-insensitively, blanks (space, tab) around them ignored,
//    in the file and in the names asked for.
//  - A value is everything after the first "=" up to the line end, blanks included; only the
//    CR LF or LF is removed. The first occurrence of a key wins, also over a repeated section.
//  - The file is UTF-8 when it starts with a UTF-8 BOM (skipped) or is valid UTF-8, otherwise
//    GBK.
//
// Writing keeps the file's encoding: a UTF-8 file stays UTF-8, a GBK file stays GBK (characters
// GBK cannot encode become "?"), and a new or ASCII-only file is written in GBK. One exception:
// when the GBK bytes would themselves be valid UTF-8 (a short Chinese value can be), a reader
// would take them for UTF-8, so that file is written in UTF-8 instead.
class IniFile
{
public:
    explicit IniFile(const QString &path);

    // A missing file loads as empty and is created by save() with CR LF line ends. False when
    // the file exists but cannot be read (a directory, no permission, a database's file), or is
    // no settings file (not a regular file, or larger than kSettingsFileLimit, platform/os/files.h);
    // the object is then empty.
    bool load();

    QString value(const QString &section, const QString &key,
                  const QString &defaultValue = QString()) const;
    // Whether the key is written in the section, whatever its value (an empty one too).
    bool contains(const QString &section, const QString &key) const { return find(section, key).keyLine >= 0; }

    // Changes the first occurrence of the key in place, or adds it after the last key of the
    // first such section, or appends the section. False, changing nothing, when the text cannot
    // be one INI line: an empty name, a line break anywhere, "=" in the key, "]" in the section,
    // or, in a GBK file, a section or key name with a character GBK cannot encode.
    bool setValue(const QString &section, const QString &key, const QString &value);

    // Replaces the file as a whole (a temporary file renamed over it where the folder allows),
    // so a failed write leaves the old file intact. Never a database's file.
    bool save() const;

    // The bytes save() writes.
    QByteArray toBytes() const;

private:
    enum class Encoding { Gbk, Utf8 };
    struct Line
    {
        QByteArray bytes; // as in the file, without the line end
        QByteArray end;   // "\r\n", "\n", or empty for a last line without one
        QString text;     // decoded
    };
    struct Lookup
    {
        qsizetype keyLine = -1;
        qsizetype lastLineOfSection = -1; // header or last key of the first matching section
    };

    void parse(const QByteArray &bytes);
    Lookup find(const QString &section, const QString &key) const;
    QByteArray encode(const QString &text) const;
    Line makeLine(const QString &text) const;

    QString m_path;
    QList<Line> m_lines;
    Encoding m_encoding = Encoding::Gbk;
    bool m_bom = false;
    QByteArray m_lineEnd = "\r\n";
};

} // namespace platform::os
