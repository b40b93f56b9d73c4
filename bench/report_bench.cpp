// The query window's two reports over 1,000,000 receipts with three item lines each (SQLite),
// against the sqlite3 shell doing the same work in SQL, its connection set as the program's is,
// and against plain C loops over SQLite's C API. The receipts are stored as a clinic stores them:
// a year of them day by day, each day's serials rising, each receipt's items after it. The
// database is made once; each repetition reads into a store made anew; the C loops keep one
// connection open over their runs, as the program keeps its own. Figures marked (spread) are three
// runs, program and baseline in turn: the median under the name, <name>_min and <name>_max beside
// it; the ratios are each run's own. Marked (CPU too), a figure has a twin read in the CPU seconds
// of the process and the programs it waited for (report_cpu_seconds, report_c_cpu_ratio ...): on
// a busy machine those hold where the wall clock's do not.
//   report_seconds          d_reportsfsj2 retrieved for the whole range with the criteria's eight
//                           arguments, and its summary band (a count and four sums) worked out
//                           (spread, CPU too)
//   report_shell_seconds    the shell: the report's select with the same criteria, every row
//                           printed, then the count and four sums as one aggregate (spread, CPU
//                           too)
//   report_ratio            report / the shell (spread, CPU too; goal: at most 1.5)
//   report_c_seconds        the least a program can do: the report's own statement (its select and
//                           criteria, the values bound as the program binds them) stepped through
//                           SQLite's C API under the same settings, every value taken by its type,
//                           the count and four sums added up on the way (spread, CPU too)
//   report_c_ratio          store / that loop (spread, CPU too; goal: at most 1.5)
//   crosstab_seconds        d_retrievesfsjsfxm2 (one row per receipt, one column per item), in
//                           CPU seconds as every crosstab figure (spread)
//   crosstab_shell_seconds  the shell: the cells the crosstab is built from, selected (best of 3)
//   crosstab_ratio          the median crosstab / the shell (goal: at most 1.5)
//   crosstab_c_seconds      a C pivot: the crosstab's own statement stepped through SQLite's C API
//                           on the C loops' kept connection, its cells gathered into
//                           a row per distinct set of the row columns and a column per item, the
//                           rows in ascending order, the items' amounts added into their cells and
//                           each row's total; its row count and column totals checked against the
//                           crosstab's (spread)
//   crosstab_c_ratio        the crosstab / the C pivot (spread; goal: at most 1.5)
//   export_c_seconds        the export as the user runs it, the query included: the summary report
//                           retrieved into a view, then uf_setexceltitlecn on it through the dialog
//                           service (captions, rows, the spreadsheet opening the file) (spread, CPU
//                           too)
//   export_c_loop_seconds   a plain C loop writing the same file: the report's statement stepped through
//                           SQLite's C API, each value formatted as the export writes it, the lines
//                           turned into GBK with iconv and written; checked byte for byte against
//                           the export's file (spread, CPU too)
//   export_c_ratio          the two (spread, CPU too; goal: at most 1.5)
//   export_seconds          the summary report's rows on screen saved as tab-separated text, as
//                           the export writes them (a line of column names, then the rows, GBK)
//                           (spread, CPU too)
//   export_loop_seconds     a plain C++ loop writing the same bytes from the same values held in
//                           plain arrays (spread, CPU too; its runs follow the export's, and each
//                           ratio pairs them in order)
//   export_ratio            the two (spread, CPU too; goal: at most 2)
//   export_peak_mb          the export as the user runs it (the query into the view, then
//                           uf_setexceltitlecn on it: captions, rows, the spreadsheet opening the
//                           file): its peak resident memory above what the process held before the
//                           query, in MiB (spread, over the runs of export_c_seconds; goal: under
//                           200 whatever the rows)
//   crosstab_resident_ratio the per-item report's peak resident growth while it is retrieved and
//                           built, over the bytes its result holds (spread, over the runs of
//                           crosstab_seconds; goal: at most 1.5)
//   fit_seconds             the summary report's columns made as wide as their widest values over
//                           its rows, the work the first paint after a query adds (fitcolumns)
//                           (spread)
//   fit_ratio               each run of fit_seconds / the median report_seconds (spread; goal: at
//                           most 0.2)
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
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>

#include <QStringEncoder>

#include <sqlite3.h>

#include <iconv.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace platform::dataview;

