// The libpq way: a PostgreSQL data source reached through PostgreSQL's own client library. Rows
// come one at a time as the server sends them, so a large result is never held whole: a select
// through the server's copy stream, one line a row, any other statement in single-row mode.
// Values arrive as the server's text either way and are read by type from it. A server across a
// network makes every wait for it count, so a statement goes in one message with whatever opens
// and closes it (the transaction's BEGIN, its savepoint) and waits for the server once.
#include "platform/db/pq_connection.h"
#include "platform/db/data_source.h"
#include "platform/db/clock_text.h"
#include "platform/db/silence_watch.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QTime>

#include <libpq-fe.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <tuple>
#include <vector>

namespace platform::db {

using clock_text::digits;
using clock_text::moment;
using clock_text::TimeText;
using clock_text::timeOfDay;

namespace pq {

bool settingsFor(const QString &connectString, Settings *out)
{
    auto isPostgresDriver = [](const QString &driver) { return datasource::engineOf(driver) == datasource::Engine::PostgreSQL; };
    QHash<QString, QString> attrs = datasource::attributesOf(connectString);
    QString driver = attrs.value(QStringLiteral("driver"));
    const QString dsn = attrs.value(QStringLiteral("dsn"));
    if (driver.isEmpty() && !dsn.isEmpty()) {
        driver = datasource::profile(dsn, "Driver", "odbc.ini");
        if (!isPostgresDriver(driver))
            return false;
        // The definition's keys as the driver names them, under the names a string may use.
        const struct { const char *key; const char *as; } keys[] = {
            {"Servername", "servername"}, {"Port", "port"}, {"Database", "database"},
            {"Username", "username"}, {"Password", "password"}, {"SSLmode", "sslmode"},
        };
        for (const auto &k : keys) {
            const QString as = QString::fromLatin1(k.as);
            if (!attrs.contains(as))
                attrs.insert(as, datasource::profile(dsn, k.key, "odbc.ini"));
        }
    } else if (!isPostgresDriver(driver)) {
        return false;
    }
    auto first = [&](std::initializer_list<const char *> names) {
        for (const char *n : names) {
            const QString v = attrs.value(QString::fromLatin1(n));
            if (!v.isEmpty())
                return v;
        }
        return QString();
    };
    Settings s;
    s.host = first({"servername", "server"});
    s.port = first({"port"});
    s.database = first({"database", "db"});
    s.user = first({"uid", "username", "user"});
    s.password = first({"pwd", "password"});
    s.sslMode = first({"sslmode"});
    *out = s;
    return true;
}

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

// The statement's text with each "?" marker the server would read as a token replaced by what
// `marker` writes for it (given its number from 1).
template <typename Write>
QByteArray markersReplaced(const QString &sql, Write marker)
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

} // namespace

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

} // namespace pq

namespace {

// Type numbers of the server's built-in types.
enum : Oid {
    BoolOid = 16, ByteaOid = 17, CharOid = 18, NameOid = 19, Int8Oid = 20, Int2Oid = 21, Int4Oid = 23,
    TextOid = 25, OidOid = 26, Float4Oid = 700, Float8Oid = 701, BpcharOid = 1042, VarcharOid = 1043,
    DateOid = 1082, TimeOid = 1083, TimestampOid = 1114, TimestamptzOid = 1184, NumericOid = 1700,
};

// A result column as the ODBC driver describes it.
ColumnInfo describe(const PGresult *r, int column)
{
    ColumnInfo c;
    c.name = QString::fromUtf8(PQfname(r, column)).toLower();
    const int mod = PQfmod(r, column);
    auto set = [&](ColumnType type, int sqlType, long size, int decimals = 0) {
        c.type = type;
        c.sqlType = sqlType;
        c.size = size;
        c.decimals = decimals;
    };
    switch (PQftype(r, column)) {
    case VarcharOid:
        // Longer than 255 characters the driver calls a text long.
        set(ColumnType::Text, mod > 4 + 255 ? SQL_WLONGVARCHAR : SQL_WVARCHAR, mod > 4 ? mod - 4 : 255);
        break;
    case BpcharOid: set(ColumnType::Text, SQL_WCHAR, mod > 4 ? mod - 4 : 1); break;
    case TextOid: set(ColumnType::Text, SQL_WLONGVARCHAR, 8190); break;
    case NameOid: set(ColumnType::Text, SQL_WVARCHAR, 63); break;
    case CharOid: set(ColumnType::Text, SQL_WCHAR, 1); break;
    // The driver gives a truth value as the text "1" or "0".
    case BoolOid: set(ColumnType::Text, SQL_VARCHAR, 5); break;
    case Int2Oid: set(ColumnType::Integer, SQL_SMALLINT, 5); break;
    case Int4Oid: set(ColumnType::Integer, SQL_INTEGER, 10); break;
    case OidOid: set(ColumnType::Integer, SQL_INTEGER, 10); break;
    case Int8Oid: set(ColumnType::Integer, SQL_BIGINT, 19); break;
    case Float4Oid: set(ColumnType::Real, SQL_REAL, 7); break;
    case Float8Oid: set(ColumnType::Real, SQL_FLOAT, 17); break;
    case NumericOid:
        set(ColumnType::Real, SQL_NUMERIC, mod > 4 ? ((mod - 4) >> 16) & 0xffff : 28, mod > 4 ? (mod - 4) & 0xffff : 6);
        break;
    case DateOid: set(ColumnType::Date, SQL_TYPE_DATE, 10); break;
    case TimeOid: set(ColumnType::Time, SQL_TYPE_TIME, 8); break;
    case TimestampOid:
    case TimestamptzOid: set(ColumnType::DateTime, SQL_TYPE_TIMESTAMP, 26, 6); break;
    default: set(ColumnType::Other, SQL_WVARCHAR, 255); break;
    }
    return c;
}

// The server's ISO form "yyyy-mm-dd[ hh:mm:ss[.ffffff]]"; infinity, a date before the common era
// and a zone after the time do not read.
bool parseDateTime(const char *p, int n, QDate *date, int *ms)
{
    if (n < 10 || p[4] != '-' || p[7] != '-')
        return false;
    const char *time = nullptr;
    int end = 11;
    if (n > 10) {
        if (p[10] != ' ')
            return false;
        while (end < n && p[end] != '+' && p[end] != '-' && p[end] != ' ')
            ++end;
        time = p + 11;
    }
    return moment(digits(p, 4), digits(p + 5, 2), digits(p + 8, 2), time, end - 11, TimeText::Server, date, ms);
}

// A number of the server's text (n bytes, a null after them) as strtod reads it. The plain
// decimals the server writes for nearly every number go through from_chars, which rounds as
// strtod does at a fraction of its cost; whatever it does not take whole and finite (NaN,
// Infinity, a value beyond a double's range) is left to strtod.
double realNumber(const char *p, int n)
{
    double v = 0;
    const auto [end, failed] = std::from_chars(p, p + n, v);
    if (failed == std::errc() && end == p + n && std::isfinite(v))
        return v;
    return std::strtod(p, nullptr);
}

// A whole number as strtoll reads it, one beyond 64 bits too (held at the nearer end).
qint64 wholeNumber(const char *p, int n)
{
    qint64 v = 0;
    const auto [end, failed] = std::from_chars(p, p + n, v);
    if (failed == std::errc() && end == p + n)
        return v;
    return qint64(std::strtoll(p, nullptr, 10));
}

// Values bound as the server's text, with the types the ODBC way binds them as; a text goes
// untyped, so the server reads it as whatever its place asks for.
struct Params {
    std::vector<QByteArray> texts;
    std::vector<Oid> types;
    std::vector<const char *> values;

