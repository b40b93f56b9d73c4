// Retrieval, memory and expression figures of the data-view store over 1,000,000 rows.
//   retrieve_seconds        the store retrieving a 10-column select through ODBC (SQLite)
//   sqlite3_seconds         the sqlite3 shell running the same select to /dev/null
//   retrieve_ratio          the two, store / shell (goal: at most 2)
//   store_bytes_per_row     memory the store holds per row
//   file_bytes_per_row      the SQLite file's bytes per row
//   bytes_per_row_ratio     the two, store / file (goal: at most 2)
//   expression_ratio        a computed field over all rows / the same arithmetic as a C++ loop
//                           (goal: at most 10)
#include "platform/dataview/expression.h"
#include "platform/dataview/store.h"
#include "platform/db/transaction.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace platform::dataview;

namespace {

const int rows = 1000000;
const char *query = "select xlh, ylzl, zyks, rq, xm, lx, ybje, grje, yjje, bsje from sfsj";

void figure(const char *name, double value) { std::printf("%s: %.4g\n", name, value); }

double best(int runs, const std::function<void()> &f)
{
    double seconds = 1e100;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        seconds = std::min(seconds, t.nsecsElapsed() / 1e9);
    }
    return seconds;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bench.db"));

    // The rows: realistic receipt headers, made by the sqlite3 shell itself.
    const QString make = QStringLiteral(
        "create table sfsj (xlh varchar(15) primary key, ylzl varchar(20), zyks varchar(20), rq timestamp, "
        "xm varchar(100), lx varchar(10), ybje double precision, grje double precision, yjje double precision, "
        "bsje double precision);"
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
        "insert into sfsj select printf('MZ%06d%05d', 130805 + i / 99999, i % 99999), "
        "case i % 2 when 0 then '普通收费' else '合作医疗' end, "
        "case i % 3 when 0 then '内科' when 1 then '外科' else '儿科' end, "
        "printf('2013-%02d-%02d 00:00:00', 1 + i % 12, 1 + i % 28), "
        "'患者' || (i % 1000), case i % 3 when 0 then '门诊' when 1 then '急诊' else '住院' end, "
        "(i % 500) * 0.35, (i % 700) * 1.15, (i % 700) * 1.15, 0 from n;").arg(rows);
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), {file, make});
    if (!sqlite.waitForFinished(600000) || sqlite.exitCode() != 0) {
        std::fprintf(stderr, "sqlite3 could not make the rows: %s\n", sqlite.readAllStandardError().constData());
        return 1;
    }

    const double shell = best(3, [&] {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(QStringLiteral("sqlite3"), {file, QString::fromLatin1(query)});
        p.waitForFinished(600000);
    });

    platform::db::Transaction tr;
    tr.DBParm = QStringLiteral("ConnectString='DRIVER=SQLite3;Database=%1'").arg(file);
    if (tr.connect() != 0) {
        std::fprintf(stderr, "connect: %s\n", qPrintable(tr.SQLErrText));
        return 1;
    }
    QFile viewFile(dir.filePath(QStringLiteral("b_sfsj.view")));
    viewFile.open(QIODevice::WriteOnly);
    viewFile.write(QStringLiteral(
                       "view b_sfsj layout=grid\n"
                       "table select=\"%1\"\n"
                       "band detail height=84\n"
                       "column xlh type=char(15)\ncolumn ylzl type=char(20)\ncolumn zyks type=char(20)\n"
                       "column rq type=datetime\ncolumn xm type=char(100)\ncolumn lx type=char(10)\n"
                       "column ybje type=number\ncolumn grje type=number\ncolumn yjje type=number\n"
                       "column bsje type=number\n").arg(QString::fromLatin1(query)).toUtf8());
    viewFile.close();
    addViewSearchPath(dir.path());

    DataStore store;
    store.setDataObject(QStringLiteral("b_sfsj"));
    store.setTransaction(&tr);
    long got = 0;
    const double retrieve = best(3, [&] { got = store.retrieve(); });
    if (got != rows) {
        std::fprintf(stderr, "retrieved %ld rows\n", got);
        return 1;
    }
    figure("retrieve_seconds", retrieve);
    figure("sqlite3_seconds", shell);
    figure("retrieve_ratio", retrieve / shell);

    const double storeBytes = double(store.memoryBytes()) / rows;
    const double fileBytes = double(QFileInfo(file).size()) / rows;
    figure("store_bytes_per_row", storeBytes);
    figure("file_bytes_per_row", fileBytes);
    figure("bytes_per_row_ratio", storeBytes / fileBytes);

    // A computed field over every row against the same arithmetic by hand.
    const Expression refund = Expression::parse(QStringLiteral("if(yjje + bsje > grje, (yjje + bsje) - grje, 0)"));
    const Expression total = Expression::parse(QStringLiteral("ybje + grje"));
    std::vector<double> out;
    std::vector<std::uint8_t> valid;
    refund.evaluateNumbers(store, out, valid);  // the first pass lays the columns out
    const double byExpression = best(5, [&] {
        total.evaluateNumbers(store, out, valid);
        refund.evaluateNumbers(store, out, valid);
    });
    const double *yb, *gr, *yj, *bs;
    const std::uint8_t *vyb, *vgr, *vyj, *vbs;
    store.numericColumn(store.columnIndex(QStringLiteral("ybje")), &yb, &vyb);
    store.numericColumn(store.columnIndex(QStringLiteral("grje")), &gr, &vgr);
    store.numericColumn(store.columnIndex(QStringLiteral("yjje")), &yj, &vyj);
    store.numericColumn(store.columnIndex(QStringLiteral("bsje")), &bs, &vbs);
    std::vector<double> hand(rows);
    std::vector<std::uint8_t> handValid(rows);
    const double byHand = best(5, [&] {
        for (int i = 0; i < rows; ++i) {
            handValid[i] = vyb[i] & vgr[i];
            hand[i] = yb[i] + gr[i];
        }
        for (int i = 0; i < rows; ++i) {
            handValid[i] = vyj[i] & vbs[i] & vgr[i];
            const double paid = yj[i] + bs[i];
            hand[i] = paid > gr[i] ? paid - gr[i] : 0;
        }
    });
    if (out != hand) {
        std::fprintf(stderr, "the expression and the loop disagree\n");
        return 1;
    }
    figure("expression_seconds", byExpression);
    figure("cpp_seconds", byHand);
    figure("expression_ratio", byExpression / byHand);
    return 0;
}
