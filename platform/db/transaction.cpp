#include "platform/db/transaction.h"

#include "platform/db/sqlite_direct.h"
#include "platform/os/files.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <malloc.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>
#include <sqlucode.h>

#include <algorithm>
#include <cstring>
#include <vector>

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the driver manager must speak UTF-16");

namespace platform::db {

namespace {

const SQLWCHAR *wide(const QString &s) { return reinterpret_cast<const SQLWCHAR *>(s.utf16()); }

bool ok(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

// What a handle's diagnostic records say: the first record's SQLSTATE and native code, which
// name the failure, and every record's text joined, the driver's own words.
Diagnosis diagnose(SQLSMALLINT handleType, SQLHANDLE handle)
{
    Diagnosis out;
    QStringList parts;
    for (SQLSMALLINT i = 1; handle; ++i) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLWCHAR text[2048] = {};
        SQLSMALLINT len = 0;
        const SQLRETURN rc = SQLGetDiagRecW(handleType, handle, i, state, &native, text,
                                            SQLSMALLINT(sizeof text / sizeof *text), &len);
        if (!ok(rc))
            break;
        if (i == 1) {
            out.state = QString::fromUtf16(reinterpret_cast<const char16_t *>(state));
            out.native = long(native);
        }
        const QString msg = QString::fromUtf16(reinterpret_cast<const char16_t *>(text)).trimmed();
        if (!msg.isEmpty() && !parts.contains(msg))
            parts << msg;
    }
    out.text = parts.join(QLatin1Char('\n'));
    return out;
}

// Whether a statement can change anything, so that the transaction it runs in must wait for
// the caller's commit or rollback. Only a plain select (or a WITH that only selects) is a read;
// a select that locks rows or makes a table is not. Literals and comments are left out first so
// that their words do not count. A doubtful statement counts as a write: that only keeps a
// transaction open as it was before.
bool writes(const QString &sql)
{
    QString words;
    words.reserve(sql.size());
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            qsizetype j = i + 1;
            while (j < n && sql.at(j) != c)
                ++j;
            i = j;
            words += QLatin1Char(' ');
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            while (i < n && sql.at(i) != QLatin1Char('\n'))
                ++i;
            words += QLatin1Char(' ');
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 1;
            words += QLatin1Char(' ');
        } else {
            words += c;
        }
    }
    static const QRegularExpression first(QStringLiteral("^[\\s(]*(\\w+)"));
    const QString verb = first.match(words).captured(1).toLower();
    if (verb != QLatin1String("select") && verb != QLatin1String("with"))
        return true;
    static const QRegularExpression changes(
        QStringLiteral("\\b(insert|update|delete|merge|into|for\\s+(no\\s+key\\s+update|key\\s+share|share))\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return changes.match(words).hasMatch();
}

ColumnType columnTypeOf(SQLSMALLINT sqlType)
{
    switch (sqlType) {
    case SQL_CHAR: case SQL_VARCHAR: case SQL_LONGVARCHAR:
    case SQL_WCHAR: case SQL_WVARCHAR: case SQL_WLONGVARCHAR:
        return ColumnType::Text;
    case SQL_TINYINT: case SQL_SMALLINT: case SQL_INTEGER: case SQL_BIGINT: case SQL_BIT:
        return ColumnType::Integer;
    case SQL_REAL: case SQL_FLOAT: case SQL_DOUBLE: case SQL_NUMERIC: case SQL_DECIMAL:
        return ColumnType::Real;
    case SQL_TYPE_DATE: case SQL_DATE:
        return ColumnType::Date;
    case SQL_TYPE_TIMESTAMP: case SQL_TIMESTAMP:
        return ColumnType::DateTime;
    case SQL_TYPE_TIME: case SQL_TIME:
        return ColumnType::Time;
    default:
        return ColumnType::Other;
    }
}

// Buffers of bound parameters live until the statement has run.
struct BoundParams {
    std::vector<std::u16string> texts;
    std::vector<double> reals;
    std::vector<SQLBIGINT> integers;
    std::vector<SQL_TIMESTAMP_STRUCT> stamps;
    std::vector<SQLLEN> indicators;
};

SQL_TIMESTAMP_STRUCT stampOf(const QDateTime &dt)
{
    SQL_TIMESTAMP_STRUCT ts{};
    const QDate d = dt.date();
    const QTime t = dt.time();
    ts.year = SQLSMALLINT(d.year());
    ts.month = SQLUSMALLINT(d.month());
    ts.day = SQLUSMALLINT(d.day());
    ts.hour = SQLUSMALLINT(t.hour());
    ts.minute = SQLUSMALLINT(t.minute());
    ts.second = SQLUSMALLINT(t.second());
    ts.fraction = SQLUINTEGER(t.msec()) * 1000000u;
    return ts;
}

// A date-time goes to the database with the milliseconds it is read back with: "yyyy-mm-dd
// hh:mm:ss.fff", 23 characters, 3 decimal digits. The SQLite driver writes the text with as many
// fraction digits as the parameter declares (0 with a size of 19, dropping the milliseconds);
// a whole second and a date at midnight are written as "....ss.000" either way, so stored dates
// compare as before. PostgreSQL keeps what it is sent.
constexpr SQLULEN stampSize = 23;
constexpr SQLSMALLINT stampDigits = 3;

bool bindParams(SQLHSTMT stmt, const QVariantList &params, BoundParams &b)
{
    const auto n = params.size();
    // Reserve up front: the driver keeps pointers into these vectors.
    b.texts.reserve(n);
    b.reals.reserve(n);
    b.integers.reserve(n);
    b.stamps.reserve(n);
    b.indicators.resize(n);
    for (qsizetype i = 0; i < n; ++i) {
        const QVariant &v = params.at(i);
        const auto no = SQLUSMALLINT(i + 1);
        SQLLEN *ind = &b.indicators[i];
        SQLRETURN rc;
        if (v.isNull() || !v.isValid()) {
            *ind = SQL_NULL_DATA;
            b.texts.emplace_back();
            rc = SQLBindParameter(stmt, no, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 1, 0,
                                  b.texts.back().data(), 0, ind);
        } else {
            switch (v.typeId()) {
            case QMetaType::Double:
            case QMetaType::Float:
                b.reals.push_back(v.toDouble());
                *ind = 0;
                rc = SQLBindParameter(stmt, no, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0,
                                      &b.reals.back(), 0, ind);
                break;
            case QMetaType::Int: case QMetaType::UInt: case QMetaType::Long: case QMetaType::ULong:
            case QMetaType::LongLong: case QMetaType::ULongLong: case QMetaType::Short:
            case QMetaType::UShort: case QMetaType::Bool:
                b.integers.push_back(v.toLongLong());
                *ind = 0;
                rc = SQLBindParameter(stmt, no, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 19, 0,
                                      &b.integers.back(), 0, ind);
                break;
            case QMetaType::QDate:
            case QMetaType::QDateTime: {
                // Dates travel as date-times at 00:00:00, the one stored form on every engine.
                const QDateTime dt = v.typeId() == QMetaType::QDate
                                         ? QDateTime(v.toDate(), QTime(0, 0))
                                         : v.toDateTime();
                b.stamps.push_back(stampOf(dt));
                *ind = sizeof(SQL_TIMESTAMP_STRUCT);
                rc = SQLBindParameter(stmt, no, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP,
                                      stampSize, stampDigits, &b.stamps.back(), 0, ind);
                break;
            }
            default: {
                const QString s = v.toString();
                b.texts.emplace_back(reinterpret_cast<const char16_t *>(s.utf16()), size_t(s.size()));
                auto &t = b.texts.back();
                *ind = SQLLEN(t.size() * sizeof(char16_t));
                rc = SQLBindParameter(stmt, no, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR,
                                      SQLULEN(qMax<size_t>(t.size(), 1)), 0, t.data(),
                                      SQLLEN((t.size() + 1) * sizeof(char16_t)), ind);
                break;
            }
            }
        }
        if (!ok(rc))
            return false;
    }
    return true;
}

// An SQLite database's file with its write-ahead log, shared-memory index and rollback journal.
QStringList companionsOf(const QString &file)
{
    if (file.isEmpty())
        return {};
    return {file, file + QStringLiteral("-wal"), file + QStringLiteral("-shm"), file + QStringLiteral("-journal")};
}

} // namespace

// ---------------------------------------------------------------------------------------------

struct Transaction::Impl {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    // A data source whose driver is SQLite's: its file, opened through SQLite itself. `direct` is
    // decided at connect() and holds until disconnect(); `lite` is live while connected.
    bool direct = false;
    sqlitedirect::Settings liteSettings;
    sqlite3 *lite = nullptr;
    QString password;
    QString dbmsName;
    bool connected = false;             // the handles are live
    bool autoCommit = false;            // as the connection was made
    // Between connect() and disconnect(): the connection the program asked for, even while it is
    // lost and waits to be made again.
    bool wanted = false;
    QString connectString;              // as sent at connect(), the password included
    QString databaseFile;               // SQLite's file, as SQLite names it
    // The connection is gone (the server went away) or its transaction state is no longer known
    // (an engine that rolled back on its own behind the driver's back): the next statement
    // connects again first.
    bool lost = false;
    // The reason written work was lost with it. Until commit() or rollback() ends that work,
    // every statement fails: a statement run now would be committed on its own or stored
    // without the work before it.
    QString spoiled;
    QString spoiledState;

