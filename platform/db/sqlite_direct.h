#pragma once

// What the transaction asks of SQLite when the data source's driver is SQLite's own ODBC driver:
// the file is opened and read through SQLite's C API, in the forms the ODBC path speaks (the same
// column types, values, texts and SQLSTATEs), without the driver's detour of turning the whole
// result into text before the first row is read. Only the transaction includes this.

#include "platform/db/driver.h"

#include <QByteArrayView>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_value;

namespace platform::db {

namespace sqlitedirect {

// How the data source asks for its file to be opened, in the driver's own attributes.
struct Settings {
    QString file;               // Database
    int timeoutMs = 100000;     // Timeout: how long a statement waits for another connection's lock
    QByteArray journalMode;     // JournalMode (WAL, DELETE, ...); empty: the file's own
    QByteArray synchronous;     // SyncPragma; empty: NORMAL, as the driver sets it
    bool foreignKeys = false;   // FKSupport
    bool create = true;         // not NoCreat: a missing file is made
};

// The settings of a connection string whose driver is SQLite's ODBC driver, named directly
// (DRIVER=) or through a data source (DSN=, whose definition is read with the ODBC installer as
// the driver manager reads it; attributes in the string win over the definition's). False for
// any other driver, which the transaction then reaches through ODBC.
bool settingsFor(const QString &connectString, Settings *out);

// Opens the file with the settings; SQLITE_OK (0) or the failure, with *db null.
int open(const Settings &settings, sqlite3 **db, Diagnosis *why);

// The failure of the last call on the connection, as the ODBC driver words it: "[SQLite]text
// (code)", HY000 with SQLite's result code as the native code, a constraint in class 23 (23505
// for a primary or unique key, 23502 not null, 23503 foreign key, 23514 check, 23000 else).
Diagnosis diagnose(sqlite3 *db, int rc);

// The SQLSTATE of an SQLite constraint failure from the words of a diagnostic, for the ODBC
// driver's records, which name every constraint failure alike: what diagnose() gives for it.
QString constraintState(const QString &text);

// Whether a failure with SQLite's result code may have rolled the whole transaction back behind
// the caller (a full disk, an I/O error, no memory, a lock held too long), or leaves the file
// read-only or unreadable until it is opened again.
bool mayHaveRolledBack(long native);

// Binds the values as the ODBC path binds them: numbers as numbers, dates and date-times as
// "yyyy-mm-dd hh:mm:ss.zzz", anything else as its text, null as null. SQLITE_OK or the failure.
int bind(sqlite3_stmt *stmt, const QVariantList &params);

// A result column as the ODBC driver describes it: from the declared type of a table's column,
// or, for an expression, from the kind of value the first row holds (`rowReady`).
ColumnInfo describe(sqlite3_stmt *stmt, int column, bool rowReady);

// Typed reads of the current row's values for a column of the given type, as the driver converts
// them: false (null) for a null or for a value that does not read as the type.
bool real(sqlite3_stmt *stmt, int column, double *value);
bool integer(sqlite3_stmt *stmt, int column, qint64 *value);
bool dateTime(sqlite3_stmt *stmt, int column, QDate *date, int *msecsOfDay);
bool time(sqlite3_stmt *stmt, int column, QTime *time);
// The text as SQLite holds it (UTF-8); a null view for null.
QByteArrayView utf8(sqlite3_stmt *stmt, int column);
// The same of a value the statement's row holds (sqlite3_column_value): one call to the statement
// for a value instead of one for each thing asked of it. Such a value is not guarded by the
// connection's lock, which the program's connections, each on one thread, go without.
bool real(sqlite3_value *cell, double *value);
bool integer(sqlite3_value *cell, qint64 *value);
bool dateTime(sqlite3_value *cell, QDate *date, int *msecsOfDay);
QByteArrayView utf8(sqlite3_value *cell);

// A value of the current row as the ODBC path gives it for the column's type.
QVariant value(sqlite3_stmt *stmt, int column, ColumnType type);

} // namespace sqlitedirect
} // namespace platform::db
