// The receipt browser on a database of 1,000,000 receipts (SQLite), two item lines each.
//   browser_open_first_seconds  the process's first opening of the sheet: the hidden list of every
//                          receipt read, the cursor placed on today's first receipt and that
//                          receipt displayed
//   browser_open_seconds   the best of three openings (the first among them)
//   browser_list_seconds   the hidden list alone: d_listsj retrieved into a store
//   browser_sqlite3_seconds the sqlite3 shell, with the program's connection settings, running the
//                          list's select to /dev/null (best of 3)
//   browser_open_first_ratio  the first opening / the shell
//   browser_open_ratio     the best opening / the shell (goal: at most 1.5)
//   browser_store_bytes    what the open sheet's stores hold, by their own count
//   browser_resident_bytes the process's resident-memory growth over the first opening
//   browser_resident_ratio the two, resident / stores (goal: at most 1.5)
//   browser_page_ms        one "下一页": the next receipt and its items read and displayed (median)
// The search figures (search_seconds and the rest) are described in bench/browser_search.h.
// As the user feels it, three times over with the two baselines run in turn each time (each
// figure printed as its median, with <name>_min and <name>_max):
//   browser_felt_seconds   收据管理 chosen from the frame's menu, as the program runs (the frame
//                          connected to the data source "Quillon", an administrator logged in),
//                          until the sheet's receipt form and item grid are painted with today's
//                          first receipt and the window answers a message posted after that
//                          paint; the sheet closed before each opening, so every one reads anew
//   browser_felt_shell_seconds  the sqlite3 shell running the list's select, as above
//   browser_felt_ratio     the two (goal: at most 1.3)
//   peer_seconds           a plain Qt program's opening of the same rows: a QSqlQueryModel over
//                          Qt's own SQLite driver (the same settings), every row fetched, shown in
//                          a QTableView, until it is painted and the window answers
//   browser_felt_peer_ratio the felt opening / the peer's (goal: at most 0.5)
//   peer_ratio             the best opening inside the store (browser_open_seconds) / the peer's
//                          median
#include "bench/bench_support.h"
#include "bench/browser_felt.h"
#include "bench/browser_search.h"
#include "platform/dataview/view.h"
#include "platform/ui/scripted_responder.h"
#include "receipt_admin/w_sjgl.h"
#include "receipts/today.h"
#include "receipts/w_sj.h"
#include "utility/globals.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using bench::best;
using bench::figure;

// A smaller count only to try the benchmark out; the figures are made at a million.
const int kReceipts = qEnvironmentVariableIntValue("QUILLON_BENCH_RECEIPTS") > 0 ? qEnvironmentVariableIntValue("QUILLON_BENCH_RECEIPTS")
                                                                                : 1000000;

} // namespace