    explicit Params(const QVariantList &params)
    {
        const auto n = std::size_t(params.size());
        texts.resize(n);
        types.assign(n, 0);
        values.assign(n, nullptr);
        for (std::size_t i = 0; i < n; ++i) {
            const QVariant &v = params.at(qsizetype(i));
            if (v.isNull() || !v.isValid())
                continue;
            switch (v.typeId()) {
            case QMetaType::Double:
            case QMetaType::Float:
                types[i] = Float8Oid;
                texts[i] = QByteArray::number(v.toDouble(), 'g', 17);
                break;
            case QMetaType::Int: case QMetaType::UInt: case QMetaType::Long: case QMetaType::ULong:
            case QMetaType::LongLong: case QMetaType::ULongLong: case QMetaType::Short:
            case QMetaType::UShort: case QMetaType::Bool:
                types[i] = Int8Oid;
                texts[i] = QByteArray::number(v.toLongLong());
                break;
            case QMetaType::QDate:
            case QMetaType::QDateTime: {
                // Dates travel as date-times at 00:00:00 with their milliseconds, the one stored form.
                const QDateTime dt = v.typeId() == QMetaType::QDate ? QDateTime(v.toDate(), QTime(0, 0)) : v.toDateTime();
                types[i] = TimestampOid;
                texts[i] = dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1();
                break;
            }
            default:
                texts[i] = v.toString().toUtf8();
                break;
            }
            values[i] = texts[i].constData();
        }
    }
};

class PqConnection;

// A result being read from the server, by either way: the current row's values are the
// server's texts, read by the column's type.
class PqStream : public Rows {
public:
    // Reads what is left of the stream into memory, so that the connection can run another
    // statement while these rows are still read.
    virtual void drain() = 0;

    QVariant value(int column) const override;
    bool isNull(int column) const override
    {
        int n = 0;
        return !cell(column, &n);
    }
    bool typed() const override { return true; }
    QStringView text(int column) const override;
    QByteArrayView utf8(int column) const override
    {
        int n = 0;
        const char *p = m_columns[column].type == ColumnType::Text && m_types[std::size_t(column)] != BoolOid ? cell(column, &n) : nullptr;
        return p ? QByteArrayView(p, n) : QByteArrayView();
    }
    bool real(int column, double *v) const override
    {
        int n = 0;
        const char *p = cell(column, &n);
        return realOf(p, n, column, v);
    }
    bool dateTime(int column, QDate *date, int *msecsOfDay) const override
    {
        int n = 0;
        const char *p = cell(column, &n);
        return dateTimeOf(p, n, column, date, msecsOfDay);
    }

protected:
    PqStream(PqConnection *conn, bool streaming) : m_conn(conn), m_streaming(streaming) {}
    // The current row's text of a column and its length; null for a null (or no row).
    virtual const char *cell(int column, int *length) const = 0;
    // The typed reads of a column's text p (n bytes; null for a null).
    bool realOf(const char *p, int n, int column, double *v) const;
    bool dateTimeOf(const char *p, int n, int column, QDate *date, int *msecsOfDay) const;
    // readRow over the cells of `rows`, a final class whose cell() is then called directly.
    template <typename Stream>
    static void readCells(const Stream &rows, const CellWay *ways, CellValue *cells, int count)
    {
        for (int c = 0; c < count; ++c) {
            CellValue &out = cells[c];
            if (ways[c] == CellWay::Skip)
                continue;
            int n = 0;
            const char *p = rows.cell(c, &n);
            switch (ways[c]) {
            case CellWay::Skip:
                break;
            case CellWay::Text:
                out.present = p != nullptr;
                if (p && rows.m_columns[c].type == ColumnType::Text && rows.m_types[std::size_t(c)] != BoolOid) {
                    out.utf8 = QByteArrayView(p, n);
                    out.text = {};
                } else {
                    out.utf8 = {};
                    out.text = p ? rows.text(c) : QStringView();
                }
                break;
            case CellWay::Real:
                out.present = rows.realOf(p, n, c, &out.real);
                break;
            case CellWay::DateTime:
                out.present = rows.dateTimeOf(p, n, c, &out.date, &out.msecsOfDay);
                break;
            }
        }
    }
    // The columns as a result (or a statement's description) describes them.
    void describeColumns(const PGresult *r);
    // The connection has sent the whole result: the statement is over, failed or not.
    void streamEnded();

