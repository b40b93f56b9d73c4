// The libpq way: a PostgreSQL data source reached through PostgreSQL's own client library. Rows
// come one at a time as the server sends them, so a large result is never held whole: a select
// through the server's copy stream, one line a row, any other statement in single-row mode.
// Values arrive as the server's text either way and are read by type from it. A server across a
// network makes every wait for it count, so a statement goes in one message with whatever opens
// and closes it (the transaction's BEGIN, its savepoint) and waits for the server once.
#include "platform/db/pq_connection.h"
#include "platform/db/data_source.h"
#include "platform/db/pq_rows.h"
#include "platform/db/pq_statement_text.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QTime>

#include <libpq-fe.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace platform::db {

namespace pq {

bool settingsFor(const QString &connectString, Settings *out)
{
    auto isPostgresDriver = [](const QString &driver) { return datasource::engineOf(driver) == datasource::Engine::PostgreSQL; };
    QHash<QString, QString> attrs = datasource::attributesOf(connectString);
    QString driver = attrs.value(QStringLiteral("driver"));
    const QString dsn = attrs.value(QStringLiteral("dsn"));
    if (driver.isEmpty() && !dsn.isEmpty()) {
        driver = datasource::profile(dsn, "Driver", "odbc.ini");
        if (!isPostgresDriver(driver))
            return false;
        // The definition's keys as the driver names them, under the names a string may use.
        const struct { const char *key; const char *as; } keys[] = {
            {"Servername", "servername"}, {"Port", "port"}, {"Database", "database"},
            {"Username", "username"}, {"Password", "password"}, {"SSLmode", "sslmode"},
        };
        for (const auto &k : keys) {
            const QString as = QString::fromLatin1(k.as);
            if (!attrs.contains(as))
                attrs.insert(as, datasource::profile(dsn, k.key, "odbc.ini"));
        }
    } else if (!isPostgresDriver(driver)) {
        return false;
    }
    auto first = [&](std::initializer_list<const char *> names) {
        for (const char *n : names) {
            const QString v = attrs.value(QString::fromLatin1(n));
            if (!v.isEmpty())
                return v;
        }
        return QString();
    };
    Settings s;
    s.host = first({"servername", "server"});
    s.port = first({"port"});
    s.database = first({"database", "db"});
    s.user = first({"uid", "username", "user"});
    s.password = first({"pwd", "password"});
    s.sslMode = first({"sslmode"});
    *out = s;
    return true;
}

} // namespace pq

namespace {

using namespace pq;

// Values bound as the server's text, with the types the ODBC way binds them as; a text goes
// untyped, so the server reads it as whatever its place asks for.
struct Params {
    std::vector<QByteArray> texts;
    std::vector<Oid> types;
    std::vector<const char *> values;

    explicit Params(const QVariantList &params)
    {
        const auto n = std::size_t(params.size());
        texts.resize(n);
        types.assign(n, 0);
        values.assign(n, nullptr);
        for (std::size_t i = 0; i < n; ++i) {
            const QVariant &v = params.at(qsizetype(i));
            if (v.isNull() || !v.isValid())
                continue;
            switch (v.typeId()) {
            case QMetaType::Double:
            case QMetaType::Float:
                types[i] = Float8Oid;
                texts[i] = QByteArray::number(v.toDouble(), 'g', 17);
                break;
            case QMetaType::Int: case QMetaType::UInt: case QMetaType::Long: case QMetaType::ULong:
            case QMetaType::LongLong: case QMetaType::ULongLong: case QMetaType::Short:
            case QMetaType::UShort: case QMetaType::Bool:
                types[i] = Int8Oid;
                texts[i] = QByteArray::number(v.toLongLong());
                break;
            case QMetaType::QDate:
            case QMetaType::QDateTime: {
                // Dates travel as date-times at 00:00:00 with their milliseconds, the one stored form.
                const QDateTime dt = v.typeId() == QMetaType::QDate ? QDateTime(v.toDate(), QTime(0, 0)) : v.toDateTime();
                types[i] = TimestampOid;
                texts[i] = dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1();
                break;
            }
            default:
                texts[i] = v.toString().toUtf8();
                break;
            }
            values[i] = texts[i].constData();
        }
    }
};

// Asks the server, on a connection of its own, to cancel what `conn` runs. The asking never waits:
// a server that cannot be reached would hold the asker as long as TCP tries, so it runs on a
// thread of its own, which keeps what it needs.
std::function<void()> cancelRequest(PGconn *conn)
{
    std::shared_ptr<PGcancel> cancel(PQgetCancel(conn), PQfreeCancel);
    if (!cancel)
        return {};
    return [cancel] {
        std::thread([cancel] {
            char error[256];
            PQcancel(cancel.get(), error, sizeof error);
        }).detach();
    };
}

class PqConnection final : public Connection, public PqSession {
public:
    PqConnection(PGconn *conn, bool autoCommit, int answerTimeout)
        : PqSession(conn, answerTimeout, cancelRequest(conn)), m_autoCommit(autoCommit) {}
    ~PqConnection() override
    {
        m_watch.stop();
        forgetDescriptions();
        PQfinish(m_conn);
    }