    // Since the last commit or rollback: something that can change the database has run (the
    // transaction then waits for the caller), a read has failed (a read-only transaction then
    // ends with a rollback).
    bool wrote = false;
    bool readFailed = false;
    // The live cursors of this connection, whose statements must go before the connection does,
    // and how many of them have results still being read.
    std::vector<Cursor::Impl *> cursors;
    int reading = 0;

    void detachCursors();

    // SQLite's file becomes known once the connection is open; from then until it is released the
    // rest of the program keeps its hands off the file and its companions.
    void nameDatabaseFile(const QString &file)
    {
        databaseFile = file;
        platform::os::setDatabaseFiles(this, companionsOf(file));
    }

    void release()
    {
        platform::os::setDatabaseFiles(this, {});
        detachCursors();
        if (lite) {
            // Closing gives up whatever transaction is still open.
            sqlite3_close_v2(lite);
            lite = nullptr;
        }
        if (dbc) {
            // A driver refuses to let go of a connection while it believes a transaction open
            // (SQLite's, after SQLite ended that transaction by itself, or refused its COMMIT):
            // the work goes first, and a driver that cannot roll back is made to end it.
            if (connected && !ok(SQLDisconnect(dbc))) {
                SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK);
                if (!ok(SQLDisconnect(dbc))) {
                    SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
                    SQLDisconnect(dbc);
                }
            }
            SQLFreeHandle(SQL_HANDLE_DBC, dbc);
            dbc = SQL_NULL_HDBC;
        }
        if (env) {
            SQLFreeHandle(SQL_HANDLE_ENV, env);
            env = SQL_NULL_HENV;
        }
        connected = false;
        wrote = readFailed = false;
    }
};

struct Cursor::Impl {
    Transaction *owner = nullptr;       // null once the transaction's connection is gone
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    // Through SQLite itself: the statement, stepped once at select() to find its failure and
    // type its expressions (`ahead` holds that step's result until next() delivers it), whether
    // a row stands in it, and each text column's value of that row as UTF-16.
    sqlite3_stmt *lite = nullptr;
    int ahead = 0;
    bool onRow = false;
    std::vector<QString> texts;
    QStringDecoder decoder{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom};
    bool reading = false;               // a result is open and not read to its end
    QVector<ColumnInfo> columns;
    QVector<QVariant> current;
    BoundParams params;

    // Block fetching: columns bound to arrays of `rowset` rows, read a block per fetch. Only
    // when every column has a fixed-size form; a text longer than its declared size is read
    // whole for that row (the databases do not all enforce the declared size).
    static constexpr SQLULEN rowset = 512;
    struct Bound {
        SQLSMALLINT ctype = 0;
        SQLLEN width = 0;               // bytes per row
        std::vector<char> data;
        std::vector<SQLLEN> ind;
    };
    bool block = false;
    std::vector<Bound> bound;
    SQLULEN fetched = 0, pos = 0;

    QString sql;                        // kept to read again row by row
    QVariantList paramValues;
    long delivered = 0;

    bool setUpBlock();
    int fetchBlockRow();
    // The bytes of a column of the current block row and their C type; null for a null value or
    // when the cursor does not read in blocks.
    const char *blockCell(int column, SQLSMALLINT *ctype) const;
    bool switchToRows();
    QVariant blockValue(int i) const;

    // The result is done with (read to its end, failed, or given up): closes it and lets the
    // transaction end a transaction that only read.
    void finish(bool failed)
    {
        if (!reading)
            return;
        reading = false;
        current.clear();
        fetched = 0;
        ahead = 0;
        onRow = false;
        if (stmt)
            SQLFreeStmt(stmt, SQL_CLOSE);
        if (lite)
            sqlite3_reset(lite);
        // A driver that held a large result (SQLite's builds it whole, PostgreSQL's by default
        // too) has just freed it; the allocator keeps such memory for the process unless asked
        // to give it back.
        if (delivered >= 50000)
            malloc_trim(0);
        if (owner) {
            --owner->d->reading;
            owner->readEnded(failed);
        }
    }

    // The connection is going: the statement goes first, and nothing read stays readable.
    void detach()
    {
        if (stmt)
            SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        stmt = SQL_NULL_HSTMT;
        sqlite3_finalize(lite);
        lite = nullptr;
        ahead = 0;
        onRow = false;
        owner = nullptr;
        reading = false;
        block = false;
        bound.clear();
        fetched = pos = 0;
        current.clear();
        params = BoundParams();
    }

