#pragma once

#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>
#include <QVector>

#include <cstdint>
#include <memory>

namespace platform::db {

// Outcome codes of a statement, as every caller reads them after the call.
enum SqlCode : long { Success = 0, NotFound = 100, Failure = -1 };

// The column types a result can carry; what a data view declares maps onto these.
enum class ColumnType { Text, Integer, Real, Date, DateTime, Time, Other };

struct ColumnInfo {
    QString name;       // lower-cased, as a view refers to it
    ColumnType type = ColumnType::Other;
    int sqlType = 0;    // the ODBC SQL type the driver reported
    long size = 0;      // declared size (characters for text)
    int decimals = 0;
};

// How Cursor::readRow takes a column's value: by the typed read of that name, or not at all.
enum class CellWay : std::uint8_t { Skip, Text, Real, DateTime };

// A value of the current row as readRow took it; its views hold until the cursor moves on.
struct CellValue {
    bool present = false;   // false for a null, and for a value the way does not read
    QByteArrayView utf8;    // Text: the bytes, where utf8() gives them
    QStringView text;       // Text: else what text() gives
    double real = 0;        // Real
    QDate date;             // DateTime
    int msecsOfDay = 0;
};

class Transaction;
struct Diagnosis;

// A transaction whose COMMIT went out and whose answer never came (the link broke, or the server
// fell silent) may be stored or not: only the server knows. What names it to the server (its
// transaction id and the server process that ran it), so that another connection can ask; null
// where the way to the database cannot ask.
struct CommitMark {
    qint64 xid = 0;
    int pid = 0;
    bool isNull() const { return xid == 0; }
    bool operator==(const CommitMark &) const = default;
};

// What became of such a transaction, as far as the server can tell now.
enum class CommitFate { Committed, RolledBack, Unknown };

// How long the program waits on a database server that does not answer, and how soon a link that
// went silent counts as lost; in seconds, 0 for the system's own behaviour. They hold for a server
// reached through libpq. The defaults tell a cashier of a lost link within about half a minute on
// a clinic's network: a server that does not take the connection within connectTimeout; a link
// silent for keepalivesIdle, then keepalivesCount probes keepalivesInterval apart unanswered
// (a pulled cable, a server machine gone); data sent and not acknowledged for tcpUserTimeout. A
// server machine that still answers the probes but whose server sends nothing while the program
// waits on it (a hung server, a stopped relay) is given up after answerTimeout, which is longer
// because a statement may rightly run that long before its first row.
struct LinkLimits {
    int connectTimeout = 10;
    int keepalivesIdle = 10;
    int keepalivesInterval = 5;
    int keepalivesCount = 3;
    int tcpUserTimeout = 20;
    int answerTimeout = 60;
};

// One open statement with its result. Rows are read one at a time; values come back as
// QString, qint64, double, QDate (a date-time at midnight is still a QDateTime), QDateTime
// or QTime, and a null column as an invalid QVariant.
// A cursor may outlive its transaction's connection, or the transaction itself: it is then
// invalid, next() answers false and value() an invalid QVariant.
class Cursor {
public:
    ~Cursor();
    Cursor(Cursor &&) noexcept;
    Cursor &operator=(Cursor &&) noexcept;
    Cursor(const Cursor &) = delete;
    Cursor &operator=(const Cursor &) = delete;

    bool isValid() const;
    const QVector<ColumnInfo> &columns() const;
    // True with a row ready; false at the end or on a failure (the transaction's SQLCode says which).
    bool next();
    QVariant value(int column) const;
    QVector<QVariant> row() const;