    QString dbmsName() const override { return QStringLiteral("PostgreSQL"); }
    bool locksRows() const override { return true; }

    // No BEGIN is sent on its own: the first statement that writes carries it (see frameFor).

    std::unique_ptr<Rows> select(const QString &sql, const QVariantList &params, Diagnosis *why) override
    {
        const auto waiting = this->waiting();
        park();
        const bool write = writes(sql);
        const QByteArray text = pq::numberedMarkers(sql);
        if (!write && pq::copyable(text)) {
            if (auto rows = selectByCopy(sql, text, params))
                return rows;
        }
        const Params p(params);
        if (!send(frameFor(write), text, p, why))
            return nullptr;
        PQsetSingleRowMode(m_conn);
        PGresult *first = PQgetResult(m_conn);
        const ExecStatusType status = first ? PQresultStatus(first) : PGRES_FATAL_ERROR;
        if (status != PGRES_SINGLE_TUPLE && status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
            *why = diagnose(first);
            PQclear(first);
            discard();
            statementEnded(true);
            return nullptr;
        }
        auto rows = std::make_unique<PqRows>(this, first, true);
        m_streaming = rows.get();
        return rows;
    }

    // A select is read through the server's copy stream, which sends each row as a line of text:
    // single-row mode makes a whole result of each row, which costs the client several times the
    // work of the row itself. The texts are the same. Its values are written into the text as
    // literals the server's own escaping makes (the stream takes no bound values), typed as they
    // would have been bound. The columns come from a description of the same text, asked for in
    // the same message the first time and kept for the connection's life. Null, with nothing
    // left running and the transaction as it was, when the stream cannot be opened: the statement
    // then runs the plain way, which reports its failure.
    std::unique_ptr<PqStream> selectByCopy(const QString &sql, const QByteArray &numbered, const QVariantList &params)
    {
        const Frame frame = frameFor(false);
        const QByteArray text = params.isEmpty() ? numbered : withLiterals(sql, params);
        if (text.isEmpty())
            return nullptr;
        // The columns depend on the text and on the types its values are written in, not on the
        // values themselves.
        QByteArray key = numbered;
        for (const Oid type : Params(params).types)
            key.append('\0').append(QByteArray::number(type));
        const auto known = m_described.constFind(key);
        const bool describe = known == m_described.cend();
        // The server parses a whole message before it runs any of it: a text it cannot parse
        // would fail the savepoint with it and spoil the transaction. Inside a transaction, then,
        // only a text the server has parsed before goes this way.
        if (describe && frame.savepoint)
            return nullptr;
        if (describe && m_described.size() >= kDescriptionsKept)
            forgetDescriptions();
        // A newline before each closing parenthesis, after a comment that ends the text.
        QByteArray message;
        if (frame.savepoint)
            message += "SAVEPOINT quillon_statement;\n";
        if (describe)
            message += "SELECT * FROM (\n" + text + "\n) quillon_described LIMIT 0;\n";
        message += "COPY (\n" + text + "\n) TO STDOUT";
        if (frame.savepoint)
            message += ";\nRELEASE SAVEPOINT quillon_statement";
        begins(frame, frame.savepoint);
        bool ok = PQsendQuery(m_conn, message.constData());
        if (ok && frame.savepoint)
            ok = commandDone(PQgetResult(m_conn));
        const PGresult *described = describe ? nullptr : known.value();
        if (ok && describe) {
            PGresult *r = PQgetResult(m_conn);
            ok = PQresultStatus(r) == PGRES_TUPLES_OK;
            if (ok)
                described = *m_described.insert(key, r);
            else
                PQclear(r);
        }
        PGresult *opened = ok ? PQgetResult(m_conn) : nullptr;
        ok = ok && PQresultStatus(opened) == PGRES_COPY_OUT;
        PQclear(opened);
        if (!ok) {
            forgetDescription(key);
            discard();
            statementEnded(true);
            return nullptr;
        }
        auto rows = std::make_unique<PqCopyRows>(this, described, key);
        m_streaming = rows.get();
        return rows;
    }

