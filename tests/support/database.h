#pragma once

#include "platform/db/transaction.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QTemporaryDir>

#include <memory>
#include <ostream>

// Test names and failure messages show Qt strings as text.
inline void PrintTo(const QString &s, std::ostream *os) { *os << s.toStdString(); }
inline void PrintTo(const QStringList &l, std::ostream *os) { *os << l.join(QStringLiteral(" | ")).toStdString(); }

namespace testing_support {

// The engines a database test runs on: SQLite always; PostgreSQL when QUILLON_TEST_PG holds a
// connection string to a server (scripts/test starts one and sets it; QUILLON_REQUIRE_PG=1 makes
// its absence an error instead of a skip).
QStringList databaseEngines();

// The engines with a link to a server that a test can cut: PostgreSQL when databaseEngines()
// has it, none otherwise.
QStringList serverEngines();

// A fresh, empty database of one engine for one test, dropped afterwards, with a connected
// transaction on it (AutoCommit off, as the program runs).
class TestDatabase {
public:
    // `where`, when given, is the folder of the SQLite file, or the PostgreSQL server (an ODBC
    // connection string without a database) to create the database on.
    explicit TestDatabase(const QString &engine, const QString &where = {});
    ~TestDatabase();

    bool ok() const { return m_ok; }
    QString error() const { return m_error; }
    QString engine() const { return m_engine; }
    QString connectString() const { return m_connect; }
    platform::db::Transaction &tr() { return *m_tr; }

    // Creates the system's tables, views and delivered rows (and the demo rows).
    bool createSchema(bool demo = false);

    // Rows of a select as stored, read through this connection (its reading ended afterwards).
    QList<QVariantList> rows(const QString &sql, const QVariantList &params = {});
    // Rows of a table that satisfy a condition; -1 when the count fails.
    long count(const QString &table, const QString &where = QStringLiteral("1 = 1"), const QVariantList &params = {});

    // A trigger that makes the database refuse one kind of statement ("insert", "update",
    // "delete") on a table, and its removal; committed at once. False with the driver's text in
    // tr().SQLErrText when the statement fails.
    bool refuse(const QString &table, const QString &what);
    bool allow(const QString &table, const QString &what);

    // A second, independent connection to the same database.
    std::unique_ptr<platform::db::Transaction> connectAgain() const;

private:
    QString m_engine, m_connect, m_dbName, m_error, m_server;
    QTemporaryDir m_dir;
    std::unique_ptr<platform::db::Transaction> m_tr;
    bool m_ok = false;
};

} // namespace testing_support