    PqConnection *m_conn;
    bool m_streaming;                   // the connection still sends this result
    bool m_failed = false;
    std::vector<Oid> m_types;
    mutable std::vector<QString> m_texts;
};

// Rows in single-row mode: each row a result of its own.
class PqRows final : public PqStream {
public:
    PqRows(PqConnection *conn, PGresult *first, bool streaming);
    ~PqRows() override;

    int next(Diagnosis *why) override;
    void close() override;
    void drain() override;
    void readRow(const CellWay *ways, CellValue *cells, int count) const override { readCells(*this, ways, cells, count); }

private:
    friend class PqStream;
    const char *cell(int column, int *length) const override
    {
        if (!m_row || PQgetisnull(m_row, m_index, column))
            return nullptr;
        *length = PQgetlength(m_row, m_index, column);
        return PQgetvalue(m_row, m_index, column);
    }
    PGresult *take();
    void release();

    PGresult *m_ahead;                  // the first result, read at select()
    PGresult *m_row = nullptr;          // the result holding the current row
    int m_index = 0;
    std::deque<PGresult *> m_queued;    // drained while another statement ran
};

// Rows through the server's copy stream: each row one line of text, its values separated by
// tabs, a null written \N and a backslash, tab, newline or carriage return in a value escaped
// with a backslash. A line is read into one buffer and its values are unescaped in place.
class PqCopyRows final : public PqStream {
public:
    // `described`: the description of the statement's text, which gives the columns (the stream
    // does not).
    PqCopyRows(PqConnection *conn, const PGresult *described, QByteArray key);
    ~PqCopyRows() override;

    int next(Diagnosis *why) override;
    void close() override;
    void drain() override;
    void readRow(const CellWay *ways, CellValue *cells, int count) const override { readCells(*this, ways, cells, count); }

private:
    friend class PqStream;
    const char *cell(int column, int *length) const override
    {
        const Value &v = m_values[std::size_t(column)];
        *length = v.length;
        return m_line ? v.text : nullptr;
    }
    // Splits a line into its values; false when it does not hold one for each column.
    bool split(char *line, int length);
    // The same for a line whose only escapes are nulls, its values left in place: false, the
    // line untouched, for any other.
    bool splitPlain(char *line, char *end);
    // Any line, its values unescaped in place.
    bool splitEscaped(char *line, char *end);
    // The statement's end, after the last line: false, with *why, when it failed.
    bool finish(Diagnosis *why);
    void release();

    struct Value {
        const char *text = nullptr;     // null for a null
        int length = 0;
    };
    char *m_line = nullptr;             // the current row's line, its values unescaped
    std::vector<Value> m_values;
    std::vector<int> m_stops;           // the places of its tabs and backslashes
    std::deque<std::pair<char *, int>> m_queued;  // lines drained while another statement ran
    Diagnosis m_failure;                // a failure drained after the last line
    QByteArray m_key;                   // the statement's, as its description is kept
};

class PqConnection final : public Connection {
public:
    PqConnection(PGconn *conn, bool autoCommit, int answerTimeout)
        : m_conn(conn), m_autoCommit(autoCommit), m_watch(PQsocket(conn), answerTimeout) {}
    ~PqConnection() override
    {
        m_watch.stop();
        forgetDescriptions();
        PQfinish(m_conn);
    }

    // Held by each call that may wait on the server, so that a server silent for the answer
    // timeout ends the wait (SilenceWatch).
    SilenceWatch::Waiting waiting() { return SilenceWatch::Waiting(m_watch); }

    QString dbmsName() const override { return QStringLiteral("PostgreSQL"); }
    bool locksRows() const override { return true; }

    // No BEGIN is sent on its own: the first statement that writes carries it (see frameFor).

    std::unique_ptr<Rows> select(const QString &sql, const QVariantList &params, Diagnosis *why) override
    {
        const auto waiting = this->waiting();
        park();
        const bool write = writes(sql);
        const QByteArray text = pq::numberedMarkers(sql);
        if (!write && pq::copyable(text)) {
            if (auto rows = selectByCopy(sql, text, params))
                return rows;
        }
        const Params p(params);
        if (!send(frameFor(write), text, p, why))
            return nullptr;
        PQsetSingleRowMode(m_conn);
        PGresult *first = PQgetResult(m_conn);
        const ExecStatusType status = first ? PQresultStatus(first) : PGRES_FATAL_ERROR;
        if (status != PGRES_SINGLE_TUPLE && status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
            *why = diagnose(first);
            PQclear(first);
            discard();
            statementEnded(true);
            return nullptr;
        }
        auto rows = std::make_unique<PqRows>(this, first, true);
        m_streaming = rows.get();
        return rows;
    }

