// A clinic's server may sit across a county network or a VPN, where every wait for the server
// costs milliseconds whatever the statement. The windows a cashier opens most are opened here on
// PostgreSQL through a loopback proxy that counts the client's turns (the client speaking again
// after the server answered): each window must open within its number of them, and each action of
// the browser and the query window take no more turns than its statements.
#include "platform/ui/window_registry.h"
#include "queries/w_cxdy.h"
#include "queries/w_cxtj.h"
#include "receipt_admin/w_cxtj2.h"
#include "receipt_admin/w_sjgl.h"
#include "reference/register_settings.h"
#include "tests/receipts/w_sj_test_support.h"
#include "tests/proxy/test_proxy.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>

#include <functional>
#include <memory>

using namespace w_sj_testing;

namespace {

const QRegularExpression kPort(QStringLiteral("(?<=Port=)\\d+"), QRegularExpression::CaseInsensitiveOption);

class WindowRoundTrips : public ReceiptWindowTest {
protected:
    void SetUp() override
    {
        if (!testing_support::databaseEngines().contains(QStringLiteral("postgresql")))
            GTEST_SKIP() << "no PostgreSQL server (QUILLON_TEST_PG)";
        const QString server = qEnvironmentVariable("QUILLON_TEST_PG");
        proxy = std::make_unique<testsupport::TestProxy>(kPort.match(server).captured().toInt());
        ASSERT_TRUE(proxy->error().isEmpty()) << proxy->error().toStdString();
        // Everything the test and the program send goes through the proxy.
        dataSource = QString(server).replace(kPort, QString::number(proxy->port()));
        ReceiptWindowTest::SetUp();
        // The administrator, whom every one of these windows lets in.
        s_auserid = QStringLiteral("999");
        s_ausername = QStringLiteral("管理员");
        registerSettingsWindows();
    }

    std::unique_ptr<testsupport::TestProxy> proxy;
};

TEST_P(WindowRoundTrips, EachWindowOpensWithinItsClientTurns)
{
    // Receipts of the day and before, so that the browser and the receipt window find rows.
    storeReceipt(QStringLiteral("MZ") + kDay + QStringLiteral("00001"), testDay());
    storeReceipt(QStringLiteral("MZ260304") + QStringLiteral("00007"), testDay().addDays(-1));
    auto registered = [](const char *name) {
        return [name] { return platform::ui::openRegisteredWindow(QString::fromLatin1(name)); };
    };
    struct Case {
        const char *window;
        std::function<QWidget *()> open;
        long goal;
    };
    const Case cases[] = {
        {"w_sj", [this] { return static_cast<QWidget *>(open()); }, 30},
        {"w_sjgl", [] {
             auto *w = new w_sjgl;
             w->show();
             return static_cast<QWidget *>(w);
         }, 10},
        {"w_dw", registered("w_dw"), 10},
        {"w_yh", registered("w_yh"), 10},
        {"w_ks", registered("w_ks"), 10},
        {"w_ys", registered("w_ys"), 10},
        {"w_sfxm", registered("w_sfxm"), 10},
        {"w_sfxmbxbl", registered("w_sfxmbxbl"), 10},
        {"w_bxbl", registered("w_bxbl"), 10},
        {"w_jsfs", registered("w_jsfs"), 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.window);
        // The fixture's connection ends its own reading first: only the window's turns count.
        sqlca.rollback();
        proxy->resetCounts();
        QPointer<QWidget> w = c.open();
        ASSERT_NE(w, nullptr);
        windows << w;
        settle();
        const long turns = proxy->turns();
        EXPECT_GT(turns, 0) << "the window read nothing through the proxy";
        EXPECT_LE(turns, c.goal);
        EXPECT_EQ(proxy->connections(), 0) << "the window opened a connection of its own";
        delete w.data();
        settle();
    }
    EXPECT_TRUE(responder.boxes().isEmpty()) << responder.boxes().value(0).text.toStdString();
}

// The browser's and the query window's actions, each from the press that starts it (the dialog's
// 确定), within the turns its statements need: a search reads the receipt it lands on (the receipt,
// its item lines, the lines as stored), a void asks the right, writes and commits, a report reads
// its captions and its rows.
TEST_P(WindowRoundTrips, EachActionTakesTheTurnsOfItsStatements)
{
    storeReceipt(QStringLiteral("MZ") + kDay + QStringLiteral("00001"), testDay());
    storeReceipt(QStringLiteral("MZ") + kDay + QStringLiteral("00002"), testDay());
    auto *browser = new w_sjgl;
    windows << browser;
    browser->show();
    settle();
    auto *query = new w_cxdy;
    windows << query;
    query->show();
    settle();
    struct Case {
        const char *action;
        std::function<void()> run;
        long goal;
    };
    const auto confirmed = [this](QDialog &d, QPushButton *ok) {
        proxy->resetCounts();
        ok->click();
        Q_UNUSED(d);
        return QVariant();
    };
    const Case cases[] = {
        {"查询 by a serial", [&] {
             responder.respond([&](QDialog &d) {
                 auto &dialog = static_cast<w_cxtj2 &>(d);
                 dialog.sle_1->setText(QStringLiteral("00001"));
                 return confirmed(d, dialog.cb_1);
             });
             browser->cb_3->click();
         }, 3},
        {"查询 after another workstation stored one", [&] {
             storeReceipt(QStringLiteral("MZ") + kDay + QStringLiteral("00003"), testDay());
             responder.respond([&](QDialog &d) {
                 auto &dialog = static_cast<w_cxtj2 &>(d);
                 dialog.sle_1->setText(QStringLiteral("00003"));
                 return confirmed(d, dialog.cb_1);
             });
             browser->cb_3->click();
         }, 4},
        {"作废", [&] {
             responder.answer(1);
             proxy->resetCounts();
             browser->cb_2->click();
         }, 4},
        {"a report", [&] {
             responder.respond([&](QDialog &d) {
                 auto &dialog = static_cast<w_cxtj &>(d);
                 dialog.em_1->setText(testDay().addDays(-7).toString(QStringLiteral("yyyy-MM-dd")));
                 dialog.em_2->setText(testDay().toString(QStringLiteral("yyyy-MM-dd")));
                 dialog.rb_8->setChecked(true);
                 return confirmed(d, dialog.cb_1);
             });
             query->cb_4->click();
         }, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.action);
        sqlca.rollback();
        c.run();
        settle();
        EXPECT_GT(proxy->turns(), 0);
        EXPECT_LE(proxy->turns(), c.goal);
    }
    EXPECT_EQ(browser->shownSerial(), QStringLiteral("MZ") + kDay + QStringLiteral("00003"));
    EXPECT_EQ(browser->cb_2->text(), QStringLiteral("取消作废"));
    EXPECT_EQ(query->dw_1->dataObject(), QStringLiteral("d_reportsfsj2"));
}

INSTANTIATE_TEST_SUITE_P(Engines, WindowRoundTrips, ::testing::Values(QStringLiteral("postgresql")),
                         [](const auto &info) { return info.param.toStdString(); });

} // namespace