    // Typed reads of the current row that make no QVariant, for reading many rows fast. They
    // answer only when the cursor reads in blocks (text() empty / real() false otherwise); use
    // value() then.
    bool isBlock() const;
    bool isNull(int column) const;
    QStringView text(int column) const;
    // The text as the database holds it in UTF-8, when the cursor reads through SQLite itself
    // (a null view otherwise, and for null): a reader with a buffer of its own decodes it there
    // once instead of taking text()'s copy.
    QByteArrayView utf8(int column) const;
    bool real(int column, double *value) const;  // numbers; false for null
    bool dateTime(int column, QDate *date, int *msecsOfDay) const;  // dates and date-times; false for null
    // The current row's first `count` columns at once, column c taken as ways[c] asks into
    // cells[c]: what isNull() with utf8() or text(), real() or dateTime() give for it, in one call
    // a row instead of two or three a value. False, with nothing written, when the cursor does
    // not read in blocks or has fewer columns.
    bool readRow(const CellWay *ways, CellValue *cells, int count) const;

private:
    friend class Transaction;
    struct Impl;
    explicit Cursor(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

// The one database transaction of the system over an ODBC data source.
// AutoCommit is off unless set otherwise before connect; every writer ends with commit() or
// rollback(). After each call SQLCode is 0 (success), 100 (a select found no row) or -1
// (failure, with the driver's text in SQLErrText and its SQLSTATE in SQLState); SQLNRows holds
// the rows a statement touched or fetched. Values reach the database only as bound parameters,
// never spliced into the text.
//
// Reads do not hold a transaction open. With AutoCommit off the driver begins a transaction at
// the first statement, and a transaction that only read would otherwise live until the next
// commit: it keeps an old snapshot (another workstation's saves stay unseen) and, on SQLite, a
// read lock that makes a later write wait and fail. So when a read ends (a cursor read to its
// end, failed or destroyed; a selectInto done) and nothing has been written since the last
// commit or rollback, the transaction is ended at once - committed, or rolled back when a read
// failed - but only when no other cursor is still open. Once anything is written (any statement
// other than a plain select, even one that failed, or a select that locks rows) the transaction
// waits for the caller's commit() or rollback(), and reads inside it stay inside it. Ending a
// read-only transaction leaves SQLCode, SQLErrText and SQLNRows as the read set them unless
// the ending itself fails.
//
// Faults end in a known state. A statement that fails because the connection is gone (SQLSTATE
// class 08), or because SQLite failed in a way that may have rolled its transaction back behind
// the driver (a full disk, an I/O error, a file it cannot write), is reported as usual, and the
// next statement first connects again with the parameters of connect(). A failure of the link
// (platform/db/link_failure.h) has its reason in the user's words before the engine's text; when
// connecting again fails, the statements after it in the same action of the user fail at once
// with the same words instead of waiting on the server again, and the next action tries again. Work written before such
// a failure is lost with it: until commit() or rollback() ends that work every statement fails
// (state 25000), and commit() fails with the first failure's text, so nothing is ever committed
// statement by statement or without the work before it. A COMMIT or ROLLBACK the driver refuses
// leaves the work rolled back and the connection in manual-commit mode again, read back from the
// driver; SQLite's driver cannot be asked, so there the connection is made anew (SQLite itself,
// on the direct path, is asked). A rollback therefore always succeeds once it has run: nothing of
// the work is stored.
//
// A data source whose driver is SQLite's is opened through SQLite's C API instead (its file,
// timeout, journal mode, synchronous and foreign-key settings read from the same attributes the
// driver reads), with the same contract: AutoCommit off begins a transaction at the first
// statement as the driver does, the same column types and values, the same texts and native
// codes in failures; rows are stepped one at a time from SQLite rather than built whole first.
//
// A data source whose driver is PostgreSQL's is reached through libpq instead (the server, port,
// database and user of its definition, the password set here), with the same contract: the same
// column types and values as the ODBC driver gives, the server's SQLSTATEs, a failed statement
// taken back alone as the driver takes it back; rows are streamed as the server sends them rather
// than held whole. A read while nothing has been written runs as a statement of its own (this
// contract ends such a transaction when the read ends anyway); the first statement that writes
// begins the transaction, in the same message.
//
// Each way is one connection class behind one interface (platform/db/driver.h); the rules above
// live here alone.
class Transaction {
public:
    Transaction();
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    QString DBMS = QStringLiteral("ODBC");
    // "ConnectString='DSN=Quillon'" or any ODBC connection string in the quotes.
    QString DBParm;
    bool AutoCommit = false;
    // A data source whose driver is SQLite's ODBC driver (named in the connection string or in
    // the data source's definition) has its file opened through SQLite's C API, with the same
    // settings and the same answers; false before connect() keeps even such a one on ODBC.
    bool SQLiteDirect = true;
    // The same for a data source whose driver is PostgreSQL's: the server is reached through
    // libpq, with the server, port, database and user of the definition and the password set
    // here; false before connect() keeps such a one on ODBC.
    bool PostgreSQLDirect = true;
    // Read at connect(): see LinkLimits.
    LinkLimits Limits;
    // Whether connect() makes a missing SQLite database file (an empty one, as SQLite does), or
    // fails naming it. The program leaves that to quillon-dbinit, which makes the tables with it.
    bool CreatesDatabaseFile = true;

    long SQLCode = 0;
    // The driver's text. A statement the server gave up so that another workstation's could go
    // on (a deadlock, 40P01; a serialization failure, 40001) has the reason in the system's own
    // words before it: whatever shows the text shows that first.
    QString SQLErrText;
    // The five-character SQLSTATE of the last failure, empty after a success. The SQLite driver
    // calls nearly every failure HY000; its constraint failures are given the state of their kind
    // (23505 a primary or unique key, 23502 not null, 23503 foreign key, 23514 check, else 23000).
    // Failures the transaction finds itself carry standard states too: 08003 not connected,
    // 21000 more than one row for selectInto, HYC00 AutoCommit cannot be switched off, HY000
    // anything else.
    QString SQLState;
    long SQLNRows = 0;

    // True when the last statement failed because a row with the same primary or unique key
    // exists already: a duplicate serial, as opposed to a lost connection or a bad statement.
    bool isUniqueViolation() const;

    // The data-source password: kept apart from DBParm so that DBParm can be shown or logged,
    // and brace-quoted into the connection string only when connecting.
    void setPassword(const QString &password);

    // Fails (and stays disconnected) when the driver will not switch AutoCommit off as asked:
    // a rollback would then undo nothing.
    int connect();
    int disconnect();
    // Connected, or lost and to be connected again at the next statement.
    bool isConnected() const;
    // A COMMIT whose answer is lost with the link (or cut off by the answer timeout) is not taken
    // for refused: the transaction connects again and asks the server what became of the work.
    // Stored, and commit() succeeds; rolled back, and it fails with the link's failure, as any
    // write lost with the link; when the server cannot be reached or cannot tell, it fails with
    // SQLSTATE 08007 (the outcome unknown), and unresolvedCommit() names the work, to be asked
    // about again with fateOf() before it is done a second time.
    int commit();
    int rollback();
    // The work of the last commit() that failed with 08007; null after any other commit().
    CommitMark unresolvedCommit() const;
    // What became of the work `mark` names, asked of the server (connecting again first when the
    // link was lost). Unknown, with the reason in SQLErrText and SQLState, when it cannot be
    // found out now; Unknown at once for a null mark.
    CommitFate fateOf(const CommitMark &mark);
    // A rollback right after a failed statement that leaves SQLCode, SQLErrText, SQLState and
    // SQLNRows as that statement set them, so that the caller still reads why it failed.
    int rollbackAfterFailure();

    // Which engine answers, from the driver: "SQLite", "PostgreSQL", ...
    QString dbmsName() const;
    // Whether the engine takes single rows for a transaction: PostgreSQL does, SQLite (which lets
    // one transaction write at a time) does not. False while there is no connection.
    bool locksRows() const;
    // Takes every row of `table` for this transaction, one after another in the order of its key
    // column `key` (SELECT ... ORDER BY key FOR UPDATE), so that two transactions doing the same
    // wait for each other instead of taking rows crosswise; where the engine has no row locks
    // nothing is sent. `table` and `key` are the program's own names, never a user's text.
    // 0, or -1 with the driver's text.
    int lockRowsInKeyOrder(const QString &table, const QString &key);
    // Whether the connection reaches its SQLite file through SQLite's C API rather than ODBC.
    bool isSQLiteDirect() const;
    // Whether the connection reaches its PostgreSQL server through libpq rather than ODBC.
    bool isPostgreSQLDirect() const;
    // The files of an SQLite database (the file, its write-ahead log, its shared-memory index and
    // its rollback journal), whether they exist or not; none for a database on a server. The
    // program's own code must never open them: closing any descriptor of such a file drops every
    // lock SQLite holds on it for the process. While the connection is open they are also known
    // to platform::os::isDatabaseFile, which everything that opens a file by a name it was given
    // asks first.
    QStringList databaseFiles() const;

    // A statement that returns no rows (INSERT, UPDATE, DELETE, DDL). An UPDATE or DELETE that
    // touches no row succeeds with SQLNRows 0.
    int execute(const QString &sql, const QVariantList &params = {});

    // A select that must give at most one row: 0 with the row in `values`, 100 when there is
    // none, -1 on failure or when it gives more than one row.
    int selectInto(const QString &sql, const QVariantList &params, QVariantList &values);

    // A select read row by row. The cursor is invalid when the statement failed.
    Cursor select(const QString &sql, const QVariantList &params = {});

    // Word between workstations on one server that something was stored, for a reader that keeps
    // rows of its own and would otherwise have to ask the database whether they are still all
    // (PostgreSQL's NOTIFY and LISTEN). Whether the way to the database has it: false for SQLite
    // and ODBC, and while there is no connection.
    bool announces() const;
    // Sends `what` on `channel` if and when the open transaction commits, in the COMMIT's own
    // message; nothing when it rolls back. Nothing where the way does not announce.
    void announceAtCommit(const QString &channel, const QString &what);
    // Listens on `channel` from now on: one statement, outside a transaction. 0, or -1 with the
    // reason (also where the way does not announce).
    int listen(const QString &channel);
    // What was announced on `channel` since the listening began or the last call, in order, taken
    // from what the server has sent meanwhile: no statement, no wait. False when the listening
    // does not hold (never begun, or the connection was made anew or broke since, which loses
    // what was announced meanwhile): the caller looks for itself, and listens again.
    bool announced(const QString &channel, QStringList *what);

    // The connection string actually sent, with the password masked: for messages and logs.
    QString maskedConnectString() const;

private:
    friend class Cursor;
    struct Impl;
    std::unique_ptr<Impl> d;
    void fail(const QString &text, const QString &state = QStringLiteral("HY000"));
    void recordFailure(Diagnosis why);
    void succeed(long rows = 0);
    int endTransaction(bool commit);
    int resolveCommit(const CommitMark &mark, const Diagnosis &lost);
    void readEnded(bool failed);
    int open();
    int reopen();
    bool ready();
    void settle();
};

// Parses the value of ConnectString='…' out of a DBParm text; empty when there is none.
QString connectStringOf(const QString &dbParm);

// Brace-quotes an attribute value for an ODBC connection string ("}" doubles).
QString braceQuoted(const QString &value);

} // namespace platform::db