    // A select is read through the server's copy stream, which sends each row as a line of text:
    // single-row mode makes a whole result of each row, which costs the client several times the
    // work of the row itself. The texts are the same. Its values are written into the text as
    // literals the server's own escaping makes (the stream takes no bound values), typed as they
    // would have been bound. The columns come from a description of the same text, asked for in
    // the same message the first time and kept for the connection's life. Null, with nothing
    // left running and the transaction as it was, when the stream cannot be opened: the statement
    // then runs the plain way, which reports its failure.
    std::unique_ptr<PqStream> selectByCopy(const QString &sql, const QByteArray &numbered, const QVariantList &params)
    {
        const Frame frame = frameFor(false);
        const QByteArray text = params.isEmpty() ? numbered : withLiterals(sql, params);
        if (text.isEmpty())
            return nullptr;
        // The columns depend on the text and on the types its values are written in, not on the
        // values themselves.
        QByteArray key = numbered;
        for (const Oid type : Params(params).types)
            key.append('\0').append(QByteArray::number(type));
        const auto known = m_described.constFind(key);
        const bool describe = known == m_described.cend();
        // The server parses a whole message before it runs any of it: a text it cannot parse
        // would fail the savepoint with it and spoil the transaction. Inside a transaction, then,
        // only a text the server has parsed before goes this way.
        if (describe && frame.savepoint)
            return nullptr;
        if (describe && m_described.size() >= kDescriptionsKept)
            forgetDescriptions();
        // A newline before each closing parenthesis, after a comment that ends the text.
        QByteArray message;
        if (frame.savepoint)
            message += "SAVEPOINT quillon_statement;\n";
        if (describe)
            message += "SELECT * FROM (\n" + text + "\n) quillon_described LIMIT 0;\n";
        message += "COPY (\n" + text + "\n) TO STDOUT";
        if (frame.savepoint)
            message += ";\nRELEASE SAVEPOINT quillon_statement";
        begins(frame, frame.savepoint);
        bool ok = PQsendQuery(m_conn, message.constData());
        if (ok && frame.savepoint)
            ok = commandDone(PQgetResult(m_conn));
        const PGresult *described = describe ? nullptr : known.value();
        if (ok && describe) {
            PGresult *r = PQgetResult(m_conn);
            ok = PQresultStatus(r) == PGRES_TUPLES_OK;
            if (ok)
                described = *m_described.insert(key, r);
            else
                PQclear(r);
        }
        PGresult *opened = ok ? PQgetResult(m_conn) : nullptr;
        ok = ok && PQresultStatus(opened) == PGRES_COPY_OUT;
        PQclear(opened);
        if (!ok) {
            forgetDescription(key);
            discard();
            statementEnded(true);
            return nullptr;
        }
        auto rows = std::make_unique<PqCopyRows>(this, described, key);
        m_streaming = rows.get();
        return rows;
    }

    bool execute(const QString &sql, const QVariantList &params, long *rows, Diagnosis *why) override
    {
        const auto waiting = this->waiting();
        park();
        const Frame frame = frameFor(writes(sql));
        if (params.isEmpty())
            return executeScript(sql, frame, rows, why);
        const Params p(params);
        if (!send(frame, pq::numberedMarkers(sql), p, why))
            return false;
        PGresult *r = PQgetResult(m_conn);
        const ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
        const bool done = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_EMPTY_QUERY;
        if (done)
            *rows = std::atol(PQcmdTuples(r));
        else
            *why = diagnose(r);
        PQclear(r);
        discard();
        statementEnded(!done);
        return done;
    }

    bool end(bool commit, Diagnosis *why) override
    {
        const auto waiting = this->waiting();
        park();
        if (PQtransactionStatus(m_conn) == PQTRANS_IDLE)
            return true;
        return command(commit ? "COMMIT" : "ROLLBACK", why);
    }

    bool settle() override
    {
        Diagnosis ignored;
        return end(false, &ignored) && PQtransactionStatus(m_conn) == PQTRANS_IDLE;
    }

    bool lostBy(const Diagnosis &) override { return PQstatus(m_conn) == CONNECTION_BAD; }

    // What the server (or libpq, for a link that failed) says of a failure.
    Diagnosis diagnose(const PGresult *r) const
    {
        Diagnosis out;
        const char *state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
        const char *text = r ? PQresultErrorMessage(r) : nullptr;
        out.text = QString::fromUtf8(text && *text ? text : PQerrorMessage(m_conn)).trimmed();
        if (state && *state)
            out.state = QString::fromLatin1(state);
        else
            out.state = PQstatus(m_conn) == CONNECTION_BAD ? QStringLiteral("08S01") : QStringLiteral("HY000");
        if (m_watch.fired()) {
            out.state = QStringLiteral("HYT01");
            out.text = QStringLiteral("no answer from the server for %1 s: ").arg(m_watch.limitSeconds()) + out.text;
        }
        return out;
    }

    // The result whose rows the connection is still sending, if any.
    PqStream *m_streaming = nullptr;

    // The running statement has sent its last result: what its frame left open is closed. A
    // failed statement takes back only itself, as the ODBC driver has it: the work before it in
    // the transaction stays, and the next statement runs (PostgreSQL would otherwise refuse every
    // statement until the rollback); a statement that was to begin the transaction takes the
    // transaction back with it.
    void statementEnded(bool failed)
    {
        finishPipeline();
        const Frame frame = m_frame;
        m_frame = {};
        const bool aborted = PQtransactionStatus(m_conn) == PQTRANS_INERROR;
        const char *closing = nullptr;
        if (frame.savepoint && (failed || aborted))
            closing = "ROLLBACK TO SAVEPOINT quillon_statement; RELEASE SAVEPOINT quillon_statement";
        else if (frame.savepoint && !m_released)
            closing = "RELEASE SAVEPOINT quillon_statement";
        else if (frame.begin && (failed || aborted))
            closing = "ROLLBACK";
        if (closing)
            PQclear(PQexec(m_conn, closing));
    }

    // Reads what is left of a result nobody wants.
    void discard()
    {
        while (PGresult *r = PQgetResult(m_conn))
            PQclear(r);
    }
    PGconn *handle() const { return m_conn; }

