// Several workstations saving receipts at once on one server, through the save's own write path.
#include "platform/dataview/store.h"
#include "receipts/receipt_save.h"
#include "receipts/serial.h"
#include "tests/support/database.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <barrier>
#include <memory>
#include <thread>
#include <vector>

using platform::dataview::DataStore;

namespace {

// Each instance runs against the engine named by the parameter. SetUp builds a fresh TestDatabase
// for it and stops the test at once if the connection or the schema could not be made.
class ConcurrentSaveTest : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        db = std::make_unique<testing_support::TestDatabase>(GetParam());
        ASSERT_TRUE(db->ok()) << db->error().toStdString();
        ASSERT_TRUE(db->createSchema(true)) << db->error().toStdString();
    }
    // Reads one number for the checks after the threads end. It runs the select on the shared
    // transaction, rolls back to end the read, and returns the first column of the first row. It
    // returns -1 when the select failed or found no row, a value no count in this test can equal.
    long scalar(const QString &sql)
    {
        QVariantList row;
        const int rc = db->tr().selectInto(sql, {}, row);
        db->tr().rollback();
        return rc == 0 && !row.isEmpty() ? row[0].toLongLong() : -1;
    }
    std::unique_ptr<testing_support::TestDatabase> db;
};

// One cashier's workstation: its own connection and its own views.
struct Workstation {
    // A separate connection from connectAgain, so the saves run as concurrent sessions on the
    // server rather than one after another on the test's own connection.
    std::unique_ptr<platform::db::Transaction> tr;
    DataStore form{QStringLiteral("d_sfsj")};
    DataStore grid{QStringLiteral("d_retrievesfsjsfxm")};
    DataStore items{QStringLiteral("d_listsfsjxm")};
    QStringList stored;      // "name=serial" of every receipt it stored
    // Saves whose result reported renumbered(). The test sums these over all workstations.
    int renumbered = 0;
    // One text for each allocation or save that did not end Stored. The list must stay empty.
    QStringList failures;
};

