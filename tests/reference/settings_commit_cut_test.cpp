// A settings row saved while the link to the PostgreSQL server goes at the COMMIT: the
// administrator is told what the server did, and a save told as stored is stored.
#include "tests/dataedit/dataedit_test_support.h"

#include "reference/settings_windows.h"
#include "tests/support/proxied_window.h"

using namespace dataedit_testing;
using Cut = testsupport::TestProxy::Cut;

namespace {

class SettingsCommitCutTest : public testing_support::ProxiedWindowTest<DataEditTest> {
protected:
    void SetUp() override
    {
        testing_support::ProxiedWindowTest<DataEditTest>::SetUp();
        logInAdministrator();
    }
};

TEST_P(SettingsCommitCutTest, ASaveIsToldAsTheServerTookIt)
{
    struct Case {
        const char *what;
        Cut cut;
        bool refuse;
        const char *told;
        long stored;
    };
    const Case cases[] = {
        {"the COMMIT never reaches the server", Cut::Before, false, "与数据库服务器的连接已中断", 0},
        {"the server commits and its answer is dropped", Cut::DropAnswer, false, "您已成功保存数据！", 1},
        {"the server commits and the network goes down", Cut::DropAnswer, true, "提交时与数据库服务器的连接中断", 1},
    };
    auto *w = show(new w_jsfs);
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = QStringLiteral("记账%1").arg(++n);
        click(w->uo_1);
        type(w->dw_1, QStringLiteral("jsfs"), name);
        const qsizetype before = responder.boxes().size();
        ASSERT_TRUE(proxy->cutAt("COMMIT", c.cut, 0, c.refuse));
        click(w->uo_11);
        const QStringList shown = textsFrom(before);
        ASSERT_EQ(shown.size(), 1) << shown.join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(shown[0].startsWith(QString::fromUtf8(c.told))) << shown[0].toStdString();
        ASSERT_TRUE(proxy->acceptAgain());
        EXPECT_EQ(count(QStringLiteral("jsfs"), QStringLiteral("jsfs = ?"), {name}), c.stored);
        QCoreApplication::processEvents();
        if (c.stored == 0) {
            // Told it was not stored: saving again stores it once.
            const qsizetype again = responder.boxes().size();
            click(w->uo_11);
            EXPECT_EQ(textsFrom(again), QStringList{QStringLiteral("您已成功保存数据！")});
            EXPECT_EQ(count(QStringLiteral("jsfs"), QStringLiteral("jsfs = ?"), {name}), 1);
        }
        // Back to the list for the next row; a row whose fate is unknown stays in the form (last).
        if (!c.refuse)
            click(w->uo_12);
        QCoreApplication::processEvents();
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, SettingsCommitCutTest,
                         ::testing::ValuesIn(testing_support::proxiedEngines()),
                         [](const auto &info) { return info.param.toStdString(); });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(SettingsCommitCutTest);

} // namespace
