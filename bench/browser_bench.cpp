// The receipt browser on a database of 1,000,000 receipts (SQLite), two item lines each.
//   browser_open_seconds   opening the sheet: the hidden list of every receipt read, the cursor
//                          placed on today's first receipt and that receipt displayed (best of 3)
//   browser_list_seconds   the hidden list alone: d_listsj retrieved into a store
//   browser_sqlite3_seconds the sqlite3 shell running the list's select to /dev/null (best of 3)
//   browser_open_ratio     the two, browser / shell (goal: at most 2.5)
//   browser_page_ms        one "下一页": the next receipt and its items read and displayed (median)
#include "core/database_setup.h"
#include "platform/ui/scripted_responder.h"
#include "receipt_admin/w_sjgl.h"
#include "receipts/w_sj.h"
#include "utility/globals.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

const int kReceipts = 1000000;

double best(int runs, const std::function<void()> &f)
{
    double out = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        out = std::min(out, t.nsecsElapsed() / 1e9);
    }
    return out;
}

void figure(const char *name, double value) { std::printf("%s: %.3f\n", name, value); }

bool shell(const QString &file, const QString &sql, bool discardOutput)
{
    QProcess p;
    if (discardOutput)
        p.setStandardOutputFile(QProcess::nullDevice());
    p.start(QStringLiteral("sqlite3"), {file, sql});
    if (!p.waitForFinished(1200000) || p.exitCode() != 0) {
        std::fprintf(stderr, "sqlite3: %s\n", p.readAllStandardError().constData());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString scripts = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../../resources/db"));
    if (!QFileInfo::exists(scripts + QStringLiteral("/schema.sql"))) {
        std::fprintf(stderr, "no database scripts at %s\n", qPrintable(scripts));
        return 1;
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bench.db"));
    sqlca.DBParm = QStringLiteral("ConnectString='DRIVER=SQLite3;Database=%1'").arg(file);
    if (sqlca.connect() != 0 || core::createDatabase(sqlca, scripts, true) != 0) {
        std::fprintf(stderr, "database: %s\n", qPrintable(sqlca.SQLErrText));
        return 1;
    }
    sqlca.disconnect();
    // About 300 receipts a day over nine years; serials as the entry window makes them.
    const QString make = QString::fromUtf8(
        "begin;"
        "with recursive n(i) as (select 0 union all select i + 1 from n where i < ") + QString::number(kReceipts - 1) + QString::fromUtf8(") "
        "insert into sfsj (xlh, ylzl, zyks, zyh, rq, xm, lx, ybje, grje, jsfs, yjje, bsje, sfdw, sfy, ys, zf, xb) "
        "select printf('MZ%s%05d', substr(strftime('%Y%m%d', date('2017-01-01', '+' || (i / 300) || ' days')), 3), 1 + i % 300), "
        "case i % 2 when 0 then '普通收费' else '合作医疗' end, '内科', null, "
        "date('2017-01-01', '+' || (i / 300) || ' days') || ' 00:00:00', '患者' || (i % 1000), '门诊', "
        "0, (i % 700) * 1.15 + 6, '现金', (i % 700) * 1.15 + 6, 0, '示范卫生院', '收费员甲', '王医生', "
        "case when i % 50 = 0 then '是' else '否' end, '男' from n;"
        "insert into sjsfxm (xlh, sfxm2, je) select xlh, '挂号费', 6 from sfsj;"
        "insert into sjsfxm (xlh, sfxm2, je) select xlh, '西药费', grje - 6 from sfsj;"
        "commit;");
    if (!shell(file, make, false))
        return 1;
    const QString listSelect = QStringLiteral(
        "select xlh, ylzl, zyks, zyh, rq, xm, lx, zyrq, cyrq, ybje, grje, jsfs, yjje, bsje, sfdw, shy, sfy, ys, jsgs, zf "
        "from sfsj order by rq, xlh");
    const double byShell = best(3, [&] { shell(file, listSelect, true); });

    if (sqlca.connect() != 0) {
        std::fprintf(stderr, "connect: %s\n", qPrintable(sqlca.SQLErrText));
        return 1;
    }
    platform::ui::ScriptedResponder responder;
    // "Today" is a day in the middle of the receipts.
    w_sj::clock() = [] { return QDate(2021, 6, 15); };
    w_sjgl *w = nullptr;
    const double open = best(3, [&] {
        delete w;
        w = new w_sjgl;
        w->show();
        for (int i = 0; i < 3 && w->shownSerial().isEmpty(); ++i)
            QCoreApplication::processEvents();
    });
    if (w->dw_8->store().rowCount() != kReceipts || w->shownSerial().isEmpty()) {
        std::fprintf(stderr, "the browser holds %d receipts and shows '%s'\n", w->dw_8->store().rowCount(),
                     qPrintable(w->shownSerial()));
        return 1;
    }
    {
        platform::dataview::DataStore list(QStringLiteral("d_listsj"));
        list.setTransaction(&sqlca);
        figure("browser_list_seconds", best(1, [&] { list.retrieve(); }));
    }
    figure("browser_open_seconds", open);
    figure("browser_sqlite3_seconds", byShell);
    figure("browser_open_ratio", open / byShell);

    std::vector<double> ms;
    for (int i = 0; i < 101; ++i) {
        QElapsedTimer t;
        t.start();
        w->clickNext();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    figure("browser_page_ms", ms[ms.size() / 2]);
    if (!responder.boxes().isEmpty())
        std::fprintf(stderr, "unexpected message: %s\n", qPrintable(responder.boxes().first().text));
    delete w;
    return 0;
}