    ~Impl()
    {
        finish(false);
        if (owner) {
            auto &list = owner->d->cursors;
            list.erase(std::remove(list.begin(), list.end(), this), list.end());
        }
        if (stmt)
            SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        sqlite3_finalize(lite);
    }

    QVariant read(int i, bool &failed)
    {
        const auto col = SQLUSMALLINT(i + 1);
        SQLLEN ind = 0;
        SQLRETURN rc;
        switch (columns[i].type) {
        case ColumnType::Integer: {
            SQLBIGINT v = 0;
            rc = SQLGetData(stmt, col, SQL_C_SBIGINT, &v, sizeof v, &ind);
            if (!ok(rc)) break;
            return ind == SQL_NULL_DATA ? QVariant() : QVariant(qint64(v));
        }
        case ColumnType::Real: {
            double v = 0;
            rc = SQLGetData(stmt, col, SQL_C_DOUBLE, &v, sizeof v, &ind);
            if (!ok(rc)) break;
            return ind == SQL_NULL_DATA ? QVariant() : QVariant(v);
        }
        case ColumnType::Date: {
            SQL_DATE_STRUCT v{};
            rc = SQLGetData(stmt, col, SQL_C_TYPE_DATE, &v, sizeof v, &ind);
            if (!ok(rc)) break;
            return ind == SQL_NULL_DATA ? QVariant() : QVariant(QDate(v.year, v.month, v.day));
        }
        case ColumnType::DateTime: {
            SQL_TIMESTAMP_STRUCT v{};
            rc = SQLGetData(stmt, col, SQL_C_TYPE_TIMESTAMP, &v, sizeof v, &ind);
            if (!ok(rc)) break;
            if (ind == SQL_NULL_DATA)
                return QVariant();
            return QVariant(QDateTime(QDate(v.year, v.month, v.day),
                                      QTime(v.hour, v.minute, v.second, int(v.fraction / 1000000))));
        }
        case ColumnType::Time: {
            SQL_TIME_STRUCT v{};
            rc = SQLGetData(stmt, col, SQL_C_TYPE_TIME, &v, sizeof v, &ind);
            if (!ok(rc)) break;
            return ind == SQL_NULL_DATA ? QVariant() : QVariant(QTime(v.hour, v.minute, v.second));
        }
        case ColumnType::Text:
        case ColumnType::Other: {
            // Long texts arrive in pieces; each call returns the next part.
            QString out;
            char16_t buf[1024];
            for (;;) {
                rc = SQLGetData(stmt, col, SQL_C_WCHAR, buf, sizeof buf, &ind);
                if (rc == SQL_NO_DATA)
                    break;
                if (!ok(rc)) {
                    failed = true;
                    return {};
                }
                if (ind == SQL_NULL_DATA)
                    return QVariant();
                const qsizetype room = qsizetype(sizeof buf / sizeof *buf) - 1;
                qsizetype got = (ind == SQL_NO_TOTAL || ind / SQLLEN(sizeof(char16_t)) > room)
                                    ? room
                                    : qsizetype(ind / SQLLEN(sizeof(char16_t)));
                out.append(QStringView(buf, got));
                if (rc == SQL_SUCCESS)
                    break;
            }
            return QVariant(out);
        }
        }
        failed = true;
        return {};
    }
};

void Transaction::Impl::detachCursors()
{
    for (Cursor::Impl *c : cursors)
        c->detach();
    cursors.clear();
    reading = 0;
}

bool Cursor::Impl::setUpBlock()
{
    bound.resize(std::size_t(columns.size()));
    for (int i = 0; i < columns.size(); ++i) {
        Bound &b = bound[std::size_t(i)];
        switch (columns[i].type) {
        case ColumnType::Text:
            if (columns[i].size <= 0 || columns[i].size > 4000)
                return false;
            b.ctype = SQL_C_WCHAR;
            b.width = SQLLEN((columns[i].size + 1) * 2);
            break;
        case ColumnType::Integer: b.ctype = SQL_C_SBIGINT; b.width = sizeof(SQLBIGINT); break;
        case ColumnType::Real: b.ctype = SQL_C_DOUBLE; b.width = sizeof(double); break;
        case ColumnType::Date: b.ctype = SQL_C_TYPE_DATE; b.width = sizeof(SQL_DATE_STRUCT); break;
        case ColumnType::DateTime: b.ctype = SQL_C_TYPE_TIMESTAMP; b.width = sizeof(SQL_TIMESTAMP_STRUCT); break;
        case ColumnType::Time: b.ctype = SQL_C_TYPE_TIME; b.width = sizeof(SQL_TIME_STRUCT); break;
        case ColumnType::Other: return false;
        }
    }
    if (!ok(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0))
        || !ok(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(rowset), 0))
        || !ok(SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0))) {
        SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(1), 0);
        return false;
    }
    SQLULEN granted = 0;
    SQLGetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, &granted, 0, nullptr);
    if (granted != rowset)
        return false;
    for (int i = 0; i < columns.size(); ++i) {
        Bound &b = bound[std::size_t(i)];
        b.data.assign(std::size_t(b.width) * rowset, 0);
        b.ind.assign(rowset, 0);
        if (!ok(SQLBindCol(stmt, SQLUSMALLINT(i + 1), b.ctype, b.data.data(), b.width, b.ind.data()))) {
            SQLFreeStmt(stmt, SQL_UNBIND);
            SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(1), 0);
            return false;
        }
    }
    return true;
}

// Moves to the next row of the block, fetching the next block when this one is used up:
// 1 with a row, 0 at the end, -1 on a failure, 2 when a text of the row is longer than its buffer.
int Cursor::Impl::fetchBlockRow()
{
    if (pos + 1 < fetched) {
        ++pos;
    } else {
        fetched = 0;
        const SQLRETURN rc = SQLFetch(stmt);
        if (rc == SQL_NO_DATA || (ok(rc) && fetched == 0))
            return 0;
        if (!ok(rc)) {
            owner->failWithDiagnostics(SQL_HANDLE_STMT, stmt);
            return -1;
        }
        pos = 0;
    }
    for (std::size_t i = 0; i < bound.size(); ++i) {
        const Bound &b = bound[i];
        if (b.ctype != SQL_C_WCHAR)
            continue;
        const SQLLEN ind = b.ind[pos];
        if (ind != SQL_NULL_DATA && (ind == SQL_NO_TOTAL || ind > b.width - SQLLEN(sizeof(char16_t))))
            return 2;
    }
    return 1;
}

