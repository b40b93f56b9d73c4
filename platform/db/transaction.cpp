#include "platform/db/transaction.h"

#include "platform/db/data_source.h"
#include "platform/db/driver.h"
#include "platform/db/link_failure.h"
#include "platform/db/pq_connection.h"
#include "platform/db/sqlite_direct.h"
#include "platform/os/files.h"

#include <QHash>
#include <QRegularExpression>

#include <malloc.h>

#include <algorithm>
#include <vector>

namespace platform::db {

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


// ---------------------------------------------------------------------------------------------

namespace {

// The ways to a database; which one a data source gets is decided at connect().
enum class Way { Odbc, Sqlite, Pq };

} // namespace

struct Transaction::Impl {
    Way way = Way::Odbc;
    sqlitedirect::Settings liteSettings;
    pq::Settings pqSettings;
    std::unique_ptr<Connection> conn;   // live while connected
    QString password;
    QString dbmsName;
    bool autoCommit = false;            // as the connection was made
    // Between connect() and disconnect(): the connection the program asked for, even while it is
    // lost and waits to be made again.
    bool wanted = false;
    QString connectString;              // as sent at connect(), the password included
    // The connection is gone (the server went away) or its transaction state is no longer known
    // (an engine that rolled back on its own behind the driver's back): the next statement
    // connects again first.
    bool lost = false;
    // The reason written work was lost with it. Until commit() or rollback() ends that work,
    // every statement fails: a statement run now would be committed on its own or stored
    // without the work before it.
    QString spoiled;
    QString spoiledState;
    // Connecting again failed in the action of the user that is still going on (counted as
    // linkFailureActionsOver() counted then), with these words: not tried again before the next.
    bool refused = false;
    quint64 refusedBefore = 0;
    QString refusal, refusalState;
    // The work of the last commit whose outcome the server could not be asked about.
    CommitMark unresolved;
    // Connections made so far; the channels listened to, with the connection they were listened
    // on; announcements taken for channels not yet asked about.
    quint64 connections = 0;
    QHash<QString, quint64> listening;
    QList<std::pair<QString, QString>> heard;

    // Since the last commit or rollback: something that can change the database has run (the
    // transaction then waits for the caller), a read has failed (a read-only transaction then
    // ends with a rollback).
    bool wrote = false;
    bool readFailed = false;
    // The live cursors of this connection, whose results must go before the connection does,
    // and how many of them have results still being read.
    std::vector<Cursor::Impl *> cursors;
    int reading = 0;

    void detachCursors();

    void release()
    {
        platform::os::setDatabaseFiles(this, {});
        detachCursors();
        conn.reset();
        wrote = readFailed = false;
    }
};

struct Cursor::Impl {
    Transaction *owner = nullptr;       // null once the transaction's connection is gone
    std::unique_ptr<Rows> rows;         // null when the statement failed or the connection went
    bool reading = false;               // a result is open and not read to its end

    // The result is done with (read to its end, failed, or given up): closes it and lets the
    // transaction end a transaction that only read.
    void finish(bool failed)
    {
        if (!reading)
            return;
        reading = false;
        if (rows) {
            rows->close();
            // A driver that held a large result (SQLite's builds it whole, PostgreSQL's by default
            // too) has just freed it; the allocator keeps such memory for the process unless asked
            // to give it back.
            if (rows->delivered >= 50000)
                malloc_trim(0);
        }
        if (owner) {
            --owner->d->reading;
            owner->readEnded(failed);
        }
    }

    // The connection is going: the result goes first, and nothing read stays readable.
    void detach()
    {
        rows.reset();
        owner = nullptr;
        reading = false;
    }

