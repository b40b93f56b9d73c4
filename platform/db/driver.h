#pragma once

// What the transaction asks of one way to a database: ODBC, SQLite's own library, libpq. The
// transaction keeps the rules (when a transaction begins and ends, what a failure spoils, when the
// connection is made again); a connection only does what it is told and says how it went, in the
// forms every way shares (the same column types and values, a diagnosis with an SQLSTATE). Only
// the transaction and the ways include this.

#include "platform/db/transaction.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <QVector>

#include <memory>

namespace platform::db {

// What went wrong, as a diagnostic record tells it: the SQLSTATE and native code that name the
// failure and the engine's own words.
struct Diagnosis {
    QString text;
    QString state;
    long native = 0;
};

// One result being read, row by row. It never outlives its connection.
class Rows {
public:
    virtual ~Rows() = default;
    const QVector<ColumnInfo> &columns() const { return m_columns; }
    // 1 with a row ready, 0 at the end, -1 on a failure (in *why).
    virtual int next(Diagnosis *why) = 0;
    // The result is done with (read to its end, failed or given up): what it holds goes.
    virtual void close() = 0;

    // The current row; the column is in range.
    virtual QVariant value(int column) const = 0;
    virtual bool isNull(int column) const = 0;
    // Whether the typed reads below answer for the current row.
    virtual bool typed() const { return false; }
    virtual QStringView text(int) const { return {}; }
    virtual QByteArrayView utf8(int) const { return {}; }
    virtual bool real(int, double *) const { return false; }
    virtual bool dateTime(int, QDate *, int *) const { return false; }
    // The current row's first `count` columns by the reads above (Cursor::readRow); a way whose
    // reads cost little reads them without the calls.
    virtual void readRow(const CellWay *ways, CellValue *cells, int count) const;

    long delivered = 0;                 // rows handed out so far
    void setColumns(QVector<ColumnInfo> columns) { m_columns = std::move(columns); }

protected:
    // One column of readRow by the reads above.
    void readCell(int column, CellWay way, CellValue &cell) const;

    QVector<ColumnInfo> m_columns;
};

// One live connection. Destroying it gives up whatever transaction is still open.
class Connection {
public:
    virtual ~Connection() = default;
    // Which engine answers: "SQLite", "PostgreSQL", ...
    virtual QString dbmsName() const = 0;
    // SQLite's file, as SQLite names it; empty for a server.
    virtual QString databaseFile() const { return {}; }
    // Whether the engine takes single rows for a transaction (SELECT ... FOR UPDATE). A server
    // does; SQLite lets one transaction write at a time and has no such lock.
    virtual bool locksRows() const { return false; }

    // Before each statement: with AutoCommit off, a way whose engine does not begin a transaction
    // by itself at the first statement begins one here.
    virtual bool begin(Diagnosis *) { return true; }
    // Null, with *why, when the statement fails.
    virtual std::unique_ptr<Rows> select(const QString &sql, const QVariantList &params, Diagnosis *why) = 0;
    // False, with *why, when the statement fails; else the rows it touched in *rows (0 for an
    // UPDATE or DELETE that touched none).
    virtual bool execute(const QString &sql, const QVariantList &params, long *rows, Diagnosis *why) = 0;
    // COMMIT or ROLLBACK of the open transaction, if there is one.
    virtual bool end(bool commit, Diagnosis *why) = 0;
    // A rollback whose outcome nobody reads: the connection is about to go.
    virtual void abandon() {}
    // After a COMMIT or ROLLBACK the engine refused: the work rolled back and the connection out
    // of any transaction, in the commit mode it was made with. False when the connection cannot
    // say so, and is to be made anew.
    virtual bool settle() = 0;
    // What names the open transaction to the server once this connection is gone, so that
    // another connection can ask what became of it; null where the way cannot ask.
    virtual CommitMark mark() const { return {}; }
    // What became of the transaction `mark` names, asked on this connection; Unknown, with *why,
    // when the engine cannot say.
    virtual CommitFate fateOf(const CommitMark &, Diagnosis *why)
    {
        *why = {QStringLiteral("this database cannot be asked what became of a transaction"), QStringLiteral("08007"), 0};
        return CommitFate::Unknown;
    }
    // Word from one connection to the others of the same server that something was stored
    // (PostgreSQL's NOTIFY and LISTEN): whether the way has it.
    virtual bool announces() const { return false; }
    // Sends `what` on `channel` with the COMMIT of the open transaction, in the same message;
    // nothing when the transaction is rolled back or there is none.
    virtual void announceAtCommit(const QString &, const QString &) {}
    // Listens on `channel` from now on; false, with *why, when it cannot.
    virtual bool listen(const QString &, Diagnosis *why)
    {
        *why = {QStringLiteral("this database does not announce what is stored"), QStringLiteral("HYC00"), 0};
        return false;
    }
    // What was announced on the channels listened to since the last call, as (channel, what),
    // taken from what the server has sent meanwhile without waiting for it. False when the
    // connection can no longer tell (it broke).
    virtual bool takeAnnouncements(QList<std::pair<QString, QString>> *) { return false; }
    // Whether a failure leaves this connection unusable as it stands, beyond what its SQLSTATE
    // says (the transaction knows those): the driver's word that it is dead, or an engine that may
    // have rolled back its transaction behind the driver's back.
    virtual bool lostBy(const Diagnosis &why) = 0;
};

// Each way opens a connection; null, with *why, when it cannot.
std::unique_ptr<Connection> openOdbc(const QString &connectString, bool autoCommit, Diagnosis *why);

namespace sqlitedirect { struct Settings; }
std::unique_ptr<Connection> openSqlite(const sqlitedirect::Settings &settings, bool autoCommit, Diagnosis *why);

// Whether the statement can change anything (the transaction must then wait for the caller's
// commit or rollback); shared with the ways that must know whether a result is to be streamed.
bool writes(const QString &sql);

} // namespace platform::db
