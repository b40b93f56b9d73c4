#pragma once

// Opening the receipt browser as the user feels it, on either engine: the program's frame opened
// on the data source "Quillon" as at start-up, an administrator logged in, and 收据管理 chosen
// from the menu; the time runs until the sheet's receipt form and item grid have been painted
// with the receipt shown and the window has answered a message posted after that paint. Beside
// it, the peer: a plain Qt program's QSqlQueryModel over Qt's own driver, every row fetched, shown
// in a QTableView, timed the same way to its first paint.

#include "bench/bench_support.h"
#include "core/m_main.h"
#include "core/w_main.h"
#include "platform/dataview/view.h"
#include "platform/ui/popups.h"
#include "platform/ui/scripted_responder.h"
#include "program/windows.h"
#include "receipt_admin/w_sjgl.h"
#include "utility/globals.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <utility>
#include <string>
#include <vector>

namespace bench {

// Writes the data-source list the frame reads its "Quillon" section from, and points the driver
// manager at it. Called before anything reads a data-source list.
inline bool listDataSource(const QString &listFile, const QString &section)
{
    QFile f(listFile);
    if (!f.open(QIODevice::WriteOnly) || f.write(QStringLiteral("[Quillon]\n%1\n").arg(section).toUtf8()) < 0)
        return false;
    qputenv("ODBCINI", listFile.toLocal8Bit());
    return true;
}

// Runs the event loop until done() holds, then until a message posted after that has been
// answered; false when it did not come within ten minutes.
inline bool waitUntilAnswered(const std::function<bool()> &done)
{
    QElapsedTimer limit;
    limit.start();
    while (!done()) {
        if (limit.elapsed() > 600000)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents, 50);
    }
    bool answered = false;
    QTimer::singleShot(0, [&answered] { answered = true; });
    while (!answered)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents, 50);
    return true;
}

// Notes paints of the widgets it is told of; `armed` decides whether a paint counts yet.
class PaintWatch : public QObject {
public:
    std::function<bool()> armed = [] { return true; };
    void watch(QWidget *w)
    {
        m_painted.insert(w, false);
        w->installEventFilter(this);
    }
    bool allPainted() const
    {
        for (bool p : m_painted)
            if (!p)
                return false;
        return !m_painted.isEmpty();
    }
    void reset()
    {
        for (QObject *o : m_painted.keys())
            o->removeEventFilter(this);
        m_painted.clear();
    }
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && m_painted.contains(o) && armed())
            m_painted[o] = true;
        return false;
    }

private:
    QHash<QObject *, bool> m_painted;
};

// The program's frame, connected and idle, with the administrator logged in.
class FeltBrowser {
public:
    // The responder answers the question the sheet asks when it is closed.
    explicit FeltBrowser(platform::ui::ScriptedResponder &responder) : m_responder(responder) {}
    // False, said on standard error, when the frame cannot connect.
    bool open()
    {
        registerProgramWindows();
        m_frame = new w_main;
        platform::ui::showWindow(m_frame);
        // The frame connects and reads the unit settings in messages it posts to itself.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        if (!sqlca.isConnected()) {
            std::fprintf(stderr, "the frame did not connect: %s\n", qPrintable(sqlca.SQLErrText));
            return false;
        }
        // The delivered administrator, as the login window would leave it.
        s_auserid = QStringLiteral("999");
        b_ifdl = true;
        return true;
    }
    // Seconds from the menu command to the first page painted and the window answering, and the
    // CPU seconds the process spent meanwhile in *cpu; -1 when the sheet did not show a receipt.
    // The sheet stays open (sheet()) until the next opening.
    double openSheet(double *cpu = nullptr)
    {
        if (!closeSheet())
            return -1;
        QAction *item = m_frame->menu->item(QStringLiteral("m_sjcx"));
        PaintWatch watch;
        QPointer<w_sjgl> sheet;
        watch.armed = [&sheet] { return sheet && !sheet->shownSerial().isEmpty(); };
        QElapsedTimer t;
        const double cpuBefore = cpuNow();
        t.start();
        // The command makes and shows the sheet and leaves its reading to a message it posts;
        // nothing is painted before the event loop runs again.
        item->trigger();
        if (auto *w = qobject_cast<w_sjgl *>(m_frame->findSheet(typeid(w_sjgl)))) {
            sheet = w;
            watch.watch(w->dw_1->viewport());
            watch.watch(w->dw_2->viewport());
        }
        if (!sheet || !waitUntilAnswered([&] { return watch.allPainted(); }))
            return -1;
        const double seconds = t.nsecsElapsed() / 1e9;
        if (cpu)
            *cpu = cpuNow() - cpuBefore;
        watch.reset();
        m_sheet = sheet;
        return sheet->shownSerial().isEmpty() ? -1 : seconds;
    }
    w_sjgl *sheet() const { return m_sheet; }
    // Closes the sheet, answering 是 to "您确定要关闭当前窗口吗？"; false when it stays.
    bool closeSheet()
    {
        if (m_sheet) {
            m_responder.answer(1);
            m_frame->closeAllSheets();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        if (m_frame->findSheet(typeid(w_sjgl))) {
            std::fprintf(stderr, "the receipt browser did not close\n");
            return false;
        }
        return true;
    }
    ~FeltBrowser()
    {
        closeSheet();
        delete m_frame;
    }

private:
    platform::ui::ScriptedResponder &m_responder;
    QPointer<w_main> m_frame;
    QPointer<w_sjgl> m_sheet;
};