    ~Impl()
    {
        finish(false);
        if (owner) {
            auto &list = owner->d->cursors;
            list.erase(std::remove(list.begin(), list.end(), this), list.end());
        }
    }
};

void Transaction::Impl::detachCursors()
{
    for (Cursor::Impl *c : cursors)
        c->detach();
    cursors.clear();
    reading = 0;
}

Cursor::Cursor(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}
Cursor::~Cursor() = default;
Cursor::Cursor(Cursor &&) noexcept = default;
Cursor &Cursor::operator=(Cursor &&) noexcept = default;

bool Cursor::isValid() const { return d && d->rows; }

bool Cursor::isBlock() const { return isValid() && d->rows->typed(); }

const QVector<ColumnInfo> &Cursor::columns() const
{
    static const QVector<ColumnInfo> none;
    return isValid() ? d->rows->columns() : none;
}

bool Cursor::next()
{
    if (!isValid() || !d->reading)
        return false;
    Diagnosis why;
    const int got = d->rows->next(&why);
    if (got == 1) {
        ++d->rows->delivered;
        return true;
    }
    if (got < 0)
        d->owner->recordFailure(why);
    d->finish(got < 0);
    return false;
}

QVariant Cursor::value(int column) const
{
    if (!isValid() || column < 0 || column >= d->rows->columns().size())
        return {};
    return d->rows->value(column);
}

QVector<QVariant> Cursor::row() const
{
    QVector<QVariant> out;
    for (int i = 0; i < columns().size(); ++i)
        out << value(i);
    return out;
}

bool Cursor::isNull(int column) const
{
    if (!isValid() || column < 0 || column >= d->rows->columns().size())
        return true;
    return d->rows->isNull(column);
}

QStringView Cursor::text(int column) const
{
    if (!isValid() || column < 0 || column >= d->rows->columns().size())
        return {};
    return d->rows->text(column);
}

QByteArrayView Cursor::utf8(int column) const
{
    if (!isValid() || column < 0 || column >= d->rows->columns().size())
        return {};
    return d->rows->utf8(column);
}

bool Cursor::dateTime(int column, QDate *date, int *msecsOfDay) const
{
    if (!isValid() || column < 0 || column >= d->rows->columns().size())
        return false;
    return d->rows->dateTime(column, date, msecsOfDay);
}

bool Cursor::real(int column, double *v) const
{
    if (!isValid() || column < 0 || column >= d->rows->columns().size())
        return false;
    return d->rows->real(column, v);
}

bool Cursor::readRow(const CellWay *ways, CellValue *cells, int count) const
{
    if (!isBlock() || count < 0 || count > d->rows->columns().size())
        return false;
    d->rows->readRow(ways, cells, count);
    return true;
}

void Rows::readRow(const CellWay *ways, CellValue *cells, int count) const
{
    for (int c = 0; c < count; ++c)
        readCell(c, ways[c], cells[c]);
}

void Rows::readCell(int column, CellWay way, CellValue &cell) const
{
    switch (way) {
    case CellWay::Skip:
        break;
    case CellWay::Text:
        cell.present = !isNull(column);
        cell.utf8 = cell.present ? utf8(column) : QByteArrayView();
        cell.text = cell.present && cell.utf8.isNull() ? text(column) : QStringView();
        break;
    case CellWay::Real:
        cell.present = real(column, &cell.real);
        break;
    case CellWay::DateTime:
        cell.present = dateTime(column, &cell.date, &cell.msecsOfDay);
        break;
    }
}

// ---------------------------------------------------------------------------------------------

Transaction::Transaction() : d(std::make_unique<Impl>()) {}

Transaction::~Transaction()
{
    if (d->conn)
        d->conn->abandon();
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

// The server gave this transaction's statement up so that another workstation's could go on
// (two saves waiting on each other, or on rows the other changed meanwhile). The server's own
// report names processes and transactions; the user is told first what happened and that trying
// again is all it takes.
QString lostRaceReason(const QString &state)
{
    if (state == QLatin1String("40P01"))
        return QStringLiteral("与另一工作站的操作互相等待（死锁），数据库撤消了本次操作，请重试：");
    if (state == QLatin1String("40001"))
        return QStringLiteral("另一工作站同时修改了这些数据，数据库撤消了本次操作，请重试：");
    return {};
}

} // namespace

// A failure leaves the connection unusable as it stands when the link is gone (isLinkFailure:
// SQLSTATE class 08, PostgreSQL's 57P0x for a server shut down under it, a server that stopped
// answering) or its way says so: the driver's word that the connection is dead, or SQLite failing
// in a way after which it may have rolled the whole transaction back on its own or keeps its file
// read-only or unreadable until it opens it again.
// SQLite's driver then still believes in the transaction it began and would let every later
// statement commit on its own; through SQLite itself the next statement would begin a new
// transaction without the work before.
void Transaction::recordFailure(Diagnosis why)
{
    if (why.state.isEmpty())
        why.state = QStringLiteral("HY000");
    if (why.text.isEmpty())
        why.text = QStringLiteral("数据库驱动报告了错误，但没有说明原因");
    const int answerSeconds = d->way == Way::Pq ? d->pqSettings.limits.answerTimeout : 0;
    why.text.prepend(lostRaceReason(why.state));
    why.text.prepend(cancelledReason(why.state, answerSeconds));
    why.text.prepend(linkFailureReason(why.state, answerSeconds));
    if (isLinkFailure(why.state))
        noteLinkFailure(why.state);
    fail(why.text, why.state);
    const bool linkGone = isLinkFailure(why.state);
    if (d->wanted && (linkGone || (d->conn && d->conn->lostBy(why)))) {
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
    if (d->autoCommit || !d->conn || d->lost || d->wrote || d->reading > 0)
        return;
    // A transaction that only read has nothing to keep; after a failed read a rollback, so
    // that an engine that aborts the transaction on a failure runs the next statement again.
    Diagnosis why;
    if (!d->conn->end(!d->readFailed, &why)) {
        recordFailure(why);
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
    // The way is decided once, from one reading of the definition: a data source that reads as
    // SQLite's or PostgreSQL's never ends up with the driver manager because a later reading
    // came back empty.
    const datasource::Resolution resolved = datasource::resolve(conn);
    if (!resolved.problem.isEmpty()) {
        d->connectString.clear();
        fail(resolved.problem, QStringLiteral("IM002"));
        return -1;
    }
    d->way = Way::Odbc;
    bool read = true;
    if (resolved.engine == datasource::Engine::Sqlite && SQLiteDirect) {
        d->way = Way::Sqlite;
        read = sqlitedirect::settingsFor(conn, &d->liteSettings);
    } else if (resolved.engine == datasource::Engine::PostgreSQL && PostgreSQLDirect) {
        d->way = Way::Pq;
        read = pq::settingsFor(d->connectString, &d->pqSettings);
        d->pqSettings.limits = Limits;
    }
    if (!CreatesDatabaseFile) {
        d->liteSettings.create = false;
        // SQLite's driver reads the same wish from its own attribute.
        if (d->way == Way::Odbc && resolved.engine == datasource::Engine::Sqlite)
            d->connectString += QStringLiteral(";NoCreat=1");
    }
    if (!read) {
        d->connectString.clear();
        fail(QStringLiteral("数据源的定义在连接时改变了，未能连接，请重试"), QStringLiteral("IM002"));
        return -1;
    }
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
    Diagnosis why;
    switch (d->way) {
    case Way::Sqlite:
        d->conn = openSqlite(d->liteSettings, d->autoCommit, &why);
        break;
    case Way::Pq:
        d->conn = openPq(d->pqSettings, d->autoCommit, &why);
        break;
    case Way::Odbc:
        d->conn = openOdbc(d->connectString, d->autoCommit, &why);
        break;
    }
    if (!d->conn) {
        recordFailure(why);
        d->release();
        return -1;
    }
    d->dbmsName = d->conn->dbmsName();
    ++d->connections;
    // From now until the connection is released the rest of the program keeps its hands off
    // the database's files.
    platform::os::setDatabaseFiles(d.get(), databaseFiles());
    succeed();
    return 0;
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
    if (!d->lost && d->conn)
        return true;
    // Made again with the parameters it was first made with; a server that is still away fails
    // this statement with the driver's words. Within the same action of the user the statements
    // after it fail alike at once: each would wait on the server again, the user for all of them.
    if (d->refused && linkFailedInThisAction() && d->refusedBefore == linkFailureActionsOver()) {
        fail(d->refusal, d->refusalState);
        return false;
    }
    d->refused = false;
    if (reopen() == 0)
        return true;
    d->refused = true;
    d->refusedBefore = linkFailureActionsOver();
    d->refusal = SQLErrText;
    d->refusalState = SQLState;
    return false;
}

int Transaction::disconnect()
{
    if (!d->wanted) {
        fail(kNotConnected, QStringLiteral("08003"));
        return -1;
    }
    // Like closing a session: what is not committed is given up.
    if (d->conn)
        d->conn->abandon();
    d->release();
    d->wanted = d->lost = d->refused = false;
    d->spoiled.clear();
    d->connectString.clear();
    succeed();
    return 0;
}

bool Transaction::isConnected() const { return d->wanted; }

QString Transaction::dbmsName() const { return d->dbmsName; }

bool Transaction::locksRows() const { return d->conn && d->conn->locksRows(); }

int Transaction::lockRowsInKeyOrder(const QString &table, const QString &key)
{
    if (!ready())
        return -1;
    if (!d->conn->locksRows()) {
        succeed();
        return 0;
    }
    return execute(QStringLiteral("select %1 from %2 order by %1 for update").arg(key, table));
}

bool Transaction::isSQLiteDirect() const { return d->wanted && d->way == Way::Sqlite; }

bool Transaction::isPostgreSQLDirect() const { return d->wanted && d->way == Way::Pq; }

// The database's file with its write-ahead log, shared-memory index and rollback journal.
QStringList Transaction::databaseFiles() const
{
    const QString f = d->conn ? d->conn->databaseFile() : QString();
    if (f.isEmpty())
        return {};
    return {f, f + QStringLiteral("-wal"), f + QStringLiteral("-shm"), f + QStringLiteral("-journal")};
}

void Transaction::settle()
{
    d->wrote = d->readFailed = false;
    d->spoiled.clear();
    // Rolled back and in a known commit mode, the connection stays; a way that cannot say so has
    // its connection made anew at the next statement.
    if (d->conn && !d->lost && d->conn->settle())
        return;
    d->release();
    d->lost = true;
}

int Transaction::endTransaction(bool commit)
{
    if (!d->wanted) {
        fail(kNotConnected, QStringLiteral("08003"));
        return -1;
    }
    if (d->lost || !d->conn) {
        // What was written went with the connection, or with the engine's own rollback: a commit
        // of it stores nothing and says so, a rollback has nothing left to do.
        const QString lostWork = d->spoiled;
        const QString lostState = d->spoiledState;
        settle();
        if (commit && !lostWork.isEmpty()) {
            fail(lostWork, lostState);
            return -1;
        }
        succeed();
        return 0;
    }
    if (commit)
        d->unresolved = {};
    const CommitMark mark = commit ? d->conn->mark() : CommitMark{};
    Diagnosis why;
    if (!d->conn->end(commit, &why)) {
        recordFailure(why);
        const QString text = SQLErrText, state = SQLState;
        // The connection is left in a known state. A COMMIT the server refused has rolled the work
        // back; one whose answer the link lost may have been taken, and the server is asked.
        settle();
        if (commit && isLinkFailure(state))
            return resolveCommit(mark, why);
        if (commit) {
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

// The COMMIT may have reached the server and the link broken before its answer came back: the
// work is then stored, and a cashier told otherwise stores it a second time. Nothing is said
// before the server has been asked.
int Transaction::resolveCommit(const CommitMark &mark, const Diagnosis &lost)
{
    const QString text = SQLErrText, state = SQLState;
    switch (fateOf(mark)) {
    case CommitFate::Committed:
        succeed();
        return 0;
    case CommitFate::RolledBack:
        fail(text, state);
        return -1;
    case CommitFate::Unknown:
        break;
    }
    d->unresolved = mark;
    fail(linkFailureReason(QStringLiteral("08007")) + lost.text, QStringLiteral("08007"));
    return -1;
}

CommitMark Transaction::unresolvedCommit() const { return d->unresolved; }

CommitFate Transaction::fateOf(const CommitMark &mark)
{
    if (mark.isNull()) {
        fail(QStringLiteral("这个数据库无法查询一次提交的结果"), QStringLiteral("08007"));
        return CommitFate::Unknown;
    }
    if (!ready())
        return CommitFate::Unknown;
    Diagnosis why;
    const CommitFate fate = d->conn->fateOf(mark, &why);
    if (fate == CommitFate::Unknown) {
        // The link may have gone again while asking; a server that cannot tell has not lost it.
        if (isLinkFailure(why.state) && why.state != QLatin1String("08007"))
            recordFailure(why);
        else
            fail(why.text, why.state);
        return fate;
    }
    if (d->unresolved == mark)
        d->unresolved = {};
    succeed();
    return fate;
}

int Transaction::commit() { return endTransaction(true); }

bool Transaction::announces() const { return d->conn && !d->lost && d->conn->announces(); }

void Transaction::announceAtCommit(const QString &channel, const QString &what)
{
    if (d->conn && !d->lost)
        d->conn->announceAtCommit(channel, what);
}

int Transaction::listen(const QString &channel)
{
    if (!ready())
        return -1;
    Diagnosis why;
    if (!d->conn->listen(channel, &why)) {
        recordFailure(why);
        return -1;
    }
    d->listening.insert(channel, d->connections);
    succeed();
    return 0;
}

bool Transaction::announced(const QString &channel, QStringList *what)
{
    what->clear();
    const auto listened = d->listening.constFind(channel);
    if (listened == d->listening.cend())
        return false;
    if (!d->conn || d->lost || *listened != d->connections || !d->conn->takeAnnouncements(&d->heard)) {
        d->listening.remove(channel);
        return false;
    }
    for (auto it = d->heard.begin(); it != d->heard.end();) {
        if (it->first == channel) {
            what->append(it->second);
            it = d->heard.erase(it);
        } else {
            ++it;
        }
    }
    return true;
}

int Transaction::rollback() { return endTransaction(false); }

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

Cursor Transaction::select(const QString &sql, const QVariantList &params)
{
    auto impl = std::make_unique<Cursor::Impl>();
    if (!ready())
        return Cursor(std::move(impl));
    if (writes(sql))
        d->wrote = true;
    Diagnosis why;
    if (!d->conn->begin(&why)) {
        recordFailure(why);
        return Cursor(std::move(impl));
    }
    impl->owner = this;
    d->cursors.push_back(impl.get());
    impl->reading = true;
    ++d->reading;
    impl->rows = d->conn->select(sql, params, &why);
    if (!impl->rows) {
        // The driver's words are taken before the statement goes; then the read ends like any other.
        recordFailure(why);
        impl->finish(true);
        return Cursor(std::move(impl));
    }
    succeed();
    return Cursor(std::move(impl));
}

int Transaction::execute(const QString &sql, const QVariantList &params)
{
    if (!ready())
        return -1;
    // Counted before it runs: a failed write may still have changed something (or, on
    // PostgreSQL, spoiled the transaction) and must be ended by the caller.
    const bool write = writes(sql);
    if (write)
        d->wrote = true;
    Diagnosis why;
    if (!d->conn->begin(&why)) {
        recordFailure(why);
        return -1;
    }
    long rows = 0;
    int result = 0;
    if (d->conn->execute(sql, params, &rows, &why)) {
        succeed(rows);
    } else {
        recordFailure(why);
        result = -1;
    }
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
