// The SQLite way: the data source's file opened through SQLite's C API, rows stepped one at a
// time from SQLite and read by type as they stand in the statement.
#include "platform/db/driver.h"
#include "platform/db/sqlite_direct.h"

#include <QStringDecoder>

#include <sqlite3.h>

#include <vector>

namespace platform::db {

namespace {

class SqliteRows final : public Rows {
public:
    SqliteRows(sqlite3 *db, sqlite3_stmt *stmt, int ahead) : m_db(db), m_stmt(stmt), m_ahead(ahead)
    {
        const int ncols = sqlite3_column_count(stmt);
        QVector<ColumnInfo> columns(ncols);
        for (int i = 0; i < ncols; ++i)
            columns[i] = sqlitedirect::describe(stmt, i, ahead == SQLITE_ROW);
        setColumns(std::move(columns));
        m_texts.resize(std::size_t(ncols));
    }
    ~SqliteRows() override { sqlite3_finalize(m_stmt); }

    int next(Diagnosis *why) override
    {
        // A statement stepped past its end would start again from the top.
        const int rc = m_ahead ? m_ahead : sqlite3_step(m_stmt);
        m_ahead = 0;
        m_onRow = rc == SQLITE_ROW;
        if (m_onRow)
            return 1;
        if (rc == SQLITE_DONE)
            return 0;
        *why = sqlitedirect::diagnose(m_db, rc);
        return -1;
    }
    void close() override
    {
        sqlite3_reset(m_stmt);
        m_ahead = 0;
        m_onRow = false;
    }
    QVariant value(int column) const override
    {
        return m_onRow ? sqlitedirect::value(m_stmt, column, m_columns[column].type) : QVariant();
    }
    bool isNull(int column) const override
    {
        // A value that does not read as its column's type reads as null, as through the driver.
        const ColumnType type = m_columns[column].type;
        if (!m_onRow || sqlite3_column_type(m_stmt, column) == SQLITE_NULL)
            return true;
        return type != ColumnType::Text && type != ColumnType::Other
               && !sqlitedirect::value(m_stmt, column, type).isValid();
    }
    bool typed() const override { return true; }
    QStringView text(int column) const override
    {
        if (!m_onRow || m_columns[column].type != ColumnType::Text)
            return {};
        const QByteArrayView bytes = sqlitedirect::utf8(m_stmt, column);
        if (bytes.isNull())
            return {};
        // Decoded into the column's own buffer, which keeps its room from row to row.
        QString &out = m_texts[std::size_t(column)];
        out.resize(bytes.size());
        const QChar *end = m_decoder.appendToBuffer(out.data(), bytes);
        out.truncate(end - out.constData());
        return out;
    }
    QByteArrayView utf8(int column) const override
    {
        if (!m_onRow || m_columns[column].type != ColumnType::Text)
            return {};
        return sqlitedirect::utf8(m_stmt, column);
    }
    bool real(int column, double *v) const override
    {
        if (!m_onRow)
            return false;
        const ColumnType type = m_columns[column].type;
        if (type == ColumnType::Real)
            return sqlitedirect::real(m_stmt, column, v);
        qint64 n = 0;
        if (type != ColumnType::Integer || !sqlitedirect::integer(m_stmt, column, &n))
            return false;
        *v = double(n);
        return true;
    }
    bool dateTime(int column, QDate *date, int *msecsOfDay) const override
    {
        if (!m_onRow)
            return false;
        const ColumnType type = m_columns[column].type;
        if ((type != ColumnType::Date && type != ColumnType::DateTime) || !sqlitedirect::dateTime(m_stmt, column, date, msecsOfDay))
            return false;
        if (type == ColumnType::Date)
            *msecsOfDay = 0;
        return true;
    }

