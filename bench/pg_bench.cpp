// The receipt browser and the summary report on PostgreSQL (the server scripts/bench starts, in
// QUILLON_TEST_PG), over 1,000,000 receipts with two item lines each, stored as a clinic stores
// them (about 300 a day, day by day, each day's serials rising), the data source reached as the
// program reaches a PostgreSQL one. Every figure is three runs, printed as the median under its
// name with <name>_min and <name>_max beside it; a ratio is each run's own. Marked (CPU too), a
// figure has a twin read in the CPU seconds this process spent (pg_report_cpu_seconds ...): on a
// busy machine those hold where the wall clock's do not. The server's work is in neither's CPU.
//   pg_browser_open_seconds  openings of the receipt browser, each sheet closed before the next:
//                            the hidden list of every receipt read, today's first receipt found
//                            and displayed (CPU too)
//   pg_browser_copy_seconds  psql's \copy of the list's select to /dev/null
//   pg_browser_open_ratio    the two, the openings and the copies paired in order (goal: at most
//                            1.5)
//   pg_store_bytes           what the open sheet's stores hold, by their own count (one figure)
//   pg_resident_bytes        the process's resident-memory growth over each opening
//   pg_resident_ratio        the two, resident / stores (goal: at most 1.5)
// As the user feels it, three times over with the two baselines run in turn each time:
//   pg_browser_felt_seconds  收据管理 chosen from the frame's menu, the frame connected to the data
//                            source "Quillon" (a PostgreSQL section) as the program runs, until the
//                            sheet's receipt form and item grid are painted with today's first
//                            receipt and the window answers; the sheet closed before each opening
//   pg_browser_felt_copy_seconds  psql's \copy of the list's select to /dev/null, as above
//   pg_browser_felt_ratio    the two (goal: at most 1.3)
//   pg_peer_seconds          a plain Qt program's opening of the same rows: a QSqlQueryModel over
//                            Qt's own PostgreSQL driver, every row fetched, shown in a QTableView,
//                            until it is painted and the window answers
//   pg_browser_felt_peer_ratio the felt opening / the peer's (goal: at most 0.5)
//   pg_browser_felt_cpu_seconds, pg_peer_cpu_seconds  the CPU seconds the process spent on each
//                            opening and on each of the peer's, until its paint was answered
//   pg_browser_felt_peer_cpu_ratio  the two (goal: at most 1.0)
//   pg_report_seconds        d_reportsfsj2 retrieved over every receipt with the criteria's eight
//                            arguments into a store made anew, and its summary band worked out
//                            (each run before the libpq loop's; CPU too)
//   pg_report_libpq_seconds  a libpq loop: the report's own statement (its select and criteria, the
//                            values bound as the program sends them) streamed in single-row mode,
//                            every value taken from its text, the count and four sums added on the
//                            way, on one connection kept open over the runs as the program keeps
//                            its own (CPU too)
//   pg_report_ratio          the two (CPU too; goal: at most 1.5)
//   pg_report_floor_seconds  the cheapest libpq reader of the same rows: the report's statement, its
//                            values written in as escaped literals, read through the server's copy
//                            stream (COPY ... TO STDOUT) on the same kept connection, each line's
//                            values found and the count and four sums added on the way (CPU too)
//   pg_report_floor_cpu_ratio the report's CPU over that reader's (goal: at most 1.5)
// The search figures (pg_search_seconds and the rest) are described in bench/browser_search.h.
#include "bench/bench_support.h"
#include "bench/browser_felt.h"
#include "bench/browser_search.h"
#include "core/database_setup.h"
#include "platform/dataview/painter_layout.h"
#include "platform/dataview/store.h"
#include "platform/ui/scripted_responder.h"
#include "queries/st_reportfilter.h"
#include "receipt_admin/w_sjgl.h"
#include "receipts/today.h"
#include "utility/globals.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QTemporaryDir>

#include <libpq-fe.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace platform::dataview;

