// The windows a cashier opens most, on PostgreSQL (the server scripts/bench starts, in
// QUILLON_TEST_PG) across a slow link: the tests' loopback proxy holds every chunk 5 ms in each
// direction, as a county network or a VPN to a central server would, and counts the client's
// turns (the client speaking again after the server answered). The demo database; the program
// connected through the proxy before the window opens. Beside each window, psql running the same
// statements through the same proxy, each statement on its own (the frame the program sends with a
// statement, its BEGIN, savepoint or the copy stream's wrapping, left out; the values as the
// server logged them), its own connection included.
//   rt_<window>_turns             client turns from the window's opening until its posted opening
//                                 has run (goal: w_sj at most 30, w_sjgl and w_dw at most 10)
//   rt_<window>_felt_seconds      the seconds the same took
//   rt_<window>_statements        the statements the server ran for it
//   rt_<window>_psql_turns        psql's client turns for those statements
//   rt_<window>_psql_seconds      psql's seconds for them
// The statements are read from the server's log (QUILLON_BENCH_PG_LOG, which scripts/bench sets);
// without it the psql figures are left out.
#include "bench/bench_support.h"
#include "tests/proxy/test_proxy.h"
#include "platform/ui/scripted_responder.h"
#include "receipt_admin/w_sjgl.h"
#include "receipts/today.h"
#include "receipts/w_sj.h"
#include "reference/w_dw.h"
#include "utility/globals.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {

QString attribute(const QString &connect, const char *key)
{
    return QRegularExpression(QStringLiteral("(?:^|;)%1=([^;]*)").arg(QString::fromLatin1(key)), QRegularExpression::CaseInsensitiveOption)
        .match(connect)
        .captured(1);
}

// The server log's length now, so that what a window makes the server log can be read after it.
qint64 logLength(const QString &log) { return QFileInfo(log).size(); }

