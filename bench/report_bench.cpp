// The query window's two reports over 100,000 receipts with 600,000 item lines (SQLite), each
// against the sqlite3 shell doing the same work in SQL, its connection set as the program's is.
//   report_seconds          d_reportsfsj2 retrieved for the whole range with the criteria's eight
//                           arguments, and its summary band (a count and four sums) worked out
//   report_shell_seconds    the shell: the report's select with the same criteria, every row
//                           printed, then the count and four sums as one aggregate
//   report_ratio            the two, store / shell (goal: at most 1.5)
//   report_c_seconds        the least a program can do: the same select stepped through SQLite's C
//                           API under the same settings, every value taken by its type, the count
//                           and four sums added up on the way
//   report_c_ratio          store / that loop
//   crosstab_seconds        d_retrievesfsjsfxm2 (one row per receipt, one column per item)
//   crosstab_shell_seconds  the shell: the cells the crosstab is built from, selected
//   crosstab_ratio          the two (goal: at most 1.5)
//   export_seconds          the summary report's rows on screen saved as tab-separated text, as
//                           the export writes them (a line of column names, then the rows, GBK)
//   export_loop_seconds     a plain C++ loop writing the same bytes from the same values held in
//                           plain arrays
//   export_ratio            the two (goal: at most 2)
//   export_peak_mb          the export as the user runs it (uf_setexceltitlecn on the view showing the
//                           summary report: captions, rows, the spreadsheet opening the file): its
//                           peak resident memory above what the process held before, in MiB (goal:
//                           under 200 whatever the rows)
//   crosstab_resident_ratio the resident memory the per-item report's first retrieve added, over
//                           the bytes its result holds (goal: at most 1.5)
//   fit_seconds             the summary report's columns made as wide as their widest values over
//                           its rows, the work the first paint after a query adds (fitcolumns)
//   fit_ratio               fit_seconds / report_seconds (goal: at most 0.2)
#include "bench/bench_support.h"
#include "platform/dataview/painter_layout.h"
#include "platform/dataview/store.h"
#include "platform/db/transaction.h"
#include "platform/text/gbk.h"
#include "platform/dataview/view.h"
#include "platform/ui/scripted_responder.h"
#include "queries/st_reportfilter.h"
#include "utility/export.h"

#include <QElapsedTimer>
#include <QApplication>
#include <QSaveFile>
#include <QTemporaryDir>

#include <QStringEncoder>

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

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

bool agrees(double a, double b) { return std::fabs(a - b) <= 1e-6 * std::max(1.0, std::fabs(b)); }

// The export's values as a hand-written program would hold them: a plain array per column.
struct PlainColumn {
    enum Kind { Text, Number, Stamp, Day } kind = Text;
    std::vector<QString> texts;
    std::vector<double> numbers;
    std::vector<QDateTime> stamps;
    std::vector<bool> present;
};

std::vector<PlainColumn> plainColumns(const DataStore &store)
{
    std::vector<PlainColumn> out(std::size_t(store.columnTotal()));
    for (int c = 1; c <= store.columnTotal(); ++c) {
        PlainColumn &col = out[std::size_t(c - 1)];
        for (long r = 1; r <= store.rowCount(); ++r) {
            const QVariant v = store.getItem(r, c);
            col.present.push_back(v.isValid() && !v.isNull());
            switch (v.typeId()) {
            case QMetaType::Double: col.kind = PlainColumn::Number; break;
            case QMetaType::QDateTime: col.kind = PlainColumn::Stamp; break;
            case QMetaType::QDate: col.kind = PlainColumn::Day; break;
            default: break;
            }
            col.texts.push_back(v.typeId() == QMetaType::QString ? v.toString() : QString());
            col.numbers.push_back(v.toDouble());
            col.stamps.push_back(v.toDateTime());
        }
    }
    return out;
}

void appendTwo(QString &out, int v)
{
    out += QLatin1Char(char('0' + v / 10));
    out += QLatin1Char(char('0' + v % 10));
}

