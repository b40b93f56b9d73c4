// The cost of storing receipts as the entry window stores them.
//   save_seconds          1,000 receipts of twelve items, each written by the save's write path
//                         (the form's and the item rows' update, then COMMIT) through the program's
//                         transaction on SQLite
//   sqlite3_save_seconds  the sqlite3 shell running the same 1,000 transactions of 13 INSERTs
//                         from a script, on a database file of its own, its connection set as the
//                         program's is (the same synchronous setting, so the same waits for the disk)
//   save_ratio            the first over the second
#include "bench/bench_support.h"
#include "platform/dataview/store.h"
#include "platform/db/transaction.h"
#include "receipts/receipt_save.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using platform::dataview::DataStore;

namespace {

using bench::best;
using bench::figure;

constexpr int kReceipts = 1000;
constexpr int kItems = 12;

const char *const kSchema =
    "create table sfsj (xlh varchar(15) not null primary key, ylzl varchar(20), zyks varchar(20), zyh varchar(15), "
    "rq timestamp, xm varchar(100), lx varchar(10), zyrq timestamp, cyrq timestamp, ybje double precision, "
    "grje double precision, jsfs varchar(20), yjje double precision, bsje double precision, sfdw varchar(30), "
    "shy varchar(20), sfy varchar(20), ys varchar(20), jsgs varchar(3), zf varchar(2), shbzh varchar(30), "
    "blh varchar(50), yylx varchar(50), xb varchar(4));"
    "create index sfsj_rq on sfsj (rq);"
    "create table sjsfxm (xlh varchar(15) not null, sfxm2 varchar(30) not null, je double precision, "
    "primary key (xlh, sfxm2));";

QString serial(int i) { return QStringLiteral("MZ260305%1").arg(i + 1, 5, 10, QLatin1Char('0')); }
QString itemName(int k) { return QStringLiteral("收费项目%1").arg(k + 1); }
double amount(int i, int k) { return 1.5 + (i * 7 + k * 3) % 400; }

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString ours = dir.filePath(QStringLiteral("window.db"));
    const QString theirs = dir.filePath(QStringLiteral("shell.db"));
    QString error;
    QFile schema(dir.filePath(QStringLiteral("schema.sql")));
    schema.open(QIODevice::WriteOnly);
    schema.write(kSchema);
    schema.close();
    // Both files get the same tables from the shell before anything is timed, so window.db and
    // shell.db start alike; the first failure ends the run with 1.
    for (const QString &file : {ours, theirs})
        if (!bench::sqlite3Shell({file}, {.input = schema.fileName(), .error = &error})) {
            std::fprintf(stderr, "sqlite3 could not make the tables: %s\n", qPrintable(error));
            return 1;
        }

    // The shell's script: one transaction of 13 INSERTs per receipt, the same values.
    QFile script(dir.filePath(QStringLiteral("save.sql")));
    // The whole script is written and closed before the clock starts, so building its text is not
    // part of sqlite3_save_seconds.
    script.open(QIODevice::WriteOnly);
    for (int i = 0; i < kReceipts; ++i) {
        QString t = QStringLiteral("begin;\ninsert into sfsj (xlh, ylzl, zyks, zyh, rq, xm, lx, ybje, grje, jsfs, yjje, bsje, "
                                   "sfdw, shy, sfy, ys, zf, shbzh, blh, yylx, xb) values ('%1', '合作医疗', '内科', '', "
                                   "'2026-03-05 00:00:00', '患者%2', '门诊', 100.5, 200.25, '现金', 200.25, 0, "
                                   "'青石镇中心卫生院', '管理员', '收费员甲', '王建国', '否', 'S%2', 'B%2', '乡镇卫生院', '男');\n")
                        .arg(serial(i))
                        .arg(i);
        // A precision of 17 prints each amount with enough digits to read back as the same double
        // the program stores, so both databases hold equal je values.
        for (int k = 0; k < kItems; ++k)
            t += QStringLiteral("insert into sjsfxm (xlh, sfxm2, je) values ('%1', '%2', %3);\n")
                     .arg(serial(i), itemName(k))
                     .arg(amount(i, k), 0, 'g', 17);
        t += QStringLiteral("commit;\n");
        script.write(t.toUtf8());
    }
    script.close();

