// How a statement of the program is written for PostgreSQL: its "?" markers numbered as the
// server's, and whether it can be read through the copy stream. The text is read as the server's
// lexer reads it, so that nothing inside a literal, a name or a comment counts.
#include "platform/db/pq_statement_text.h"

#include <QRegularExpression>

namespace platform::db::pq {

namespace {

// PostgreSQL's lexer takes every byte of a multi-byte character for a letter.
bool identStart(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_' || u >= 0x80;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// After a name's first letter: letters, digits and "$".
bool identContinues(char c) { return identStart(c) || isDigit(c) || c == '$'; }

// Where a literal that opens at `open` ends (one past its closing quote, or the end of the text).
// A quote written twice stands for itself; in an E'' literal so does a quote or a backslash after
// a backslash.
qsizetype quotedEnd(const QByteArray &in, qsizetype open, bool backslashEscapes)
{
    const char quote = in[open];
    const qsizetype n = in.size();
    for (qsizetype j = open + 1; j < n; ++j) {
        if (backslashEscapes && in[j] == '\\')
            ++j;
        else if (in[j] == quote) {
            if (j + 1 < n && in[j + 1] == quote)
                ++j;
            else
                return j + 1;
        }
    }
    return n;
}

// Comments nest: each "/*" needs its own "*/".
qsizetype commentEnd(const QByteArray &in, qsizetype open)
{
    const qsizetype n = in.size();
    int depth = 0;
    for (qsizetype j = open; j < n;) {
        if (in[j] == '/' && j + 1 < n && in[j + 1] == '*') {
            ++depth;
            j += 2;
        } else if (in[j] == '*' && j + 1 < n && in[j + 1] == '/') {
            j += 2;
            if (--depth == 0)
                return j;
        } else {
            ++j;
        }
    }
    return n;
}

// The end of a dollar-quoted body that opens at `open` ($$ or $tag$, the tag a name without "$"),
// or -1 when no such opening stands there.
qsizetype dollarQuotedEnd(const QByteArray &in, qsizetype open)
{
    const qsizetype n = in.size();
    qsizetype j = open + 1;
    if (j < n && identStart(in[j]))
        while (j < n && (identStart(in[j]) || isDigit(in[j])))
            ++j;
    if (j >= n || in[j] != '$')
        return -1;
    const QByteArray tag = in.mid(open, j + 1 - open);
    const qsizetype close = in.indexOf(tag, j + 1);
    return close < 0 ? n : close + tag.size();
}

} // namespace

QByteArray markersReplaced(const QString &sql, const std::function<void(QByteArray &, int)> &marker)
{
    const QByteArray in = sql.toUtf8();
    QByteArray out;
    out.reserve(in.size() + 16);
    int count = 0;
    const qsizetype n = in.size();
    qsizetype i = 0;
    // Text is read a token at a time, as the server's lexer reads it: a "?" counts only where a
    // token could begin, never inside a literal, a name, a comment or a dollar-quoted body.
    auto copyTo = [&](qsizetype end) {
        out.append(in.constData() + i, end - i);
        i = end;
    };
    while (i < n) {
        const char c = in[i];
        const char next = i + 1 < n ? in[i + 1] : '\0';
        if (c == '?') {
            marker(out, ++count);
            ++i;
        } else if (c == '\'' || c == '"') {
            copyTo(quotedEnd(in, i, false));
        } else if ((c == 'E' || c == 'e') && next == '\'') {
            out.append(c);
            ++i;
            copyTo(quotedEnd(in, i, true));
        } else if (identStart(c)) {
            qsizetype j = i + 1;
            while (j < n && identContinues(in[j]))
                ++j;
            copyTo(j);
        } else if (c == '-' && next == '-') {
            // To the end of the line, which a lone CR ends as well.
            qsizetype j = i + 2;
            while (j < n && in[j] != '\n' && in[j] != '\r')
                ++j;
            copyTo(j);
        } else if (c == '/' && next == '*') {
            copyTo(commentEnd(in, i));
        } else if (c == '$' && isDigit(next)) {
            // A numbered parameter written as the server's own: not a quote.
            qsizetype j = i + 1;
            while (j < n && isDigit(in[j]))
                ++j;
            copyTo(j);
        } else if (c == '$') {
            const qsizetype end = dollarQuotedEnd(in, i);
            copyTo(end < 0 ? i + 1 : end);
        } else {
            copyTo(i + 1);
        }
    }
    return out;
}

QByteArray numberedMarkers(const QString &sql)
{
    return markersReplaced(sql, [](QByteArray &out, int number) { out.append('$').append(QByteArray::number(number)); });
}

bool copyable(const QByteArray &sql)
{
    static const QRegularExpression select(QStringLiteral("^\\s*select\\b"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression refused(QStringLiteral("\\binto\\b|\\bfor\\s+(update|share|no\\s+key|key\\s+share)\\b|;"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QString text = QString::fromUtf8(sql);
    return select.match(text).hasMatch() && !refused.match(text).hasMatch();
}

} // namespace platform::db::pq
