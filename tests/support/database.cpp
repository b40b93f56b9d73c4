#include "database.h"

#include "core/database_setup.h"
#include "tests/support/connect.h"

#include <QDir>
#include <QUuid>

#include <gtest/gtest.h>

namespace testing_support {

using platform::db::Transaction;

QStringList databaseEngines()
{
    QStringList engines{QStringLiteral("sqlite")};
    if (!qEnvironmentVariableIsEmpty("QUILLON_TEST_PG"))
        engines << QStringLiteral("postgresql");
    else if (qEnvironmentVariable("QUILLON_REQUIRE_PG") == QLatin1String("1"))
        ADD_FAILURE() << "QUILLON_TEST_PG is not set, but the PostgreSQL suite is required";
    return engines;
}

QStringList serverEngines()
{
    QStringList engines = databaseEngines();
    engines.removeAll(QStringLiteral("sqlite"));
    return engines;
}

TestDatabase::TestDatabase(const QString &engine, const QString &where) : m_engine(engine)
{
    if (engine == QLatin1String("sqlite")) {
        m_connect = QStringLiteral("DRIVER=SQLite3;Database=%1;Timeout=10000;JournalMode=WAL")
                        .arg(QDir(where.isEmpty() ? m_dir.path() : where).filePath(QStringLiteral("test.db")));
    } else {
        const QString server = where.isEmpty() ? qEnvironmentVariable("QUILLON_TEST_PG") : where;
        m_server = server;
        m_dbName = QStringLiteral("t_") + QUuid::createUuid().toString(QUuid::Id128).left(16);
        // CREATE DATABASE cannot run inside a transaction.
        auto admin = connectTo(server + QStringLiteral(";Database=postgres"), true, &m_error);
        if (!admin || admin->execute(QStringLiteral("create database ") + m_dbName) != 0) {
            if (admin)
                m_error = admin->SQLErrText;
            return;
        }
        m_connect = server + QStringLiteral(";Database=") + m_dbName;
    }
    m_tr = connectTo(m_connect, false, &m_error);
    m_ok = m_tr != nullptr;
    // The program reaches an SQLite file through SQLite itself and a PostgreSQL server through
    // libpq, and so does every test.
    if (m_ok && engine == QLatin1String("sqlite") && !m_tr->isSQLiteDirect()) {
        m_error = QStringLiteral("the SQLite database is not opened through SQLite's C API");
        m_ok = false;
    }
    if (m_ok && engine == QLatin1String("postgresql") && !m_tr->isPostgreSQLDirect()) {
        m_error = QStringLiteral("the PostgreSQL database is not reached through libpq");
        m_ok = false;
    }
}

TestDatabase::~TestDatabase()
{
    m_tr.reset();
    if (!m_dbName.isEmpty()) {
        auto admin = connectTo(m_server + QStringLiteral(";Database=postgres"), true, nullptr);
        if (admin)
            admin->execute(QStringLiteral("drop database if exists ") + m_dbName);
    }
}

bool TestDatabase::createSchema(bool demo)
{
    if (core::createDatabase(*m_tr, QStringLiteral(QUILLON_SOURCE_DIR "/resources/db"), demo) != 0) {
        m_error = m_tr->SQLErrText;
        return false;
    }
    return true;
}

std::unique_ptr<Transaction> TestDatabase::connectAgain() const
{
    return connectTo(m_connect, false, nullptr);
}

QList<QVariantList> TestDatabase::rows(const QString &sql, const QVariantList &params)
{
    QList<QVariantList> out;
    auto cursor = m_tr->select(sql, params);
    while (cursor.isValid() && cursor.next())
        out << cursor.row().toList();
    m_tr->rollback();
    return out;
}

long TestDatabase::count(const QString &table, const QString &where, const QVariantList &params)
{
    const auto found = rows(QStringLiteral("select count(*) from %1 where %2").arg(table, where), params);
    return found.isEmpty() ? -1 : found[0].value(0).toLongLong();
}

bool TestDatabase::refuse(const QString &table, const QString &what)
{
    QStringList statements;
    if (m_engine.contains(QLatin1String("sqlite"), Qt::CaseInsensitive)) {
        statements << QStringLiteral("create trigger refuse_%1_%2 before %2 on %1 begin select raise(abort, 'refused by test'); end")
                          .arg(table, what);
    } else {
        statements << QStringLiteral("create or replace function refuse_change() returns trigger as $$ begin raise exception "
                                     "'refused by test'; end $$ language plpgsql")
                   << QStringLiteral("create trigger refuse_%1_%2 before %2 on %1 for each row execute function refuse_change()")
                          .arg(table, what);
    }
    for (const QString &sql : statements)
        if (m_tr->execute(sql) != 0 || m_tr->commit() != 0)
            return false;
    return true;
}

bool TestDatabase::allow(const QString &table, const QString &what)
{
    const bool sqlite = m_engine.contains(QLatin1String("sqlite"), Qt::CaseInsensitive);
    const QString sql = sqlite ? QStringLiteral("drop trigger refuse_%1_%2").arg(table, what)
                               : QStringLiteral("drop trigger refuse_%1_%2 on %1").arg(table, what);
    return m_tr->execute(sql) == 0 && m_tr->commit() == 0;
}

} // namespace testing_support
