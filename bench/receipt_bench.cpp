// The cost of one recomputation of a receipt's amounts, as the entry window runs it at every edit.
//   recompute_ms   twelve named items: the inputs gathered as the window gathers them (the lists
//                  read when it opened, the general ratio row and the department row read again
//                  through their views, SQLite), then the shares, the rounding and the capital
//                  boxes (median of many runs)
#include "bench/bench_support.h"
#include "platform/db/transaction.h"
#include "receipts/receipt.h"
#include "receipts/receipt_amounts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace receipts;

namespace {

using bench::best;
using bench::figure;

bool run(platform::db::Transaction &tr, const QString &sql, const QVariantList &params = {})
{
    if (tr.execute(sql, params) == 0)
        return true;
    std::fprintf(stderr, "%s: %s\n", qPrintable(sql), qPrintable(tr.SQLErrText));
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    platform::db::Transaction tr;
    if (!bench::connectSqlite(tr, dir.filePath(QStringLiteral("bench.db"))))
        return 1;

    const QString hzyl = QStringLiteral("合作医疗");
    const QStringList visits{QStringLiteral("门诊"), QStringLiteral("急诊"), QStringLiteral("住院")};
    if (!run(tr, QStringLiteral("create table bxbl (ylzl varchar(20) not null, lx varchar(10) not null, "
                                "qfx double precision, bxbl double precision, ifxg integer, primary key (ylzl, lx))"))
        || !run(tr, QStringLiteral("create table ks (ks varchar(20) not null primary key, iftygs double precision, "
                                   "bt double precision, bz varchar(50))"))
        || !run(tr, QStringLiteral("create table sfxm (sfxm2 varchar(30) not null primary key, sfxm varchar(20), "
                                   "mrje double precision, ifzf double precision, bz varchar(50), choose double precision)"))
        || !run(tr, QStringLiteral("create table sfxmbxbl (ylzl varchar(20) not null, lx varchar(10) not null, "
                                   "sfxm2 varchar(30) not null, sfxm varchar(20), bxbl double precision, "
                                   "primary key (ylzl, lx, sfxm2))")))
        return 1;
    for (const QString &ylzl : {hzyl, QStringLiteral("普通收费")})
        for (const QString &lx : visits)
            if (!run(tr, QStringLiteral("insert into bxbl values (?, ?, ?, ?, ?)"), {ylzl, lx, 0.0, 0.3, 0}))
                return 1;
    for (int i = 0; i < 40; ++i)
        if (!run(tr, QStringLiteral("insert into ks values (?, ?, ?, null)"),
                 {QStringLiteral("科室%1").arg(i), 1.0, 0.0}))
            return 1;
    // The lists the window reads once when it opens: a hundred charge items, a ratio for every
    // third of them under every visit type.
    for (int i = 0; i < 100; ++i) {
        const QString name = QStringLiteral("收费项目%1").arg(i);
        if (!run(tr, QStringLiteral("insert into sfxm values (?, '其他', 0, ?, null, 1)"), {name, i % 10 == 0 ? 1.0 : 0.0}))
            return 1;
        if (i % 3 == 0)
            for (const QString &lx : visits)
                if (!run(tr, QStringLiteral("insert into sfxmbxbl values (?, ?, ?, '其他', 0.4)"), {hzyl, lx, name}))
                    return 1;
    }
    if (tr.commit() != 0)
        return 1;
    platform::dataview::DataStore charges(QStringLiteral("d_listsfxm")), ratios(QStringLiteral("d_listsfxmbxbl")),
        ratioLookup(QStringLiteral("d_retrievebxbl")), departmentLookup(QStringLiteral("d_retrieveks"));
    for (platform::dataview::DataStore *s : {&charges, &ratios, &ratioLookup, &departmentLookup})
        s->setTransaction(&tr);
    if (charges.retrieve() != 100 || ratios.retrieve() != 102) {
        std::fprintf(stderr, "the lists read %ld and %ld rows\n", long(charges.rowCount()), long(ratios.rowCount()));
        return 1;
    }

    // A receipt with its twelve slots filled with items from all over the lists.
    Receipt receipt;
    receipt.ylzl = hzyl;
    receipt.lx = visits.first();
    receipt.zyks = QStringLiteral("科室17");
    for (int slot = 0; slot < kSlots; ++slot)
        receipt.items[std::size_t(slot)] = ItemRow{QStringLiteral("收费项目%1").arg(slot * 8 + 1), 10.5 + slot * 3.25};

    auto recompute = [&] {
        return computeReceiptAmounts(amountInputs(receipt, ReferenceViews{charges, ratios, ratioLookup, departmentLookup}, 2));
    };
    if (!recompute().rounded.grje) {
        std::fprintf(stderr, "the recomputation gave no personal share\n");
        return 1;
    }

    std::vector<double> ms;
    for (int i = 0; i < 2000; ++i) {
        QElapsedTimer t;
        t.start();
        const ReceiptAmounts r = recompute();
        ms.push_back(t.nsecsElapsed() / 1e6);
        if (r.rounded.boxes[7].isEmpty())
            return 1;
    }
    std::nth_element(ms.begin(), ms.begin() + ms.size() / 2, ms.end());
    figure("recompute_ms", ms[ms.size() / 2]);
    return 0;
}