// The statements the server logged after `from`, as psql would send them: the program's frame
// (BEGIN, savepoints, the commit of a read) left out, a statement read through the copy stream
// as its select, a statement with values with the values the server logged put in its markers.
QStringList loggedStatements(const QString &log, qint64 from)
{
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(from))
        return {};
    const QString text = QString::fromUtf8(file.readAll());
    // An entry starts with its time; its further lines with a tab.
    static const QRegularExpression entryStart(QStringLiteral("\n(?=\\d{4}-\\d\\d-\\d\\d )"));
    static const QRegularExpression logged(QStringLiteral("LOG:  (statement|execute [^:]*): (.*)$"),
                                           QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression parameters(QStringLiteral("DETAIL:  parameters: (.*)$"), QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression parameter(QStringLiteral("\\$(\\d+) = (NULL|'(?:[^']|'')*')"));
    static const QRegularExpression copied(QStringLiteral("COPY \\(\n(.*)\n\\) TO STDOUT"), QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression frame(QStringLiteral("^(BEGIN|COMMIT|ROLLBACK|SAVEPOINT|RELEASE|ROLLBACK TO)\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    bool lastExecuted = false;
    for (QString entry : text.split(entryStart)) {
        entry.replace(QStringLiteral("\n\t"), QStringLiteral("\n"));
        // A statement's values come in an entry of their own after it.
        if (const auto p = parameters.match(entry); p.hasMatch() && lastExecuted && !out.isEmpty()) {
            QHash<QString, QString> values;
            auto it = parameter.globalMatch(p.captured(1));
            while (it.hasNext()) {
                const auto v = it.next();
                values.insert(v.captured(1), v.captured(2));
            }
            QString &statement = out.last();
            QString filled;
            qsizetype at = 0;
            auto markers = QRegularExpression(QStringLiteral("\\$(\\d+)")).globalMatch(statement);
            while (markers.hasNext()) {
                const auto marker = markers.next();
                filled += statement.mid(at, marker.capturedStart() - at) + values.value(marker.captured(1), marker.captured());
                at = marker.capturedEnd();
            }
            statement = filled + statement.mid(at);
            lastExecuted = false;
            continue;
        }
        const auto m = logged.match(entry);
        if (!m.hasMatch())
            continue;
        QString statement = m.captured(2).trimmed();
        if (const auto c = copied.match(statement); c.hasMatch())
            statement = c.captured(1).trimmed();
        lastExecuted = false;
        if (statement.isEmpty() || frame.match(statement).hasMatch())
            continue;
        out << statement;
        lastExecuted = m.captured(1).startsWith(QLatin1String("execute"));
    }
    return out;
}

struct Window {
    const char *name;
    std::function<QWidget *()> open;
};

} // namespace

int main(int argc, char **argv)
{
    bench::offscreenUnlessTold();
    QApplication app(argc, argv);
    const QString server = qEnvironmentVariable("QUILLON_TEST_PG");
    if (server.isEmpty()) {
        std::printf("rt_note: no PostgreSQL server (QUILLON_TEST_PG); scripts/bench starts one\n");
        return 0;
    }
    const QString log = qEnvironmentVariable("QUILLON_BENCH_PG_LOG");
    const QString scripts = bench::databaseScripts();
    if (scripts.isEmpty())
        return 1;
    bench::ScratchDatabase database(server);
    if (!database.create())
        return 1;
    const QString &name = database.name;
    platform::db::Transaction &admin = database.admin;
    // Every statement on this database is logged, so that psql can be given the same ones.
    if (!log.isEmpty() && admin.execute(QStringLiteral("alter database %1 set log_statement = 'all'").arg(name)) != 0) {
        std::fprintf(stderr, "log: %s\n", qPrintable(admin.SQLErrText));
        return 1;
    }
    {
        platform::db::Transaction setup;
        setup.DBParm = QStringLiteral("ConnectString='%1;Database=%2'").arg(server, name);
        if (setup.connect() != 0 || core::createDatabase(setup, scripts, true) != 0) {
            std::fprintf(stderr, "schema: %s\n", qPrintable(setup.SQLErrText));
            return 1;
        }
    }

    testsupport::TestProxy proxy(attribute(server, "Port").toInt(), 5);
    if (proxy.port() <= 0) {
        std::fprintf(stderr, "the test proxy did not start\n");
        return 1;
    }
    QString viaProxy = server;
    viaProxy.replace(QRegularExpression(QStringLiteral("(?<=Port=)\\d+"), QRegularExpression::CaseInsensitiveOption), QString::number(proxy.port()));
    sqlca.DBParm = QStringLiteral("ConnectString='%1;Database=%2'").arg(viaProxy, name);
    if (sqlca.connect() != 0) {
        std::fprintf(stderr, "connect: %s\n", qPrintable(sqlca.SQLErrText));
        return 1;
    }
    platform::ui::ScriptedResponder responder;
    const receipts::FixedToday fixedDay(QDate(2021, 6, 15));
    i_axsw = 2;
    ai_mrlx = 0;
    b_ifdl = true;
    s_auserid = QStringLiteral("999");
    s_ausername = QStringLiteral("管理员");
    s_adwmc = QStringLiteral("示范卫生院");

    const QStringList psqlArgs{QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-h"), QStringLiteral("127.0.0.1"),
                               QStringLiteral("-p"), QString::number(proxy.port()), QStringLiteral("-U"), attribute(server, "UID"),
                               QStringLiteral("-d"), name, QStringLiteral("-o"), QStringLiteral("/dev/null")};
    auto shown = [](QWidget *w) {
        w->show();
        return w;
    };
    const Window windows[] = {
        {"w_sj", [&] { return shown(new w_sj); }},
        {"w_sjgl", [&] { return shown(new w_sjgl); }},
        {"w_dw", [&] { return shown(new w_dw); }},
    };
    QTemporaryDir scratch;
    for (const Window &window : windows) {
        // The connection's own reading ended first: only the window's turns count.
        sqlca.rollback();
        const long turnsBefore = proxy.turns();
        const qint64 logFrom = log.isEmpty() ? 0 : logLength(log);
        QElapsedTimer t;
        t.start();
        QPointer<QWidget> w = window.open();
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        const double felt = t.nsecsElapsed() / 1e9;
        const long turns = proxy.turns() - turnsBefore;
        delete w.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const std::string prefix = std::string("rt_") + window.name;
        bench::figure((prefix + "_turns").c_str(), double(turns));
        bench::figure((prefix + "_felt_seconds").c_str(), felt);
        if (log.isEmpty())
            continue;
        const QStringList statements = loggedStatements(log, logFrom);
        bench::figure((prefix + "_statements").c_str(), double(statements.size()));
        QFile script(scratch.filePath(QString::fromLatin1(window.name) + QStringLiteral(".sql")));
        if (!script.open(QIODevice::WriteOnly) || script.write((statements.join(QStringLiteral(";\n")) + QStringLiteral(";\n")).toUtf8()) < 0)
            return 1;
        script.close();
        const long psqlBefore = proxy.turns();
        QProcess psql;
        t.restart();
        psql.start(QStringLiteral("psql"), psqlArgs + QStringList{QStringLiteral("-f"), script.fileName()});
        if (!psql.waitForFinished(120000) || psql.exitCode() != 0) {
            std::fprintf(stderr, "psql: %s\n", psql.readAllStandardError().constData());
            return 1;
        }
        const double psqlSeconds = t.nsecsElapsed() / 1e9;
        bench::figure((prefix + "_psql_turns").c_str(), double(proxy.turns() - psqlBefore));
        bench::figure((prefix + "_psql_seconds").c_str(), psqlSeconds);
    }
    for (const auto &box : responder.boxes())
        if (box.text != QStringLiteral("您确定要关闭当前窗口吗？"))
            std::fprintf(stderr, "unexpected message: %s\n", qPrintable(box.text));
    sqlca.disconnect();
    return 0;
}
