// The program writes its values as "?" markers; on the libpq way they become PostgreSQL's $1,
// $2, ... Only markers the server itself would read as tokens may be numbered: a "?" inside a
// literal, a quoted or plain name, a comment or a dollar-quoted body is text. Each statement is
// also prepared on the test server, which must accept it and see as many parameters as were
// numbered.
#include "platform/db/pq_connection.h"
#include "platform/db/pq_statement_text.h"

#include <libpq-fe.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

using platform::db::pq::numberedMarkers;

struct Case {
    const char *what;
    QString sql;
    QString numbered;  // as sent to the server
    int parameters;
};

const Case kCases[] = {
    {"markers in order", QStringLiteral("select ?::int + ?, ?"), QStringLiteral("select $1::int + $2, $3"), 3},
    {"a literal", QStringLiteral("select '?', ?"), QStringLiteral("select '?', $1"), 1},
    {"a quote written twice in a literal", QStringLiteral("select 'it''s ?', ?"), QStringLiteral("select 'it''s ?', $1"), 1},
    {"a backslash in a plain literal is text", QStringLiteral("select '\\', ?, '?'"), QStringLiteral("select '\\', $1, '?'"), 1},
    {"an escaped quote in an E literal", QStringLiteral("select E'\\'', '?', ?"), QStringLiteral("select E'\\'', '?', $1"), 1},
    {"an escaped backslash ends an E literal", QStringLiteral("select e'\\\\', ?, '?'"), QStringLiteral("select e'\\\\', $1, '?'"), 1},
    {"a quote written twice in an E literal", QStringLiteral("select E'a''?', ?"), QStringLiteral("select E'a''?', $1"), 1},
    {"a quoted name", QStringLiteral("select 1 as \"a?\"\"b\", ?"), QStringLiteral("select 1 as \"a?\"\"b\", $1"), 1},
    {"a line comment", QStringLiteral("select ? -- ?\n, ?"), QStringLiteral("select $1 -- ?\n, $2"), 2},
    {"a line comment ended by a lone CR", QStringLiteral("select ? -- ?\r, ?"), QStringLiteral("select $1 -- ?\r, $2"), 2},
    {"a line comment at the end", QStringLiteral("select ? -- ?"), QStringLiteral("select $1 -- ?"), 1},
    {"a block comment", QStringLiteral("select /* ? */ ?/**/"), QStringLiteral("select /* ? */ $1/**/"), 1},
    {"a nested comment", QStringLiteral("select /* a /* b */ ? */ ?"), QStringLiteral("select /* a /* b */ ? */ $1"), 1},
    {"stars and slashes inside a comment", QStringLiteral("select /*/ ? **/ ?"), QStringLiteral("select /*/ ? **/ $1"), 1},
    {"a dollar-quoted body", QStringLiteral("select $$ ? $$, ?"), QStringLiteral("select $$ ? $$, $1"), 1},
    {"a tagged body holding another tag", QStringLiteral("select $t$ ? $$ ? $t$, ?"), QStringLiteral("select $t$ ? $$ ? $t$, $1"), 1},
    {"a tag of Chinese letters", QStringLiteral("select $标签$ ? $标签$, ?"), QStringLiteral("select $标签$ ? $标签$, $1"), 1},
    {"$ inside a name after a Chinese letter", QStringLiteral("select 1 as 名$$, ?, 2 as 名$x$"),
     QStringLiteral("select 1 as 名$$, $1, 2 as 名$x$"), 1},
    {"$ inside a name after a Latin letter", QStringLiteral("select 1 as x$$y$$, ?"), QStringLiteral("select 1 as x$$y$$, $1"), 1},
    {"a type name ending in e before its literal", QStringLiteral("select name'\\', ?"), QStringLiteral("select name'\\', $1"), 1},
    {"Chinese text and names", QStringLiteral("select '名?' as 姓名, ?"), QStringLiteral("select '名?' as 姓名, $1"), 1},
};

// Text the server would refuse: nothing after the opening is read as a marker, and nothing is
// lost from the text.
const Case kUnfinished[] = {
    {"a literal", QStringLiteral("select ?, 'a?"), QStringLiteral("select $1, 'a?"), 1},
    {"an E literal ending in a backslash", QStringLiteral("select ?, E'\\"), QStringLiteral("select $1, E'\\"), 1},
    {"a quoted name", QStringLiteral("select ?, \"a?"), QStringLiteral("select $1, \"a?"), 1},
    {"a nested comment closed once", QStringLiteral("select ? /* /* */ ?"), QStringLiteral("select $1 /* /* */ ?"), 1},
    {"a dollar-quoted body", QStringLiteral("select ?, $t$ ?"), QStringLiteral("select $1, $t$ ?"), 1},
    {"a lone dollar", QStringLiteral("select ?$"), QStringLiteral("select $1$"), 1},
};

