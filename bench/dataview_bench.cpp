// Retrieval, memory and expression figures of the data-view store over 1,000,000 rows. Every
// retrieval reads into a new store, as every window's does.
//   retrieve_first_seconds  the process's first retrieval: a 10-column select of an SQLite data
//                           source, read through SQLite itself as the program reads it
//   retrieve_seconds        the best of three such retrievals
//   sqlite3_seconds         the sqlite3 shell, with the program's connection settings, running the
//                           same select to /dev/null (best of three)
//   retrieve_first_ratio    the first retrieval / the shell
//   retrieve_ratio          the best retrieval / the shell (goal: at most 1.3)
//   store_bytes_per_row     memory the store holds per row, by its own count
//   resident_bytes_per_row  the process's resident-memory growth over the first retrieval, per row
//   file_bytes_per_row      the SQLite file's bytes per row
//   bytes_per_row_ratio     store / file (goal: at most 2)
//   resident_bytes_per_row_ratio  resident growth / file
//   expression_ratio        a computed field over all rows / the same arithmetic as a C++ loop
//                           (goal: at most 10)
//   sqlite_c_seconds        a bare loop over the same select through SQLite's C API: every value
//                           of every row taken by its type
//   sqlite_c_ratio          the store's retrieval / that loop, turn about (best of five each)
//   odbc_seconds            a bare ODBC loop over the same select through the SQLite ODBC driver
//                           with the program's ODBC settings: columns bound to arrays of 512 rows,
//                           SQLFetch block by block
//   odbc_ratio              the store reading through that driver / that loop (goal: at most 1.15)
#include "bench/bench_support.h"
#include "platform/dataview/expression.h"
#include "platform/dataview/store.h"
#include "platform/db/transaction.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace platform::dataview;

namespace {

using bench::best;
using bench::figure;

const int rows = 1000000;
const char *query = "select xlh, ylzl, zyks, rq, xm, lx, ybje, grje, yjje, bsje from sfsj";

// The least a program can do to read the select through ODBC: what the store's retrieval is
// measured against. The connection is made before the clock starts. Returns the rows read, or -1.
struct BareOdbc {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    bool connected = false;

    explicit BareOdbc(const QString &connect)
    {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
        SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
        // The wide calls, as the program's transaction makes them: the driver reads the same way.
        QString text = connect;
        connected = SQL_SUCCEEDED(SQLDriverConnectW(dbc, nullptr, reinterpret_cast<SQLWCHAR *>(text.data()), SQL_NTS,
                                                    nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT));
        // As the program's transaction runs on this driver: AutoCommit off, the file read through a
        // memory map.
        if (connected) {
            SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
            SQLHSTMT stmt = SQL_NULL_HSTMT;
            SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
            SQLExecDirect(stmt, const_cast<SQLCHAR *>(reinterpret_cast<const SQLCHAR *>("PRAGMA mmap_size=1073741824")), SQL_NTS);
            SQLFreeHandle(SQL_HANDLE_STMT, stmt);
            SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT);
        }
    }
    ~BareOdbc()
    {
        if (connected)
            SQLDisconnect(dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
    }
    long read() const;
};

long BareOdbc::read() const
{
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    long rowsRead = -1;
    if (connected) {
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
        QString sql = QString::fromLatin1(query);
        if (SQL_SUCCEEDED(SQLExecDirectW(stmt, reinterpret_cast<SQLWCHAR *>(sql.data()), SQL_NTS))) {
            constexpr SQLULEN block = 512;
            SQLSMALLINT ncols = 0;
            SQLNumResultCols(stmt, &ncols);
            struct Column { SQLSMALLINT ctype; SQLLEN width; std::vector<char> data; std::vector<SQLLEN> ind; };
            std::vector<Column> cols(static_cast<std::size_t>(ncols));
            SQLULEN fetched = 0;
            SQLSetStmtAttr(stmt, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0);
            SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(block), 0);
            SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
            for (SQLSMALLINT i = 0; i < ncols; ++i) {
                SQLCHAR name[128];
                SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
                SQLULEN size = 0;
                SQLDescribeCol(stmt, SQLUSMALLINT(i + 1), name, sizeof name, &nameLength, &type, &size, &digits, &nullable);
                Column &c = cols[std::size_t(i)];
                switch (type) {
                case SQL_TYPE_TIMESTAMP: case SQL_TIMESTAMP: case SQL_TYPE_DATE: case SQL_DATE:
                    c.ctype = SQL_C_TYPE_TIMESTAMP; c.width = sizeof(SQL_TIMESTAMP_STRUCT); break;
                case SQL_DOUBLE: case SQL_FLOAT: case SQL_REAL: case SQL_NUMERIC: case SQL_DECIMAL:
                case SQL_INTEGER: case SQL_SMALLINT: case SQL_BIGINT:
                    c.ctype = SQL_C_DOUBLE; c.width = sizeof(double); break;
                default:
                    c.ctype = SQL_C_WCHAR; c.width = SQLLEN((size + 1) * 2); break;
                }
                c.data.assign(std::size_t(c.width) * block, 0);
                c.ind.assign(block, 0);
                SQLBindCol(stmt, SQLUSMALLINT(i + 1), c.ctype, c.data.data(), c.width, c.ind.data());
            }
            rowsRead = 0;
            for (;;) {
                const SQLRETURN rc = SQLFetch(stmt);
                if (rc == SQL_NO_DATA)
                    break;
                if (!SQL_SUCCEEDED(rc)) {
                    rowsRead = -1;
                    break;
                }
                rowsRead += long(fetched);
            }
        }
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK);
    }
    return rowsRead;
}

