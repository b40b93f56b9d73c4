// Eight cashiers at once on one PostgreSQL server, each a process saving 1,000 receipts through
// the entry window's code (some serials typed by hand, some typed alike by all), while a ninth
// process searches and voids in the receipt browser; then every check of the proofs.
//   cashiers_receipts_per_s    receipts stored per second by the eight together, on a server
//                              that does not wait for the disk (fsync off)
//   cashiers_fsync_receipts_per_s  the same on a server that does, as installed servers do
//                              (QUILLON_TEST_PG_FSYNC; its checks count in the figures below too)
//   cashiers_lost              receipts a cashier was told were stored, or could not store for
//                              an error, that the database does not hold: must be 0
//   cashiers_duplicate_serials serials reported to two receipts: must be 0
//   cashiers_renumbered        receipts stored under the next free serial after a collision
//   cashiers_faults            failed checks of the stored receipts (see standard error): must be 0
// Needs QUILLON_TEST_PG (scripts/bench starts a private server); without it, reports nothing.
#include "bench/bench_support.h"
#include "tests/proof/driver/proof_support.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

struct Outcome {
    double perSecond = 0;
    long lost = 0, duplicates = 0, renumbered = 0, faults = 0;
};

// One run of the eight cashiers and the browser on a fresh database of the server; false when it
// could not be set up or checked.
bool runOn(const QString &server, Outcome *out)
{
    proof::ScratchDatabase db(QStringLiteral("postgresql"), server);
    if (!db.ok()) {
        std::fprintf(stderr, "cashiers_bench: %s\n", qPrintable(db.error()));
        return false;
    }
    proof::CashierRun run;
    run.cashiers = 8;
    run.receipts = 1000;
    run.connect = db.connectString();
    run.folder = db.folder();
    proof::runCashiers(run);
    auto tr = proof::connectTo(db.connectString(), false, nullptr);
    if (!tr) {
        std::fprintf(stderr, "cashiers_bench: cannot connect to check\n");
        return false;
    }
    const proof::Findings f = proof::checkStore(*tr, run.saves, run.voids, 0);
    QStringList faults = f.faults + run.failures + run.saves.shown + run.voids.shown + run.voids.searchMisses;
    for (const QString &fault : faults)
        std::fprintf(stderr, "cashiers_bench: %s\n", qPrintable(fault));
    const long expected = long(run.cashiers) * run.receipts;
    // Every receipt a cashier began ends stored: one not reported stored was refused by an error.
    out->lost = expected - long(run.saves.stored.size()) + f.missing;
    out->perSecond = double(f.receipts) / run.seconds;
    out->duplicates = long(run.saves.duplicates.size());
    out->renumbered = run.saves.renumbered;
    out->faults = long(faults.size());
    std::fprintf(stderr,
                 "cashiers_bench: %ld receipts stored, %ld typed serials refused as taken, %ld day-sequence holes "
                 "(%ld typed serials counted), %ld voids, %ld searches\n",
                 f.receipts, run.saves.refusedTyped, f.holes, f.typedCounted, run.voids.completed, run.voids.searches);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString server = qEnvironmentVariable("QUILLON_TEST_PG");
    if (server.isEmpty()) {
        std::fprintf(stderr, "cashiers_bench: no PostgreSQL server (QUILLON_TEST_PG), nothing measured\n");
        return 0;
    }
    Outcome fast, durable;
    if (!runOn(server, &fast))
        return 1;
    const QString waiting = qEnvironmentVariable("QUILLON_TEST_PG_FSYNC");
    if (!waiting.isEmpty() && !runOn(waiting, &durable))
        return 1;
    bench::figure("cashiers_receipts_per_s", fast.perSecond);
    if (!waiting.isEmpty())
        bench::figure("cashiers_fsync_receipts_per_s", durable.perSecond);
    bench::figure("cashiers_lost", double(fast.lost + durable.lost));
    bench::figure("cashiers_duplicate_serials", double(fast.duplicates + durable.duplicates));
    bench::figure("cashiers_renumbered", double(fast.renumbered + durable.renumbered));
    bench::figure("cashiers_faults", double(fast.faults + durable.faults));
    return 0;
}