// A text longer than its column declares (SQLite does not enforce the size) cannot be read
// whole from a block: the statement runs again and is read row by row from the row reached.
// The transaction's snapshot is still open, so the rows come again in the same order.
bool Cursor::Impl::switchToRows()
{
    SQLFreeStmt(stmt, SQL_CLOSE);
    SQLFreeStmt(stmt, SQL_UNBIND);
    SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
    SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(1), 0);
    block = false;
    bound.clear();
    fetched = 0;
    params = BoundParams();
    SQLFreeStmt(stmt, SQL_RESET_PARAMS);
    if (!bindParams(stmt, paramValues, params)
        || !ok(SQLExecDirectW(stmt, const_cast<SQLWCHAR *>(wide(sql)), SQL_NTS))) {
        owner->failWithDiagnostics(SQL_HANDLE_STMT, stmt);
        return false;
    }
    for (long skipped = 0; skipped < delivered; ++skipped) {
        const SQLRETURN rc = SQLFetch(stmt);
        if (rc == SQL_NO_DATA) {
            owner->fail(QStringLiteral("读取期间数据已被修改"));
            return false;
        }
        if (!ok(rc)) {
            owner->failWithDiagnostics(SQL_HANDLE_STMT, stmt);
            return false;
        }
    }
    return true;
}

const char *Cursor::Impl::blockCell(int column, SQLSMALLINT *ctype) const
{
    if (!block || column < 0 || column >= columns.size())
        return nullptr;
    const Bound &b = bound[std::size_t(column)];
    if (b.ind[pos] == SQL_NULL_DATA)
        return nullptr;
    *ctype = b.ctype;
    return b.data.data() + std::size_t(b.width) * pos;
}

QVariant Cursor::Impl::blockValue(int i) const
{
    const Bound &b = bound[std::size_t(i)];
    const SQLLEN ind = b.ind[pos];
    if (ind == SQL_NULL_DATA)
        return {};
    const char *p = b.data.data() + std::size_t(b.width) * pos;
    switch (b.ctype) {
    case SQL_C_WCHAR:
        return QVariant(QString(reinterpret_cast<const QChar *>(p), qsizetype(ind / 2)));
    case SQL_C_SBIGINT: {
        SQLBIGINT v;
        std::memcpy(&v, p, sizeof v);
        return QVariant(qint64(v));
    }
    case SQL_C_DOUBLE: {
        double v;
        std::memcpy(&v, p, sizeof v);
        return QVariant(v);
    }
    case SQL_C_TYPE_DATE: {
        SQL_DATE_STRUCT v;
        std::memcpy(&v, p, sizeof v);
        return QVariant(QDate(v.year, v.month, v.day));
    }
    case SQL_C_TYPE_TIMESTAMP: {
        SQL_TIMESTAMP_STRUCT v;
        std::memcpy(&v, p, sizeof v);
        return QVariant(QDateTime(QDate(v.year, v.month, v.day),
                                  QTime(v.hour, v.minute, v.second, int(v.fraction / 1000000))));
    }
    case SQL_C_TYPE_TIME: {
        SQL_TIME_STRUCT v;
        std::memcpy(&v, p, sizeof v);
        return QVariant(QTime(v.hour, v.minute, v.second));
    }
    }
    return {};
}

Cursor::Cursor(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}
Cursor::~Cursor() = default;
Cursor::Cursor(Cursor &&) noexcept = default;
Cursor &Cursor::operator=(Cursor &&) noexcept = default;

bool Cursor::isValid() const { return d && (d->stmt || d->lite); }

// Through SQLite itself every row is read by type as it stands in the statement.
bool Cursor::isBlock() const { return d && (d->block || d->lite); }

const QVector<ColumnInfo> &Cursor::columns() const
{
    static const QVector<ColumnInfo> none;
    return d ? d->columns : none;
}

bool Cursor::next()
{
    if (!isValid() || !d->reading)
        return false;
    if (d->lite) {
        // A statement stepped past its end would start again from the top.
        const int rc = d->ahead ? d->ahead : sqlite3_step(d->lite);
        d->ahead = 0;
        d->onRow = rc == SQLITE_ROW;
        if (d->onRow) {
            ++d->delivered;
            return true;
        }
        if (rc != SQLITE_DONE)
            d->owner->failWithSqlite(rc);
        d->finish(rc != SQLITE_DONE);
        return false;
    }
    if (d->block) {
        const int got = d->fetchBlockRow();
        if (got == 1) {
            ++d->delivered;
            return true;
        }
        if (got != 2 || !d->switchToRows()) {
            d->finish(got != 0);
            return false;
        }
    }
    const SQLRETURN rc = SQLFetch(d->stmt);
    if (rc == SQL_NO_DATA) {
        d->finish(false);
        return false;
    }
    if (!ok(rc)) {
        d->owner->failWithDiagnostics(SQL_HANDLE_STMT, d->stmt);
        d->finish(true);
        return false;
    }
    d->current.resize(d->columns.size());
    bool failed = false;
    for (int i = 0; i < d->columns.size() && !failed; ++i)
        d->current[i] = d->read(i, failed);
    if (failed) {
        d->owner->failWithDiagnostics(SQL_HANDLE_STMT, d->stmt);
        d->finish(true);
        return false;
    }
    ++d->delivered;
    return true;
}

QVariant Cursor::value(int column) const
{
    if (!d || column < 0 || column >= d->columns.size())
        return {};
    if (d->lite)
        return d->onRow ? sqlitedirect::value(d->lite, column, d->columns[column].type) : QVariant();
    if (d->block)
        return d->fetched ? d->blockValue(column) : QVariant();
    return column < d->current.size() ? d->current.at(column) : QVariant();
}

QVector<QVariant> Cursor::row() const
{
    if (!d)
        return {};
    if (!d->block && !d->lite)
        return d->current;
    QVector<QVariant> out;
    for (int i = 0; i < d->columns.size(); ++i)
        out << value(i);
    return out;
}

bool Cursor::isNull(int column) const
{
    if (!d || column < 0 || column >= d->columns.size())
        return true;
    if (d->lite) {
        // A value that does not read as its column's type reads as null, as through the driver.
        const ColumnType type = d->columns[column].type;
        if (!d->onRow || sqlite3_column_type(d->lite, column) == SQLITE_NULL)
            return true;
        return type != ColumnType::Text && type != ColumnType::Other
               && !sqlitedirect::value(d->lite, column, type).isValid();
    }
    if (d->block)
        return d->bound[std::size_t(column)].ind[d->pos] == SQL_NULL_DATA;
    return column >= d->current.size() || !d->current.at(column).isValid();
}