// The least a program can do to read the select through SQLite's C API (bench_support.h), the
// numbers added up. Returns the rows read, or -1.
long bareSqlite(sqlite3 *db, double *checksum)
{
    double sum = 0;
    const bench::BareRead read = bench::readEveryValue(db, query, [&sum](sqlite3_stmt *, const std::vector<double> &numbers) {
        for (const double n : numbers)
            sum += n;
    });
    *checksum = sum + double(read.textBytes);
    return read.rows;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bench.db"));

    // The rows: realistic receipt headers, made by the sqlite3 shell itself, a year of them stored
    // day by day as a clinic stores them, each day's serials rising.
    const QString make = QStringLiteral(
        "create table sfsj (xlh varchar(15) primary key, ylzl varchar(20), zyks varchar(20), rq timestamp, "
        "xm varchar(100), lx varchar(10), ybje double precision, grje double precision, yjje double precision, "
        "bsje double precision);"
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < ROWS) "
        "insert into sfsj select 'MZ' || substr(strftime('%Y%m%d', day), 3) || printf('%05d', (i - 1) % PERDAY + 1), "
        "case i % 2 when 0 then '普通收费' else '合作医疗' end, "
        "case i % 3 when 0 then '内科' when 1 then '外科' else '儿科' end, "
        "day || ' 00:00:00', "
        "'患者' || (i % 1000), case i % 3 when 0 then '门诊' when 1 then '急诊' else '住院' end, "
        "(i % 500) * 0.35, (i % 700) * 1.15, (i % 700) * 1.15, 0 "
        "from (select i, date('2013-01-01', '+' || ((i - 1) / PERDAY) || ' days') as day from n);")
                             .replace(QStringLiteral("ROWS"), QString::number(rows))
                             .replace(QStringLiteral("PERDAY"), QString::number((rows + 364) / 365));
    QString error;
    if (!bench::sqlite3Shell({file, make}, {.error = &error})) {
        std::fprintf(stderr, "sqlite3 could not make the rows: %s\n", qPrintable(error));
        return 1;
    }

    platform::db::Transaction tr;
    if (!bench::connectSqlite(tr, file))
        return 1;
    const QStringList settings = bench::shellSettingsOf(tr);
    const double shell = best(3, [&] { bench::sqlite3Shell(settings + QStringList{file, QString::fromLatin1(query)}); });
    QFile viewFile(dir.filePath(QStringLiteral("b_sfsj.view")));
    viewFile.open(QIODevice::WriteOnly);
    viewFile.write(QStringLiteral(
                       "view b_sfsj layout=grid\n"
                       "table select=\"%1\"\n"
                       "band detail height=84\n"
                       "column xlh type=char(15)\ncolumn ylzl type=char(20)\ncolumn zyks type=char(20)\n"
                       "column rq type=datetime\ncolumn xm type=char(100)\ncolumn lx type=char(10)\n"
                       "column ybje type=number\ncolumn grje type=number\ncolumn yjje type=number\n"
                       "column bsje type=number\n").arg(QString::fromLatin1(query)).toUtf8());
    viewFile.close();
    addViewSearchPath(dir.path());

    // A new store for every retrieval, the one before it gone before the clock starts. The time of
    // the retrieval alone, and the resident memory it added.
    std::unique_ptr<DataStore> held;
    long got = 0;
    double grown = 0;
    auto retrieveFresh = [&](platform::db::Transaction &on) {
        held.reset();
        auto fresh = std::make_unique<DataStore>();
        fresh->setDataObject(QStringLiteral("b_sfsj"));
        fresh->setTransaction(&on);
        const double before = bench::residentBytes();
        QElapsedTimer t;
        t.start();
        got = fresh->retrieve();
        const double seconds = t.nsecsElapsed() / 1e9;
        grown = bench::residentBytes() - before;
        held = std::move(fresh);
        return seconds;
    };
    const double first = retrieveFresh(tr);
    const double firstGrowth = grown;
    double retrieve = first;
    for (int i = 0; i < 2; ++i)
        retrieve = std::min(retrieve, retrieveFresh(tr));
    if (got != rows) {
        std::fprintf(stderr, "retrieved %ld rows\n", got);
        return 1;
    }
    DataStore &store = *held;
    figure("retrieve_first_seconds", first);
    figure("retrieve_seconds", retrieve);
    figure("sqlite3_seconds", shell);
    figure("retrieve_first_ratio", first / shell);
    figure("retrieve_ratio", retrieve / shell);

    const double storeBytes = double(store.memoryBytes()) / rows;
    const double residentBytes = firstGrowth / rows;
    const double fileBytes = double(QFileInfo(file).size()) / rows;
    figure("store_bytes_per_row", storeBytes);
    figure("resident_bytes_per_row", residentBytes);
    figure("file_bytes_per_row", fileBytes);
    figure("bytes_per_row_ratio", storeBytes / fileBytes);
    figure("resident_bytes_per_row_ratio", residentBytes / fileBytes);

    // A computed field over every row against the same arithmetic by hand.
    const Expression refund = Expression::parse(QStringLiteral("if(yjje + bsje > grje, (yjje + bsje) - grje, 0)"));
    const Expression total = Expression::parse(QStringLiteral("ybje + grje"));
    std::vector<double> out;
    std::vector<std::uint8_t> valid;
    refund.evaluateNumbers(store, out, valid);  // the first pass lays the columns out
    const double byExpression = best(5, [&] {
        total.evaluateNumbers(store, out, valid);
        refund.evaluateNumbers(store, out, valid);
    });
    const double *yb, *gr, *yj, *bs;
    const std::uint8_t *vyb, *vgr, *vyj, *vbs;
    store.numericColumn(store.columnIndex(QStringLiteral("ybje")), &yb, &vyb);
    store.numericColumn(store.columnIndex(QStringLiteral("grje")), &gr, &vgr);
    store.numericColumn(store.columnIndex(QStringLiteral("yjje")), &yj, &vyj);
    store.numericColumn(store.columnIndex(QStringLiteral("bsje")), &bs, &vbs);
    std::vector<double> hand(rows);
    std::vector<std::uint8_t> handValid(rows);
    const double byHand = best(5, [&] {
        for (int i = 0; i < rows; ++i) {
            handValid[i] = vyb[i] & vgr[i];
            hand[i] = yb[i] + gr[i];
        }
        for (int i = 0; i < rows; ++i) {
            handValid[i] = vyj[i] & vbs[i] & vgr[i];
            const double paid = yj[i] + bs[i];
            hand[i] = paid > gr[i] ? paid - gr[i] : 0;
        }
    });
    if (out != hand) {
        std::fprintf(stderr, "the expression and the loop disagree\n");
        return 1;
    }
    figure("expression_seconds", byExpression);
    figure("cpp_seconds", byHand);
    figure("expression_ratio", byExpression / byHand);

    // The store against the bare loops, turn about, so that both see the same machine.
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite3_open: %s\n", sqlite3_errmsg(db));
        return 1;
    }
    long bareRows = 0;
    double checksum = 0, storeBest = 1e100, bareBest = 1e100;
    for (int i = 0; i < 5; ++i) {
        storeBest = std::min(storeBest, retrieveFresh(tr));
        bareBest = std::min(bareBest, best(1, [&] { bareRows = bareSqlite(db, &checksum); }));
    }
    sqlite3_close(db);
    if (bareRows != rows || got != rows) {
        std::fprintf(stderr, "the bare C loop read %ld rows\n", bareRows);
        return 1;
    }
    figure("sqlite_c_seconds", bareBest);
    figure("sqlite_c_ratio", storeBest / bareBest);

    platform::db::Transaction viaOdbc;
    viaOdbc.DBParm = tr.DBParm;
    viaOdbc.SQLiteDirect = false;
    if (viaOdbc.connect() != 0) {
        std::fprintf(stderr, "connect through ODBC: %s\n", qPrintable(viaOdbc.SQLErrText));
        return 1;
    }
    const BareOdbc bare(QStringLiteral("DRIVER=SQLite3;Database=%1").arg(file));
    storeBest = bareBest = 1e100;
    for (int i = 0; i < 5; ++i) {
        storeBest = std::min(storeBest, retrieveFresh(viaOdbc));
        bareBest = std::min(bareBest, best(1, [&] { bareRows = bare.read(); }));
    }
    if (bareRows != rows || got != rows) {
        std::fprintf(stderr, "the bare ODBC loop read %ld rows\n", bareRows);
        return 1;
    }
    figure("odbc_seconds", bareBest);
    figure("odbc_ratio", storeBest / bareBest);
    return 0;
}