    void readRow(const CellWay *ways, CellValue *cells, int count) const override
    {
        for (int c = 0; m_onRow && c < count; ++c) {
            if (ways[c] == CellWay::Skip)
                continue;
            CellValue &out = cells[c];
            const ColumnType type = m_columns[c].type;
            sqlite3_value *cell = sqlite3_column_value(m_stmt, c);
            if (ways[c] == CellWay::Text && type == ColumnType::Text) {
                out.present = sqlite3_value_type(cell) != SQLITE_NULL;
                out.utf8 = out.present ? sqlitedirect::utf8(cell) : QByteArrayView();
                out.text = {};
            } else if (ways[c] == CellWay::Real && type == ColumnType::Real) {
                out.present = sqlitedirect::real(cell, &out.real);
            } else if (ways[c] == CellWay::DateTime && (type == ColumnType::DateTime || type == ColumnType::Date)) {
                out.present = sqlitedirect::dateTime(cell, &out.date, &out.msecsOfDay);
                if (type == ColumnType::Date)
                    out.msecsOfDay = 0;
            } else {
                readCell(c, ways[c], out);
            }
        }
        if (!m_onRow)
            Rows::readRow(ways, cells, count);
    }

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt;
    // The statement is stepped once at select() to find its failure and type its expressions;
    // that step's result waits here until next() delivers it.
    int m_ahead;
    bool m_onRow = false;
    mutable std::vector<QString> m_texts;
    mutable QStringDecoder m_decoder{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom};
};

class SqliteConnection final : public Connection {
public:
    SqliteConnection(sqlite3 *db, bool autoCommit) : m_db(db), m_autoCommit(autoCommit)
    {
        // The file the data source names, so that the program can keep its hands off it. No
        // memory map here: the pages of a large read would stay in the process's resident memory
        // as long as the connection, and reading them with a copy costs next to nothing.
        m_file = QString::fromUtf8(sqlite3_db_filename(m_db, "main"));
    }
    // Closing gives up whatever transaction is still open.
    ~SqliteConnection() override { sqlite3_close_v2(m_db); }

    QString dbmsName() const override { return QStringLiteral("SQLite"); }
    QString databaseFile() const override { return m_file; }

    bool begin(Diagnosis *why) override
    {
        // With AutoCommit off the driver begins a transaction at the first statement; so here.
        if (m_autoCommit || !sqlite3_get_autocommit(m_db))
            return true;
        const int rc = sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            return true;
        *why = sqlitedirect::diagnose(m_db, rc);
        return false;
    }

    std::unique_ptr<Rows> select(const QString &sql, const QVariantList &params, Diagnosis *why) override
    {
        sqlite3_stmt *stmt = nullptr;
        auto failed = [&](int rc) {
            *why = sqlitedirect::diagnose(m_db, rc);
            sqlite3_finalize(stmt);
            return nullptr;
        };
        const QByteArray text = sql.toUtf8();
        int rc = sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &stmt, nullptr);
        if (rc != SQLITE_OK)
            return failed(rc);
        if (!stmt)  // nothing but blanks and comments
            return failed(SQLITE_MISUSE);
        if ((rc = sqlitedirect::bind(stmt, params)) != SQLITE_OK)
            return failed(rc);
        rc = sqlite3_step(stmt);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            return failed(rc);
        return std::make_unique<SqliteRows>(m_db, stmt, rc);
    }

    bool execute(const QString &sql, const QVariantList &params, long *rows, Diagnosis *why) override
    {
        const QByteArray text = sql.toUtf8();
        const char *next = text.constData();
        const char *const end = next + text.size();
        const sqlite3_int64 before = sqlite3_total_changes64(m_db);
        int rc = SQLITE_OK;
        bool first = true;
        // Every statement of the text in turn, the values bound to the first.
        while (rc == SQLITE_OK && next < end) {
            sqlite3_stmt *stmt = nullptr;
            rc = sqlite3_prepare_v2(m_db, next, int(end - next), &stmt, &next);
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
                *why = sqlitedirect::diagnose(m_db, rc);
                sqlite3_finalize(stmt);
                return false;
            }
            sqlite3_finalize(stmt);
        }
        if (rc != SQLITE_OK) {
            *why = sqlitedirect::diagnose(m_db, rc);
            return false;
        }
        // A statement that changed nothing leaves the count of the one before: counted only when
        // this one changed rows. An UPDATE or DELETE that touched none has still done its work.
        *rows = sqlite3_total_changes64(m_db) != before ? long(sqlite3_changes64(m_db)) : 0;
        return true;
    }

    bool end(bool commit, Diagnosis *why) override
    {
        // SQLite may have ended the transaction by itself.
        if (sqlite3_get_autocommit(m_db))
            return true;
        const int rc = sqlite3_exec(m_db, commit ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            return true;
        *why = sqlitedirect::diagnose(m_db, rc);
        return false;
    }

    // SQLite itself can be asked: rolled back and out of any transaction, the connection stays.
    bool settle() override
    {
        Diagnosis ignored;
        return end(false, &ignored) && sqlite3_get_autocommit(m_db);
    }

    bool lostBy(const Diagnosis &why) override { return sqlitedirect::mayHaveRolledBack(why.native); }

private:
    sqlite3 *m_db;
    bool m_autoCommit;
    QString m_file;
};

} // namespace

std::unique_ptr<Connection> openSqlite(const sqlitedirect::Settings &settings, bool autoCommit, Diagnosis *why)
{
    sqlite3 *db = nullptr;
    if (sqlitedirect::open(settings, &db, why) != SQLITE_OK)
        return nullptr;
    return std::make_unique<SqliteConnection>(db, autoCommit);
}

} // namespace platform::db
