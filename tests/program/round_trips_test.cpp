// A clinic's server may sit across a county network or a VPN, where every wait for the server
// costs milliseconds whatever the statement. The windows a cashier opens most are opened here on
// PostgreSQL through a loopback proxy that counts the client's turns (the client speaking again
// after the server answered): each window must open within its number of them.
#include "platform/ui/window_registry.h"
#include "receipt_admin/w_sjgl.h"
#include "reference/register_settings.h"
#include "tests/receipts/w_sj_test_support.h"
#include "tests/proxy/test_proxy.h"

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

INSTANTIATE_TEST_SUITE_P(Engines, WindowRoundTrips, ::testing::Values(QStringLiteral("postgresql")),
                         [](const auto &info) { return info.param.toStdString(); });

} // namespace