namespace {

using bench::figure;

using bench::receiptCount;

QString attribute(const QString &connect, const char *key)
{
    return QRegularExpression(QStringLiteral("(?:^|;)%1=([^;]*)").arg(QString::fromLatin1(key)), QRegularExpression::CaseInsensitiveOption)
        .match(connect)
        .captured(1);
}

bool agrees(double a, double b) { return std::fabs(a - b) <= 1e-6 * std::max(1.0, std::fabs(b)); }

// The report's own statement as a hand-written libpq program sends it: its markers numbered
// ($1, $2, ...; the report's select has none inside a literal), a date as the timestamp at
// 00:00:00 the rows are stored in, a text as it is.
struct PqStatement {
    QByteArray sql;
    std::vector<QByteArray> texts;
    std::vector<Oid> types;
};

PqStatement pqStatement(const QString &sql, const QVariantList &params)
{
    PqStatement out;
    QString numbered;
    int marker = 0;
    for (const QChar c : sql) {
        if (c == QLatin1Char('?'))
            numbered += QLatin1Char('$') + QString::number(++marker);
        else
            numbered += c;
    }
    out.sql = numbered.toUtf8();
    for (const QVariant &v : params) {
        const bool day = v.typeId() == QMetaType::QDate;
        out.types.push_back(day ? Oid(1114) : Oid(0)); // timestamp; otherwise as the server reads it
        out.texts.push_back(day ? v.toDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00.000")).toLatin1() : v.toString().toUtf8());
    }
    return out;
}

// The least a program can do over libpq: every row of the report's statement streamed, each value
// taken by its type from the server's text, the count and the sums added up; on a connection kept
// open over the runs, as the program keeps its own.
long libpqReport(PGconn *conn, const PqStatement &select, double sums[5])
{
    long rows = 0;
    for (int i = 0; i < 5; ++i)
        sums[i] = 0;
    std::vector<const char *> values;
    for (const QByteArray &text : select.texts)
        values.push_back(text.constData());
    PQsendQueryParams(conn, select.sql.constData(), int(values.size()), select.types.data(), values.data(), nullptr,
                      nullptr, 0);
    PQsetSingleRowMode(conn);
    while (PGresult *r = PQgetResult(conn)) {
        if (PQresultStatus(r) == PGRES_SINGLE_TUPLE) {
            ++rows;
            const int n = PQnfields(r);
            volatile std::size_t bytes = 0;
            for (int c = 0; c < n; ++c)
                bytes = bytes + std::size_t(PQgetlength(r, 0, c));
            const double yb = std::strtod(PQgetvalue(r, 0, 9), nullptr), gr = std::strtod(PQgetvalue(r, 0, 10), nullptr);
            const double yj = std::strtod(PQgetvalue(r, 0, 12), nullptr), bs = std::strtod(PQgetvalue(r, 0, 13), nullptr);
            sums[0] += 1;
            sums[1] += yb;
            sums[2] += gr;
            sums[3] += yb + gr;
            sums[4] += gr - yj - bs > 0 ? gr - yj - bs : 0;
        } else if (PQresultStatus(r) != PGRES_TUPLES_OK) {
            std::fprintf(stderr, "libpq: %s", PQresultErrorMessage(r));
            rows = -1;
        }
        PQclear(r);
    }
    return rows;
}

// The report's statement with its values written in as literals the server's escaping makes, typed
// as the program sends them, for the copy stream (which takes no bound values).
QByteArray withLiterals(PGconn *conn, const QString &sql, const QVariantList &params)
{
    QByteArray out;
    qsizetype next = 0;
    for (const QChar c : sql) {
        if (c != QLatin1Char('?') || next >= params.size()) {
            out += QString(c).toUtf8();
            continue;
        }
        const QVariant &v = params[next++];
        const bool day = v.typeId() == QMetaType::QDate;
        const QByteArray text = day ? v.toDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00.000")).toLatin1() : v.toString().toUtf8();
        char *literal = PQescapeLiteral(conn, text.constData(), std::size_t(text.size()));
        out += literal ? literal : "NULL";
        if (day)
            out += "::timestamp";
        PQfreemem(literal);
    }
    return out;
}

// The cheapest way libpq reads the rows: the server's copy stream, a line of text a row. Each
// line's values are found between its tabs (none of the report's values holds a tab or a
// backslash, so no unescaping is left out), the amounts read and the sums added up.
volatile std::size_t copiedBytes = 0;

long copyReport(PGconn *conn, const QByteArray &select, double sums[5])
{
    for (int i = 0; i < 5; ++i)
        sums[i] = 0;
    PGresult *opened = PQexec(conn, QByteArray("COPY (" + select + "\n) TO STDOUT").constData());
    const bool copying = PQresultStatus(opened) == PGRES_COPY_OUT;
    if (!copying)
        std::fprintf(stderr, "libpq: %s", PQresultErrorMessage(opened));
    PQclear(opened);
    long rows = 0;
    char *line = nullptr;
    int length;
    const char *fields[32];
    std::size_t bytes = 0;
    while (copying && (length = PQgetCopyData(conn, &line, 0)) > 0) {
        ++rows;
        int n = 0;
        fields[n++] = line;
        for (int i = 0; i < length && n < 32; ++i)
            if (line[i] == '\t')
                fields[n++] = line + i + 1;
        bytes += std::size_t(length);
        const double yb = std::strtod(fields[9], nullptr), gr = std::strtod(fields[10], nullptr);
        const double yj = std::strtod(fields[12], nullptr), bs = std::strtod(fields[13], nullptr);
        sums[0] += 1;
        sums[1] += yb;
        sums[2] += gr;
        sums[3] += yb + gr;
        sums[4] += gr - yj - bs > 0 ? gr - yj - bs : 0;
        PQfreemem(line);
    }
    copiedBytes = bytes; // kept, so that the lines are read
    while (PGresult *r = PQgetResult(conn)) {
        if (PQresultStatus(r) != PGRES_COMMAND_OK) {
            std::fprintf(stderr, "libpq: %s", PQresultErrorMessage(r));
            rows = -1;
        }
        PQclear(r);
    }
    return copying ? rows : -1;
}

} // namespace

int main(int argc, char **argv)
{
    bench::offscreenUnlessTold();
    QApplication app(argc, argv);
    const QString server = qEnvironmentVariable("QUILLON_TEST_PG");
    if (server.isEmpty()) {
        std::printf("pg_note: no PostgreSQL server (QUILLON_TEST_PG); scripts/bench starts one\n");
        return 0;
    }
    const long receipts = receiptCount();
    const QString scripts = bench::databaseScripts();
    if (scripts.isEmpty())
        return 1;
    bench::ScratchDatabase database(server);
    const QString &name = database.name;
    // The frame reaches the database as the data source "Quillon", a PostgreSQL section.
    QTemporaryDir listDir;
    if (!bench::listDataSource(listDir.filePath(QStringLiteral("odbc.ini")),
                               QStringLiteral("Driver=%1\nServername=%2\nPort=%3\nDatabase=%4\nUsername=%5")
                                   .arg(attribute(server, "DRIVER").remove(QLatin1Char('{')).remove(QLatin1Char('}')),
                                        attribute(server, "Server"), attribute(server, "Port"), name, attribute(server, "UID"))))
        return 1;
    if (!database.create())
        return 1;

    sqlca.DBParm = QStringLiteral("ConnectString='%1;Database=%2'").arg(server, name);
    if (sqlca.connect() != 0 || !sqlca.isPostgreSQLDirect() || core::createDatabase(sqlca, scripts, true) != 0) {
        std::fprintf(stderr, "connect: %s\n", qPrintable(sqlca.SQLErrText));
        return 1;
    }
    // About 300 receipts a day from 2017 on, stored day by day; serials as the entry window makes
    // them; each receipt's two item lines stored after it, as the save writes them.
    const QString make = QStringLiteral(
        "insert into sfsj (xlh, ylzl, zyks, zyh, rq, xm, lx, ybje, grje, jsfs, yjje, bsje, sfdw, sfy, ys, zf, xb) "
        "select 'MZ' || to_char(date '2017-01-01' + i / 300, 'YYMMDD') || lpad((1 + i % 300)::text, 5, '0'), "
        "case i % 2 when 0 then '普通收费' else '合作医疗' end, '内科', null, (date '2017-01-01' + i / 300)::timestamp, "
        "'患者' || (i % 1000), '门诊', 0, (i % 700) * 1.15 + 6, '现金', (i % 700) * 1.15 + 6, 0, '示范卫生院', '收费员甲', "
        "'王医生', case when i % 50 = 0 then '是' else '否' end, '男' from generate_series(0, %1) i").arg(receipts - 1);
    const QString items = QStringLiteral(
        "insert into sjsfxm (xlh, sfxm2, je) select s.xlh, i.sfxm2, case i.k when 1 then 6 else s.grje - 6 end "
        "from sfsj s, (values (1, '挂号费'), (2, '西药费')) i(k, sfxm2) order by s.rq, s.xlh, i.k");
    for (const QString &sql : {make, items, QStringLiteral("analyze")}) {
        if (sqlca.execute(sql) != 0 || sqlca.commit() != 0) {
            std::fprintf(stderr, "rows: %s\n", qPrintable(sqlca.SQLErrText));
            return 1;
        }
    }

    // psql's \copy of the browser's list.
    const QString listSelect = QStringLiteral(
        "select xlh, ylzl, zyks, zyh, rq, xm, lx, zyrq, cyrq, ybje, grje, jsfs, yjje, bsje, sfdw, shy, sfy, ys, jsgs, zf "
        "from sfsj order by rq, xlh");
    const QStringList psqlArgs{QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-h"), attribute(server, "Server"),
                               QStringLiteral("-p"), attribute(server, "Port"), QStringLiteral("-U"), attribute(server, "UID"),
                               QStringLiteral("-d"), name};
    bool copied = true;
    bench::Runs copyRuns;
    for (int run = 0; run < 3; ++run) {
        copyRuns.time([&] {
            QProcess psql;
            psql.start(QStringLiteral("psql"), psqlArgs + QStringList{QStringLiteral("-c"), QStringLiteral("\\copy (%1) to '/dev/null'").arg(listSelect)});
            copied = copied && psql.waitForFinished(1200000) && psql.exitCode() == 0;
        });
    }
    if (!copied) {
        std::fprintf(stderr, "psql \\copy failed\n");
        return 1;
    }

    platform::ui::ScriptedResponder responder;
    const receipts::FixedToday fixedDay(QDate(2021, 6, 15));
    bench::DirectOpening direct;
    if (!direct.run(receipts))
        return 1;
    direct.sheet.reset();
    bench::spread("pg_browser_open", direct.runs);
    bench::spread("pg_browser_copy_seconds", copyRuns.wall);
    bench::spread("pg_browser_open_ratio", bench::ratios(direct.runs.wall, copyRuns.wall));
    std::printf("pg_store_bytes: %.0f\n", direct.storeBytes);
    bench::spread("pg_resident_bytes", direct.growth);
    std::vector<double> residentRatios;
    for (const double g : direct.growth)
        residentRatios.push_back(g / direct.storeBytes);
    bench::spread("pg_resident_ratio", residentRatios);

    // The summary report against a libpq loop over its rows.
    queries::st_reportfilter rf;
    rf.bdate = QDate(2016, 12, 31);
    rf.edate = QDate(2030, 1, 1);
    rf.ylzl = rf.lx = rf.ys = rf.ks = rf.sfy = QStringLiteral("%%");
    rf.zf = QStringLiteral("否");
    DataStore report(QStringLiteral("d_reportsfsj2"));
    const ViewDef &def = report.definition();
    QList<const ObjectDef *> summary;
    for (const char *field : {"compute_7", "compute_3", "compute_4", "compute_5", "compute_6"})
        summary << &def.objects[def.objectIndex(QString::fromLatin1(field))];
    double band[5] = {};
    long got = 0;
    QString reportSql;
    QVariantList reportParams;
    if (!report.retrieveStatement(rf.arguments(), &reportSql, &reportParams)) {
        std::fprintf(stderr, "the report's statement does not take the criteria's arguments\n");
        return 1;
    }
    const PqStatement rows = pqStatement(reportSql, reportParams);
    const QByteArray conninfo = QStringLiteral("host=%1 port=%2 user=%3 dbname=%4")
                                    .arg(attribute(server, "Server"), attribute(server, "Port"), attribute(server, "UID"), name)
                                    .toUtf8();
    PGconn *loopConn = PQconnectdb(conninfo.constData());
    const struct Finish {
        PGconn *conn;
        ~Finish() { PQfinish(conn); }
    } finish{loopConn};
    // The loop's connection has read the rows once before it is timed, as the program's has
    // read them through the browser.
    double firstSums[5] = {};
    if (PQstatus(loopConn) != CONNECTION_OK || libpqReport(loopConn, rows, firstSums) < 0) {
        std::fprintf(stderr, "libpq: %s", PQerrorMessage(loopConn));
        return 1;
    }
    const QByteArray copySelect = withLiterals(loopConn, reportSql, reportParams);
    bench::Runs reportRuns, libpqRuns, floorRuns;
    for (int run = 0; run < 3; ++run) {
        // Each run reads into a store made anew, as each query window's does.
        reportRuns.time([&] {
            DataStore fresh(QStringLiteral("d_reportsfsj2"));
            fresh.setTransaction(&sqlca);
            got = fresh.retrieve(rf.arguments());
            for (qsizetype i = 0; i < summary.size(); ++i)
                band[i] = computedValue(fresh, *summary[i], fresh.rowCount()).toDouble();
        });
        double sums[5] = {}, copySums[5] = {};
        long loopRows = 0, copyRows = 0;
        libpqRuns.time([&] { loopRows = libpqReport(loopConn, rows, sums); });
        floorRuns.time([&] { copyRows = copyReport(loopConn, copySelect, copySums); });
        if (got <= 0 || loopRows != got || !agrees(sums[1], band[1]) || !agrees(sums[4], band[4]) || copyRows != got
            || !agrees(copySums[1], band[1]) || !agrees(copySums[4], band[4])) {
            std::fprintf(stderr, "the report has %ld rows (%.17g, %.17g); the libpq loop %ld (%.17g, %.17g); the copy %ld (%.17g, %.17g)\n",
                         got, band[1], band[4], loopRows, sums[1], sums[4], copyRows, copySums[1], copySums[4]);
            return 1;
        }
    }
    bench::spread("pg_report", reportRuns);
    bench::spread("pg_report_libpq", libpqRuns);
    bench::spreadRatio("pg_report", reportRuns, libpqRuns);
    bench::spread("pg_report_floor", floorRuns);
    bench::spread("pg_report_floor_cpu_ratio", bench::ratios(reportRuns.cpu, floorRuns.cpu));
    if (!bench::searchInNewBrowser("pg_"))
        return 1;
    sqlca.disconnect();

    // As the user feels it, against psql and the peer, in turn.
    QSqlDatabase peerDb = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("peer"));
    peerDb.setHostName(attribute(server, "Server"));
    peerDb.setPort(attribute(server, "Port").toInt());
    peerDb.setUserName(attribute(server, "UID"));
    peerDb.setDatabaseName(name);
    if (!peerDb.open()) {
        std::fprintf(stderr, "peer: %s\n", qPrintable(peerDb.lastError().text()));
        return 1;
    }
    {
        std::vector<double> peer;
        const bool felt = bench::feltFigures(responder, "pg_", receipts, "copy", [&] {
            QProcess psql;
            psql.start(QStringLiteral("psql"), psqlArgs + QStringList{QStringLiteral("-c"), QStringLiteral("\\copy (%1) to '/dev/null'").arg(listSelect)});
            psql.waitForFinished(1200000);
        }, peerDb, listSelect, peer);
        if (!felt)
            return 1;
    }
    peerDb.close();
    peerDb = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("peer"));
    sqlca.disconnect();
    // Only the closing question, answered, is expected.
    for (const auto &box : responder.boxes())
        if (box.text != QStringLiteral("您确定要关闭当前窗口吗？"))
            std::fprintf(stderr, "unexpected message: %s\n", qPrintable(box.text));
    return 0;
}