int main(int argc, char **argv)
{
    bench::offscreenUnlessTold();
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // The frame reaches the database as the data source "Quillon".
    if (!bench::listDataSource(dir.filePath(QStringLiteral("odbc.ini")),
                               QStringLiteral("Driver=SQLite3\nDatabase=%1").arg(dir.filePath(QStringLiteral("bench.db")))))
        return 1;
    const QString file = bench::createDemoDatabase(sqlca, dir);
    if (file.isEmpty())
        return 1;
    sqlca.disconnect();
    // About 300 receipts a day over nine years, stored day by day; serials as the entry window
    // makes them; each receipt's two item lines stored after it, as the save writes them.
    const QString make = QString::fromUtf8(
        "begin;"
        "with recursive n(i) as (select 0 union all select i + 1 from n where i < ") + QString::number(kReceipts - 1) + QString::fromUtf8(") "
        "insert into sfsj (xlh, ylzl, zyks, zyh, rq, xm, lx, ybje, grje, jsfs, yjje, bsje, sfdw, sfy, ys, zf, xb) "
        "select printf('MZ%s%05d', substr(strftime('%Y%m%d', date('2017-01-01', '+' || (i / 300) || ' days')), 3), 1 + i % 300), "
        "case i % 2 when 0 then '普通收费' else '合作医疗' end, '内科', null, "
        "date('2017-01-01', '+' || (i / 300) || ' days') || ' 00:00:00', '患者' || (i % 1000), '门诊', "
        "0, (i % 700) * 1.15 + 6, '现金', (i % 700) * 1.15 + 6, 0, '示范卫生院', '收费员甲', '王医生', "
        "case when i % 50 = 0 then '是' else '否' end, '男' from n;"
        "insert into sjsfxm (xlh, sfxm2, je) select s.xlh, i.sfxm2, case i.k when 1 then 6 else s.grje - 6 end "
        "from sfsj s, (select 1 as k, '挂号费' as sfxm2 union all select 2, '西药费') i order by s.rowid, i.k;"
        "commit;");
    if (!bench::sqlite3Shell({file, make}))
        return 1;
    const QString listSelect = QStringLiteral(
        "select xlh, ylzl, zyks, zyh, rq, xm, lx, zyrq, cyrq, ybje, grje, jsfs, yjje, bsje, sfdw, shy, sfy, ys, jsgs, zf "
        "from sfsj order by rq, xlh");
    if (sqlca.connect() != 0) {
        std::fprintf(stderr, "connect: %s\n", qPrintable(sqlca.SQLErrText));
        return 1;
    }
    const QStringList settings = bench::shellSettingsOf(sqlca);
    const double byShell = best(3, [&] { bench::sqlite3Shell(settings + QStringList{file, listSelect}); });

    platform::ui::ScriptedResponder responder;
    // "Today" is a day in the middle of the receipts.
    const receipts::FixedToday fixedDay(QDate(2021, 6, 15));
    bench::DirectOpening direct;
    if (!direct.run(kReceipts))
        return 1;
    w_sjgl *w = direct.sheet.get();
    const double first = direct.first;
    const double firstGrowth = direct.firstGrowth;
    const double storeBytes = direct.storeBytes;
    const double open = direct.best;
    {
        platform::dataview::DataStore list(QStringLiteral("d_listsj"));
        list.setTransaction(&sqlca);
        figure("browser_list_seconds", best(1, [&] { list.retrieve(); }));
    }
    figure("browser_open_first_seconds", first);
    figure("browser_open_seconds", open);
    figure("browser_sqlite3_seconds", byShell);
    figure("browser_open_first_ratio", first / byShell);
    figure("browser_open_ratio", open / byShell);
    std::printf("browser_store_bytes: %.0f\n", storeBytes);
    std::printf("browser_resident_bytes: %.0f\n", firstGrowth);
    figure("browser_resident_ratio", firstGrowth / storeBytes);

    std::vector<double> ms;
    for (int i = 0; i < 101; ++i) {
        QElapsedTimer t;
        t.start();
        w->clickNext();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    figure("browser_page_ms", ms[ms.size() / 2]);
    direct.sheet.reset();
    w = nullptr;
    if (!bench::searchInNewBrowser(""))
        return 1;
    sqlca.disconnect();

    // As the user feels it, against the shell and the peer, in turn.
    QSqlDatabase peerDb = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("peer"));
    peerDb.setDatabaseName(file);
    if (!peerDb.open()) {
        std::fprintf(stderr, "peer: %s\n", qPrintable(peerDb.lastError().text()));
        return 1;
    }
    for (qsizetype i = 1; i < settings.size(); i += 2)
        QSqlQuery(settings[i], peerDb);
    {
        std::vector<double> peer;
        if (!bench::feltFigures(responder, "", kReceipts, "shell",
                                [&] { bench::sqlite3Shell(settings + QStringList{file, listSelect}); }, peerDb, listSelect, peer))
            return 1;
        figure("peer_ratio", open / bench::median(peer));
    }
    peerDb.close();
    peerDb = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("peer"));
    // Only the closing question, answered, is expected.
    for (const auto &box : responder.boxes())
        if (box.text != QStringLiteral("您确定要关闭当前窗口吗？"))
            std::fprintf(stderr, "unexpected message: %s\n", qPrintable(box.text));
    return 0;
}