    // A description that no longer fits the rows the stream sends (a table changed under it).
    void forgetDescription(const QByteArray &key)
    {
        if (PGresult *described = m_described.take(key))
            PQclear(described);
    }

private:
    // What goes to the server with a statement, in the same message: the BEGIN of a transaction
    // the statement opens, or the savepoint it runs under inside one.
    struct Frame {
        bool begin = false;
        bool savepoint = false;
    };

    // With AutoCommit off the driver keeps a transaction from the first statement to the
    // caller's commit or rollback. A read while nothing is written has nothing to keep and is
    // ended at once by the transaction's rules, so it runs as a statement of its own; the first
    // statement that writes begins the transaction. Inside a transaction each statement runs
    // under a savepoint of its own, released when it has run and rolled back to when it failed.
    Frame frameFor(bool write) const
    {
        if (m_autoCommit)
            return {};
        if (PQtransactionStatus(m_conn) == PQTRANS_IDLE)
            return {write, false};
        return {false, true};
    }

    void begins(const Frame &frame, bool releaseSent)
    {
        m_frame = frame;
        m_released = releaseSent;
    }

    // Sends one statement with its frame in one go (libpq's pipeline mode: each statement of it
    // parsed and run on its own, a failure skipping what follows until the pipeline's end), and
    // reads the frame's opening result. False, with *why and the frame closed, when the statement
    // never ran.
    bool send(const Frame &frame, const QByteArray &text, const Params &p, Diagnosis *why)
    {
        begins(frame, false);
        const bool framed = frame.begin || frame.savepoint;
        const char *opening = frame.begin ? "BEGIN" : "SAVEPOINT quillon_statement";
        m_pipeline = framed && PQenterPipelineMode(m_conn) == 1;
        // Not in pipeline mode (which only a busy connection refuses, and park() leaves none) the
        // frame's opening goes alone.
        if (framed && !m_pipeline && !command(opening, why)) {
            m_frame = {};
            return false;
        }
        auto sendCommand = [&](const char *sql) { return PQsendQueryParams(m_conn, sql, 0, nullptr, nullptr, nullptr, nullptr, 0) == 1; };
        bool sent = !m_pipeline || sendCommand(opening);
        sent = sent && PQsendQueryParams(m_conn, text.constData(), int(p.values.size()), p.types.data(), p.values.data(),
                                         nullptr, nullptr, 0) == 1;
        if (sent && m_pipeline && frame.savepoint)
            m_released = sent = sendCommand("RELEASE SAVEPOINT quillon_statement");
        sent = sent && (!m_pipeline || PQpipelineSync(m_conn) == 1);
        if (!sent) {
            *why = diagnose(nullptr);
            statementEnded(true);
            return false;
        }
        if (!m_pipeline)
            return true;
        PGresult *opened = PQgetResult(m_conn);
        if (PQresultStatus(opened) != PGRES_COMMAND_OK) {
            *why = diagnose(opened);
            PQclear(opened);
            statementEnded(true);
            return false;
        }
        commandDone(opened);
        return true;
    }

    // A command's result taken and its end read: whether it ran.
    bool commandDone(PGresult *r)
    {
        const bool done = r && PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        if (m_pipeline)
            // Each statement of a pipeline ends with a null of its own.
            PQclear(PQgetResult(m_conn));
        return done;
    }

    // The pipeline's results after the statement's own, to its end; then the connection leaves
    // pipeline mode. A link that broke sends no end: two nulls in a row are all it gives.
    void finishPipeline()
    {
        if (!m_pipeline)
            return;
        m_pipeline = false;
        for (int nulls = 0; nulls < 2;) {
            PGresult *r = PQgetResult(m_conn);
            if (!r) {
                if (PQstatus(m_conn) == CONNECTION_BAD)
                    break;
                ++nulls;
                continue;
            }
            nulls = 0;
            const ExecStatusType status = PQresultStatus(r);
            PQclear(r);
            if (status == PGRES_PIPELINE_SYNC)
                break;
            // A release skipped after a failure.
            if (status != PGRES_COMMAND_OK)
                m_released = false;
        }
        PQexitPipelineMode(m_conn);
    }

    // A statement without values: the text may hold several statements, as a script does, and
    // goes as one message. Its savepoint goes alone before it: the server parses a whole message
    // first, and a script it cannot parse would leave the transaction spoilt with no savepoint.
    bool executeScript(const QString &sql, const Frame &frame, long *rows, Diagnosis *why)
    {
        if (frame.savepoint && !command("SAVEPOINT quillon_statement", why))
            return false;
        begins(frame, frame.savepoint);
        QByteArray message = sql.toUtf8();
        if (frame.begin)
            message.prepend("BEGIN;\n");
        if (frame.savepoint)
            message += "\n;RELEASE SAVEPOINT quillon_statement";
        bool done = PQsendQuery(m_conn, message.constData());
        if (!done)
            *why = diagnose(nullptr);
        std::vector<PGresult *> results;
        while (PGresult *r = done ? PQgetResult(m_conn) : nullptr)
            results.push_back(r);
        // The frame's own results are not the statement's.
        std::size_t first = frame.begin ? 1 : 0, last = results.size();
        for (std::size_t i = 0; i < results.size() && done; ++i) {
            const ExecStatusType status = PQresultStatus(results[i]);
            if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_EMPTY_QUERY) {
                *why = diagnose(results[i]);
                done = false;
                last = i + 1;
            }
        }
        if (done && frame.savepoint && last > first)
            --last;
        *rows = done && last > first ? std::atol(PQcmdTuples(results[last - 1])) : 0;
        for (PGresult *r : results)
            PQclear(r);
        statementEnded(!done);
        return done;
    }