// The same text the export writes, by a plain loop: a tab or line break inside a text becomes a
// blank, numbers in their shortest plain decimals, date-times as yyyy-mm-dd hh:mm:ss.
QByteArray plainExport(const QStringList &names, const std::vector<PlainColumn> &columns, std::size_t rows)
{
    QString out;
    out.reserve(qsizetype(rows) * 160);
    out += names.join(QLatin1Char('\t'));
    out += QLatin1String("\r\n");
    char digits[64];
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (c)
                out += QLatin1Char('\t');
            const PlainColumn &col = columns[c];
            if (!col.present[r])
                continue;
            switch (col.kind) {
            case PlainColumn::Text:
                for (QChar ch : col.texts[r])
                    out += (ch == QLatin1Char('\t') || ch == QLatin1Char('\r') || ch == QLatin1Char('\n')) ? QLatin1Char(' ') : ch;
                break;
            case PlainColumn::Number: {
                // As the screen shows a real number: 15 significant digits, then the shortest
                // decimals of that.
                double v = col.numbers[r] == 0 ? 0.0 : col.numbers[r];
                const auto rounded = std::to_chars(digits, digits + sizeof digits, v, std::chars_format::general, 15);
                std::from_chars(digits, rounded.ptr, v);
                const auto end = std::to_chars(digits, digits + sizeof digits, v, std::chars_format::fixed).ptr;
                out += QLatin1String(digits, end - digits);
                break;
            }
            case PlainColumn::Stamp:
            case PlainColumn::Day: {
                const QDate d = col.stamps[r].date();
                const QTime t = col.stamps[r].time();
                out += QString::number(d.year());
                out += QLatin1Char('-');
                appendTwo(out, d.month());
                out += QLatin1Char('-');
                appendTwo(out, d.day());
                if (col.kind == PlainColumn::Stamp) {
                    out += QLatin1Char(' ');
                    appendTwo(out, t.hour());
                    out += QLatin1Char(':');
                    appendTwo(out, t.minute());
                    out += QLatin1Char(':');
                    appendTwo(out, t.second());
                }
                break;
            }
            }
        }
        out += QLatin1String("\r\n");
    }
    QStringEncoder gbk("GBK");
    return gbk.encode(out);
}

// The report's select stepped through SQLite's C API on a connection set as `settings` (the
// shell's -cmd pairs) set the program's, each value taken by its type, the summary added up on the
// way. Returns the rows, or -1.
volatile std::size_t textBytes = 0;

long bareReport(const QString &file, const QStringList &settings, const QString &select, double sums[5])
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return -1;
    }
    for (qsizetype i = 1; i < settings.size(); i += 2)
        sqlite3_exec(db, settings[i].toUtf8().constData(), nullptr, nullptr, nullptr);
    long count = 0;
    double yb = 0, gr = 0, total = 0, owed = 0;
    const bench::BareRead read = bench::readEveryValue(db, select.toUtf8().constData(),
                                                       [&](sqlite3_stmt *stmt, const std::vector<double> &numbers) {
        // ylzl, ybje, grje, yjje, bsje are the select's columns 1, 9, 10, 12 and 13.
        if (sqlite3_column_type(stmt, 1) != SQLITE_NULL)
            ++count;
        yb += numbers[9];
        gr += numbers[10];
        total += numbers[9] + numbers[10];
        owed += std::max(0.0, numbers[10] - numbers[12] - numbers[13]);
    });
    sqlite3_close(db);
    if (read.rows >= 0) {
        sums[0] = double(count);
        textBytes = read.textBytes; // kept, so that the texts are read
        sums[1] = yb;
        sums[2] = gr;
        sums[3] = total;
        sums[4] = owed;
    }
    return read.rows;
}

} // namespace