namespace {

using bench::best;
using bench::figure;

using bench::receiptCount;

// Spelled out for the statement that makes the rows: printf's %02d would be taken for a QString::arg
// place. About three items a receipt, as a clinic's receipts have.
#define ITEMS "3"
const long receipts = receiptCount();
const int runs = 3;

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

// The statement a store sends for its arguments, with its values: what the baselines run.
struct Statement {
    QString sql;
    QVariantList params;
};

// Opens the database as the program's connection is set (no mutex, as the program has it on its one
// thread), read only; null when it cannot.
sqlite3 *openAsProgram(const QString &file, const QStringList &settings)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    for (qsizetype i = 1; i < settings.size(); i += 2)
        sqlite3_exec(db, settings[i].toUtf8().constData(), nullptr, nullptr, nullptr);
    return db;
}

// The report's own statement stepped through SQLite's C API on a connection the baseline keeps open
// over its runs, as the program keeps its own (openAsProgram), each value taken by its type, the
// summary added up on the way. Returns the rows, or -1.
volatile std::size_t textBytes = 0;

long bareReport(sqlite3 *db, const Statement &select, double sums[5])
{
    long count = 0;
    double yb = 0, gr = 0, total = 0, owed = 0;
    const bench::BareRead read = bench::readEveryValue(bench::prepareBound(db, select.sql, select.params),
                                                       [&](sqlite3_stmt *stmt, const std::vector<double> &numbers) {
        // ylzl, ybje, grje, yjje, bsje are the select's columns 1, 9, 10, 12 and 13.
        if (sqlite3_column_type(stmt, 1) != SQLITE_NULL)
            ++count;
        yb += numbers[9];
        gr += numbers[10];
        total += numbers[9] + numbers[10];
        owed += std::max(0.0, numbers[10] - numbers[12] - numbers[13]);
    });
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

// A plain C loop writing the export's file, on the baseline's open connection: the captions line as
// given, then each row of the report's statement as the export writes it (a tab or line break inside a text becomes a blank, numbers as the
// screen shows them: 15 significant digits, then the shortest decimals of that), each line turned
// into GBK and written. The rows, or -1.
long cExport(sqlite3 *db, const Statement &select, const QByteArray &captions, const QString &out)
{
    sqlite3_stmt *stmt = bench::prepareBound(db, select.sql, select.params);
    if (!stmt)
        return -1;
    FILE *f = std::fopen(out.toLocal8Bit().constData(), "wb");
    iconv_t gbk = iconv_open("GBK", "UTF-8");
    long rows = -1;
    if (f && gbk != iconv_t(-1)) {
        static char buffer[1 << 20];
        std::setvbuf(f, buffer, _IOFBF, sizeof buffer);
        std::fwrite(captions.constData(), 1, std::size_t(captions.size()), f);
        const int ncols = sqlite3_column_count(stmt);
        std::string line;
        std::vector<char> encoded(4096);
        char digits[64];
        long n = 0;
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            ++n;
            line.clear();
            for (int c = 0; c < ncols; ++c) {
                if (c)
                    line += '\t';
                switch (sqlite3_column_type(stmt, c)) {
                case SQLITE_INTEGER:
                case SQLITE_FLOAT: {
                    double v = sqlite3_column_double(stmt, c);
                    if (v == 0)
                        v = 0.0;
                    const auto rounded = std::to_chars(digits, digits + sizeof digits, v, std::chars_format::general, 15);
                    std::from_chars(digits, rounded.ptr, v);
                    const auto end = std::to_chars(digits, digits + sizeof digits, v, std::chars_format::fixed).ptr;
                    line.append(digits, std::size_t(end - digits));
                    break;
                }
                case SQLITE_TEXT: {
                    const char *t = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
                    const int bytes = sqlite3_column_bytes(stmt, c);
                    for (int i = 0; i < bytes; ++i)
                        line += (t[i] == '\t' || t[i] == '\r' || t[i] == '\n') ? ' ' : t[i];
                    break;
                }
                default:
                    break;
                }
            }
            line += "\r\n";
            if (encoded.size() < line.size() * 2)
                encoded.resize(line.size() * 2);
            char *in = line.data(), *to = encoded.data();
            std::size_t inLeft = line.size(), outLeft = encoded.size();
            if (iconv(gbk, &in, &inLeft, &to, &outLeft) == std::size_t(-1))
                break;
            std::fwrite(encoded.data(), 1, encoded.size() - outLeft, f);
        }
        if (rc == SQLITE_DONE)
            rows = n;
    }
    if (gbk != iconv_t(-1))
        iconv_close(gbk);
    if (f && std::fclose(f) != 0)
        rows = -1;
    sqlite3_finalize(stmt);
    return rows;
}

