// Eight cashiers on one server, each a process of its own saving receipts through the entry
// window's code, some with serials typed by hand and some typing the same serial at once, while
// a ninth process searches and voids in the receipt browser.
#include "tests/proof/driver/proof_support.h"
#include "tests/support/database.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using namespace proof;

class ManyCashiersTest : public ::testing::TestWithParam<QString> {};

TEST_P(ManyCashiersTest, NoSerialTwiceNoReceiptLostNoCollisionShownAndNoHoleBeyondTheTypedSerials)
{
    if (GetParam() == QLatin1String("sqlite"))
        GTEST_SKIP() << "cashiers share a database on the server engine only";
    ScratchDatabase db(GetParam(), qEnvironmentVariable("QUILLON_TEST_PG"));
    ASSERT_TRUE(db.ok()) << db.error().toStdString();
    CashierRun run;
    run.cashiers = 8;
    run.receipts = 50;
    run.connect = db.connectString();
    run.folder = db.folder();
    runCashiers(run);
    EXPECT_TRUE(run.failures.isEmpty()) << run.failures.join(QLatin1Char('\n')).toStdString();

    auto tr = connectTo(db.connectString(), false, nullptr);
    ASSERT_TRUE(tr);
    const Findings f = checkStore(*tr, run.saves, run.voids, 0);
    EXPECT_TRUE(f.faults.isEmpty()) << f.faults.join(QLatin1Char('\n')).toStdString();
    // A serial the program chose and another workstation stored first is renumbered in silence;
    // the only refusal a cashier meets is of a serial they typed themselves.
    EXPECT_TRUE(run.saves.shown.isEmpty()) << run.saves.shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(run.voids.shown.isEmpty()) << run.voids.shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(run.voids.searchMisses.isEmpty()) << run.voids.searchMisses.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(run.saves.stored.size(), run.cashiers * run.receipts);
    EXPECT_EQ(f.receipts, run.cashiers * run.receipts);
    // The serial typed alike by every cashier went to one of them each time.
    EXPECT_GT(run.saves.refusedTyped, 0);
    EXPECT_GT(run.voids.completed, 0) << "the browser voided nothing while the cashiers worked";
    std::printf("cashiers: %lld receipts in %.2f s, renumbered %ld, typed refused %ld, holes %ld (typed counted %ld), "
                "voids %ld, searches %ld\n",
                qint64(run.saves.stored.size()), run.seconds, run.saves.renumbered, run.saves.refusedTyped, f.holes,
                f.typedCounted, run.voids.completed, run.voids.searches);
}

INSTANTIATE_TEST_SUITE_P(Engines, ManyCashiersTest, ::testing::ValuesIn(testing_support::databaseEngines()),
                         [](const auto &info) { return info.param.toStdString(); });

} // namespace