TEST_P(ConcurrentSaveTest, WorkstationsSavingAtOnceGetDistinctSerialsAndLoseNothing)
{
    if (GetParam() == QLatin1String("sqlite"))
        GTEST_SKIP() << "workstations share a database on the server engine only";
    // 6 workstations times 4 rounds give 24 receipts, the count every table check below expects.
    constexpr int kWorkstations = 6;
    constexpr int kRounds = 4;
    // One fixed day for every allocation, so all workstations draw from the same day's sequence.
    const QDate day(2026, 3, 5);
    std::vector<std::unique_ptr<Workstation>> stations;
    for (int i = 0; i < kWorkstations; ++i) {
        auto s = std::make_unique<Workstation>();
        s->tr = db->connectAgain();
        ASSERT_TRUE(s->tr && s->tr->isConnected());
        for (DataStore *store : {&s->form, &s->grid, &s->items}) {
            store->setTransaction(s->tr.get());
            store->dbErrorHandler = [](const platform::dataview::DbError &) { return 1; };
        }
        stations.push_back(std::move(s));
    }
    // Every round all workstations take their serial before any of them saves: they all get the
    // same one, as two cashiers who start a receipt in the same minute do.
    std::barrier allocated(kWorkstations);
    std::vector<std::thread> threads;
    for (int i = 0; i < kWorkstations; ++i) {
        // Everything is captured by reference except the index, which each thread needs as its own
        // copy.
        threads.emplace_back([&, i] {
            Workstation &s = *stations[std::size_t(i)];
            for (int round = 0; round < kRounds; ++round) {
                const receipts::SerialResult serial = receipts::uf_getxlh(*s.tr, QString(), day);
                // The barrier is reached before the serial is checked, so a workstation whose
                // allocation failed still arrives. If it skipped the barrier, the others would
                // wait for good.
                allocated.arrive_and_wait();
                if (!serial) {
                    s.failures << serial.errorText;
                    continue;
                }
                // A name unique to the receipt, e.g. W2R3 for workstation 2 in round 3. It is
                // stored in xm so the final check can pair each receipt with the serial it was
                // saved under.
                const QString name = QStringLiteral("W%1R%2").arg(i).arg(round);
                s.form.reset();
                s.form.insertRow(0);
                s.form.setItem(1, QStringLiteral("xlh"), serial.xlh);
                s.form.setItem(1, QStringLiteral("rq"), QDateTime(day, QTime(0, 0)));
                s.form.setItem(1, QStringLiteral("xm"), name);
                // zyh starts equal to xlh so the query below can check that it followed the serial
                // through a renumbering.
                s.form.setItem(1, QStringLiteral("zyh"), serial.xlh);
                s.form.setItem(1, QStringLiteral("grje"), 15.0);
                s.grid.reset();
                // Twelve grid rows carry the serial, but only rows 1 and 2 get an item. 10.0 plus
                // 5.0 matches grje 15.0, and the sjsfxm count below expects exactly these two
                // lines per receipt.
                for (int r = 0; r < 12; ++r)
                    s.grid.setItem(s.grid.insertRow(0), 1, serial.xlh);
                s.grid.setItem(1, 2, QStringLiteral("西药费"));
                s.grid.setItem(1, 3, 10.0);
                s.grid.setItem(2, 2, QStringLiteral("诊查费"));
                s.grid.setItem(2, 3, 5.0);
                receipts::Receipt receipt = receipts::readReceipt(s.form, &s.grid);
                const receipts::WriteResult w =
                    receipts::writeReceipt(*s.tr, receipt, s.form, s.items, QString(), true, &s.grid);
                if (w.outcome != receipts::WriteOutcome::Stored) {
                    s.failures << name + QStringLiteral(": ") + w.error;
                    continue;
                }
                if (w.renumbered())
                    ++s.renumbered;
                // w.serial is the serial actually stored. After a renumbering it differs from the
                // one allocated above.
                s.stored << name + QLatin1Char('=') + w.serial;
            }
        });
    }
    for (std::thread &t : threads)
        t.join();

    int renumbered = 0;
    QStringList expected;
    for (const auto &s : stations) {
        EXPECT_TRUE(s->failures.isEmpty()) << s->failures.join(QLatin1Char('\n')).toStdString();
        renumbered += s->renumbered;
        expected << s->stored;
    }
    const long receipts = kWorkstations * kRounds;
    EXPECT_EQ(expected.size(), receipts);
    EXPECT_GT(renumbered, 0) << "the workstations never met on a serial";
    // The total and the distinct count of xlh both equal 24, so no receipt was lost and no two
    // receipts share a serial.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from sfsj")), receipts);
    EXPECT_EQ(scalar(QStringLiteral("select count(distinct xlh) from sfsj")), receipts);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from sjsfxm")), 2 * receipts);
    // Every receipt has both its items under its own serial, and its inpatient number followed.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from sfsj s where zyh <> xlh or 2 <> "
                                    "(select count(*) from sjsfxm i where i.xlh = s.xlh)")),
              0);
    // No item line may sit under a serial that has no receipt row.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from sjsfxm i where not exists "
                                    "(select 1 from sfsj s where s.xlh = i.xlh)")),
              0);
    // The serial each workstation was told is the one stored with its receipt.
    QStringList actual;
    auto cursor = db->tr().select(QStringLiteral("select xm, xlh from sfsj"));
    // isValid() guards against a failed select. In that case the list stays empty and the
    // comparison below fails.
    while (cursor.isValid() && cursor.next())
        actual << cursor.value(0).toString() + QLatin1Char('=') + cursor.value(1).toString();
    db->tr().rollback();
    // Threads finish in any order, so both lists are sorted before they are compared.
    expected.sort();
    actual.sort();
    EXPECT_EQ(actual, expected);
}

INSTANTIATE_TEST_SUITE_P(Engines, ConcurrentSaveTest, ::testing::ValuesIn(testing_support::databaseEngines()),
                         [](const auto &info) { return info.param.toStdString(); });

} // namespace
