#include "platform/os/ini_line.h"

namespace platform::os::ini {

QStringView trimBlanks(QStringView text)
{
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype begin = 0, end = text.size();
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

Line readLine(QStringView line, const Dialect &dialect)
{
    Line out;
    const QStringView content = trimBlanks(line);
    if (content.isEmpty())
        return out;
    if (dialect.commentMarks.contains(content.front())) {
        out.kind = Line::Comment;
        return out;
    }
    if (content.startsWith(QLatin1Char('['))) {
        // A header without its "]" still starts a section, so that the lines under it are never
        // taken for keys of the section above.
        out.kind = Line::Section;
        QStringView inner = content.sliced(1);
        const qsizetype close = inner.indexOf(QLatin1Char(']'));
        out.closed = close >= 0 && close == inner.size() - 1;
        if (close >= 0)
            inner.truncate(close);
        out.name = trimBlanks(inner);
        return out;
    }
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals < 0) {
        out.kind = Line::Other;
        return out;
    }
    out.kind = Line::Key;
    out.name = trimBlanks(line.left(equals));
    out.value = line.sliced(equals + 1);
    if (dialect.value == ValueRule::Trimmed) {
        out.value = trimBlanks(out.value);
        if (out.value.size() >= 2 && out.value.startsWith(QLatin1Char('"')) && out.value.endsWith(QLatin1Char('"')))
            out.value = out.value.sliced(1, out.value.size() - 2);
    }
    return out;
}

} // namespace platform::os::ini