    // The program's connection is opened before the shell runs so that its settings can be read
    // from it and handed to the shell.
    platform::db::Transaction tr;
    if (!bench::connectSqlite(tr, ours))
        return 1;
    const QStringList settings = bench::shellSettingsOf(tr);
    QElapsedTimer clock;
    // Only the shell's run of the script is timed here.
    clock.start();
    if (!bench::sqlite3Shell(settings + QStringList{theirs}, {.input = script.fileName(), .error = &error})) {
        std::fprintf(stderr, "sqlite3 could not run the script: %s\n", qPrintable(error));
        return 1;
    }
    const double shellSeconds = clock.nsecsElapsed() / 1e9;

    // The three stores share the one transaction the write path commits on, and each reports a
    // database error on stderr and returns 1 from its handler.
    DataStore form(QStringLiteral("d_sfsj"));
    DataStore grid(QStringLiteral("d_retrievesfsjsfxm"));
    DataStore items(QStringLiteral("d_listsfsjxm"));
    for (DataStore *s : {&form, &grid, &items}) {
        s->setTransaction(&tr);
        s->dbErrorHandler = [](const platform::dataview::DbError &e) {
            std::fprintf(stderr, "write: %s\n", qPrintable(e.text));
            return 1;
        };
    }
    // The same midnight the script writes as '2026-03-05 00:00:00', so rq matches in both
    // databases.
    const QDateTime day(QDate(2026, 3, 5), QTime(0, 0));
    clock.restart();
    for (int i = 0; i < kReceipts; ++i) {
        const QString xlh = serial(i);
        // Reset on each receipt so the form holds a single row, the row 1 that setItem fills
        // below.
        form.reset();
        form.insertRow(0);
        const QVariantList values{xlh, QStringLiteral("合作医疗"), QStringLiteral("内科"), QString(QLatin1String("")), day,
                                  QStringLiteral("患者%1").arg(i), QStringLiteral("门诊"), 100.5, 200.25,
                                  QStringLiteral("现金"), 200.25, 0.0, QStringLiteral("青石镇中心卫生院"),
                                  QStringLiteral("管理员"), QStringLiteral("收费员甲"), QStringLiteral("王建国"),
                                  QStringLiteral("否"), QStringLiteral("S%1").arg(i), QStringLiteral("B%1").arg(i),
                                  QStringLiteral("乡镇卫生院"), QStringLiteral("男")};
        // Parallel to values: entry c of each names and fills the same column, 21 of them; zyrq,
        // cyrq and jsgs are left unset, as the script leaves them out.
        const char *const columns[] = {"xlh", "ylzl", "zyks", "zyh", "rq", "xm", "lx", "ybje", "grje", "jsfs", "yjje",
                                       "bsje", "sfdw", "shy", "sfy", "ys", "zf", "shbzh", "blh", "yylx", "xb"};
        for (int c = 0; c < values.size(); ++c)
            form.setItem(1, QString::fromLatin1(columns[c]), values[c]);
        // Cleared per receipt so the grid carries only this receipt's twelve items; each setItem
        // uses the row number insertRow returns.
        grid.reset();
        for (int k = 0; k < kItems; ++k) {
            const long r = grid.insertRow(0);
            grid.setItem(r, 1, xlh);
            grid.setItem(r, 2, itemName(k));
            grid.setItem(r, 3, amount(i, k));
        }
        // The receipt is read from the filled form and grid and then written with the "MZ" prefix,
        // the way the entry window saves.
        receipts::Receipt receipt = receipts::readReceipt(form, &grid);
        const receipts::WriteResult w =
            receipts::writeReceipt(tr, receipt, form, items, QStringLiteral("MZ"), true, &grid);
        // A receipt that is stored but renumbered counts as a failure, since its serial would no
        // longer match the one the shell stored for it.
        if (w.outcome != receipts::WriteOutcome::Stored || w.renumbered()) {
            std::fprintf(stderr, "receipt %d not stored: %s\n", i, qPrintable(w.error));
            return 1;
        }
    }
    // save_seconds covers filling the form and grid as well as the write path, from the restart to
    // here.
    const double saveSeconds = clock.nsecsElapsed() / 1e9;
    QVariantList row;
    // 1,000 receipts of 12 items must leave 12,000 item rows; a nonzero result from selectInto or
    // any other count stops the run before a figure is printed.
    if (tr.selectInto(QStringLiteral("select count(*) from sjsfxm"), {}, row) != 0 || row.value(0).toInt() != kReceipts * kItems) {
        std::fprintf(stderr, "stored %s item rows\n", qPrintable(row.value(0).toString()));
        return 1;
    }
    figure("save_seconds", saveSeconds);
    figure("sqlite3_save_seconds", shellSeconds);
    // Above 1 when the program's saves take longer than the shell's script.
    figure("save_ratio", saveSeconds / shellSeconds);
    return 0;
}