    bool execute(const QString &sql, const QVariantList &params, long *rows, Diagnosis *why) override
    {
        const auto waiting = this->waiting();
        park();
        const Frame frame = frameFor(writes(sql));
        if (params.isEmpty())
            return executeScript(sql, frame, rows, why);
        const Params p(params);
        if (!send(frame, pq::numberedMarkers(sql), p, why))
            return false;
        PGresult *r = PQgetResult(m_conn);
        const ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
        const bool done = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_EMPTY_QUERY;
        if (done)
            *rows = std::atol(PQcmdTuples(r));
        else
            *why = diagnose(r);
        PQclear(r);
        discard();
        statementEnded(!done);
        return done;
    }

    bool end(bool commit, Diagnosis *why) override
    {
        const auto waiting = this->waiting();
        park();
        std::vector<std::pair<QString, QString>> announce;
        announce.swap(m_announce);
        if (PQtransactionStatus(m_conn) == PQTRANS_IDLE)
            return true;
        // What is announced goes in the COMMIT's message: the listeners hear of it once it is
        // stored, and the announcing costs no turn of its own.
        QByteArray message;
        for (const auto &[channel, what] : commit ? announce : decltype(announce){}) {
            const QByteArray c = channel.toUtf8(), w = what.toUtf8();
            char *name = PQescapeIdentifier(m_conn, c.constData(), std::size_t(c.size()));
            char *text = PQescapeLiteral(m_conn, w.constData(), std::size_t(w.size()));
            if (name && text)
                message.append("NOTIFY ").append(name).append(", ").append(text).append(";\n");
            PQfreemem(name);
            PQfreemem(text);
        }
        message.append(commit ? "COMMIT" : "ROLLBACK");
        const bool done = command(message.constData(), why, commit);
        if (done)
            m_xid = 0;
        return done;
    }

    bool announces() const override { return true; }

    void announceAtCommit(const QString &channel, const QString &what) override { m_announce.emplace_back(channel, what); }

    bool listen(const QString &channel, Diagnosis *why) override
    {
        const auto waiting = this->waiting();
        park();
        // LISTEN inside a transaction would only count from its commit, and be lost with a rollback.
        if (PQtransactionStatus(m_conn) != PQTRANS_IDLE) {
            *why = {QStringLiteral("cannot listen inside a transaction"), QStringLiteral("25001"), 0};
            return false;
        }
        const QByteArray c = channel.toUtf8();
        char *name = PQescapeIdentifier(m_conn, c.constData(), std::size_t(c.size()));
        if (!name) {
            *why = diagnose(nullptr);
            return false;
        }
        const QByteArray sql = QByteArray("LISTEN ") + name;
        PQfreemem(name);
        return command(sql.constData(), why);
    }

    bool takeAnnouncements(QList<std::pair<QString, QString>> *out) override
    {
        // Rows on their way are read first: what follows them is read with them.
        park();
        // A server that stops sends its last words and closes: the first read takes the words,
        // only a second one meets the end, and a link already gone is not worth trusting.
        if (PQconsumeInput(m_conn) == 0 || PQconsumeInput(m_conn) == 0)
            return false;
        while (PGnotify *n = PQnotifies(m_conn)) {
            out->append({QString::fromUtf8(n->relname), QString::fromUtf8(n->extra)});
            PQfreemem(n);
        }
        return PQstatus(m_conn) == CONNECTION_OK;
    }

    bool settle() override
    {
        Diagnosis ignored;
        return end(false, &ignored) && PQtransactionStatus(m_conn) == PQTRANS_IDLE;
    }

    CommitMark mark() const override
    {
        if (m_xid == 0 || PQtransactionStatus(m_conn) == PQTRANS_IDLE)
            return {};
        return {m_xid, PQbackendPID(m_conn)};
    }