// What a pivot holds, for comparing: its rows, each item column's total by the item, the total.
struct Pivot {
    std::size_t rows = 0;
    std::vector<double> columnTotals; // in the items' ascending order
    double total = 0;
};

// The crosstab's parts by name, as its view names them: the row columns in the order the rows are
// sorted by, the item and its amount.
struct CellColumns {
    QStringList rows;
    QString item, amount;
};

// A plain C pivot of the crosstab's cells, read by the crosstab's own statement on a connection
// kept open over the runs, as the program keeps its own: a row per distinct set of the row
// columns, a column per item, both in ascending order, the amounts added into their cells, each
// row's total.
Pivot cPivot(sqlite3 *db, const Statement &select, const CellColumns &names)
{
    Pivot out;
    sqlite3_stmt *stmt = db ? bench::prepareBound(db, select.sql, select.params) : nullptr;
    if (!stmt)
        return out;
    const auto columnNamed = [stmt](const QString &name) {
        for (int c = 0; c < sqlite3_column_count(stmt); ++c)
            if (name.compare(QString::fromUtf8(sqlite3_column_name(stmt, c)), Qt::CaseInsensitive) == 0)
                return c;
        return -1;
    };
    std::vector<int> rowAt;
    for (const QString &name : names.rows)
        rowAt.push_back(columnNamed(name.trimmed()));
    const int itemAt = columnNamed(names.item), amountAt = columnNamed(names.amount);
    if (std::count(rowAt.begin(), rowAt.end(), -1) || itemAt < 0 || amountAt < 0) {
        std::fprintf(stderr, "the crosstab's statement lacks a column its view names\n");
        sqlite3_finalize(stmt);
        return out;
    }
    std::unordered_map<std::string, std::uint32_t> rowOf;
    std::vector<const std::string *> keys;
    std::map<std::string, std::uint32_t> itemOf;
    struct Cell {
        std::uint32_t row, item;
        double amount;
    };
    std::vector<Cell> cells;
    std::string key;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        key.clear();
        for (int c : rowAt) {
            if (const unsigned char *t = sqlite3_column_text(stmt, c))
                key.append(reinterpret_cast<const char *>(t), std::size_t(sqlite3_column_bytes(stmt, c)));
            key += '\x1f';
        }
        const auto row = rowOf.try_emplace(key, std::uint32_t(rowOf.size()));
        if (row.second)
            keys.push_back(&row.first->first);
        const unsigned char *item = sqlite3_column_text(stmt, itemAt);
        const auto col = itemOf.try_emplace(item ? reinterpret_cast<const char *>(item) : "", std::uint32_t(itemOf.size()));
        cells.push_back({row.first->second, col.first->second, sqlite3_column_double(stmt, amountAt)});
    }
    sqlite3_finalize(stmt);
    // Rows and items in ascending order.
    std::vector<std::uint32_t> order(keys.size());
    for (std::uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return *keys[a] < *keys[b]; });
    std::vector<std::uint32_t> rank(keys.size());
    for (std::uint32_t i = 0; i < order.size(); ++i)
        rank[order[i]] = i;
    std::vector<std::uint32_t> place(itemOf.size());
    std::uint32_t next = 0;
    for (const auto &[name, index] : itemOf)
        place[index] = next++;
    const std::size_t width = itemOf.size() + 1; // the items, then the row's total
    std::vector<double> grid(keys.size() * width, 0.0);
    for (const Cell &cell : cells)
        grid[rank[cell.row] * width + place[cell.item]] += cell.amount;
    for (std::size_t r = 0; r < keys.size(); ++r) {
        double total = 0;
        for (std::size_t k = 0; k + 1 < width; ++k)
            total += grid[r * width + k];
        grid[r * width + width - 1] = total;
    }
    out.rows = keys.size();
    out.columnTotals.assign(itemOf.size(), 0.0);
    for (std::size_t r = 0; r < keys.size(); ++r) {
        for (std::size_t k = 0; k + 1 < width; ++k)
            out.columnTotals[k] += grid[r * width + k];
        out.total += grid[r * width + width - 1];
    }
    return out;
}

// The CPU seconds f took: this process's own and those of the programs it ran and waited for.
double cpuSeconds(const std::function<void()> &f)
{
    const double before = bench::cpuNow();
    f();
    return bench::cpuNow() - before;
}

