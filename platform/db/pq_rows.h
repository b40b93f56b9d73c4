#pragma once

// The results of the libpq way, read row by row as the server sends them: in single-row mode (each
// row a result of its own) or through the server's copy stream (each row a line of text). Only the
// libpq way includes this.

#include "platform/db/driver.h"
#include "platform/db/silence_watch.h"

#include <QByteArray>

#include <libpq-fe.h>

#include <deque>
#include <functional>
#include <vector>

namespace platform::db::pq {

// Type numbers of the server's built-in types.
enum : Oid {
    BoolOid = 16, ByteaOid = 17, CharOid = 18, NameOid = 19, Int8Oid = 20, Int2Oid = 21, Int4Oid = 23,
    TextOid = 25, OidOid = 26, Float4Oid = 700, Float8Oid = 701, BpcharOid = 1042, VarcharOid = 1043,
    DateOid = 1082, TimeOid = 1083, TimestampOid = 1114, TimestamptzOid = 1184, NumericOid = 1700,
};

class PqStream;

// What a result being read asks of the connection it comes from. The calls made for every row
// (its handle, the silence watch) are plain; the rest is the connection's to decide.
class PqSession {
public:
    PqSession(PGconn *conn, int answerTimeout, std::function<void()> cancel)
        : m_conn(conn), m_watch(PQsocket(conn), answerTimeout, std::move(cancel)) {}
    PqSession(const PqSession &) = delete;
    PqSession &operator=(const PqSession &) = delete;

    PGconn *handle() const { return m_conn; }
    // Held by each call that may wait on the server, so that a server silent for the answer
    // timeout ends the wait (SilenceWatch).
    SilenceWatch::Waiting waiting() { return SilenceWatch::Waiting(m_watch); }

    // What the server (or libpq, for a link that failed) says of a failure.
    virtual Diagnosis diagnose(const PGresult *r) const = 0;
    // Reads what is left of a result nobody wants.
    virtual void discard() = 0;
    // The running statement has sent its last result: what its frame left open is closed.
    virtual void statementEnded(bool failed) = 0;
    // A description that no longer fits the rows the stream sends (a table changed under it).
    virtual void forgetDescription(const QByteArray &key) = 0;

    // The result whose rows the connection is still sending, if any.
    PqStream *m_streaming = nullptr;

protected:
    ~PqSession() = default;

    PGconn *m_conn;
    SilenceWatch m_watch;
};

// A result column as the ODBC driver describes it.
ColumnInfo describe(const PGresult *r, int column);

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
    PqStream(PqSession *conn, bool streaming) : m_conn(conn), m_streaming(streaming) {}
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

    PqSession *m_conn;
    bool m_streaming;                   // the connection still sends this result
    bool m_failed = false;
    std::vector<Oid> m_types;
    mutable std::vector<QString> m_texts;
};

// Rows in single-row mode: each row a result of its own.
class PqRows final : public PqStream {
public:
    PqRows(PqSession *conn, PGresult *first, bool streaming);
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
    PqCopyRows(PqSession *conn, const PGresult *described, QByteArray key);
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

} // namespace platform::db::pq
