// Printing a receipt while the link to the PostgreSQL server goes at the COMMIT, cut by the test
// proxy at each point: the cashier is told what the server did, the receipt is printed when it is
// stored, and pressing 打印 again never stores it a second time.
#include "w_sj_test_support.h"

#include "tests/support/proxied_window.h"

#include <QPushButton>

using namespace w_sj_testing;
using Cut = testsupport::TestProxy::Cut;

namespace {

const QString kPrintQuestion = QStringLiteral("您确定要打印票据吗？");
const QString kPrinted = QStringLiteral("已完成打印操作！");
const QString kSaveFailed = QStringLiteral("保存收费单据出错：");
const QString kUnknown = QStringLiteral("无法确认收费单据");

class CommitCutTest : public testing_support::ProxiedWindowTest<ReceiptWindowTest> {
protected:

    w_sj *typed()
    {
        w_sj *w = openForPatient();
        fillSlot(w, 1, QStringLiteral("西药费"), QStringLiteral("12.34"));
        return w;
    }
    // A press of 打印 answered Yes: the boxes it showed.
    QStringList print(w_sj *w)
    {
        const qsizetype before = responder.boxes().size();
        responder.answer(1);
        w->cb_2->click();
        settle();
        QStringList shown;
        for (qsizetype i = before; i < responder.boxes().size(); ++i)
            shown << responder.boxes()[i].text;
        return shown;
    }
    QString serial(w_sj *w) { return w->dw_1->store().getItemString(1, QStringLiteral("xlh")); }
    long receipts() { return count(QStringLiteral("sfsj")); }
    long items(const QString &xlh) { return count(QStringLiteral("sjsfxm"), QStringLiteral("xlh = ?"), {xlh}); }

};

TEST_P(CommitCutTest, TheCashierIsToldWhatTheServerDidAndTheRetryNeverStoresTwice)
{
    struct Case {
        const char *what;
        Cut cut;
        int bytes;
        bool stored;
        const char *reason;  // the failure's words when not stored
    };
    const Case cases[] = {
        {"the COMMIT never reaches the server", Cut::Before, 0, false, "与数据库服务器的连接已中断"},
        {"the line stalls before the COMMIT reaches the server", Cut::Swallowed, 0, false, "数据库服务器 2 秒内没有应答"},
        {"the server commits and its answer is dropped", Cut::DropAnswer, 0, true, nullptr},
        {"the server commits and 5 bytes of its answer pass", Cut::PartOfAnswer, 5, true, nullptr},
        {"the server commits and its answer is held past the answer timeout", Cut::HoldAnswer, 0, true, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        w_sj *w = typed();
        const QString xlh = serial(w);
        const long before = receipts();
        const long cuts = proxy->cuts();
        ASSERT_TRUE(proxy->cutAt("COMMIT", c.cut, c.bytes));
        const QStringList first = print(w);
        EXPECT_EQ(proxy->cuts(), cuts + 1) << "the cut did not come at the COMMIT";
        if (c.stored) {
            EXPECT_EQ(first, (QStringList{kPrintQuestion, kPrinted}));
            EXPECT_FALSE(w->dw_1->isEnabled());
        } else {
            ASSERT_EQ(first.size(), 2) << first.join(QStringLiteral(" | ")).toStdString();
            EXPECT_TRUE(first[1].startsWith(kSaveFailed + QString::fromUtf8(c.reason))) << first[1].toStdString();
            EXPECT_TRUE(w->dw_1->isEnabled()) << "the receipt stays in the form, open to a new try";
            EXPECT_EQ(receipts(), before);
        }
        // The cashier presses 打印 again, as told or to print a second copy.
        EXPECT_EQ(print(w), (QStringList{kPrintQuestion, kPrinted}));
        EXPECT_EQ(receipts(), before + 1) << "stored once";
        EXPECT_EQ(count(QStringLiteral("sfsj"), QStringLiteral("xlh = ?"), {xlh}), 1);
        EXPECT_EQ(items(xlh), 1);
    }
}

// The network goes down with the COMMIT: the server cannot be asked, the receipt may be stored.
// The cashier hears exactly that, the receipt stays locked, and 打印 finds out before anything is
// stored again.
TEST_P(CommitCutTest, AnUnknownOutcomeLocksTheReceiptUntilTheServerSaysWhatHappened)
{
    struct Case {
        const char *what;
        Cut cut;
        long storedByTheCut;
    };
    const Case cases[] = {
        {"the server committed", Cut::DropAnswer, 1},
        {"the COMMIT never reached the server", Cut::Before, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        w_sj *w = typed();
        const QString xlh = serial(w);
        const long before = receipts();
        ASSERT_TRUE(proxy->cutAt("COMMIT", c.cut, 0, true));
        const QStringList first = print(w);
        ASSERT_EQ(first.size(), 2) << first.join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(first[1].startsWith(kUnknown) && first[1].contains(xlh) && first[1].contains(QStringLiteral("收据管理")))
            << first[1].toStdString();
        EXPECT_FALSE(w->dw_1->isEnabled());
        EXPECT_FALSE(w->dw_2->isEnabled());
        EXPECT_EQ(receipts(), before + c.storedByTheCut);

        // Still down: still unknown, nothing stored or printed.
        QCoreApplication::processEvents();
        const QStringList again = print(w);
        ASSERT_EQ(again.size(), 2) << again.join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(again[1].startsWith(kUnknown)) << again[1].toStdString();
        EXPECT_EQ(receipts(), before + c.storedByTheCut);

        ASSERT_TRUE(proxy->acceptAgain());
        QCoreApplication::processEvents();
        EXPECT_EQ(print(w), (QStringList{kPrintQuestion, kPrinted}));
        EXPECT_EQ(receipts(), before + 1) << "stored once";
        EXPECT_EQ(count(QStringLiteral("sfsj"), QStringLiteral("xlh = ?"), {xlh}), 1);
        EXPECT_EQ(items(xlh), 1);
        EXPECT_FALSE(w->dw_1->isEnabled());
    }
}

// An administrator's maintenance holds the receipts table past the answer timeout: the save is
// cancelled on the server (nothing of it waits there afterwards), the cashier hears once that the
// server did not finish in time, and 打印 once the table is free stores the receipt once.
TEST_P(CommitCutTest, ASaveWaitingOnAnAdministratorsLockIsCancelledToldOnceAndStoredOnceLater)
{
    w_sj *w = typed();
    const QString xlh = serial(w);
    const long before = receipts();
    auto admin = db->connectAgain();
    ASSERT_TRUE(admin);
    ASSERT_EQ(admin->execute(QStringLiteral("lock table sfsj in share row exclusive mode")), 0) << admin->SQLErrText.toStdString();

    const QStringList shown = print(w);
    ASSERT_EQ(shown.size(), 2) << shown.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(shown[1].contains(QStringLiteral("数据库服务器 2 秒内没有完成这条语句"))) << shown[1].toStdString();
    EXPECT_FALSE(shown[1].contains(QStringLiteral("检查网络"))) << shown[1].toStdString();
    EXPECT_TRUE(w->dw_1->isEnabled());
    auto watcher = db->connectAgain();
    QVariantList waiting;
    ASSERT_EQ(watcher->selectInto(QStringLiteral("select count(*) from pg_stat_activity where datname = current_database() "
                                                 "and wait_event_type = 'Lock'"),
                                  {}, waiting),
              0);
    EXPECT_EQ(waiting.value(0).toLongLong(), 0) << "the cancelled save still waits on the server";

    ASSERT_EQ(admin->commit(), 0);
    EXPECT_EQ(print(w), (QStringList{kPrintQuestion, kPrinted}));
    EXPECT_EQ(receipts(), before + 1);
    EXPECT_EQ(items(xlh), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, CommitCutTest,
                         ::testing::ValuesIn(testing_support::proxiedEngines()),
                         [](const auto &info) { return info.param.toStdString(); });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CommitCutTest);

} // namespace