QStringView Cursor::text(int column) const
{
    if (d && d->lite && d->onRow && column >= 0 && column < d->columns.size()
        && d->columns[column].type == ColumnType::Text) {
        const QByteArrayView bytes = sqlitedirect::utf8(d->lite, column);
        if (bytes.isNull())
            return {};
        // Decoded into the column's own buffer, which keeps its room from row to row.
        QString &out = d->texts[std::size_t(column)];
        out.resize(bytes.size());
        const QChar *end = d->decoder.appendToBuffer(out.data(), bytes);
        out.truncate(end - out.constData());
        return out;
    }
    if (!d || !d->block || column < 0 || column >= d->columns.size()
        || d->bound[std::size_t(column)].ctype != SQL_C_WCHAR)
        return {};
    const auto &b = d->bound[std::size_t(column)];
    const SQLLEN ind = b.ind[d->pos];
    if (ind == SQL_NULL_DATA)
        return {};
    return QStringView(reinterpret_cast<const char16_t *>(b.data.data() + std::size_t(b.width) * d->pos), qsizetype(ind / 2));
}

QByteArrayView Cursor::utf8(int column) const
{
    if (!d || !d->lite || !d->onRow || column < 0 || column >= d->columns.size()
        || d->columns[column].type != ColumnType::Text)
        return {};
    return sqlitedirect::utf8(d->lite, column);
}

bool Cursor::dateTime(int column, QDate *date, int *msecsOfDay) const
{
    if (d && d->lite) {
        if (!d->onRow || column < 0 || column >= d->columns.size())
            return false;
        const ColumnType type = d->columns[column].type;
        if ((type != ColumnType::Date && type != ColumnType::DateTime) || !sqlitedirect::dateTime(d->lite, column, date, msecsOfDay))
            return false;
        if (type == ColumnType::Date)
            *msecsOfDay = 0;
        return true;
    }
    SQLSMALLINT ctype = 0;
    const char *p = d ? d->blockCell(column, &ctype) : nullptr;
    if (p && ctype == SQL_C_TYPE_TIMESTAMP) {
        SQL_TIMESTAMP_STRUCT v;
        std::memcpy(&v, p, sizeof v);
        *date = QDate(v.year, v.month, v.day);
        *msecsOfDay = ((v.hour * 60 + v.minute) * 60 + v.second) * 1000 + int(v.fraction / 1000000);
        return true;
    }
    if (p && ctype == SQL_C_TYPE_DATE) {
        SQL_DATE_STRUCT v;
        std::memcpy(&v, p, sizeof v);
        *date = QDate(v.year, v.month, v.day);
        *msecsOfDay = 0;
        return true;
    }
    return false;
}