    // The server keeps what became of every recent transaction. One still in progress was left
    // behind by a link the server has not seen go (a stalled line sends no end): the session that
    // ran it is ours and nobody waits on it, so it is ended as the server would end it once it
    // noticed - a transaction whose COMMIT the server took finishes committing first, one whose
    // COMMIT never arrived is rolled back - and the server is asked again.
    CommitFate fateOf(const CommitMark &mark, Diagnosis *why) override
    {
        const auto waiting = this->waiting();
        park();
        const QByteArray xid = QByteArray::number(mark.xid);
        const QByteArray pid = QByteArray::number(mark.pid);
        auto ask = [&](const char *sql, const QByteArray &second, QByteArray *answer) {
            const char *values[] = {xid.constData(), second.constData()};
            PGresult *r = PQexecParams(m_conn, sql, second.isNull() ? 1 : 2, nullptr, values, nullptr, nullptr, 0);
            const bool done = PQresultStatus(r) == PGRES_TUPLES_OK;
            if (!done)
                *why = diagnose(r);
            else if (answer)
                *answer = PQntuples(r) == 1 && !PQgetisnull(r, 0, 0) ? QByteArray(PQgetvalue(r, 0, 0)) : QByteArray();
            PQclear(r);
            return done;
        };
        const char *status = "SELECT txid_status($1::bigint)";
        QByteArray answer;
        if (!ask(status, {}, &answer))
            return CommitFate::Unknown;
        if (answer == "in progress") {
            // Only the session that still runs this very transaction: its process number could
            // have gone to another session since.
            const char *end = "SELECT pg_terminate_backend(pid) FROM pg_stat_activity"
                              " WHERE pid = $2::int AND backend_xid = ($1::bigint % 4294967296)::text::xid";
            if (!ask(end, pid, nullptr))
                return CommitFate::Unknown;
            for (int tries = 0; answer == "in progress" && tries < kEndingWaits; ++tries) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                if (!ask(status, {}, &answer))
                    return CommitFate::Unknown;
            }
        }
        if (answer == "committed")
            return CommitFate::Committed;
        if (answer == "aborted")
            return CommitFate::RolledBack;
        *why = {QStringLiteral("the server says of transaction %1: %2")
                    .arg(mark.xid)
                    .arg(answer.isNull() ? QStringLiteral("nothing") : QString::fromUtf8(answer)),
                QStringLiteral("08007"), 0};
        return CommitFate::Unknown;
    }

    bool lostBy(const Diagnosis &) override { return PQstatus(m_conn) == CONNECTION_BAD; }

    Diagnosis diagnose(const PGresult *r) const override
    {
        Diagnosis out;
        const char *state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
        const char *text = r ? PQresultErrorMessage(r) : nullptr;
        out.text = QString::fromUtf8(text && *text ? text : PQerrorMessage(m_conn)).trimmed();
        if (state && *state)
            out.state = QString::fromLatin1(state);
        else
            out.state = PQstatus(m_conn) == CONNECTION_BAD ? QStringLiteral("08S01") : QStringLiteral("HY000");
        if (m_watch.fired()) {
            out.state = QStringLiteral("HYT01");
            out.text = QStringLiteral("no answer from the server for %1 s, nor to the request to cancel: ").arg(m_watch.limitSeconds()) + out.text;
        } else if (m_watch.cancelled() && out.state == QLatin1String("57014")) {
            out.state = QStringLiteral("HYT00");
            out.text = QStringLiteral("no answer from the server for %1 s, the statement cancelled: ").arg(m_watch.limitSeconds()) + out.text;
        }
        return out;
    }

    // The running statement has sent its last result: what its frame left open is closed. A
    // failed statement takes back only itself, as the ODBC driver has it: the work before it in
    // the transaction stays, and the next statement runs (PostgreSQL would otherwise refuse every
    // statement until the rollback); a statement that was to begin the transaction takes the
    // transaction back with it.
    void statementEnded(bool failed) override
    {
        finishPipeline();
        const Frame frame = m_frame;
        m_frame = {};
        const bool aborted = PQtransactionStatus(m_conn) == PQTRANS_INERROR;
        const char *closing = nullptr;
        if (frame.savepoint && (failed || aborted))
            closing = "ROLLBACK TO SAVEPOINT quillon_statement; RELEASE SAVEPOINT quillon_statement";
        else if (frame.savepoint && !m_released)
            closing = "RELEASE SAVEPOINT quillon_statement";
        else if (frame.begin && (failed || aborted))
            closing = "ROLLBACK";
        if (closing)
            PQclear(PQexec(m_conn, closing));
    }