struct PgConnDeleter {
    void operator()(PGconn *c) const { PQfinish(c); }
};

// A session on the test server, as the program opens one (texts in UTF-8).
std::unique_ptr<PGconn, PgConnDeleter> connectToServer(QString *error)
{
    const QString server = qEnvironmentVariable("QUILLON_TEST_PG");
    platform::db::pq::Settings s;
    if (server.isEmpty() || !platform::db::pq::settingsFor(server + QStringLiteral(";Database=postgres"), &s)) {
        *error = QStringLiteral("needs the test PostgreSQL server (QUILLON_TEST_PG, set by scripts/test)");
        return nullptr;
    }
    const QByteArray host = s.host.toUtf8(), port = s.port.toUtf8(), db = s.database.toUtf8(), user = s.user.toUtf8(),
                     password = s.password.toUtf8();
    const char *keys[] = {"host", "port", "dbname", "user", "password", "client_encoding", nullptr};
    const char *values[] = {host.constData(), port.constData(), db.constData(), user.constData(),
                            password.isEmpty() ? nullptr : password.constData(), "UTF8", nullptr};
    std::unique_ptr<PGconn, PgConnDeleter> conn(PQconnectdbParams(keys, values, 0));
    if (!conn || PQstatus(conn.get()) != CONNECTION_OK) {
        *error = QString::fromUtf8(conn ? PQerrorMessage(conn.get()) : "out of memory");
        return nullptr;
    }
    return conn;
}

TEST(PqMarkers, OnlyMarkersTheServerReadsAsTokensAreNumbered)
{
    QString error;
    auto conn = connectToServer(&error);
    ASSERT_TRUE(conn) << error.toStdString();
    int n = 0;
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.what);
        const QByteArray numbered = numberedMarkers(c.sql);
        EXPECT_EQ(QString::fromUtf8(numbered), c.numbered);

        const QByteArray name = "quillon_marker_" + QByteArray::number(++n);
        PGresult *prepared = PQprepare(conn.get(), name.constData(), numbered.constData(), 0, nullptr);
        EXPECT_EQ(PQresultStatus(prepared), PGRES_COMMAND_OK) << PQresultErrorMessage(prepared);
        PQclear(prepared);
        PGresult *described = PQdescribePrepared(conn.get(), name.constData());
        EXPECT_EQ(PQresultStatus(described), PGRES_COMMAND_OK) << PQresultErrorMessage(described);
        EXPECT_EQ(PQnparams(described), c.parameters) << "parameters the server sees";
        PQclear(described);
    }
}

TEST(PqMarkers, UnfinishedTextKeepsEveryByteAndNumbersNothingPastTheOpening)
{
    for (const Case &c : kUnfinished) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(QString::fromUtf8(numberedMarkers(c.sql)), c.numbered);
    }
}

// A select without values is read through the copy stream only where that reads what the
// statement reads and locks nothing more; anything else runs the plain way.
TEST(PqCopy, OnlyAPlainSelectIsReadThroughTheCopyStream)
{
    const std::pair<const char *, bool> cases[] = {
        {"select xlh, rq from sfsj order by rq, xlh", true},
        {"  \n SELECT 1 -- a comment at the end", true},
        {"select k from v where t = 'for update'", false},  // told apart by its words: the plain way
        {"select k from v for update", false},
        {"select k from v where k = 'a' FOR  UPDATE NOWAIT", false},
        {"select k from v for share", false},
        {"select k from v for no key update", false},
        {"select k from v for key share", false},
        {"select k into w from v", false},
        {"select 1; select 2", false},
        {"insert into v (k) values ('a')", false},
        {"update v set k = 'b'", false},
        {"with x as (select 1) select * from x", false},
        {"selectx from v", false},
    };
    for (const auto &[sql, copied] : cases) {
        SCOPED_TRACE(sql);
        EXPECT_EQ(platform::db::pq::copyable(QByteArray(sql)), copied);
    }
}

} // namespace