bool Cursor::real(int column, double *v) const
{
    if (d && d->lite) {
        if (!d->onRow || column < 0 || column >= d->columns.size())
            return false;
        const ColumnType type = d->columns[column].type;
        if (type == ColumnType::Real)
            return sqlitedirect::real(d->lite, column, v);
        qint64 n = 0;
        if (type != ColumnType::Integer || !sqlitedirect::integer(d->lite, column, &n))
            return false;
        *v = double(n);
        return true;
    }
    SQLSMALLINT ctype = 0;
    const char *p = d ? d->blockCell(column, &ctype) : nullptr;
    if (p && ctype == SQL_C_DOUBLE) {
        std::memcpy(v, p, sizeof *v);
        return true;
    }
    if (p && ctype == SQL_C_SBIGINT) {
        SQLBIGINT n;
        std::memcpy(&n, p, sizeof n);
        *v = double(n);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------

Transaction::Transaction() : d(std::make_unique<Impl>()) {}

Transaction::~Transaction()
{
    if (d->connected && d->dbc)
        SQLEndTran(SQL_HANDLE_DBC, d->dbc, SQL_ROLLBACK);
    d->release();
}

void Transaction::setPassword(const QString &password) { d->password = password; }

void Transaction::fail(const QString &text, const QString &state)
{
    SQLCode = Failure;
    SQLErrText = text;
    SQLState = state;
    SQLNRows = 0;
}

namespace {

const QString kNotConnected = QStringLiteral("未连接数据库");

// Ends the transaction SQLite has open, if it has one (SQLite may have ended it by itself):
// SQLITE_OK, or why not.
int endSqlite(sqlite3 *db, short completion)
{
    if (sqlite3_get_autocommit(db))
        return SQLITE_OK;
    return sqlite3_exec(db, completion == SQL_COMMIT ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
}

// Whether a failure leaves the connection unusable as it stands: the link is gone (SQLSTATE class
// 08, PostgreSQL's 57P0x for a server shut down under it, or the driver's own word that the
// connection is dead), or SQLite failed in a way after which it may have rolled the whole
// transaction back on its own (a full disk, an I/O error, no memory, a lock held too long), or
// keeps its file read-only or unreadable until it opens it again. SQLite's driver then still
// believes in the transaction it began and would let every later statement commit on its own;
// through SQLite itself the next statement would begin a new transaction without the work before.
bool leavesConnectionUnknown(const QString &dbms, const Diagnosis &why, SQLHDBC dbc)
{
    if (why.state.startsWith(QLatin1String("08")) || why.state.startsWith(QLatin1String("57P0")))
        return true;
    if (dbms != QLatin1String("SQLite")) {
        SQLUINTEGER dead = SQL_CD_FALSE;
        return dbc && ok(SQLGetConnectAttr(dbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)) && dead == SQL_CD_TRUE;
    }
    switch (why.native & 0xff) {
    case 5:  // busy
    case 7:  // no memory
    case 8:  // read-only
    case 10: // I/O error
    case 11: // corrupt
    case 13: // full
    case 14: // cannot open
    case 26: // not a database
        return true;
    default:
        return false;
    }
}

} // namespace

void Transaction::failWithDiagnostics(short handleType, void *handle)
{
    Diagnosis why = diagnose(handleType, handle);
    // The SQLite driver names nearly every failure HY000 and gives SQLite's own result code as
    // the native error. A constraint (SQLITE_CONSTRAINT, 19) gets the SQLSTATE its words name
    // (23505 for a key, as PostgreSQL says it), as SQLite's extended code gives it on the direct
    // path, so that callers find an integrity failure by its SQLSTATE on every engine.
    if (d->dbmsName == QLatin1String("SQLite") && (why.native & 0xff) == 19
        && (why.state == QLatin1String("HY000") || why.state == QLatin1String("S1000")))
        why.state = sqlitedirect::constraintState(why.text);
    recordFailure(why);
}

void Transaction::failWithSqlite(int rc) { recordFailure(sqlitedirect::diagnose(d->lite, rc)); }

void Transaction::recordFailure(Diagnosis why)
{
    if (why.state.isEmpty())
        why.state = QStringLiteral("HY000");
    if (why.text.isEmpty())
        why.text = QStringLiteral("数据库驱动报告了错误，但没有说明原因");
    fail(why.text, why.state);
    if (d->wanted && leavesConnectionUnknown(d->dbmsName, why, d->connected ? d->dbc : SQL_NULL_HDBC)) {
        d->lost = true;
        if (d->wrote && d->spoiled.isEmpty()) {
            d->spoiled = why.text;
            d->spoiledState = why.state;
        }
    }
}

void Transaction::succeed(long rows)
{
    SQLCode = Success;
    SQLErrText.clear();
    SQLState.clear();
    SQLNRows = rows;
}

// 23505 (unique_violation) for a primary key and a unique index alike, on every engine: PostgreSQL
// says so itself, SQLite's failures are given their SQLSTATE when they are recorded.
bool Transaction::isUniqueViolation() const { return SQLCode == Failure && SQLState == QLatin1String("23505"); }

void Transaction::readEnded(bool failed)
{
    d->readFailed = d->readFailed || failed;
    if (d->autoCommit || !d->connected || d->lost || d->wrote || d->reading > 0)
        return;
    // A transaction that only read has nothing to keep; after a failed read a rollback, so
    // that an engine that aborts the transaction on a failure runs the next statement again.
    if (d->lite) {
        const int rc = endSqlite(d->lite, d->readFailed ? SQL_ROLLBACK : SQL_COMMIT);
        if (rc != SQLITE_OK) {
            failWithSqlite(rc);
            d->lost = true;
            return;
        }
        d->readFailed = false;
        return;
    }
    if (!ok(SQLEndTran(SQL_HANDLE_DBC, d->dbc, d->readFailed ? SQL_ROLLBACK : SQL_COMMIT))) {
        failWithDiagnostics(SQL_HANDLE_DBC, d->dbc);
        // Nothing was written, so nothing is lost by starting the connection afresh.
        d->lost = true;
        return;
    }
    d->readFailed = false;
}

QString connectStringOf(const QString &dbParm)
{
    static const QRegularExpression re(QStringLiteral("ConnectString\\s*=\\s*'((?:[^']|'')*)'"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(dbParm);
    return m.hasMatch() ? m.captured(1).replace(QStringLiteral("''"), QStringLiteral("'")) : QString();
}

QString braceQuoted(const QString &value)
{
    QString v = value;
    v.replace(QLatin1Char('}'), QStringLiteral("}}"));
    return QLatin1Char('{') + v + QLatin1Char('}');
}

static QString withPassword(QString conn, const QString &pwd)
{
    if (pwd.isEmpty())
        return conn;
    if (!conn.isEmpty() && !conn.endsWith(QLatin1Char(';')))
        conn += QLatin1Char(';');
    return conn + QStringLiteral("PWD=") + pwd;
}

QString Transaction::maskedConnectString() const
{
    return withPassword(connectStringOf(DBParm), d->password.isEmpty() ? QString() : QStringLiteral("****"));
}

int Transaction::connect()
{
    if (DBMS.compare(QLatin1String("ODBC"), Qt::CaseInsensitive) != 0) {
        fail(QStringLiteral("不支持数据库接口“%1”").arg(DBMS));
        return -1;
    }
    if (d->wanted)
        disconnect();
    const QString conn = connectStringOf(DBParm);
    if (conn.isEmpty()) {
        fail(QStringLiteral("连接参数中没有 ConnectString"));
        return -1;
    }
    d->connectString = withPassword(conn, d->password.isEmpty() ? QString() : braceQuoted(d->password));
    d->autoCommit = AutoCommit;
    d->direct = SQLiteDirect && sqlitedirect::settingsFor(conn, &d->liteSettings);
    if (open() != 0) {
        d->connectString.clear();
        return -1;
    }
    d->wanted = true;
    return 0;
}

int Transaction::open()
{
    d->lost = false;
    d->databaseFile.clear();
    if (d->direct) {
        Diagnosis why;
        if (sqlitedirect::open(d->liteSettings, &d->lite, &why) != SQLITE_OK) {
            recordFailure(why);
            d->release();
            return -1;
        }
        d->connected = true;
        d->dbmsName = QStringLiteral("SQLite");
        // The file the data source names, so that the program can keep its hands off it. No
        // memory map here: the pages of a large read would stay in the process's resident memory
        // as long as the connection, and reading them with a copy costs next to nothing.
        d->nameDatabaseFile(QString::fromUtf8(sqlite3_db_filename(d->lite, "main")));
        succeed();
        return 0;
    }
    if (!ok(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &d->env))) {
        fail(QStringLiteral("无法分配 ODBC 环境"));
        return -1;
    }
    SQLSetEnvAttr(d->env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!ok(SQLAllocHandle(SQL_HANDLE_DBC, d->env, &d->dbc))) {
        failWithDiagnostics(SQL_HANDLE_ENV, d->env);
        d->release();
        return -1;
    }
    SQLWCHAR out[1024];
    SQLSMALLINT outLen = 0;
    const SQLRETURN rc = SQLDriverConnectW(d->dbc, nullptr, const_cast<SQLWCHAR *>(wide(d->connectString)), SQL_NTS,
                                           out, SQLSMALLINT(sizeof out / sizeof *out), &outLen,
                                           SQL_DRIVER_NOPROMPT);
    if (!ok(rc)) {
        failWithDiagnostics(SQL_HANDLE_DBC, d->dbc);
        d->release();
        return -1;
    }
    d->connected = true;
    if (d->autoCommit) {
        SQLSetConnectAttr(d->dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    } else {
        // Without transactions every statement would be committed as it runs and a rollback
        // would undo nothing: a connection that cannot switch AutoCommit off is refused. A
        // driver may also accept the call but keep its own value (01S02): read it back.
        const SQLRETURN set = SQLSetConnectAttr(d->dbc, SQL_ATTR_AUTOCOMMIT,
                                                reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
        if (!ok(set) || !manualCommit()) {
            const Diagnosis why = diagnose(SQL_HANDLE_DBC, d->dbc);
            fail(QStringLiteral("数据源不能关闭自动提交，修改无法一起提交或回滚")
                     + (why.text.isEmpty() ? QString() : QStringLiteral("：") + why.text),
                 why.state.isEmpty() || why.state.startsWith(QLatin1String("01")) ? QStringLiteral("HYC00") : why.state);
            d->release();
            return -1;
        }
    }
    SQLWCHAR name[128] = {};
    SQLSMALLINT nameLen = 0;
    if (ok(SQLGetInfoW(d->dbc, SQL_DBMS_NAME, name, sizeof name, &nameLen)))
        d->dbmsName = QString::fromUtf16(reinterpret_cast<const char16_t *>(name));
    if (d->dbmsName == QLatin1String("SQLite")) {
        // Reading the file through a memory map spares a system call and a copy for every page a
        // whole-table report reads. A setting of the connection only: nothing to commit, and a
        // driver that refuses it just reads as before.
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        if (ok(SQLAllocHandle(SQL_HANDLE_STMT, d->dbc, &stmt))) {
            SQLExecDirectW(stmt, const_cast<SQLWCHAR *>(reinterpret_cast<const SQLWCHAR *>(u"PRAGMA mmap_size=1073741824")), SQL_NTS);
            SQLFreeStmt(stmt, SQL_CLOSE);
            // The file the data source names, so that the program can keep its hands off it.
            SQLWCHAR file[4096] = {};
            SQLLEN len = 0;
            if (ok(SQLExecDirectW(stmt, const_cast<SQLWCHAR *>(reinterpret_cast<const SQLWCHAR *>(u"PRAGMA database_list")), SQL_NTS))
                && ok(SQLFetch(stmt)) && ok(SQLGetData(stmt, 3, SQL_C_WCHAR, file, sizeof file, &len)) && len > 0)
                d->nameDatabaseFile(QString::fromUtf16(reinterpret_cast<const char16_t *>(file)));
            SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        }
        SQLEndTran(SQL_HANDLE_DBC, d->dbc, SQL_COMMIT);
    }
    succeed();
    return 0;
}

bool Transaction::manualCommit() const
{
    SQLULEN now = SQL_AUTOCOMMIT_ON;
    return ok(SQLGetConnectAttr(d->dbc, SQL_ATTR_AUTOCOMMIT, &now, 0, nullptr))
           && SQLUINTEGER(now) == SQL_AUTOCOMMIT_OFF;
}

int Transaction::reopen()
{
    d->release();
    if (open() != 0) {
        d->lost = true;
        return -1;
    }
    return 0;
}

bool Transaction::ready()
{
    if (!d->wanted) {
        fail(kNotConnected, QStringLiteral("08003"));
        return false;
    }
    if (!d->spoiled.isEmpty()) {
        fail(QStringLiteral("事务中的前一条语句已失败，所做的修改没有保存，需先回滚：") + d->spoiled, QStringLiteral("25000"));
        return false;
    }
    // Made again with the parameters it was first made with; a server that is still away fails
    // this statement with the driver's words, and the next statement tries again.
    return (!d->lost && d->connected) || reopen() == 0;
}

int Transaction::disconnect()
{
    if (!d->wanted) {
        fail(kNotConnected, QStringLiteral("08003"));
        return -1;
    }
    // Like closing a session: what is not committed is given up.
    if (d->connected && d->dbc)
        SQLEndTran(SQL_HANDLE_DBC, d->dbc, SQL_ROLLBACK);
    d->release();
    d->wanted = d->lost = false;
    d->spoiled.clear();
    d->connectString.clear();
    succeed();
    return 0;
}

bool Transaction::isConnected() const { return d->wanted; }

QString Transaction::dbmsName() const { return d->dbmsName; }

bool Transaction::isSQLiteDirect() const { return d->wanted && d->direct; }

QStringList Transaction::databaseFiles() const { return companionsOf(d->databaseFile); }

void Transaction::settle()
{
    d->wrote = d->readFailed = false;
    d->spoiled.clear();
    // SQLite's driver cannot say whether SQLite itself still holds the transaction the driver
    // began, so there the connection is given up and made anew at the next statement; another
    // driver is asked to roll back and read back in manual-commit mode.
    if (d->connected && !d->lost && d->dbmsName != QLatin1String("SQLite")
        && ok(SQLEndTran(SQL_HANDLE_DBC, d->dbc, SQL_ROLLBACK)) && (d->autoCommit || manualCommit()))
        return;
    // SQLite itself can be asked: rolled back and out of any transaction, the connection stays.
    if (d->connected && !d->lost && d->lite && endSqlite(d->lite, SQL_ROLLBACK) == SQLITE_OK
        && sqlite3_get_autocommit(d->lite))
        return;
    d->release();
    d->lost = true;
}

int Transaction::endTransaction(short completion)
{
    if (!d->wanted) {
        fail(kNotConnected, QStringLiteral("08003"));
        return -1;
    }
    if (d->lost || !d->connected) {
        // What was written went with the connection, or with the engine's own rollback: a commit
        // of it stores nothing and says so, a rollback has nothing left to do.
        const QString lostWork = d->spoiled;
        const QString lostState = d->spoiledState;
        settle();
        if (completion == SQL_COMMIT && !lostWork.isEmpty()) {
            fail(lostWork, lostState);
            return -1;
        }
        succeed();
        return 0;
    }
    const int liteRc = d->lite ? endSqlite(d->lite, completion) : SQLITE_OK;
    if (d->lite ? liteRc != SQLITE_OK : !ok(SQLEndTran(SQL_HANDLE_DBC, d->dbc, completion))) {
        if (d->lite)
            failWithSqlite(liteRc);
        else
            failWithDiagnostics(SQL_HANDLE_DBC, d->dbc);
        const QString text = SQLErrText, state = SQLState;
        // The work is rolled back either way, and the connection is left in a known state.
        settle();
        if (completion == SQL_COMMIT) {
            fail(text, state);
            return -1;
        }
        succeed();
        return 0;
    }
    d->wrote = d->readFailed = false;
    succeed();
    return 0;
}

int Transaction::commit() { return endTransaction(SQL_COMMIT); }

int Transaction::rollback() { return endTransaction(SQL_ROLLBACK); }

int Transaction::rollbackAfterFailure()
{
    const long code = SQLCode, rows = SQLNRows;
    const QString text = SQLErrText, state = SQLState;
    const int rc = rollback();
    SQLCode = code;
    SQLErrText = text;
    SQLState = state;
    SQLNRows = rows;
    return rc;
}

bool Transaction::beginDirect()
{
    // With AutoCommit off the driver begins a transaction at the first statement; so here.
    if (d->autoCommit || !sqlite3_get_autocommit(d->lite))
        return true;
    const int rc = sqlite3_exec(d->lite, "BEGIN", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        return true;
    failWithSqlite(rc);
    return false;
}

Cursor Transaction::selectDirect(const QString &sql, const QVariantList &params)
{
    auto impl = std::make_unique<Cursor::Impl>();
    if (writes(sql))
        d->wrote = true;
    if (!beginDirect())
        return Cursor(std::move(impl));
    impl->owner = this;
    d->cursors.push_back(impl.get());
    impl->reading = true;
    ++d->reading;
    auto failWith = [&](int rc) {
        failWithSqlite(rc);
        impl->finish(true);
        sqlite3_finalize(impl->lite);
        impl->lite = nullptr;
        return Cursor(std::move(impl));
    };
    const QByteArray text = sql.toUtf8();
    int rc = sqlite3_prepare_v2(d->lite, text.constData(), int(text.size()), &impl->lite, nullptr);
    if (rc != SQLITE_OK)
        return failWith(rc);
    if (!impl->lite)  // nothing but blanks and comments
        return failWith(SQLITE_MISUSE);
    if ((rc = sqlitedirect::bind(impl->lite, params)) != SQLITE_OK)
        return failWith(rc);
    rc = sqlite3_step(impl->lite);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        return failWith(rc);
    impl->ahead = rc;
    const int ncols = sqlite3_column_count(impl->lite);
    impl->columns.resize(ncols);
    for (int i = 0; i < ncols; ++i)
        impl->columns[i] = sqlitedirect::describe(impl->lite, i, rc == SQLITE_ROW);
    impl->texts.resize(std::size_t(ncols));
    impl->sql = sql;
    succeed();
    return Cursor(std::move(impl));
}

int Transaction::executeDirect(const QString &sql, const QVariantList &params)
{
    // Counted before it runs, as on every engine.
    const bool write = writes(sql);
    if (write)
        d->wrote = true;
    if (!beginDirect())
        return -1;
    const QByteArray text = sql.toUtf8();
    const char *next = text.constData();
    const char *const end = next + text.size();
    const sqlite3_int64 before = sqlite3_total_changes64(d->lite);
    int rc = SQLITE_OK;
    bool first = true, reported = false;
    // Every statement of the text in turn, the values bound to the first.
    while (rc == SQLITE_OK && next < end) {
        sqlite3_stmt *stmt = nullptr;
        rc = sqlite3_prepare_v2(d->lite, next, int(end - next), &stmt, &next);
        if (rc != SQLITE_OK || !stmt)
            break;
        if (first)
            rc = sqlitedirect::bind(stmt, params);
        first = false;
        while (rc == SQLITE_OK && (rc = sqlite3_step(stmt)) == SQLITE_ROW)
            rc = SQLITE_OK;
        if (rc == SQLITE_DONE)
            rc = SQLITE_OK;
        // The words are taken while the statement still stands.
        if (rc != SQLITE_OK) {
            failWithSqlite(rc);
            reported = true;
        }
        sqlite3_finalize(stmt);
        if (rc != SQLITE_OK)
            break;
    }
    int result = 0;
    if (rc != SQLITE_OK) {
        if (!reported)
            failWithSqlite(rc);
        result = -1;
    } else {
        // A statement that changed nothing leaves the count of the one before: counted only when
        // this one changed rows. An UPDATE or DELETE that touched none has still done its work.
        succeed(sqlite3_total_changes64(d->lite) != before ? long(sqlite3_changes64(d->lite)) : 0);
    }
    if (!write)
        readEnded(result != 0);
    return result;
}

Cursor Transaction::select(const QString &sql, const QVariantList &params)
{
    auto impl = std::make_unique<Cursor::Impl>();
    if (!ready())
        return Cursor(std::move(impl));
    if (d->lite)
        return selectDirect(sql, params);
    if (!ok(SQLAllocHandle(SQL_HANDLE_STMT, d->dbc, &impl->stmt))) {
        failWithDiagnostics(SQL_HANDLE_DBC, d->dbc);
        impl->stmt = SQL_NULL_HSTMT;
        return Cursor(std::move(impl));
    }
    impl->owner = this;
    d->cursors.push_back(impl.get());
    if (writes(sql))
        d->wrote = true;
    impl->reading = true;
    ++d->reading;
    // The driver's words are taken before the statement goes; then the read ends like any other.
    auto failWith = [&] {
        failWithDiagnostics(SQL_HANDLE_STMT, impl->stmt);
        impl->finish(true);
        SQLFreeHandle(SQL_HANDLE_STMT, impl->stmt);
        impl->stmt = SQL_NULL_HSTMT;
        return Cursor(std::move(impl));
    };
    if (!bindParams(impl->stmt, params, impl->params))
        return failWith();
    const SQLRETURN rc = SQLExecDirectW(impl->stmt, const_cast<SQLWCHAR *>(wide(sql)), SQL_NTS);
    if (!ok(rc) && rc != SQL_NO_DATA)
        return failWith();
    // A column the driver cannot describe would be read as garbage: the select fails instead.
    SQLSMALLINT ncols = 0;
    if (rc != SQL_NO_DATA && !ok(SQLNumResultCols(impl->stmt, &ncols)))
        return failWith();
    impl->columns.resize(ncols);
    for (SQLSMALLINT i = 0; i < ncols; ++i) {
        SQLWCHAR name[256] = {};
        SQLSMALLINT nameLen = 0, type = 0, decimals = 0, nullable = 0;
        SQLULEN size = 0;
        if (!ok(SQLDescribeColW(impl->stmt, SQLUSMALLINT(i + 1), name, SQLSMALLINT(sizeof name / sizeof *name),
                                &nameLen, &type, &size, &decimals, &nullable)))
            return failWith();
        ColumnInfo &c = impl->columns[i];
        c.name = QString::fromUtf16(reinterpret_cast<const char16_t *>(name)).toLower();
        c.sqlType = type;
        c.type = columnTypeOf(type);
        c.size = long(size);
        c.decimals = decimals;
    }
    impl->sql = sql;
    impl->paramValues = params;
    impl->block = ncols > 0 && impl->setUpBlock();
    succeed();
    return Cursor(std::move(impl));
}

int Transaction::execute(const QString &sql, const QVariantList &params)
{
    if (!ready())
        return -1;
    if (d->lite)
        return executeDirect(sql, params);
    // Counted before it runs: a failed write may still have changed something (or, on
    // PostgreSQL, spoiled the transaction) and must be ended by the caller.
    const bool write = writes(sql);
    if (write)
        d->wrote = true;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!ok(SQLAllocHandle(SQL_HANDLE_STMT, d->dbc, &stmt))) {
        failWithDiagnostics(SQL_HANDLE_DBC, d->dbc);
        return -1;
    }
    BoundParams bound;
    int result = 0;
    if (!bindParams(stmt, params, bound)) {
        failWithDiagnostics(SQL_HANDLE_STMT, stmt);
        result = -1;
    } else {
        const SQLRETURN rc = SQLExecDirectW(stmt, const_cast<SQLWCHAR *>(wide(sql)), SQL_NTS);
        if (rc == SQL_NO_DATA) {
            // An UPDATE or DELETE that found nothing to touch has still done its work.
            succeed(0);
        } else if (!ok(rc)) {
            failWithDiagnostics(SQL_HANDLE_STMT, stmt);
            result = -1;
        } else {
            SQLLEN rows = 0;
            if (!ok(SQLRowCount(stmt, &rows)) || rows < 0)
                rows = 0;
            succeed(long(rows));
        }
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    if (!write)
        readEnded(result != 0);
    return result;
}

int Transaction::selectInto(const QString &sql, const QVariantList &params, QVariantList &values)
{
    values.clear();
    Cursor c = select(sql, params);
    if (!c.isValid())
        return -1;
    if (!c.next()) {
        if (SQLCode == Failure)
            return -1;
        SQLCode = NotFound;
        SQLNRows = 0;
        return 100;
    }
    const auto row = c.row();
    if (c.next()) {
        // Given up here: the cursor's end, when it goes, ends a transaction that only read.
        fail(QStringLiteral("查询返回了不止一行"), QStringLiteral("21000"));
        return -1;
    }
    if (SQLCode == Failure)
        return -1;
    values = QVariantList(row.begin(), row.end());
    succeed(1);
    return 0;
}

} // namespace platform::db
