// The recomputation as the entry window runs it after an edit, views and all.
//   recompute_window_ms   ue_jsje on a receipt of twelve items naming a department: the ratio and
//                         department rows read through the window's hidden views (SQLite), the
//                         inputs gathered from the grid and the lookup lists, the shares, the
//                         rounding, and the form's amounts and capital boxes written (median)
#include "bench/bench_support.h"
#include "platform/ui/scripted_responder.h"
#include "receipts/w_sj.h"
#include "utility/globals.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    bench::offscreenUnlessTold();
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (bench::createDemoDatabase(sqlca, dir).isEmpty())
        return 1;
    platform::ui::ScriptedResponder responder;
    i_axsw = 2;
    ai_mrlx = 0;
    s_ausername = QStringLiteral("收费员甲");
    auto *w = new w_sj;
    w->show();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    const QStringList items{QStringLiteral("西药费"), QStringLiteral("挂号费"), QStringLiteral("治疗费"), QStringLiteral("床位费"),
                            QStringLiteral("中成药费"), QStringLiteral("诊查费"), QStringLiteral("化验费"), QStringLiteral("护理费"),
                            QStringLiteral("中草药费"), QStringLiteral("检查费"), QStringLiteral("手术费"), QStringLiteral("材料费")};
    auto &grid = w->dw_2->store();
    if (grid.rowCount() != 12) {
        std::fprintf(stderr, "the receipt has %d slots\n", grid.rowCount());
        return 1;
    }
    for (int r = 1; r <= 12; ++r) {
        grid.setItem(r, 2, items[r - 1]);
        grid.setItem(r, 3, 10.0 * r + 0.5);
    }
    w->dw_1->store().setItem(1, QStringLiteral("zyks"), QStringLiteral("妇产科"));
    std::vector<double> ms;
    for (int i = 0; i < 300; ++i) {
        QElapsedTimer t;
        t.start();
        w->ue_jsje();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    if (!responder.boxes().isEmpty() || w->dw_1->store().getItemNumber(1, QStringLiteral("grje")) <= 0) {
        std::fprintf(stderr, "the recomputation did not run cleanly\n");
        return 1;
    }
    std::nth_element(ms.begin(), ms.begin() + long(ms.size() / 2), ms.end());
    bench::figure("recompute_window_ms", ms[ms.size() / 2]);
    delete w;
    sqlca.disconnect();
    return 0;
}
