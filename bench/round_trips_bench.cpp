// A cashier's and an administrator's day on PostgreSQL (the server scripts/bench starts, in
// QUILLON_TEST_PG) across a slow link: the tests' loopback proxy holds every chunk 5 ms in each
// direction, as a county network or a VPN to a central server would, and counts the client's
// turns (the client speaking again after the server answered). The demo database with receipts
// of the day and before; the program connected through the proxy, an administrator logged in.
// Each action as the user does it: a window opened from the menu (with the menu's checks of the
// login and the right), a receipt printed and so stored, a receipt voided, a receipt searched for,
// a report asked for and a settings row saved. Beside each, psql running the same statements
// through the same proxy, each statement on its own (the frame the program sends with a statement
// - its BEGIN and transaction id, savepoint or the copy stream's wrapping - left out; the values
// as the server logged them), its own connection included.
//   rt_<action>_turns             client turns the action took (goals: w_sj at most 30, w_sjgl and
//                                 w_dw at most 10; report at most 3, void at most 4, search at
//                                 most 3; none more than its statements)
//   rt_<action>_felt_seconds      the seconds the same took
//   rt_<action>_statements        the statements the server ran for it
//   rt_<action>_psql_turns        psql's client turns for those statements
//   rt_<action>_psql_seconds      psql's seconds for them
// The actions: w_sj, w_sjgl, w_cxdy, w_dw (opening from the menu), save (打印 on a typed receipt),
// search (查询 by the serial, from 确定 in its dialog), search_after_save (the same for a receipt
// another workstation stored just before), void (作废 confirmed), report (the receipt
// report, from 确定 in its criteria dialog), settings_save (保存 of a changed department).
// The statements are read from the server's log (QUILLON_BENCH_PG_LOG, which scripts/bench sets);
// without it the psql figures are left out.
#include "bench/bench_support.h"
#include "core/login.h"
#include "platform/ui/scripted_responder.h"
#include "queries/w_cxdy.h"
#include "queries/w_cxtj.h"
#include "receipt_admin/w_cxtj2.h"
#include "receipt_admin/w_sjgl.h"
#include "receipts/receipt_save.h"
#include "receipts/today.h"
#include "receipts/w_sj.h"
#include "reference/settings_windows.h"
#include "reference/w_dw.h"
#include "tests/proxy/test_proxy.h"
#include "utility/globals.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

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
    static const QRegularExpression frame(QStringLiteral("^(BEGIN|COMMIT|ROLLBACK|SAVEPOINT|RELEASE|ROLLBACK TO)\\b|^SELECT txid_current\\(\\)$"),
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

// One action of the user: what it does (false when it could not be done). What counts begins at
// the action's start, or when it calls `mark` (the first part may be the user's own time in a
// dialog, or the typing before the press).
struct Action {
    const char *name;
    std::function<bool(const std::function<void()> &mark)> run;
};

void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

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
    const QDate day(2021, 6, 15);
    {
        platform::db::Transaction setup;
        setup.DBParm = QStringLiteral("ConnectString='%1;Database=%2'").arg(server, name);
        if (setup.connect() != 0 || core::createDatabase(setup, scripts, true) != 0) {
            std::fprintf(stderr, "schema: %s\n", qPrintable(setup.SQLErrText));
            return 1;
        }
        // Receipts of the day and of the days before, each with an item line.
        for (int i = 1; i <= 40; ++i) {
            const QDate rq = day.addDays(-(i % 4));
            const QString xlh = QStringLiteral("MZ%1%2").arg(rq.toString(QStringLiteral("yyMMdd"))).arg(i, 5, 10, QLatin1Char('0'));
            if (setup.execute(QStringLiteral("insert into sfsj (xlh, rq, zf, xm, ys, zyks, sfy, ylzl, lx, ybje, grje) values (?, ?, '否', "
                                             "'张三', '王建国', '内科', '管理员', '普通收费', '门诊', 0, 12.5)"),
                              {xlh, QDateTime(rq, QTime(0, 0))}) != 0
                || setup.execute(QStringLiteral("insert into sjsfxm (xlh, sfxm2, je) values (?, '西药费', 12.5)"), {xlh}) != 0) {
                std::fprintf(stderr, "receipts: %s\n", qPrintable(setup.SQLErrText));
                return 1;
            }
        }
        if (setup.commit() != 0)
            return 1;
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
    // Receipts print into a file.
    QTemporaryDir scratch;
    QFile settings(scratch.filePath(QStringLiteral("quillon.ini")));
    if (!settings.open(QIODevice::WriteOnly)
        || settings.write("[Printer]\nFile=" + scratch.filePath(QStringLiteral("receipt.prn")).toUtf8() + "\n") < 0)
        return 1;
    settings.close();
    qputenv("QUILLON_SETTINGS", settings.fileName().toLocal8Bit());
    platform::ui::ScriptedResponder responder;
    const receipts::FixedToday fixedDay(day);
    ad_date = day;
    i_axsw = 2;
    ai_mrlx = 0;
    b_ifdl = true;
    s_auserid = QStringLiteral("999");
    s_ausername = QStringLiteral("管理员");
    s_adwmc = QStringLiteral("示范卫生院");

    const QStringList psqlArgs{QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-h"), QStringLiteral("127.0.0.1"),
                               QStringLiteral("-p"), QString::number(proxy.port()), QStringLiteral("-U"), attribute(server, "UID"),
                               QStringLiteral("-d"), name, QStringLiteral("-o"), QStringLiteral("/dev/null")};

    QPointer<w_sj> receipt;
    QPointer<w_sjgl> browser;
    QPointer<w_cxdy> query;
    QPointer<w_dataeditsimp> settingsWindow;
    QPointer<w_dw> dw;
    // A window opened as its menu item opens it: the login checked, the administrator's right
    // asked of the database where the item asks it, then the window, until its posted opening ran.
    auto fromMenu = [&](bool administrator, auto *window) {
        std::unique_ptr<std::remove_pointer_t<decltype(window)>> owned(window);
        if (!gf_checklogin() || (administrator && !gf_checkadmin()))
            return decltype(window)(nullptr);
        window->show();
        settle();
        return owned.release();
    };
    // The serial the search looks for: the last receipt stored.
    QString saved;
    const Action actions[] = {
        {"w_sj", [&](const std::function<void()> &) { return (receipt = fromMenu(false, new w_sj)) != nullptr; }},
        {"save", [&](const std::function<void()> &mark) {
             if (!receipt)
                 return false;
             // The receipt as the cashier typed it; the turns count from 打印.
             auto &form = receipt->dw_1->store();
             form.setItem(1, QStringLiteral("xm"), QStringLiteral("李四"));
             form.setItem(1, QStringLiteral("shbzh"), QStringLiteral("S123"));
             form.setItem(1, QStringLiteral("ys"), QStringLiteral("王建国"));
             auto &grid = receipt->dw_2->store();
             grid.setItem(1, QStringLiteral("sfxm2"), QStringLiteral("西药费"));
             grid.setItem(1, QStringLiteral("je"), 12.34);
             receipt->ue_jsje();
             settle();
             saved = form.getItemString(1, QStringLiteral("xlh"));
             mark();
             responder.answer(1);
             receipt->cb_2->click();
             settle();
             return !receipt->dw_1->isEnabled();
         }},
        {"w_sjgl", [&](const std::function<void()> &) { return (browser = fromMenu(true, new w_sjgl)) != nullptr; }},
        {"search", [&](const std::function<void()> &mark) {
             if (!browser)
                 return false;
             responder.respond([&](QDialog &d) {
                 auto &dialog = static_cast<w_cxtj2 &>(d);
                 dialog.sle_1->setText(saved);
                 mark();
                 dialog.cb_1->click();
                 return QVariant();
             });
             browser->cb_3->click();
             settle();
             return browser->shownSerial() == saved;
         }},
        {"search_after_save", [&](const std::function<void()> &mark) {
             // Another workstation stores a receipt of the day, as the receipt window stores one.
             platform::db::Transaction other;
             other.DBParm = QStringLiteral("ConnectString='%1;Database=%2'").arg(server, name);
             const QString xlh = QStringLiteral("MZ%1%2").arg(day.toString(QStringLiteral("yyMMdd"))).arg(99, 5, 10, QLatin1Char('0'));
             if (other.connect() != 0
                 || other.execute(QStringLiteral("insert into sfsj (xlh, rq, zf, xm) values (?, ?, '否', '王五')"),
                                  {xlh, QDateTime(day, QTime(0, 0))}) != 0)
                 return false;
             receipts::announceStoredReceipt(other, xlh, day);
             if (other.commit() != 0)
                 return false;
             // The cashier in the browser reaches for 查询 a moment later: the word of the save
             // has crossed the link by then.
             QThread::msleep(100);
             responder.respond([&, xlh](QDialog &d) {
                 auto &dialog = static_cast<w_cxtj2 &>(d);
                 dialog.sle_1->setText(xlh);
                 mark();
                 dialog.cb_1->click();
                 return QVariant();
             });
             browser->cb_3->click();
             settle();
             return browser->shownSerial() == xlh;
         }},
        {"void", [&](const std::function<void()> &) {
             if (!browser)
                 return false;
             responder.answer(1);
             browser->cb_2->click();
             settle();
             return browser->cb_2->text() == QStringLiteral("取消作废");
         }},
        {"w_cxdy", [&](const std::function<void()> &) { return (query = fromMenu(false, new w_cxdy)) != nullptr; }},
        {"report", [&](const std::function<void()> &mark) {
             if (!query)
                 return false;
             responder.respond([&](QDialog &d) {
                 auto &dialog = static_cast<w_cxtj &>(d);
                 dialog.em_1->setText(day.addDays(-7).toString(QStringLiteral("yyyy-MM-dd")));
                 dialog.em_2->setText(day.toString(QStringLiteral("yyyy-MM-dd")));
                 dialog.rb_8->setChecked(true);
                 mark();
                 dialog.cb_1->click();
                 return QVariant();
             });
             query->cb_4->click();
             settle();
             return query->dw_1->store().rowCount() > 0;
         }},
        {"w_dw", [&](const std::function<void()> &) { return (dw = fromMenu(true, new w_dw)) != nullptr; }},
        {"settings_save", [&](const std::function<void()> &mark) {
             // 科室设置 as the administrator opens it, a department's note changed; the turns count
             // from 保存.
             if (!(settingsWindow = fromMenu(true, new w_ks)))
                 return false;
             settingsWindow->dw_1->setRow(1);
             settingsWindow->uo_3->trigger(QStringLiteral("ue_clicked"));
             settle();
             settingsWindow->dw_1->store().setItem(1, QStringLiteral("bz"), QStringLiteral("改过"));
             mark();
             settingsWindow->uo_11->trigger(QStringLiteral("ue_clicked"));
             settle();
             return !responder.boxes().isEmpty() && responder.boxes().last().text == QStringLiteral("您已成功保存数据！");
         }},
    };
    for (const Action &action : actions) {
        // The connection's own reading ended first: only the action's turns count.
        sqlca.rollback();
        long from = 0;
        qint64 logFrom = 0;
        QElapsedTimer t;
        const auto mark = [&] {
            from = proxy.turns();
            logFrom = log.isEmpty() ? 0 : logLength(log);
            t.start();
        };
        mark();
        if (!action.run(mark)) {
            std::fprintf(stderr, "the action %s could not be done\n", action.name);
            return 1;
        }
        const double felt = t.nsecsElapsed() / 1e9;
        const long turns = proxy.turns() - from;
        const std::string prefix = std::string("rt_") + action.name;
        bench::figure((prefix + "_turns").c_str(), double(turns));
        bench::figure((prefix + "_felt_seconds").c_str(), felt);
        if (log.isEmpty())
            continue;
        const QStringList statements = loggedStatements(log, logFrom);
        bench::figure((prefix + "_statements").c_str(), double(statements.size()));
        // QUILLON_BENCH_SHOW_STATEMENTS=1 lists them on standard error, to see what an action sends.
        if (qEnvironmentVariableIntValue("QUILLON_BENCH_SHOW_STATEMENTS") == 1)
            for (const QString &statement : statements)
                std::fprintf(stderr, "  %s: %s\n", action.name, qPrintable(statement.simplified()));
        QFile script(scratch.filePath(QString::fromLatin1(action.name) + QStringLiteral(".sql")));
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
    for (QWidget *w : std::initializer_list<QWidget *>{receipt, browser, query, settingsWindow, dw})
        delete w;
    for (const auto &box : responder.boxes())
        if (box.text != QStringLiteral("您确定要关闭当前窗口吗？") && box.text != QStringLiteral("您确定要打印票据吗？")
            && box.text != QStringLiteral("已完成打印操作！") && box.text != QStringLiteral("您确定要对当前收据进行作废处理吗？")
            && box.text != QStringLiteral("您已成功完成收据的作废操作！") && box.text != QStringLiteral("您已成功保存数据！"))
            std::fprintf(stderr, "unexpected message: %s\n", qPrintable(box.text));
    sqlca.disconnect();
    return 0;
}