// Whether the crosstab has the pivot's rows and the same item columns' totals, in order.
bool samePivot(const DataStore &crosstab, const Pivot &pivot)
{
    if (std::size_t(crosstab.rowCount()) != pivot.rows)
        return false;
    const QRegularExpression item(QStringLiteral("^je(_\\d+)?$"));
    std::vector<double> totals;
    double total = 0;
    for (int c = 1; c <= crosstab.columnTotal(); ++c) {
        if (!item.match(crosstab.columnName(c)).hasMatch())
            continue;
        double sum = 0;
        for (long r = 1; r <= crosstab.rowCount(); ++r)
            sum += crosstab.getItem(r, c).toDouble();
        totals.push_back(sum);
        total += sum;
    }
    if (totals.size() != pivot.columnTotals.size() || !agrees(total, pivot.total))
        return false;
    for (std::size_t k = 0; k < totals.size(); ++k)
        if (!agrees(totals[k], pivot.columnTotals[k]))
            return false;
    return true;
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

    // The program's tables and views, filled by the shell itself: a year of receipts stored as a
    // clinic stores them, day by day, each day's serials rising as the entry window makes them
    // (MZ, the day as yyMMdd, the day's count in five digits), each receipt with every ticked item.
    const long perDay = (receipts + 364) / 365;
    const QString fill = QStringLiteral(
        "pragma journal_mode = off; pragma synchronous = off; begin;"
        "with recursive k(j) as (select 1 union all select j + 1 from k where j < " ITEMS ") "
        "insert into sfxm (sfxm2, sfxm, choose) select '项目' || j, '类' || j, 1 from k;"
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < RECEIPTS) "
        "insert into sfsj (xlh, ylzl, zyks, zyh, rq, xm, lx, ybje, grje, jsfs, yjje, bsje, sfdw, shy, sfy, ys, zf, "
        "shbzh, blh, xb) select 'MZ' || substr(strftime('%Y%m%d', day), 3) || printf('%05d', (i - 1) % PERDAY + 1), "
        "case i % 2 when 0 then '普通收费' else '合作医疗' end, "
        "case i % 3 when 0 then '内科' when 1 then '外科' else '儿科' end, printf('Z%06d', i), "
        "day || ' 00:00:00', '患者' || (i % 1000), "
        "case i % 3 when 0 then '门诊' when 1 then '急诊' else '住院' end, (i % 500) * 0.35, (i % 700) * 1.15, "
        "'现金', (i % 300) * 1.5, i % 3, '单位', '审核', '管理员', '医生' || (i % 20), '否', "
        "printf('S%08d', i), printf('B%08d', i), case i % 2 when 0 then '男' else '女' end "
        "from (select i, date('2013-01-01', '+' || ((i - 1) / PERDAY) || ' days') as day from n);"
        "insert into sjsfxm (xlh, sfxm2, je) select xlh, sfxm2, length(xlh) + rowid % 97 * 0.5 from "
        "(select sfsj.xlh as xlh, sfxm.sfxm2 as sfxm2, sfsj.rowid as rowid from sfsj, sfxm where sfxm.sfxm2 like '项目%%' "
        "order by sfsj.rowid, sfxm.sfxm2);"
        "commit;").replace(QStringLiteral("RECEIPTS"), QString::number(receipts)).replace(QStringLiteral("PERDAY"), QString::number(perDay));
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
    auto runReport = [&](DataStore &store) {
        got = store.retrieve(arguments);
        for (qsizetype i = 0; i < summary.size(); ++i)
            band[i] = computedValue(store, *summary[i], store.rowCount()).toDouble();
    };
    runReport(report);
    Statement reportStatement;
    if (!report.retrieveStatement(arguments, &reportStatement.sql, &reportStatement.params)) {
        std::fprintf(stderr, "the report's statement does not take the criteria's arguments\n");
        return 1;
    }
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
    // The C loop keeps one connection over its runs, as the program keeps its own; its first read,
    // as the program's above, is not timed.
    sqlite3 *cdb = openAsProgram(file, settings);
    const struct CloseDb {
        sqlite3 *db;
        ~CloseDb() { sqlite3_close(db); }
    } closeDb{cdb};
    {
        double cSums[5] = {};
        if (!cdb || bareReport(cdb, reportStatement, cSums) != receipts) {
            std::fprintf(stderr, "the C loop could not read the report's rows\n");
            return 1;
        }
    }
    bench::Runs reportRuns, reportCRuns, shellRuns;
    for (int run = 0; run < runs; ++run) {
        reportRuns.time([&] {
            DataStore fresh(QStringLiteral("d_reportsfsj2"));
            fresh.setTransaction(&tr);
            runReport(fresh);
        });
        double cSums[5] = {};
        long cRows = 0;
        reportCRuns.time([&] { cRows = bareReport(cdb, reportStatement, cSums); });
        if (got != receipts || cRows != receipts || !agrees(cSums[1], band[1]) || !agrees(cSums[4], band[4])) {
            std::fprintf(stderr, "the report read %ld rows, the C loop %ld\n", got, cRows);
            return 1;
        }
        shellRuns.time([&] { bench::sqlite3Shell(QStringList{file} + settings + QStringList{rows + QStringLiteral(";") + aggregate}); });
    }
    bench::spread("report", reportRuns);
    bench::spread("report_shell", shellRuns);
    bench::spreadRatio("report", reportRuns, shellRuns);
    bench::spread("report_c", reportCRuns);
    bench::spreadRatio("report_c", reportRuns, reportCRuns);

    // The widths are kept until the rows change: each run works them out for rows read anew.
    int fittedWidth = 0;
    std::vector<double> fitRuns;
    for (int run = 0; run < runs; ++run) {
        report.retrieve(arguments);
        fitRuns.push_back(bench::seconds([&] { fittedWidth = ViewGeometry(report, 96, 96).contentWidth(); }));
    }
    if (fittedWidth < ViewGeometry(def, 96, 96).contentWidth()) {
        std::fprintf(stderr, "the fitted report is narrower than drawn: %d\n", fittedWidth);
        return 1;
    }
    bench::spread("fit_seconds", fitRuns);
    std::vector<double> fitShares;
    for (const double f : fitRuns)
        fitShares.push_back(f / bench::median(reportRuns.wall));
    bench::spread("fit_ratio", fitShares);

    // The per-item report against the cells it is built from, selected by the shell: (xlh, sfxm2) is
    // the item table's key, so each cell is one row already. The C pivot reads them by the crosstab's
    // own statement. The resident memory is the crosstab's peak while it is built, over the bytes of
    // the result it keeps. Its times are CPU seconds, the shell's included, so that other work on a
    // busy machine counts in none of them.
    report.reset();
    const QString cells = shellSql(
        "select xlh, ylzl, shbzh, blh, zyks, rq, xm, xb, lx, sfy, ys, sfxm2, je from sfsjsfxmchoose");
    Statement crosstabStatement;
    CellColumns cellColumns;
    {
        DataStore crosstab(QStringLiteral("d_retrievesfsjsfxm2"));
        const ViewDef &crossDef = crosstab.definition();
        cellColumns.rows = crossDef.attrs.get(QStringLiteral("crosstab.rows")).split(QLatin1Char(','), Qt::SkipEmptyParts);
        cellColumns.item = crossDef.attrs.get(QStringLiteral("crosstab.columns")).trimmed();
        cellColumns.amount = crossDef.attrs.get(QStringLiteral("crosstab.values")).trimmed();
        if (!crosstab.retrieveStatement(arguments, &crosstabStatement.sql, &crosstabStatement.params)) {
            std::fprintf(stderr, "the per-item report's statement does not take the criteria's arguments\n");
            return 1;
        }
    }
    std::vector<double> crosstabRuns, pivotRuns, crosstabResident;
    // The kept connection reads the cells once before it is timed, so that each timed run finds
    // them as warm as the crosstab's runs do.
    if (cPivot(cdb, crosstabStatement, cellColumns).rows != std::size_t(receipts)) {
        std::fprintf(stderr, "the C pivot could not read the per-item report's cells\n");
        return 1;
    }
    for (int run = 0; run < runs; ++run) {
        DataStore crosstab(QStringLiteral("d_retrievesfsjsfxm2"));
        crosstab.setTransaction(&tr);
        const double growth = bench::peakGrowth([&] {
            crosstabRuns.push_back(cpuSeconds([&] { got = crosstab.retrieve(arguments); }));
        });
        if (growth < 0)
            return 1;
        crosstabResident.push_back(growth / double(crosstab.memoryBytes()));
        Pivot pivot;
        pivotRuns.push_back(cpuSeconds([&] { pivot = cPivot(cdb, crosstabStatement, cellColumns); }));
        if (got != receipts || !samePivot(crosstab, pivot)) {
            std::fprintf(stderr, "the per-item report has %ld rows, the C pivot %zu\n", got, pivot.rows);
            return 1;
        }
    }
    double crosstabShell = 1e100;
    for (int run = 0; run < 3; ++run)
        crosstabShell = std::min(crosstabShell, cpuSeconds([&] { bench::sqlite3Shell(QStringList{file} + settings + QStringList{cells}); }));
    bench::spread("crosstab_seconds", crosstabRuns);
    figure("crosstab_shell_seconds", crosstabShell);
    figure("crosstab_ratio", bench::median(crosstabRuns) / crosstabShell);
    bench::spread("crosstab_c_seconds", pivotRuns);
    bench::spread("crosstab_c_ratio", bench::ratios(crosstabRuns, pivotRuns));
    bench::spread("crosstab_resident_ratio", crosstabResident);

    // Export of the summary report on screen.
    if (report.retrieve(arguments) != receipts)
        return 1;
    const QString exported = dir.filePath(QStringLiteral("report.xls"));
    bool written = true;
    bench::Runs savedRuns, savedLoopRuns;
    for (int run = 0; run < runs; ++run) {
        savedRuns.time([&] {
            QSaveFile out(exported);
            const QByteArray bytes = platform::text::toGbk(report.toText(true));
            written = written && out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit();
        });
    }
    // The same values in plain arrays, written by a plain loop.
    std::vector<PlainColumn> plain = plainColumns(report);
    QStringList names;
    for (int c = 1; c <= report.columnTotal(); ++c)
        names << report.columnName(c);
    const QString loopFile = dir.filePath(QStringLiteral("loop.txt"));
    for (int run = 0; run < runs; ++run) {
        savedLoopRuns.time([&] {
            QFile out(loopFile);
            const QByteArray bytes = plainExport(names, plain, std::size_t(report.rowCount()));
            written = written && out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
        });
    }
    std::vector<PlainColumn>().swap(plain);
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
    bench::spread("export", savedRuns);
    bench::spread("export_loop", savedLoopRuns);
    bench::spreadRatio("export", savedRuns, savedLoopRuns);

    report.reset();

    // The export as the user runs it, query included, against a C loop writing the same file. Its
    // peak is counted from before the query: the rows on screen are part of what the user's export
    // holds.
    bench::Runs exportRuns, exportLoopRuns;
    std::vector<double> peaks;
    platform::ui::ScriptedResponder responder;
    for (int run = 0; run < runs; ++run) {
        const QString userFile = dir.filePath(QStringLiteral("user%1.xls").arg(run));
        responder.answerSave(userFile);
        int exportResult = -1;
        const double peak = bench::peakGrowth([&] {
            exportRuns.time([&] {
                platform::dataview::DataView view;
                if (view.setDataObject(QStringLiteral("d_reportsfsj2")) != 1)
                    return;
                view.store().setTransaction(&tr);
                if (view.store().retrieve(arguments) != receipts)
                    return;
                exportResult = uf_setexceltitlecn(&view);
            });
        });
        if (peak < 0)
            return 1;
        QFile user(userFile);
        const QByteArray userBytes = user.open(QIODevice::ReadOnly) ? user.readAll() : QByteArray();
        // The captions line aside, the rows the text save wrote above.
        if (exportResult != 0 || userBytes.mid(userBytes.indexOf("\r\n")) != a.mid(a.indexOf("\r\n"))) {
            std::fprintf(stderr, "the export as the user runs it failed or wrote other rows\n");
            return 1;
        }
        peaks.push_back(peak / (1024.0 * 1024.0));
        // The loop writes the captions the export wrote, and the rows from the database.
        const QString cFile = dir.filePath(QStringLiteral("c%1.xls").arg(run));
        const QByteArray captions = userBytes.left(userBytes.indexOf("\r\n") + 2);
        long cRows = -1;
        exportLoopRuns.time([&] { cRows = cExport(cdb, reportStatement, captions, cFile); });
        QFile c(cFile);
        if (cRows != receipts || !c.open(QIODevice::ReadOnly) || c.readAll() != userBytes) {
            std::fprintf(stderr, "the C export wrote %ld rows and other bytes than the export\n", cRows);
            return 1;
        }
        QFile::remove(userFile);
        QFile::remove(cFile);
    }
    bench::spread("export_c", exportRuns);
    bench::spread("export_c_loop", exportLoopRuns);
    bench::spreadRatio("export_c", exportRuns, exportLoopRuns);
    bench::spread("export_peak_mb", peaks);
    return 0;
}
