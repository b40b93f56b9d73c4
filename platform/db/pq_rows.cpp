// Reading the libpq way's results: the server's text of each value, read by the column's type.
#include "platform/db/pq_rows.h"
#include "platform/db/clock_text.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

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
#include <tuple>

namespace platform::db::pq {

using clock_text::digits;
using clock_text::moment;
using clock_text::TimeText;
using clock_text::timeOfDay;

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

namespace {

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

} // namespace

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

PqRows::PqRows(PqSession *conn, PGresult *first, bool streaming) : PqStream(conn, streaming), m_ahead(first)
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

PqCopyRows::PqCopyRows(PqSession *conn, const PGresult *described, QByteArray key)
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

} // namespace platform::db::pq
