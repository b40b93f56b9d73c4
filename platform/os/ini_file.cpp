#include "platform/os/ini_file.h"

#include "platform/os/files.h"

#include "platform/text/gbk.h"
#include "platform/text/utf8.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>

namespace platform::os {
namespace {

const QByteArray kBom("\xEF\xBB\xBF");

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

QStringView trimBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

bool sameName(QStringView a, QStringView b)
{
    return trimBlanks(a).compare(trimBlanks(b), Qt::CaseInsensitive) == 0;
}

bool isAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; });
}

bool hasLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

// A header without its "]" still starts a section, so that its lines are never taken for keys
// of the section above.
bool sectionOf(const QString &line, QStringView *name)
{
    const QStringView content = trimBlanks(line);
    if (!content.startsWith(QLatin1Char('[')))
        return false;
    QStringView inner = content.sliced(1);
    const qsizetype close = inner.indexOf(QLatin1Char(']'));
    if (close >= 0)
        inner.truncate(close);
    *name = inner;
    return true;
}

// Position of the "=" of a key line, or -1 for headers, comments and lines without one.
qsizetype equalsOf(const QString &line)
{
    const QStringView content = trimBlanks(line);
    if (content.startsWith(QLatin1Char(';')) || content.startsWith(QLatin1Char('[')))
        return -1;
    return line.indexOf(QLatin1Char('='));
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
    QFile file(m_path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    parse(bytes);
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
        const QString &text = m_lines[i].text;
        QStringView name;
        if (sectionOf(text, &name)) {
            inSection = sameName(name, section);
            inFirstSection = inSection && found.lastLineOfSection < 0;
            if (inFirstSection)
                found.lastLineOfSection = i;
            continue;
        }
        if (!inSection)
            continue;
        const qsizetype equals = equalsOf(text);
        if (equals < 0)
            continue;
        if (sameName(QStringView(text).left(equals), key)) {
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
    const QString &text = m_lines[found.keyLine].text;
    return text.mid(text.indexOf(QLatin1Char('=')) + 1);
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
    const QString sectionName = trimBlanks(section).toString();
    const QString keyName = trimBlanks(key).toString();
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
