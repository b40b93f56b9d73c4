// The query window's two reports over 100,000 receipts with 600,000 item lines (SQLite), each
// against the sqlite3 shell doing the same work in SQL.
//   report_seconds          d_reportsfsj2 retrieved for the whole range with the criteria's eight
//                           arguments, and its summary band (a count and four sums) worked out
//   report_shell_seconds    the shell: the same select's count and four sums as one aggregate
//   report_ratio            the two, store / shell (goal: at most 2)
//   crosstab_seconds        d_retrievesfsjsfxm2 (one row per receipt, one column per item)
//   crosstab_shell_seconds  the shell: the same cells as a GROUP BY
//   crosstab_ratio          the two (goal: at most 2)
//   export_seconds          the summary report's rows saved as tab-separated text, as the export
//                           writes them (a line of column names, then the rows, GBK)
//   export_shell_seconds    the shell writing the same select as tab-separated text to a file
//   export_ratio            the two (goal: at most 2)
#include "bench/bench_support.h"
#include "platform/dataview/painter_layout.h"
#include "platform/dataview/store.h"
#include "platform/db/transaction.h"
#include "platform/text/gbk.h"
#include "queries/st_reportfilter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace platform::dataview;

namespace {

using bench::best;
using bench::figure;

// Spelled out for the statement that makes the rows: printf's %02d would be taken for a QString::arg
// place.
#define RECEIPTS "100000"
#define ITEMS "6"
const long receipts = 100000;

// The reports' filter as the shell runs it: a range wider than the year of rows on both sides (no
// row on a bound, however the driver spells a bound date), 全部 everywhere, valid receipts.
const char *where = "rq >= '2012-12-31' and rq <= '2014-01-01' and ylzl like '%%' escape '!' "
                    "and lx like '%%' escape '!' and ys like '%%' escape '!' and zyks like '%%' escape '!' "
                    "and sfy like '%%' escape '!' and zf = '否'";

QString shellSql(const char *head, const char *tail = "")
{
    return QString::fromUtf8(head) + QStringLiteral(" where ") + QString::fromUtf8(where) + QString::fromUtf8(tail);
}

// Runs the shell on the database; its output to `out` (the null device when empty). The text it
// printed when `captured` is given.
bool shell(const QString &file, const QStringList &arguments, const QString &out = QString(), QByteArray *captured = nullptr)
{
    QProcess p;
    if (!captured)
        p.setStandardOutputFile(out.isEmpty() ? QProcess::nullDevice() : out);
    p.start(QStringLiteral("sqlite3"), QStringList{file} + arguments);
    if (!p.waitForFinished(600000) || p.exitCode() != 0) {
        std::fprintf(stderr, "sqlite3: %s\n", p.readAllStandardError().constData());
        return false;
    }
    if (captured)
        *captured = p.readAllStandardOutput();
    return true;
}

bool agrees(double a, double b) { return std::fabs(a - b) <= 1e-6 * std::max(1.0, std::fabs(b)); }

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The database scripts of the source tree the benchmark was built from (build folders sit
    // inside it).
    const QString scripts = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../../resources/db"));
    if (!QFileInfo::exists(scripts + QStringLiteral("/schema.sql"))) {
        std::fprintf(stderr, "no database scripts at %s\n", qPrintable(scripts));
        return 1;
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bench.db"));

    // The program's tables and views, filled by the shell itself: a year of receipts, each with six
    // ticked items.
    const QString fill = QStringLiteral(
        "pragma journal_mode = off; pragma synchronous = off; begin;"
        "with recursive k(j) as (select 1 union all select j + 1 from k where j < " ITEMS ") "
        "insert into sfxm (sfxm2, sfxm, choose) select '项目' || j, '类' || j, 1 from k;"
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < " RECEIPTS ") "
        "insert into sfsj (xlh, ylzl, zyks, zyh, rq, xm, lx, ybje, grje, jsfs, yjje, bsje, sfdw, shy, sfy, ys, zf, "
        "shbzh, blh, xb) select printf('MZ%010d', i), case i % 2 when 0 then '普通收费' else '合作医疗' end, "
        "case i % 3 when 0 then '内科' when 1 then '外科' else '儿科' end, printf('Z%06d', i), "
        "printf('2013-%02d-%02d 00:00:00', 1 + i % 12, 1 + i % 28), '患者' || (i % 1000), "
        "case i % 3 when 0 then '门诊' when 1 then '急诊' else '住院' end, (i % 500) * 0.35, (i % 700) * 1.15, "
        "'现金', (i % 300) * 1.5, i % 3, '单位', '审核', '管理员', '医生' || (i % 20), '否', "
        "printf('S%08d', i), printf('B%08d', i), case i % 2 when 0 then '男' else '女' end from n;"
        "insert into sjsfxm (xlh, sfxm2, je) select xlh, sfxm2, length(xlh) + rowid % 97 * 0.5 from "
        "(select sfsj.xlh as xlh, sfxm.sfxm2 as sfxm2, sfsj.rowid as rowid from sfsj, sfxm where sfxm.sfxm2 like '项目%%');"
        "commit;");
    if (!shell(file, {QStringLiteral("-cmd"), QStringLiteral(".read %1/schema.sql").arg(scripts), QStringLiteral("-cmd"),
                      QStringLiteral(".read %1/views.sql").arg(scripts), fill}))
        return 1;

    platform::db::Transaction tr;
    tr.DBParm = QStringLiteral("ConnectString='DRIVER=SQLite3;Database=%1'").arg(file);
    if (tr.connect() != 0) {
        std::fprintf(stderr, "connect: %s\n", qPrintable(tr.SQLErrText));
        return 1;
    }
    queries::st_reportfilter rf;
    rf.bdate = QDate(2012, 12, 31);
    rf.edate = QDate(2014, 1, 1);
    rf.ylzl = rf.lx = rf.ys = rf.ks = rf.sfy = QStringLiteral("%%");
    rf.zf = QStringLiteral("否");
    const QVariantList arguments = rf.arguments();

    // The summary report and its summary band.
    DataStore report(QStringLiteral("d_reportsfsj2"));
    report.setTransaction(&tr);
    const ViewDef &def = report.definition();
    QList<const ObjectDef *> summary;
    for (const char *name : {"compute_7", "compute_3", "compute_4", "compute_5", "compute_6"})
        summary << &def.objects[def.objectIndex(QString::fromLatin1(name))];
    double band[5] = {};
    long got = 0;
    const double reportSeconds = best(3, [&] {
        got = report.retrieve(arguments);
        for (qsizetype i = 0; i < summary.size(); ++i)
            band[i] = computedValue(report, *summary[i], report.rowCount()).toDouble();
    });
    const QString aggregate = shellSql(
        "select count(ylzl), sum(ybje), sum(grje), sum(ybje + grje), "
        "sum(case when grje - yjje - bsje > 0 then grje - yjje - bsje else 0 end) from sfsj");
    QByteArray printed;
    if (!shell(file, {QStringLiteral("-separator"), QStringLiteral("|"), aggregate}, QString(), &printed))
        return 1;
    const QList<QByteArray> sums = printed.trimmed().split('|');
    if (got != receipts || sums.size() != 5) {
        std::fprintf(stderr, "the report has %ld rows; the shell printed %s\n", got, printed.constData());
        return 1;
    }
    for (int i = 0; i < 5; ++i) {
        if (!agrees(band[i], sums[i].toDouble())) {
            std::fprintf(stderr, "summary field %d is %.17g, the shell says %s\n", i, band[i], sums[i].constData());
            return 1;
        }
    }
    const double reportShell = best(3, [&] { shell(file, {aggregate}); });
    figure("report_seconds", reportSeconds);
    figure("report_shell_seconds", reportShell);
    figure("report_ratio", reportSeconds / reportShell);

    // The per-item report against the same cells grouped by the shell.
    DataStore crosstab(QStringLiteral("d_retrievesfsjsfxm2"));
    crosstab.setTransaction(&tr);
    const double crosstabSeconds = best(3, [&] { got = crosstab.retrieve(arguments); });
    if (got != receipts) {
        std::fprintf(stderr, "the per-item report has %ld rows\n", got);
        return 1;
    }
    const QString cells = shellSql(
        "select xlh, ylzl, shbzh, blh, zyks, rq, xm, xb, lx, sfy, ys, sfxm2, sum(je) from sfsjsfxmchoose",
        " group by xlh, ylzl, shbzh, blh, zyks, rq, xm, xb, lx, sfy, ys, sfxm2");
    const double crosstabShell = best(3, [&] { shell(file, {cells}); });
    figure("crosstab_seconds", crosstabSeconds);
    figure("crosstab_shell_seconds", crosstabShell);
    figure("crosstab_ratio", crosstabSeconds / crosstabShell);

    // Export of the summary report on screen.
    if (report.retrieve(arguments) != receipts)
        return 1;
    const QString exported = dir.filePath(QStringLiteral("report.xls"));
    bool written = true;
    const double exportSeconds = best(3, [&] {
        QSaveFile out(exported);
        const QByteArray bytes = platform::text::toGbk(report.toText(true));
        written = written && out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit();
    });
    const QString select = shellSql("select xlh, ylzl, zyks, zyh, rq, xm, lx, zyrq, cyrq, ybje, grje, jsfs, yjje, bsje, "
                                    "sfdw, shy, sfy, ys, shbzh, blh, xb from sfsj");
    const QString shellFile = dir.filePath(QStringLiteral("shell.txt"));
    const double exportShell = best(3, [&] {
        shell(file, {QStringLiteral("-header"), QStringLiteral("-separator"), QStringLiteral("\t"), select}, shellFile);
    });
    if (!written || QFileInfo(exported).size() == 0 || QFileInfo(shellFile).size() == 0) {
        std::fprintf(stderr, "the export was not written\n");
        return 1;
    }
    figure("export_seconds", exportSeconds);
    figure("export_shell_seconds", exportShell);
    figure("export_ratio", exportSeconds / exportShell);
    return 0;
}