    // The values written as literals in the text, typed as Params binds them; empty when they
    // cannot be (a value the server's escaping refuses, or markers and values that differ in
    // number).
    QByteArray withLiterals(const QString &sql, const QVariantList &params) const
    {
        const Params p(params);
        bool ok = true;
        std::size_t markers = 0;
        const QByteArray text = pq::markersReplaced(sql, [&](QByteArray &out, int number) {
            const auto i = std::size_t(number) - 1;
            markers = std::size_t(number);
            if (i >= p.values.size()) {
                ok = false;
            } else if (!p.values[i]) {
                out += "NULL";
            } else if (char *literal = PQescapeLiteral(m_conn, p.texts[i].constData(), std::size_t(p.texts[i].size()))) {
                const Oid type = p.types[i];
                const char *name = type == Float8Oid ? "float8" : type == Int8Oid ? "int8" : type == TimestampOid ? "timestamp" : nullptr;
                if (name)
                    out.append('(').append(literal).append("::").append(name).append(')');
                else
                    out.append(literal);
                PQfreemem(literal);
            } else {
                ok = false;
            }
        });
        return ok && markers == p.values.size() ? text : QByteArray();
    }

    void forgetDescriptions()
    {
        for (PGresult *described : std::as_const(m_described))
            PQclear(described);
        m_described.clear();
    }

    // Before another statement: rows still streaming are read aside first.
    void park()
    {
        if (m_streaming) {
            PqStream *rows = m_streaming;
            m_streaming = nullptr;
            rows->drain();
        }
    }

    bool command(const char *sql, Diagnosis *why)
    {
        PGresult *r = PQexec(m_conn, sql);
        const bool done = r && PQresultStatus(r) == PGRES_COMMAND_OK;
        if (!done)
            *why = diagnose(r);
        // A COMMIT of a transaction that a failure aborted rolls it back and says "ROLLBACK".
        else if (std::strcmp(sql, "COMMIT") == 0 && std::strcmp(PQcmdStatus(r), "ROLLBACK") == 0) {
            *why = {QStringLiteral("ERROR:  current transaction is aborted, commands ignored until end of transaction block"),
                    QStringLiteral("25P02"), 0};
            PQclear(r);
            return false;
        }
        PQclear(r);
        return done;
    }

    // The descriptions of the statements read through the copy stream, by their numbered text and
    // their values' types; a program runs a few hundred such statements.
    static constexpr qsizetype kDescriptionsKept = 512;
    QHash<QByteArray, PGresult *> m_described;

    PGconn *m_conn;
    bool m_autoCommit;
    Frame m_frame;                      // the running statement's
    bool m_released = false;            // its savepoint's release went with it
    bool m_pipeline = false;            // its results come through a pipeline
    SilenceWatch m_watch;
};

void PqStream::describeColumns(const PGresult *r)
{
    const int ncols = PQnfields(r);
    QVector<ColumnInfo> columns(ncols);
    m_types.resize(std::size_t(ncols));
    for (int i = 0; i < ncols; ++i) {
        columns[i] = describe(r, i);
        m_types[std::size_t(i)] = PQftype(r, i);
    }
    setColumns(std::move(columns));
    m_texts.resize(std::size_t(ncols));
}

PqRows::PqRows(PqConnection *conn, PGresult *first, bool streaming) : PqStream(conn, streaming), m_ahead(first)
{
    describeColumns(first);
}

PqRows::~PqRows() { close(); }

PGresult *PqRows::take()
{
    if (m_ahead) {
        PGresult *r = m_ahead;
        m_ahead = nullptr;
        return r;
    }
    if (!m_queued.empty()) {
        PGresult *r = m_queued.front();
        m_queued.pop_front();
        return r;
    }
    if (!m_streaming)
        return nullptr;
    PGresult *r = PQgetResult(m_conn->handle());
    if (!r)
        streamEnded();
    return r;
}

int PqRows::next(Diagnosis *why)
{
    const auto waiting = m_conn->waiting();
    if (m_row && m_index + 1 < PQntuples(m_row)) {
        ++m_index;
        return 1;
    }
    PQclear(m_row);
    m_row = nullptr;
    for (;;) {
        PGresult *r = take();
        if (!r)
            return 0;
        switch (PQresultStatus(r)) {
        case PGRES_SINGLE_TUPLE:
        case PGRES_TUPLES_OK:
            if (PQntuples(r) > 0) {
                m_row = r;
                m_index = 0;
                return 1;
            }
            // The closing result of a single-row read holds no row.
            PQclear(r);
            continue;
        case PGRES_COMMAND_OK:
            PQclear(r);
            continue;
        default:
            *why = m_conn->diagnose(r);
            PQclear(r);
            m_failed = true;
            release();
            return -1;
        }
    }
}

void PqRows::release()
{
    PQclear(m_row);
    m_row = nullptr;
    PQclear(m_ahead);
    m_ahead = nullptr;
    for (PGresult *r : m_queued)
        PQclear(r);
    m_queued.clear();
    if (m_streaming) {
        m_conn->discard();
        streamEnded();
    }
}

void PqStream::streamEnded()
{
    m_streaming = false;
    if (m_conn->m_streaming == this)
        m_conn->m_streaming = nullptr;
    m_conn->statementEnded(m_failed);
}

void PqRows::close()
{
    const auto waiting = m_conn->waiting();
    release();
}

