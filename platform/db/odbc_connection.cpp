#include "platform/db/driver.h"
#include "platform/db/sqlite_direct.h"

#include <QStringList>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <algorithm>
#include <cstring>
#include <vector>

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the driver manager must speak UTF-16");

// The ODBC way: any data source through the driver manager, results read a block of rows at a
// time into bound arrays where every column has a fixed-size form.

namespace platform::db {

namespace {

const SQLWCHAR *wide(const QString &s) { return reinterpret_cast<const SQLWCHAR *>(s.utf16()); }

bool ok(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

// What a handle's diagnostic records say: the first record's SQLSTATE and native code, which
// name the failure, and every record's text joined, the driver's own words.
Diagnosis records(SQLSMALLINT handleType, SQLHANDLE handle)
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

class OdbcConnection;

class OdbcRows final : public Rows {
public:
    OdbcRows(OdbcConnection *c, SQLHSTMT s) : conn(c), stmt(s) {}
    ~OdbcRows() override
    {
        if (stmt)
            SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    }

    int next(Diagnosis *why) override;
    void close() override
    {
        current.clear();
        fetched = 0;
        if (stmt)
            SQLFreeStmt(stmt, SQL_CLOSE);
    }
    QVariant value(int column) const override
    {
        if (block)
            return fetched ? blockValue(column) : QVariant();
        return column < current.size() ? current.at(column) : QVariant();
    }
    bool isNull(int column) const override
    {
        if (block)
            return bound[std::size_t(column)].ind[pos] == SQL_NULL_DATA;
        return column >= current.size() || !current.at(column).isValid();
    }
    bool typed() const override { return block; }
    QStringView text(int column) const override;
    bool real(int column, double *v) const override;
    bool dateTime(int column, QDate *date, int *msecsOfDay) const override;

    OdbcConnection *conn;
    SQLHSTMT stmt;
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

    bool setUpBlock();
    int fetchBlockRow(Diagnosis *why);
    // The bytes of a column of the current block row and their C type; null for a null value or
    // when the rows are not read in blocks.
    const char *blockCell(int column, SQLSMALLINT *ctype) const;
    bool switchToRows(Diagnosis *why);
    QVariant blockValue(int i) const;

    QVariant read(int i, bool &failed)
    {
        const QVector<ColumnInfo> &columns = m_columns;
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

class OdbcConnection final : public Connection {
public:
    OdbcConnection(bool autoCommit) : m_autoCommit(autoCommit) {}
    ~OdbcConnection() override;
    bool open(const QString &connectString, Diagnosis *why);

    QString dbmsName() const override { return m_dbmsName; }
    // The driver names its engine; of those a clinic may reach through ODBC, PostgreSQL's.
    bool locksRows() const override { return m_dbmsName == QLatin1String("PostgreSQL"); }
    QString databaseFile() const override { return m_databaseFile; }
    std::unique_ptr<Rows> select(const QString &sql, const QVariantList &params, Diagnosis *why) override;
    bool execute(const QString &sql, const QVariantList &params, long *rows, Diagnosis *why) override;
    bool end(bool commit, Diagnosis *why) override;
    void abandon() override
    {
        if (m_connected)
            SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_ROLLBACK);
    }
    bool settle() override;
    bool lostBy(const Diagnosis &why) override;

    // The records of a handle, a constraint failure of SQLite's driver given its SQLSTATE.
    Diagnosis diagnose(SQLSMALLINT handleType, SQLHANDLE handle) const;

private:
    bool manualCommit() const;

    SQLHENV m_env = SQL_NULL_HENV;
    SQLHDBC m_dbc = SQL_NULL_HDBC;
    bool m_connected = false;
    bool m_autoCommit;
    QString m_dbmsName, m_databaseFile;
};

bool OdbcRows::setUpBlock()
{
    bound.resize(std::size_t(m_columns.size()));
    for (int i = 0; i < m_columns.size(); ++i) {
        Bound &b = bound[std::size_t(i)];
        switch (m_columns[i].type) {
        case ColumnType::Text:
            if (m_columns[i].size <= 0 || m_columns[i].size > 4000)
                return false;
            b.ctype = SQL_C_WCHAR;
            b.width = SQLLEN((m_columns[i].size + 1) * 2);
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
    for (int i = 0; i < m_columns.size(); ++i) {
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
int OdbcRows::fetchBlockRow(Diagnosis *why)
{
    if (pos + 1 < fetched) {
        ++pos;
    } else {
        fetched = 0;
        const SQLRETURN rc = SQLFetch(stmt);
        if (rc == SQL_NO_DATA || (ok(rc) && fetched == 0))
            return 0;
        if (!ok(rc)) {
            *why = conn->diagnose(SQL_HANDLE_STMT, stmt);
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
bool OdbcRows::switchToRows(Diagnosis *why)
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
        *why = conn->diagnose(SQL_HANDLE_STMT, stmt);
        return false;
    }
    for (long skipped = 0; skipped < delivered; ++skipped) {
        const SQLRETURN rc = SQLFetch(stmt);
        if (rc == SQL_NO_DATA) {
            *why = {QStringLiteral("读取期间数据已被修改"), QStringLiteral("HY000"), 0};
            return false;
        }
        if (!ok(rc)) {
            *why = conn->diagnose(SQL_HANDLE_STMT, stmt);
            return false;
        }
    }
    return true;
}

const char *OdbcRows::blockCell(int column, SQLSMALLINT *ctype) const
{
    if (!block || column < 0 || column >= m_columns.size())
        return nullptr;
    const Bound &b = bound[std::size_t(column)];
    if (b.ind[pos] == SQL_NULL_DATA)
        return nullptr;
    *ctype = b.ctype;
    return b.data.data() + std::size_t(b.width) * pos;
}

QVariant OdbcRows::blockValue(int i) const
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


int OdbcRows::next(Diagnosis *why)
{
    if (block) {
        const int got = fetchBlockRow(why);
        if (got == 1)
            return 1;
        if (got != 2)
            return got;
        if (!switchToRows(why))
            return -1;
    }
    const SQLRETURN rc = SQLFetch(stmt);
    if (rc == SQL_NO_DATA)
        return 0;
    if (!ok(rc)) {
        *why = conn->diagnose(SQL_HANDLE_STMT, stmt);
        return -1;
    }
    current.resize(m_columns.size());
    bool failed = false;
    for (int i = 0; i < m_columns.size() && !failed; ++i)
        current[i] = read(i, failed);
    if (failed) {
        *why = conn->diagnose(SQL_HANDLE_STMT, stmt);
        return -1;
    }
    return 1;
}

QStringView OdbcRows::text(int column) const
{
    if (!block || bound[std::size_t(column)].ctype != SQL_C_WCHAR)
        return {};
    const auto &b = bound[std::size_t(column)];
    const SQLLEN ind = b.ind[pos];
    if (ind == SQL_NULL_DATA)
        return {};
    return QStringView(reinterpret_cast<const char16_t *>(b.data.data() + std::size_t(b.width) * pos), qsizetype(ind / 2));
}

bool OdbcRows::dateTime(int column, QDate *date, int *msecsOfDay) const
{
    SQLSMALLINT ctype = 0;
    const char *p = blockCell(column, &ctype);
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

bool OdbcRows::real(int column, double *v) const
{
    SQLSMALLINT ctype = 0;
    const char *p = blockCell(column, &ctype);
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

OdbcConnection::~OdbcConnection()
{
    if (m_dbc) {
        // A driver refuses to let go of a connection while it believes a transaction open
        // (SQLite's, after SQLite ended that transaction by itself, or refused its COMMIT):
        // the work goes first, and a driver that cannot roll back is made to end it.
        if (m_connected && !ok(SQLDisconnect(m_dbc))) {
            SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_ROLLBACK);
            if (!ok(SQLDisconnect(m_dbc))) {
                SQLSetConnectAttr(m_dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
                SQLDisconnect(m_dbc);
            }
        }
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
    }
    if (m_env)
        SQLFreeHandle(SQL_HANDLE_ENV, m_env);
}

Diagnosis OdbcConnection::diagnose(SQLSMALLINT handleType, SQLHANDLE handle) const
{
    Diagnosis why = records(handleType, handle);
    // The SQLite driver names nearly every failure HY000 and gives SQLite's own result code as
    // the native error. A constraint (SQLITE_CONSTRAINT, 19) gets the SQLSTATE its words name
    // (23505 for a key, as PostgreSQL says it), as SQLite's extended code gives it on the direct
    // way, so that callers find an integrity failure by its SQLSTATE on every engine.
    if (m_dbmsName == QLatin1String("SQLite") && (why.native & 0xff) == 19
        && (why.state == QLatin1String("HY000") || why.state == QLatin1String("S1000")))
        why.state = sqlitedirect::constraintState(why.text);
    return why;
}

bool OdbcConnection::open(const QString &connectString, Diagnosis *why)
{
    if (!ok(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env))) {
        m_env = SQL_NULL_HENV;
        *why = {QStringLiteral("无法分配 ODBC 环境"), QStringLiteral("HY000"), 0};
        return false;
    }
    SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!ok(SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc))) {
        m_dbc = SQL_NULL_HDBC;
        *why = diagnose(SQL_HANDLE_ENV, m_env);
        return false;
    }
    SQLWCHAR out[1024];
    SQLSMALLINT outLen = 0;
    const SQLRETURN rc = SQLDriverConnectW(m_dbc, nullptr, const_cast<SQLWCHAR *>(wide(connectString)), SQL_NTS,
                                           out, SQLSMALLINT(sizeof out / sizeof *out), &outLen,
                                           SQL_DRIVER_NOPROMPT);
    if (!ok(rc)) {
        *why = diagnose(SQL_HANDLE_DBC, m_dbc);
        return false;
    }
    m_connected = true;
    if (m_autoCommit) {
        SQLSetConnectAttr(m_dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    } else {
        // Without transactions every statement would be committed as it runs and a rollback
        // would undo nothing: a connection that cannot switch AutoCommit off is refused. A
        // driver may also accept the call but keep its own value (01S02): read it back.
        const SQLRETURN set = SQLSetConnectAttr(m_dbc, SQL_ATTR_AUTOCOMMIT,
                                                reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
        if (!ok(set) || !manualCommit()) {
            const Diagnosis driver = diagnose(SQL_HANDLE_DBC, m_dbc);
            *why = {QStringLiteral("数据源不能关闭自动提交，修改无法一起提交或回滚")
                        + (driver.text.isEmpty() ? QString() : QStringLiteral("：") + driver.text),
                    driver.state.isEmpty() || driver.state.startsWith(QLatin1String("01")) ? QStringLiteral("HYC00") : driver.state,
                    driver.native};
            return false;
        }
    }
    SQLWCHAR name[128] = {};
    SQLSMALLINT nameLen = 0;
    if (ok(SQLGetInfoW(m_dbc, SQL_DBMS_NAME, name, sizeof name, &nameLen)))
        m_dbmsName = QString::fromUtf16(reinterpret_cast<const char16_t *>(name));
    if (m_dbmsName == QLatin1String("SQLite")) {
        // Reading the file through a memory map spares a system call and a copy for every page a
        // whole-table report reads. A setting of the connection only: nothing to commit, and a
        // driver that refuses it just reads as before.
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        if (ok(SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt))) {
            SQLExecDirectW(stmt, const_cast<SQLWCHAR *>(reinterpret_cast<const SQLWCHAR *>(u"PRAGMA mmap_size=1073741824")), SQL_NTS);
            SQLFreeStmt(stmt, SQL_CLOSE);
            // The file the data source names, so that the program can keep its hands off it.
            SQLWCHAR file[4096] = {};
            SQLLEN len = 0;
            if (ok(SQLExecDirectW(stmt, const_cast<SQLWCHAR *>(reinterpret_cast<const SQLWCHAR *>(u"PRAGMA database_list")), SQL_NTS))
                && ok(SQLFetch(stmt)) && ok(SQLGetData(stmt, 3, SQL_C_WCHAR, file, sizeof file, &len)) && len > 0)
                m_databaseFile = QString::fromUtf16(reinterpret_cast<const char16_t *>(file));
            SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        }
        SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_COMMIT);
    }
    return true;
}

bool OdbcConnection::manualCommit() const
{
    SQLULEN now = SQL_AUTOCOMMIT_ON;
    return ok(SQLGetConnectAttr(m_dbc, SQL_ATTR_AUTOCOMMIT, &now, 0, nullptr))
           && SQLUINTEGER(now) == SQL_AUTOCOMMIT_OFF;
}

bool OdbcConnection::end(bool commit, Diagnosis *why)
{
    if (ok(SQLEndTran(SQL_HANDLE_DBC, m_dbc, commit ? SQL_COMMIT : SQL_ROLLBACK)))
        return true;
    *why = diagnose(SQL_HANDLE_DBC, m_dbc);
    return false;
}

bool OdbcConnection::settle()
{
    // SQLite's driver cannot say whether SQLite itself still holds the transaction the driver
    // began, so there the connection is given up and made anew; another driver is asked to roll
    // back and read back in manual-commit mode.
    return m_dbmsName != QLatin1String("SQLite") && ok(SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_ROLLBACK))
           && (m_autoCommit || manualCommit());
}

bool OdbcConnection::lostBy(const Diagnosis &why)
{
    if (m_dbmsName == QLatin1String("SQLite"))
        return sqlitedirect::mayHaveRolledBack(why.native);
    SQLUINTEGER dead = SQL_CD_FALSE;
    return ok(SQLGetConnectAttr(m_dbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)) && dead == SQL_CD_TRUE;
}

std::unique_ptr<Rows> OdbcConnection::select(const QString &sql, const QVariantList &params, Diagnosis *why)
{
    SQLHSTMT handle = SQL_NULL_HSTMT;
    if (!ok(SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &handle))) {
        *why = diagnose(SQL_HANDLE_DBC, m_dbc);
        return nullptr;
    }
    auto rows = std::make_unique<OdbcRows>(this, handle);
    // The driver's words are taken before the statement goes.
    auto failed = [&] {
        *why = diagnose(SQL_HANDLE_STMT, rows->stmt);
        return nullptr;
    };
    if (!bindParams(rows->stmt, params, rows->params))
        return failed();
    const SQLRETURN rc = SQLExecDirectW(rows->stmt, const_cast<SQLWCHAR *>(wide(sql)), SQL_NTS);
    if (!ok(rc) && rc != SQL_NO_DATA)
        return failed();
    // A column the driver cannot describe would be read as garbage: the select fails instead.
    SQLSMALLINT ncols = 0;
    if (rc != SQL_NO_DATA && !ok(SQLNumResultCols(rows->stmt, &ncols)))
        return failed();
    QVector<ColumnInfo> columns(ncols);
    for (SQLSMALLINT i = 0; i < ncols; ++i) {
        SQLWCHAR name[256] = {};
        SQLSMALLINT nameLen = 0, type = 0, decimals = 0, nullable = 0;
        SQLULEN size = 0;
        if (!ok(SQLDescribeColW(rows->stmt, SQLUSMALLINT(i + 1), name, SQLSMALLINT(sizeof name / sizeof *name),
                                &nameLen, &type, &size, &decimals, &nullable)))
            return failed();
        ColumnInfo &c = columns[i];
        c.name = QString::fromUtf16(reinterpret_cast<const char16_t *>(name)).toLower();
        c.sqlType = type;
        c.type = columnTypeOf(type);
        c.size = long(size);
        c.decimals = decimals;
    }
    rows->setColumns(std::move(columns));
    rows->sql = sql;
    rows->paramValues = params;
    rows->block = ncols > 0 && rows->setUpBlock();
    return rows;
}

bool OdbcConnection::execute(const QString &sql, const QVariantList &params, long *rows, Diagnosis *why)
{
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!ok(SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt))) {
        *why = diagnose(SQL_HANDLE_DBC, m_dbc);
        return false;
    }
    BoundParams bound;
    bool done = true;
    *rows = 0;
    if (!bindParams(stmt, params, bound)) {
        *why = diagnose(SQL_HANDLE_STMT, stmt);
        done = false;
    } else {
        const SQLRETURN rc = SQLExecDirectW(stmt, const_cast<SQLWCHAR *>(wide(sql)), SQL_NTS);
        // SQL_NO_DATA: an UPDATE or DELETE that found nothing to touch has still done its work.
        if (rc != SQL_NO_DATA && !ok(rc)) {
            *why = diagnose(SQL_HANDLE_STMT, stmt);
            done = false;
        } else if (rc != SQL_NO_DATA) {
            SQLLEN n = 0;
            if (ok(SQLRowCount(stmt, &n)) && n > 0)
                *rows = long(n);
        }
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return done;
}

} // namespace

std::unique_ptr<Connection> openOdbc(const QString &connectString, bool autoCommit, Diagnosis *why)
{
    auto c = std::make_unique<OdbcConnection>(autoCommit);
    if (!c->open(connectString, why))
        return nullptr;
    return c;
}

} // namespace platform::db