// The browser opened directly (no frame, no menu), three times, each sheet closed before the next
// opens: the first opening, the best of the three, each opening's time (`runs`) and the resident
// memory each added (`growth`; the first's also in firstGrowth), and what the open sheet's stores
// held after the first by their own count. The sheet of the last opening stays open in `sheet`;
// false (said on stderr) when it does not hold `receipts` receipts with one shown.
struct DirectOpening {
    std::unique_ptr<w_sjgl> sheet;
    double first = 0, best = 0, firstGrowth = 0, storeBytes = 0;
    Runs runs;
    std::vector<double> growth;

    bool run(long receipts)
    {
        auto openSheet = [&] {
            sheet.reset();
            const double before = residentBytes();
            runs.time([&] {
                sheet = std::make_unique<w_sjgl>();
                sheet->show();
                for (int i = 0; i < 3 && sheet->shownSerial().isEmpty(); ++i)
                    QCoreApplication::processEvents();
            });
            growth.push_back(residentBytes() - before);
        };
        openSheet();
        first = runs.wall.front();
        firstGrowth = growth.front();
        for (const auto *view : sheet->findChildren<platform::dataview::DataView *>())
            storeBytes += double(view->store().memoryBytes());
        for (int i = 0; i < 2; ++i)
            openSheet();
        best = *std::min_element(runs.wall.begin(), runs.wall.end());
        if (sheet->dw_8->store().rowCount() != receipts || sheet->shownSerial().isEmpty()) {
            std::fprintf(stderr, "the browser holds %d receipts and shows '%s'\n", sheet->dw_8->store().rowCount(),
                         qPrintable(sheet->shownSerial()));
            return false;
        }
        return true;
    }
};

// The peer's opening: the select through Qt's own driver on an open connection, every row
// fetched, the rows shown in a table and painted, the window answering. Seconds, the CPU seconds
// the process spent meanwhile in *cpu, and the rows it shows in `rows`.
inline double feltPeer(QSqlDatabase &db, const QString &select, int &rows, double *cpu = nullptr)
{
    QElapsedTimer t;
    const double cpuBefore = cpuNow();
    t.start();
    QSqlQueryModel model;
    QTableView view;
    PaintWatch watch;
    watch.watch(view.viewport());
    model.setQuery(select, db);
    while (model.canFetchMore())
        model.fetchMore();
    view.setModel(&model);
    view.resize(1000, 700);
    view.show();
    if (!waitUntilAnswered([&] { return watch.allPainted(); }))
        return -1;
    const double seconds = t.nsecsElapsed() / 1e9;
    if (cpu)
        *cpu = cpuNow() - cpuBefore;
    rows = model.rowCount();
    watch.reset();
    return seconds;
}

// The openings the felt figures are the spread of: an opening's CPU time moves by half from one
// to the next (how much of its memory comes as fresh pages), so a median needs more than three.
constexpr int kFeltRuns = 7;

// The felt figures: kFeltRuns openings of the sheet from the menu, each followed by the baseline
// (`baseline`, timed here) and the peer, in turn. Prints <prefix>browser_felt_seconds,
// <prefix>browser_felt_<baselineName>_seconds, <prefix>browser_felt_ratio, <prefix>peer_seconds and
// <prefix>browser_felt_peer_ratio, each as its spread, and the CPU seconds the process spent on the
// openings and the peer's, each until its paint was answered: <prefix>browser_felt_cpu_seconds,
// <prefix>peer_cpu_seconds and <prefix>browser_felt_peer_cpu_ratio; the peer's times go to
// `peerTimes`. False (said on stderr) when the sheet or the peer does not show all `receipts`
// rows.
inline bool feltFigures(platform::ui::ScriptedResponder &responder, const std::string &prefix, long receipts,
                        const char *baselineName, const std::function<void()> &baseline, QSqlDatabase &peerDb,
                        const QString &select, std::vector<double> &peerTimes)
{
    FeltBrowser frame(responder);
    if (!frame.open())
        return false;
    std::vector<double> felt, base, peer, feltCpu, peerCpu;
    for (int run = 0; run < kFeltRuns; ++run) {
        double cpu = 0;
        felt.push_back(frame.openSheet(&cpu));
        feltCpu.push_back(cpu);
        if (felt.back() < 0 || frame.sheet()->dw_8->store().rowCount() != receipts) {
            std::fprintf(stderr, "the sheet opened from the menu shows no receipt\n");
            return false;
        }
        if (!frame.closeSheet())
            return false;
        base.push_back(seconds(baseline));
        int peerRows = 0;
        peer.push_back(feltPeer(peerDb, select, peerRows, &cpu));
        peerCpu.push_back(cpu);
        if (peerRows != receipts) {
            std::fprintf(stderr, "the peer shows %d rows\n", peerRows);
            return false;
        }
    }
    spread((prefix + "browser_felt_seconds").c_str(), felt);
    spread((prefix + "browser_felt_" + baselineName + "_seconds").c_str(), base);
    spread((prefix + "browser_felt_ratio").c_str(), ratios(felt, base));
    spread((prefix + "peer_seconds").c_str(), peer);
    spread((prefix + "browser_felt_peer_ratio").c_str(), ratios(felt, peer));
    spread((prefix + "browser_felt_cpu_seconds").c_str(), feltCpu);
    spread((prefix + "peer_cpu_seconds").c_str(), peerCpu);
    spread((prefix + "browser_felt_peer_cpu_ratio").c_str(), ratios(feltCpu, peerCpu));
    peerTimes = peer;
    return true;
}

} // namespace bench
