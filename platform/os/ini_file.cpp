#include "platform/os/ini_file.h"

#include "platform/os/files.h"
#include "platform/os/ini_line.h"

#include "platform/text/gbk.h"
#include "platform/text/utf8.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>

namespace platform::os {
namespace {

const QByteArray kBom("\xEF\xBB\xBF");

// Quillon.ini: comments start with ";", a value is all after the "=".
const ini::Dialect kDialect{u";", ini::ValueRule::AsWritten};

bool sameName(QStringView a, QStringView b)
{
    return ini::trimBlanks(a).compare(ini::trimBlanks(b), Qt::CaseInsensitive) == 0;
}

bool isAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; });
}

bool hasLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

} // namespace

IniFile::IniFile(const QString &path)
    : m_path(path)
{
}

bool IniFile::load()
{
    m_lines.clear();
    m_encoding = Encoding::Gbk;
    m_bom = false;
    m_lineEnd = "\r\n";
    // A database's file is no settings file, and reading it would drop SQLite's locks.
    if (m_path.isEmpty() || isDatabaseFile(m_path))
        return false;
    const SettingsFileRead read = readSettingsFile(m_path);
    if (read.outcome == SettingsFileRead::Missing)
        return true;
    if (read.outcome != SettingsFileRead::Read)
        return false;
    parse(read.bytes);
    return true;
}

void IniFile::parse(const QByteArray &bytes)
{
    QByteArrayView body(bytes);
    if (body.startsWith(kBom)) {
        m_bom = true;
        body = body.sliced(kBom.size());
    }
    // An ASCII-only file reads the same either way; it counts as GBK so that it is written like
    // a new file.
    if (m_bom || (!isAscii(body) && text::isValidUtf8(body.toByteArray())))
        m_encoding = Encoding::Utf8;

    // CR and LF never occur inside a GBK or UTF-8 character, so lines split at the byte level.
    qsizetype start = 0;
    while (start < body.size()) {
        Line line;
        qsizetype newline = body.indexOf('\n', start);
        qsizetype next = newline < 0 ? body.size() : newline + 1;
        qsizetype contentEnd = newline < 0 ? body.size() : newline;
        if (contentEnd > start && body[contentEnd - 1] == '\r')
            --contentEnd;
        line.bytes = body.sliced(start, contentEnd - start).toByteArray();
        line.end = body.sliced(contentEnd, next - contentEnd).toByteArray();
        line.text = m_encoding == Encoding::Utf8 ? QString::fromUtf8(line.bytes)
                                                 : text::fromGbk(line.bytes);
        m_lines.append(line);
        start = next;
    }
    for (const Line &line : std::as_const(m_lines)) {
        if (line.end.endsWith('\n')) {
            m_lineEnd = line.end;
            break;
        }
    }
}

IniFile::Lookup IniFile::find(const QString &section, const QString &key) const
{
    Lookup found;
    bool inSection = false;
    bool inFirstSection = false;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const ini::Line line = ini::readLine(m_lines[i].text, kDialect);
        if (line.kind == ini::Line::Section) {
            inSection = sameName(line.name, section);
            inFirstSection = inSection && found.lastLineOfSection < 0;
            if (inFirstSection)
                found.lastLineOfSection = i;
            continue;
        }
        if (!inSection || line.kind != ini::Line::Key)
            continue;
        if (sameName(line.name, key)) {
            found.keyLine = i;
            return found;
        }
        if (inFirstSection)
            found.lastLineOfSection = i;
    }
    return found;
}

QString IniFile::value(const QString &section, const QString &key,
                       const QString &defaultValue) const
{
    const Lookup found = find(section, key);
    if (found.keyLine < 0)
        return defaultValue;
    return ini::readLine(m_lines[found.keyLine].text, kDialect).value.toString();
}

QByteArray IniFile::encode(const QString &text) const
{
    return m_encoding == Encoding::Utf8 ? text.toUtf8() : text::toGbk(text);
}

IniFile::Line IniFile::makeLine(const QString &text) const
{
    return Line{encode(text), m_lineEnd, text};
}

bool IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    const QString sectionName = ini::trimBlanks(section).toString();
    const QString keyName = ini::trimBlanks(key).toString();
    if (sectionName.isEmpty() || keyName.isEmpty() || hasLineBreak(sectionName)
        || hasLineBreak(keyName) || hasLineBreak(value)
        || sectionName.contains(QLatin1Char(']')) || keyName.contains(QLatin1Char('='))
        || keyName.startsWith(QLatin1Char(';')) || keyName.startsWith(QLatin1Char('[')))
        return false;
    // A name written as "?" would be another name, and could then stand in for it.
    if (m_encoding == Encoding::Gbk && (!text::isGbkEncodable(sectionName) || !text::isGbkEncodable(keyName)))
        return false;

    const Lookup found = find(sectionName, keyName);
    if (found.keyLine >= 0) {
        // The key keeps its spelling and blanks; "=" is ASCII and never part of a GBK or UTF-8
        // character, so the first "=" byte is the first "=" of the text.
        Line &line = m_lines[found.keyLine];
        line.bytes.truncate(line.bytes.indexOf('=') + 1);
        line.bytes += encode(value);
        line.text.truncate(line.text.indexOf(QLatin1Char('=')) + 1);
        line.text += value;
        return true;
    }

    // The line before may be the file's last one, written without a line end.
    const auto endLine = [this](qsizetype index) {
        Line &line = m_lines[index];
        if (!line.end.endsWith('\n'))
            line.end = m_lineEnd;
    };
    qsizetype at = found.lastLineOfSection + 1;
    if (found.lastLineOfSection < 0) {
        if (!m_lines.isEmpty())
            endLine(m_lines.size() - 1);
        m_lines.append(makeLine(QLatin1Char('[') + sectionName + QLatin1Char(']')));
        at = m_lines.size();
    }
    endLine(at - 1);
    const QString entry = keyName + QLatin1Char('=') + value;
    m_lines.insert(at, makeLine(entry));
    return true;
}

QByteArray IniFile::toBytes() const
{
    QByteArray bytes = m_bom ? kBom : QByteArray();
    for (const Line &line : m_lines)
        bytes += line.bytes + line.end;
    if (m_encoding == Encoding::Gbk && !isAscii(bytes) && text::isValidUtf8(bytes)) {
        bytes.clear();
        for (const Line &line : m_lines)
            bytes += line.text.toUtf8() + line.end;
    }
    return bytes;
}

bool IniFile::save() const
{
    if (m_path.isEmpty() || isDatabaseFile(m_path))
        return false;
    QSaveFile file(m_path);
    // Where the folder is not writable but the file is, write the file itself.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = toBytes();
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace platform::os
