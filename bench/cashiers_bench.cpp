// Eight cashiers at once on one PostgreSQL server, each a process saving 1,000 receipts through
// the entry window's code (some serials typed by hand, some typed alike by all), while a ninth
// process searches and voids in the receipt browser; then every check of the proofs.
//   cashiers_receipts_per_s    receipts stored per second by the eight together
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

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString server = qEnvironmentVariable("QUILLON_TEST_PG");
    if (server.isEmpty()) {
        std::fprintf(stderr, "cashiers_bench: no PostgreSQL server (QUILLON_TEST_PG), nothing measured\n");
        return 0;
    }
    proof::ScratchDatabase db(QStringLiteral("postgresql"), server);
    if (!db.ok()) {
        std::fprintf(stderr, "cashiers_bench: %s\n", qPrintable(db.error()));
        return 1;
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
        return 1;
    }
    const proof::Findings f = proof::checkStore(*tr, run.saves, run.voids, 0);
    QStringList faults = f.faults + run.failures + run.saves.shown + run.voids.shown + run.voids.searchMisses;
    for (const QString &fault : faults)
        std::fprintf(stderr, "cashiers_bench: %s\n", qPrintable(fault));
    const long expected = long(run.cashiers) * run.receipts;
    // Every receipt a cashier began ends stored: one not reported stored was refused by an error.
    const long lost = expected - long(run.saves.stored.size()) + f.missing;
    bench::figure("cashiers_receipts_per_s", double(f.receipts) / run.seconds);
    bench::figure("cashiers_lost", double(lost));
    bench::figure("cashiers_duplicate_serials", double(run.saves.duplicates.size()));
    bench::figure("cashiers_renumbered", double(run.saves.renumbered));
    bench::figure("cashiers_faults", double(faults.size()));
    std::fprintf(stderr,
                 "cashiers_bench: %ld receipts stored, %ld typed serials refused as taken, %ld day-sequence holes "
                 "(%ld typed serials counted), %ld voids, %ld searches\n",
                 f.receipts, run.saves.refusedTyped, f.holes, f.typedCounted, run.voids.completed, run.voids.searches);
    return 0;
}