int main(int argc, char **argv)
{
    bench::offscreenUnlessTold();
    QApplication app(argc, argv);
    const QString scripts = bench::databaseScripts();
    if (scripts.isEmpty())
        return 1;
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
    if (!bench::sqlite3Shell({file, QStringLiteral("-cmd"), QStringLiteral(".read %1/schema.sql").arg(scripts),
                              QStringLiteral("-cmd"), QStringLiteral(".read %1/views.sql").arg(scripts), fill}))
        return 1;

    platform::db::Transaction tr;
    if (!bench::connectSqlite(tr, file))
        return 1;
    const QStringList settings = bench::shellSettingsOf(tr);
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
    if (!bench::sqlite3Shell(QStringList{file} + settings + QStringList{QStringLiteral("-separator"), QStringLiteral("|"), aggregate},
                             {.printed = &printed}))
        return 1;
    // The settings print their values first.
    const QList<QByteArray> sums = printed.trimmed().split('\n').last().split('|');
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
    // The shell does what the report does: reads every row of its select, then the summary.
    const QString rows = shellSql("select xlh, ylzl, zyks, zyh, rq, xm, lx, zyrq, cyrq, ybje, grje, jsfs, yjje, bsje, "
                                  "sfdw, shy, sfy, ys, shbzh, blh, xb from sfsj");
    const double reportShell = best(3, [&] { bench::sqlite3Shell(QStringList{file} + settings + QStringList{rows + QStringLiteral(";") + aggregate}); });
    figure("report_seconds", reportSeconds);
    figure("report_shell_seconds", reportShell);
    figure("report_ratio", reportSeconds / reportShell);
    double cSums[5] = {};
    long cRows = 0;
    const double reportC = best(3, [&] { cRows = bareReport(file, settings, rows, cSums); });
    if (cRows != receipts || !agrees(cSums[1], band[1]) || !agrees(cSums[4], band[4])) {
        std::fprintf(stderr, "the C loop read %ld rows\n", cRows);
        return 1;
    }
    figure("report_c_seconds", reportC);
    figure("report_c_ratio", reportSeconds / reportC);

    // The widths are kept until the rows change: each run works them out for rows read anew.
    int fittedWidth = 0;
    double fitSeconds = 1e100;
    for (int run = 0; run < 3; ++run) {
        report.retrieve(arguments);
        QElapsedTimer t;
        t.start();
        fittedWidth = ViewGeometry(report, 96, 96).contentWidth();
        fitSeconds = std::min(fitSeconds, t.nsecsElapsed() / 1e9);
    }
    if (fittedWidth < ViewGeometry(def, 96, 96).contentWidth()) {
        std::fprintf(stderr, "the fitted report is narrower than drawn: %d\n", fittedWidth);
        return 1;
    }
    figure("fit_seconds", fitSeconds);
    figure("fit_ratio", fitSeconds / reportSeconds);

    // The per-item report against the cells it is built from, selected by the shell: (xlh, sfxm2) is
    // the item table's key, so each cell is one row already.
    DataStore crosstab(QStringLiteral("d_retrievesfsjsfxm2"));
    crosstab.setTransaction(&tr);
    // What the first build keeps: the result, and whatever of the rows it was built from it holds.
    const double crosstabBefore = bench::residentBytes();
    got = crosstab.retrieve(arguments);
    const double crosstabGrowth = bench::residentBytes() - crosstabBefore;
    const double crosstabBytes = double(crosstab.memoryBytes());
    const double crosstabSeconds = best(3, [&] { got = crosstab.retrieve(arguments); });
    if (got != receipts) {
        std::fprintf(stderr, "the per-item report has %ld rows\n", got);
        return 1;
    }
    const QString cells = shellSql(
        "select xlh, ylzl, shbzh, blh, zyks, rq, xm, xb, lx, sfy, ys, sfxm2, je from sfsjsfxmchoose");
    const double crosstabShell = best(3, [&] { bench::sqlite3Shell(QStringList{file} + settings + QStringList{cells}); });
    figure("crosstab_seconds", crosstabSeconds);
    figure("crosstab_shell_seconds", crosstabShell);
    figure("crosstab_ratio", crosstabSeconds / crosstabShell);
    figure("crosstab_resident_ratio", crosstabGrowth / crosstabBytes);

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
    // The same values in plain arrays, written by a plain loop.
    const std::vector<PlainColumn> plain = plainColumns(report);
    QStringList names;
    for (int c = 1; c <= report.columnTotal(); ++c)
        names << report.columnName(c);
    const QString loopFile = dir.filePath(QStringLiteral("loop.txt"));
    const double exportLoop = best(3, [&] {
        QFile out(loopFile);
        const QByteArray bytes = plainExport(names, plain, std::size_t(report.rowCount()));
        written = written && out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
    });
    QFile ours(exported), theirs(loopFile);
    if (!written || !ours.open(QIODevice::ReadOnly) || !theirs.open(QIODevice::ReadOnly) || ours.size() == 0) {
        std::fprintf(stderr, "the export was not written\n");
        return 1;
    }
    const QByteArray a = ours.readAll(), b = theirs.readAll();
    if (a != b) {
        qsizetype at = 0;
        while (at < a.size() && at < b.size() && a[at] == b[at])
            ++at;
        std::fprintf(stderr, "the export and the loop differ at byte %lld: \"%s\" / \"%s\"\n", qlonglong(at),
                     a.mid(std::max<qsizetype>(0, at - 20), 60).constData(), b.mid(std::max<qsizetype>(0, at - 20), 60).constData());
        return 1;
    }
    figure("export_seconds", exportSeconds);
    figure("export_loop_seconds", exportLoop);
    figure("export_ratio", exportSeconds / exportLoop);

    // The export as the user runs it, from the view that shows the report. The process's peak is
    // set back to what it holds now first, so the peak read afterwards is the export's own.
    {
        platform::dataview::DataView view;
        if (view.setDataObject(QStringLiteral("d_reportsfsj2")) != 1)
            return 1;
        view.store().setTransaction(&tr);
        if (view.store().retrieve(arguments) != receipts)
            return 1;
        platform::ui::ScriptedResponder responder;
        const QString userFile = dir.filePath(QStringLiteral("user.xls"));
        responder.answerSave(userFile);
        const double before = bench::residentBytes();
        if (!bench::resetPeakResident()) {
            std::fprintf(stderr, "the peak resident memory cannot be set back\n");
            return 1;
        }
        const int exportResult = uf_setexceltitlecn(&view);
        const double peak = bench::peakResidentBytes();
        // The captions line aside, the rows the text save wrote above.
        QFile user(userFile);
        const QByteArray userBytes = user.open(QIODevice::ReadOnly) ? user.readAll() : QByteArray();
        if (exportResult != 0 || userBytes.mid(userBytes.indexOf("\r\n")) != a.mid(a.indexOf("\r\n"))) {
            std::fprintf(stderr, "the export as the user runs it failed or wrote other rows\n");
            return 1;
        }
        figure("export_peak_mb", std::max(0.0, peak - before) / (1024.0 * 1024.0));
    }
    return 0;
}