    void discard() override
    {
        while (PGresult *r = PQgetResult(m_conn))
            PQclear(r);
    }

    void forgetDescription(const QByteArray &key) override
    {
        if (PGresult *described = m_described.take(key))
            PQclear(described);
    }

private:
    // What goes to the server with a statement, in the same message: the BEGIN of a transaction
    // the statement opens, or the savepoint it runs under inside one.
    struct Frame {
        bool begin = false;
        bool savepoint = false;
    };

    // With AutoCommit off the driver keeps a transaction from the first statement to the
    // caller's commit or rollback. A read while nothing is written has nothing to keep and is
    // ended at once by the transaction's rules, so it runs as a statement of its own; the first
    // statement that writes begins the transaction. Inside a transaction each statement runs
    // under a savepoint of its own, released when it has run and rolled back to when it failed.
    Frame frameFor(bool write) const
    {
        if (m_autoCommit)
            return {};
        if (PQtransactionStatus(m_conn) == PQTRANS_IDLE)
            return {write, false};
        return {false, true};
    }

    void begins(const Frame &frame, bool releaseSent)
    {
        m_frame = frame;
        m_released = releaseSent;
    }

    // Sends one statement with its frame in one go (libpq's pipeline mode: each statement of it
    // parsed and run on its own, a failure skipping what follows until the pipeline's end), and
    // reads the frame's opening result. False, with *why and the frame closed, when the statement
    // never ran.
    bool send(const Frame &frame, const QByteArray &text, const Params &p, Diagnosis *why)
    {
        begins(frame, false);
        const bool framed = frame.begin || frame.savepoint;
        const char *opening = frame.begin ? "BEGIN" : "SAVEPOINT quillon_statement";
        m_pipeline = framed && PQenterPipelineMode(m_conn) == 1;
        // Not in pipeline mode (which only a busy connection refuses, and park() leaves none) the
        // frame's opening goes alone.
        if (framed && !m_pipeline && !(frame.begin ? beginAlone(why) : command(opening, why))) {
            m_frame = {};
            return false;
        }
        auto sendCommand = [&](const char *sql) { return PQsendQueryParams(m_conn, sql, 0, nullptr, nullptr, nullptr, nullptr, 0) == 1; };
        bool sent = !m_pipeline || sendCommand(opening);
        if (sent && m_pipeline && frame.begin)
            sent = sendCommand(kTakeXid);
        sent = sent && PQsendQueryParams(m_conn, text.constData(), int(p.values.size()), p.types.data(), p.values.data(),
                                         nullptr, nullptr, 0) == 1;
        if (sent && m_pipeline && frame.savepoint)
            m_released = sent = sendCommand("RELEASE SAVEPOINT quillon_statement");
        sent = sent && (!m_pipeline || PQpipelineSync(m_conn) == 1);
        if (!sent) {
            *why = diagnose(nullptr);
            statementEnded(true);
            return false;
        }
        if (!m_pipeline)
            return true;
        PGresult *opened = PQgetResult(m_conn);
        if (PQresultStatus(opened) != PGRES_COMMAND_OK) {
            *why = diagnose(opened);
            PQclear(opened);
            statementEnded(true);
            return false;
        }
        commandDone(opened);
        if (frame.begin) {
            PGresult *xid = PQgetResult(m_conn);
            const bool taken = takeXid(xid);
            if (!taken)
                *why = diagnose(xid);
            commandDone(xid);
            if (!taken) {
                statementEnded(true);
                return false;
            }
        }
        return true;
    }

    // The transaction's id, taken in the same message as the BEGIN (kTakeXid): what a new
    // connection asks the server about when the answer to the COMMIT never came. A transaction
    // whose id could not be taken is not begun.
    static constexpr const char *kTakeXid = "SELECT txid_current()";
    bool takeXid(const PGresult *r)
    {
        m_xid = 0;
        if (PQresultStatus(r) != PGRES_TUPLES_OK || PQntuples(r) != 1 || PQgetisnull(r, 0, 0))
            return false;
        m_xid = std::atoll(PQgetvalue(r, 0, 0));
        return m_xid != 0;
    }