void PqRows::drain()
{
    while (m_streaming) {
        PGresult *r = PQgetResult(m_conn->handle());
        if (!r) {
            streamEnded();
            break;
        }
        const ExecStatusType status = PQresultStatus(r);
        if (status != PGRES_SINGLE_TUPLE && status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
            m_failed = true;
        m_queued.push_back(r);
    }
}

PqCopyRows::PqCopyRows(PqConnection *conn, const PGresult *described, QByteArray key)
    : PqStream(conn, true), m_key(std::move(key))
{
    describeColumns(described);
    m_values.resize(m_types.size());
}

PqCopyRows::~PqCopyRows() { close(); }

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

bool PqCopyRows::split(char *line, int length)
{
    if (m_values.empty())
        return true;
    char *const end = line + length;
    // The line ends with its newline.
    if (line < end && end[-1] == '\n')
        *(end - 1) = '\t';
    return splitPlain(line, end) || splitEscaped(line, end);
}

namespace {

// The places of every tab and backslash of [line, end), in order: 16 bytes at a time, as a line of
// the copy stream holds little else.
void findStops(const char *line, const char *end, std::vector<int> &stops)
{
    stops.clear();
    const char *p = line;
#if defined(__SSE2__)
    const __m128i tab = _mm_set1_epi8('\t'), backslash = _mm_set1_epi8('\\');
    for (; end - p >= 16; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        for (unsigned found = unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, tab), _mm_cmpeq_epi8(bytes, backslash))));
             found; found &= found - 1)
            stops.push_back(int(p - line) + __builtin_ctz(found));
    }
#endif
    for (; p < end; ++p)
        if (*p == '\t' || *p == '\\')
            stops.push_back(int(p - line));
}

} // namespace

bool PqCopyRows::splitPlain(char *line, char *end)
{
    findStops(line, end, m_stops);
    // The values are marked first and ended with a null only once the whole line has read this
    // way, so that a line that does not is left as it came.
    char *start = line;
    std::size_t next = 0;
    for (Value &v : m_values) {
        if (start >= end)
            return false;
        char *at = next < m_stops.size() ? line + m_stops[next++] : end;
        if (at < end && *at == '\\') {
            // A null: \N alone up to its separator, the next stop.
            if (at != start || end - at < 2 || at[1] != 'N' || (end - at > 2 && at[2] != '\t'))
                return false;
            next += end - at > 2;
            at += 2;
            v.text = nullptr;
            v.length = 0;
        } else {
            v.text = start;
            v.length = int(at - start);
        }
        start = at + 1;
    }
    if (start < end)
        return false;
    // Each value ends where its separator stood, for the number readers that stop at one.
    for (Value &v : m_values)
        if (v.text)
            const_cast<char *>(v.text)[v.length] = '\0';
    return true;
}

bool PqCopyRows::splitEscaped(char *line, char *end)
{
    char *in = line;
    for (std::size_t column = 0; column < m_values.size(); ++column) {
        if (in >= end)
            return false;
        Value &v = m_values[column];
        // A null is the value \N written alone (a backslash in a value is always doubled).
        if (end - in >= 2 && in[0] == '\\' && in[1] == 'N' && (end - in == 2 || in[2] == '\t')) {
            v.text = nullptr;
            v.length = 0;
            in += 3;
            continue;
        }
        char *const start = in;
        char *out = in;
        while (in < end && *in != '\t') {
            if (*in != '\\' || in + 1 >= end) {
                *out++ = *in++;
                continue;
            }
            const char c = in[1];
            in += 2;
            switch (c) {
            case 'b': *out++ = '\b'; break;
            case 'f': *out++ = '\f'; break;
            case 'n': *out++ = '\n'; break;
            case 'r': *out++ = '\r'; break;
            case 't': *out++ = '\t'; break;
            case 'v': *out++ = '\v'; break;
            case 'x': {
                int value = 0, digits = 0;
                for (int d; digits < 2 && in < end && (d = hexDigit(*in)) >= 0; ++digits, ++in)
                    value = value * 16 + d;
                *out++ = digits ? char(value) : 'x';
                break;
            }
            default:
                if (c >= '0' && c <= '7') {
                    int value = c - '0';
                    for (int digits = 1; digits < 3 && in < end && *in >= '0' && *in <= '7'; ++digits, ++in)
                        value = value * 8 + (*in - '0');
                    *out++ = char(value);
                } else {
                    *out++ = c;
                }
                break;
            }
        }
        v.text = start;
        v.length = int(out - start);
        // Each value ends where its separator stood, for the number readers that stop at one.
        *out = '\0';
        ++in;
    }
    return in >= end;
}

int PqCopyRows::next(Diagnosis *why)
{
    const auto waiting = m_conn->waiting();
    PQfreemem(m_line);
    m_line = nullptr;
    char *line = nullptr;
    int length = 0;
    if (!m_queued.empty()) {
        std::tie(line, length) = m_queued.front();
        m_queued.pop_front();
    } else if (m_streaming) {
        length = PQgetCopyData(m_conn->handle(), &line, 0);
        if (length < 0)
            return finish(why) ? 0 : -1;
    } else {
        if (!m_failed)
            return 0;
        *why = m_failure;
        m_failed = false;
        return -1;
    }
    if (!split(line, length)) {
        PQfreemem(line);
        m_conn->forgetDescription(m_key);
        *why = {QStringLiteral("a row of the copy stream does not hold its %1 values").arg(m_values.size()), QStringLiteral("HY000"), 0};
        m_failed = true;
        release();
        return -1;
    }
    m_line = line;
    return 1;
}

bool PqCopyRows::finish(Diagnosis *why)
{
    // The statement's own result follows the last line: its success or its failure.
    bool failed = false;
    while (PGresult *r = PQgetResult(m_conn->handle())) {
        if (!failed && PQresultStatus(r) != PGRES_COMMAND_OK) {
            *why = m_conn->diagnose(r);
            failed = true;
        }
        PQclear(r);
    }
    m_failed = failed;
    streamEnded();
    m_failed = false;
    return !failed;
}

void PqCopyRows::drain()
{
    if (!m_streaming)
        return;
    char *line = nullptr;
    int length;
    while ((length = PQgetCopyData(m_conn->handle(), &line, 0)) >= 0)
        m_queued.emplace_back(line, length);
    Diagnosis failure;
    if (!finish(&failure)) {
        m_failed = true;
        m_failure = failure;
    }
}

