// A busy day on the server: other workstations store the serial this one is about to write, one
// after another, more often than any fixed number of tries. The receipt must still be stored
// under the next free serial, without a message: the program can resolve every such collision
// by itself.
#include "platform/dataview/store.h"
#include "receipts/receipt_save.h"
#include "receipts/serial.h"
#include "tests/support/database.h"

#include <QDateTime>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using platform::dataview::DataStore;

namespace {

class SerialContentionTest : public ::testing::TestWithParam<QString> {};

TEST_P(SerialContentionTest, AReceiptOutrunByMoreSavesThanTheTriesIsStillStoredUnderTheNextFreeSerial)
{
    if (GetParam() == QLatin1String("sqlite"))
        GTEST_SKIP() << "a write waits for another workstation's row on the server engine only";
    testing_support::TestDatabase db(GetParam());
    ASSERT_TRUE(db.ok()) << db.error().toStdString();
    ASSERT_TRUE(db.createSchema(true)) << db.error().toStdString();
    const QDate day(2026, 3, 5);
    constexpr int kRivals = receipts::kMaxSerialTries + 5;

    // Each rival workstation has written the next serial and not yet committed: invisible to
    // this workstation's count and probe, but its own insert of that serial has to wait.
    std::vector<std::unique_ptr<platform::db::Transaction>> rivals;
    QStringList xids;
    for (int k = 1; k <= kRivals; ++k) {
        auto rival = db.connectAgain();
        ASSERT_TRUE(rival);
        ASSERT_EQ(rival->execute(QStringLiteral("insert into sfsj (xlh, rq, xm, zf) values (?, ?, ?, '否')"),
                                 {receipts::serialText(QString(), day, k), QDateTime(day, QTime(0, 0)),
                                  QStringLiteral("对手%1").arg(k)}),
                  0)
            << rival->SQLErrText.toStdString();
        QVariantList xid;
        ASSERT_EQ(rival->selectInto(QStringLiteral("select cast(txid_current() as varchar(20))"), {}, xid), 0);
        xids << xid.value(0).toString();
        rivals.push_back(std::move(rival));
    }

    auto tr = db.connectAgain();
    ASSERT_TRUE(tr);
    DataStore form(QStringLiteral("d_sfsj")), grid(QStringLiteral("d_retrievesfsjsfxm")),
        items(QStringLiteral("d_listsfsjxm"));
    for (DataStore *s : {&form, &grid, &items}) {
        s->setTransaction(tr.get());
        s->dbErrorHandler = [](const platform::dataview::DbError &) { return 1; };
    }
    const receipts::SerialResult first = receipts::uf_getxlh(*tr, QString(), day);
    ASSERT_EQ(first.xlh, receipts::serialText(QString(), day, 1));
    form.insertRow(0);
    form.setItem(1, QStringLiteral("xlh"), first.xlh);
    form.setItem(1, QStringLiteral("rq"), QDateTime(day, QTime(0, 0)));
    form.setItem(1, QStringLiteral("xm"), QStringLiteral("张三"));
    for (int r = 0; r < 12; ++r)
        grid.setItem(grid.insertRow(0), 1, first.xlh);
    grid.setItem(1, 2, QStringLiteral("西药费"));
    grid.setItem(1, 3, 10.0);
    receipts::Receipt receipt = receipts::readReceipt(form, &grid);

    receipts::WriteResult written;
    std::atomic<bool> done = false;
    std::thread cashier([&] {
        written = receipts::writeReceipt(*tr, receipt, form, items, QString(), true, &grid);
        done = true;
    });
    // Each rival commits once this workstation waits on its serial; the refused write then
    // moves on to the next serial, which the next rival holds.
    auto watcher = db.connectAgain();
    ASSERT_TRUE(watcher);
    for (std::size_t k = 0; k < rivals.size(); ++k) {
        for (int i = 0; i < 3000 && !done; ++i) {
            QVariantList row;
            watcher->selectInto(QStringLiteral("select count(*) from pg_locks where locktype = 'transactionid' and not "
                                               "granted and cast(transactionid as varchar(20)) = ?"),
                                {xids[qsizetype(k)]}, row);
            if (row.value(0).toLongLong() > 0)
                break;
            QThread::msleep(2);
        }
        ASSERT_EQ(rivals[k]->commit(), 0) << rivals[k]->SQLErrText.toStdString();
    }
    cashier.join();

    EXPECT_EQ(written.outcome, receipts::WriteOutcome::Stored) << written.error.toStdString();
    EXPECT_EQ(written.attempts, kRivals + 1);
    EXPECT_EQ(written.serial, receipts::serialText(QString(), day, kRivals + 1));
    EXPECT_EQ(db.count(QStringLiteral("sfsj")), kRivals + 1);
    EXPECT_EQ(db.count(QStringLiteral("sjsfxm"), QStringLiteral("xlh = ?"), {written.serial}), 1);
}

// A database that refuses every serial as a duplicate while no stored receipt carries it: the
// save gives up after its tries instead of looping, and says so.
TEST_P(SerialContentionTest, ASerialRefusedAlthoughNoReceiptShowsItEndsTheSaveAfterTheTries)
{
    testing_support::TestDatabase db(GetParam());
    ASSERT_TRUE(db.ok()) << db.error().toStdString();
    ASSERT_TRUE(db.createSchema(true)) << db.error().toStdString();
    const bool sqlite = GetParam() == QLatin1String("sqlite");
    const QStringList refusal =
        sqlite ? QStringList{QStringLiteral("create trigger phantom before insert on sfsj begin "
                                            "select raise(abort, 'UNIQUE constraint failed: sfsj.xlh'); end")}
               : QStringList{QStringLiteral("create function phantom() returns trigger as $$ begin raise exception "
                                            "'duplicate' using errcode = 'unique_violation'; end $$ language plpgsql"),
                             QStringLiteral("create trigger phantom before insert on sfsj for each row execute "
                                            "function phantom()")};
    for (const QString &sql : refusal) {
        ASSERT_EQ(db.tr().execute(sql), 0) << db.tr().SQLErrText.toStdString();
        ASSERT_EQ(db.tr().commit(), 0);
    }
    const QDate day(2026, 3, 5);
    DataStore form(QStringLiteral("d_sfsj")), grid(QStringLiteral("d_retrievesfsjsfxm")),
        items(QStringLiteral("d_listsfsjxm"));
    for (DataStore *s : {&form, &grid, &items}) {
        s->setTransaction(&db.tr());
        s->dbErrorHandler = [](const platform::dataview::DbError &) { return 1; };
    }
    const QString serial = receipts::serialText(QString(), day, 1);
    form.insertRow(0);
    form.setItem(1, QStringLiteral("xlh"), serial);
    form.setItem(1, QStringLiteral("rq"), QDateTime(day, QTime(0, 0)));
    grid.setItem(grid.insertRow(0), 1, serial);
    grid.setItem(1, 2, QStringLiteral("西药费"));
    grid.setItem(1, 3, 10.0);
    receipts::Receipt receipt = receipts::readReceipt(form, &grid);
    const receipts::WriteResult written = receipts::writeReceipt(db.tr(), receipt, form, items, QString(), true, &grid);
    EXPECT_EQ(written.outcome, receipts::WriteOutcome::Failed);
    EXPECT_TRUE(written.serialsExhausted);
    EXPECT_EQ(written.attempts, receipts::kMaxSerialTries);
    EXPECT_EQ(written.serial, serial);
    EXPECT_EQ(db.count(QStringLiteral("sfsj")), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, SerialContentionTest, ::testing::ValuesIn(testing_support::databaseEngines()),
                         [](const auto &info) { return info.param.toStdString(); });

} // namespace