    bool beginAlone(Diagnosis *why)
    {
        PGresult *r = PQexec(m_conn, "BEGIN; SELECT txid_current()");
        const bool done = takeXid(r);
        if (!done)
            *why = diagnose(r);
        PQclear(r);
        return done;
    }

    // A command's result taken and its end read: whether it ran.
    bool commandDone(PGresult *r)
    {
        const bool done = r && PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        if (m_pipeline)
            // Each statement of a pipeline ends with a null of its own.
            PQclear(PQgetResult(m_conn));
        return done;
    }

    // The pipeline's results after the statement's own, to its end; then the connection leaves
    // pipeline mode. A link that broke sends no end: two nulls in a row are all it gives.
    void finishPipeline()
    {
        if (!m_pipeline)
            return;
        m_pipeline = false;
        for (int nulls = 0; nulls < 2;) {
            PGresult *r = PQgetResult(m_conn);
            if (!r) {
                if (PQstatus(m_conn) == CONNECTION_BAD)
                    break;
                ++nulls;
                continue;
            }
            nulls = 0;
            const ExecStatusType status = PQresultStatus(r);
            PQclear(r);
            if (status == PGRES_PIPELINE_SYNC)
                break;
            // A release skipped after a failure.
            if (status != PGRES_COMMAND_OK)
                m_released = false;
        }
        PQexitPipelineMode(m_conn);
    }

    // A statement without values: the text may hold several statements, as a script does, and
    // goes as one message. Its savepoint goes alone before it: the server parses a whole message
    // first, and a script it cannot parse would leave the transaction spoilt with no savepoint.
    bool executeScript(const QString &sql, const Frame &frame, long *rows, Diagnosis *why)
    {
        if (frame.savepoint && !command("SAVEPOINT quillon_statement", why))
            return false;
        begins(frame, frame.savepoint);
        QByteArray message = sql.toUtf8();
        if (frame.begin)
            message.prepend(QByteArray("BEGIN;\n") + kTakeXid + ";\n");
        if (frame.savepoint)
            message += "\n;RELEASE SAVEPOINT quillon_statement";
        bool done = PQsendQuery(m_conn, message.constData());
        if (!done)
            *why = diagnose(nullptr);
        std::vector<PGresult *> results;
        while (PGresult *r = done ? PQgetResult(m_conn) : nullptr)
            results.push_back(r);
        // The frame's own results are not the statement's.
        std::size_t first = frame.begin ? 2 : 0, last = results.size();
        for (std::size_t i = 0; i < results.size() && done; ++i) {
            const ExecStatusType status = PQresultStatus(results[i]);
            if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_EMPTY_QUERY) {
                *why = diagnose(results[i]);
                done = false;
                last = i + 1;
            }
        }
        if (done && frame.begin && (results.size() < 2 || !takeXid(results[1]))) {
            *why = diagnose(results.size() < 2 ? nullptr : results[1]);
            done = false;
        }
        if (done && frame.savepoint && last > first)
            --last;
        *rows = done && last > first ? std::atol(PQcmdTuples(results[last - 1])) : 0;
        for (PGresult *r : results)
            PQclear(r);
        statementEnded(!done);
        return done;
    }

    // The values written as literals in the text, typed as Params binds them; empty when they
    // cannot be (a value the server's escaping refuses, or markers and values that differ in
    // number).
    QByteArray withLiterals(const QString &sql, const QVariantList &params) const
    {
        const Params p(params);
        bool ok = true;
        std::size_t markers = 0;
        const QByteArray text = pq::markersReplaced(sql, [&](QByteArray &out, int number) {
            const auto i = std::size_t(number) - 1;
            markers = std::size_t(number);
            if (i >= p.values.size()) {
                ok = false;
            } else if (!p.values[i]) {
                out += "NULL";
            } else if (char *literal = PQescapeLiteral(m_conn, p.texts[i].constData(), std::size_t(p.texts[i].size()))) {
                const Oid type = p.types[i];
                const char *name = type == Float8Oid ? "float8" : type == Int8Oid ? "int8" : type == TimestampOid ? "timestamp" : nullptr;
                if (name)
                    out.append('(').append(literal).append("::").append(name).append(')');
                else
                    out.append(literal);
                PQfreemem(literal);
            } else {
                ok = false;
            }
        });
        return ok && markers == p.values.size() ? text : QByteArray();
    }

    void forgetDescriptions()
    {
        for (PGresult *described : std::as_const(m_described))
            PQclear(described);
        m_described.clear();
    }

    // Before another statement: rows still streaming are read aside first.
    void park()
    {
        if (m_streaming) {
            PqStream *rows = m_streaming;
            m_streaming = nullptr;
            rows->drain();
        }
    }

    // `commits`: the text ends in a COMMIT, whose answer is the one read.
    bool command(const char *sql, Diagnosis *why, bool commits = false)
    {
        PGresult *r = PQexec(m_conn, sql);
        const bool done = r && PQresultStatus(r) == PGRES_COMMAND_OK;
        if (!done)
            *why = diagnose(r);
        // A COMMIT of a transaction that a failure aborted rolls it back and says "ROLLBACK".
        else if (commits && std::strcmp(PQcmdStatus(r), "ROLLBACK") == 0) {
            *why = {QStringLiteral("ERROR:  current transaction is aborted, commands ignored until end of transaction block"),
                    QStringLiteral("25P02"), 0};
            PQclear(r);
            return false;
        }
        PQclear(r);
        return done;
    }

    // How many tenths of a second a session ended for fateOf() is given to go.
    static constexpr int kEndingWaits = 50;

    // The descriptions of the statements read through the copy stream, by their numbered text and
    // their values' types; a program runs a few hundred such statements.
    static constexpr qsizetype kDescriptionsKept = 512;
    QHash<QByteArray, PGresult *> m_described;

    bool m_autoCommit;
    Frame m_frame;                      // the running statement's
    bool m_released = false;            // its savepoint's release went with it
    bool m_pipeline = false;            // its results come through a pipeline
    qint64 m_xid = 0;                   // the open transaction's id (kTakeXid), 0 outside one
    std::vector<std::pair<QString, QString>> m_announce;  // to go with the COMMIT
};

} // namespace

