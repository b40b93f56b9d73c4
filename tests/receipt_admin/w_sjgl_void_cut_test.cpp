// Voiding a receipt while the link to the PostgreSQL server goes at the COMMIT, cut by the test
// proxy at each point: the administrator is told what the server did - voided, not voided, or not
// known - and showing the receipt again shows what is stored.
#include "browser_test_support.h"

#include "tests/support/proxied_window.h"


using namespace browser_testing;
using Cut = testsupport::TestProxy::Cut;

namespace {

const QString kQuestion = QStringLiteral("您确定要对当前收据进行作废处理吗？");
const QString kVoided = QStringLiteral("您已成功完成收据的作废操作！");

class VoidCutTest : public testing_support::ProxiedWindowTest<BrowserTest> {
protected:
    QString storedFlag()
    {
        const auto rows = stored(QStringLiteral("select zf from sfsj where xlh = 'V1'"));
        return rows.isEmpty() ? QStringLiteral("<none>") : rows[0].value(0).toString();
    }
};

TEST_P(VoidCutTest, TheAdministratorIsToldWhatTheServerDid)
{
    struct Case {
        const char *what;
        Cut cut;
        int bytes;
        bool refuse;        // the network stays down after the cut
        const char *told;   // what the box after the question starts with
        const char *flag;   // as stored afterwards
    };
    const Case cases[] = {
        {"the COMMIT never reaches the server", Cut::Before, 0, false, "更新收费单据出错：与数据库服务器的连接已中断", "否"},
        {"the server commits and its answer is dropped", Cut::DropAnswer, 0, false, "您已成功完成收据的作废操作！", "是"},
        {"the server commits and 5 bytes of its answer pass", Cut::PartOfAnswer, 5, false, "您已成功完成收据的作废操作！", "是"},
        {"the server commits and its answer is held past the answer timeout", Cut::HoldAnswer, 0, false,
         "您已成功完成收据的作废操作！", "是"},
        {"the server commits and the network goes down", Cut::DropAnswer, 0, true, "更新收费单据出错：提交时与数据库服务器的连接中断", "是"},
    };
    storeReceipt(QStringLiteral("V1"), testDay());
    w_sjgl *w = openBrowser();
    ASSERT_EQ(shownSerial(w), QStringLiteral("V1"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        exec(QStringLiteral("update sfsj set zf = '否' where xlh = 'V1'"));
        ASSERT_TRUE(press(w->cb_7).isEmpty());
        ASSERT_EQ(w->cb_2->text(), QStringLiteral("作废"));
        ASSERT_TRUE(proxy->cutAt("COMMIT", c.cut, c.bytes, c.refuse));
        const QStringList shown = press(w->cb_2, true);
        ASSERT_EQ(shown.size(), 2) << shown.join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(shown[0], kQuestion);
        EXPECT_TRUE(shown[1].startsWith(QString::fromUtf8(c.told))) << shown[1].toStdString();
        ASSERT_TRUE(proxy->acceptAgain());
        EXPECT_EQ(storedFlag(), QString::fromUtf8(c.flag));
        // Showing it again shows what is stored.
        ASSERT_TRUE(press(w->cb_7).isEmpty());
        EXPECT_EQ(w->dw_1->store().getItemString(1, QStringLiteral("zf")), QString::fromUtf8(c.flag));
        EXPECT_EQ(w->cb_2->text(), c.flag == std::string("是") ? QStringLiteral("取消作废") : QStringLiteral("作废"));
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, VoidCutTest,
                         ::testing::ValuesIn(testing_support::proxiedEngines()),
                         [](const auto &info) { return info.param.toStdString(); });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(VoidCutTest);

} // namespace