void PqCopyRows::release()
{
    PQfreemem(m_line);
    m_line = nullptr;
    for (const auto &[line, length] : m_queued)
        PQfreemem(line);
    m_queued.clear();
    if (m_streaming) {
        // The rest of the stream is read and dropped: the connection runs nothing else before.
        char *line = nullptr;
        while (PQgetCopyData(m_conn->handle(), &line, 0) >= 0)
            PQfreemem(line);
        m_conn->discard();
        streamEnded();
    }
    m_failed = false;
}

void PqCopyRows::close()
{
    const auto waiting = m_conn->waiting();
    release();
}

QVariant PqStream::value(int column) const
{
    int n = 0;
    const char *p = cell(column, &n);
    if (!p)
        return {};
    switch (m_columns[column].type) {
    case ColumnType::Integer:
        return QVariant(wholeNumber(p, n));
    case ColumnType::Real:
        return QVariant(realNumber(p, n));
    case ColumnType::Date:
    case ColumnType::DateTime: {
        QDate day;
        int ms = 0;
        if (!parseDateTime(p, n, &day, &ms))
            return {};
        return m_columns[column].type == ColumnType::Date ? QVariant(day) : QVariant(QDateTime(day, QTime::fromMSecsSinceStartOfDay(ms)));
    }
    case ColumnType::Time: {
        const int ms = timeOfDay(p, n, TimeText::Server);
        // The driver's time has whole seconds.
        return ms < 0 ? QVariant() : QVariant(QTime::fromMSecsSinceStartOfDay(ms - ms % 1000));
    }
    case ColumnType::Text:
    case ColumnType::Other:
        break;
    }
    if (m_types[std::size_t(column)] == BoolOid)
        return QVariant(QString(QLatin1Char(*p == 't' ? '1' : '0')));
    return QVariant(QString::fromUtf8(p, n));
}

QStringView PqStream::text(int column) const
{
    int n = 0;
    const char *p = cell(column, &n);
    if (!p || m_columns[column].type != ColumnType::Text)
        return {};
    QString &out = m_texts[std::size_t(column)];
    out = m_types[std::size_t(column)] == BoolOid ? QString(QLatin1Char(*p == 't' ? '1' : '0')) : QString::fromUtf8(p, n);
    return out;
}

bool PqStream::realOf(const char *p, int n, int column, double *v) const
{
    const ColumnType type = m_columns[column].type;
    if (!p || (type != ColumnType::Real && type != ColumnType::Integer))
        return false;
    *v = type == ColumnType::Integer ? double(wholeNumber(p, n)) : realNumber(p, n);
    return true;
}

bool PqStream::dateTimeOf(const char *p, int n, int column, QDate *date, int *msecsOfDay) const
{
    const ColumnType type = m_columns[column].type;
    if (!p || (type != ColumnType::Date && type != ColumnType::DateTime) || !parseDateTime(p, n, date, msecsOfDay))
        return false;
    if (type == ColumnType::Date)
        *msecsOfDay = 0;
    return true;
}

} // namespace

std::unique_ptr<Connection> openPq(const pq::Settings &settings, bool autoCommit, Diagnosis *why)
{
    std::vector<QByteArray> keys, values;
    auto add = [&](const char *key, const QString &value) {
        if (!value.isEmpty()) {
            keys.emplace_back(key);
            values.push_back(value.toUtf8());
        }
    };
    add("host", settings.host);
    add("port", settings.port);
    add("dbname", settings.database);
    add("user", settings.user);
    add("password", settings.password);
    add("sslmode", settings.sslMode);
    // Texts in UTF-8 and dates in the ISO form the values are read in, whatever the server's own
    // settings say.
    add("client_encoding", QStringLiteral("UTF8"));
    add("options", QStringLiteral("-c DateStyle=ISO,YMD -c IntervalStyle=postgres"));
    // A server that does not answer, or a link that went silent, is given up in bounded time
    // (LinkLimits); 0 keeps the system's own.
    const LinkLimits &limits = settings.limits;
    auto seconds = [&](const char *key, int value, int scale = 1) {
        if (value > 0)
            add(key, QString::number(qint64(value) * scale));
    };
    seconds("connect_timeout", limits.connectTimeout);
    add("keepalives", QStringLiteral("1"));
    seconds("keepalives_idle", limits.keepalivesIdle);
    seconds("keepalives_interval", limits.keepalivesInterval);
    seconds("keepalives_count", limits.keepalivesCount);
    seconds("tcp_user_timeout", limits.tcpUserTimeout, 1000);
    std::vector<const char *> k, v;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        k.push_back(keys[i].constData());
        v.push_back(values[i].constData());
    }
    k.push_back(nullptr);
    v.push_back(nullptr);
    PGconn *conn = PQconnectdbParams(k.data(), v.data(), 0);
    if (!conn || PQstatus(conn) != CONNECTION_OK) {
        // As the ODBC driver says it: a connection that could not be made.
        why->text = QString::fromUtf8(conn ? PQerrorMessage(conn) : "out of memory").trimmed();
        why->state = QStringLiteral("08001");
        // The server was reached and refused the login: it asked for a password none was set for,
        // or the one sent (or the database named with it) did not do.
        if (conn && PQconnectionNeedsPassword(conn))
            why->state = QStringLiteral("28000");
        else if (conn && PQconnectionUsedPassword(conn))
            why->state = QStringLiteral("28P01");
        PQfinish(conn);
        return nullptr;
    }
    return std::make_unique<PqConnection>(conn, autoCommit, settings.limits.answerTimeout);
}

} // namespace platform::db