std::unique_ptr<Connection> openPq(const pq::Settings &settings, bool autoCommit, Diagnosis *why)
{
    std::vector<QByteArray> keys, values;
    auto add = [&](const char *key, const QString &value) {
        if (!value.isEmpty()) {
            keys.emplace_back(key);
            values.push_back(value.toUtf8());
        }
    };
    add("host", settings.host);
    add("port", settings.port);
    add("dbname", settings.database);
    add("user", settings.user);
    add("password", settings.password);
    add("sslmode", settings.sslMode);
    // Texts in UTF-8 and dates in the ISO form the values are read in, whatever the server's own
    // settings say.
    add("client_encoding", QStringLiteral("UTF8"));
    add("options", QStringLiteral("-c DateStyle=ISO,YMD -c IntervalStyle=postgres"));
    // A server that does not answer, or a link that went silent, is given up in bounded time
    // (LinkLimits); 0 keeps the system's own.
    const LinkLimits &limits = settings.limits;
    auto seconds = [&](const char *key, int value, int scale = 1) {
        if (value > 0)
            add(key, QString::number(qint64(value) * scale));
    };
    seconds("connect_timeout", limits.connectTimeout);
    add("keepalives", QStringLiteral("1"));
    seconds("keepalives_idle", limits.keepalivesIdle);
    seconds("keepalives_interval", limits.keepalivesInterval);
    seconds("keepalives_count", limits.keepalivesCount);
    seconds("tcp_user_timeout", limits.tcpUserTimeout, 1000);
    std::vector<const char *> k, v;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        k.push_back(keys[i].constData());
        v.push_back(values[i].constData());
    }
    k.push_back(nullptr);
    v.push_back(nullptr);
    PGconn *conn = PQconnectdbParams(k.data(), v.data(), 0);
    if (!conn || PQstatus(conn) != CONNECTION_OK) {
        // As the ODBC driver says it: a connection that could not be made.
        why->text = QString::fromUtf8(conn ? PQerrorMessage(conn) : "out of memory").trimmed();
        why->state = QStringLiteral("08001");
        // The server was reached and refused the login: it asked for a password none was set for,
        // or the one sent (or the database named with it) did not do.
        if (conn && PQconnectionNeedsPassword(conn))
            why->state = QStringLiteral("28000");
        else if (conn && PQconnectionUsedPassword(conn))
            why->state = QStringLiteral("28P01");
        PQfinish(conn);
        return nullptr;
    }
    return std::make_unique<PqConnection>(conn, autoCommit, settings.limits.answerTimeout);
}

} // namespace platform::db
