// The criteria dialog's ticks written on a PostgreSQL server that ends the connection as they are
// committed (as a server going down at that moment does): one box in the dialog's words with the
// reason, the dialog and its ticks stay, and the next 确定 tries the server again.
#include "query_test_support.h"

#include "platform/db/link_failure.h"

using namespace query_testing;

namespace {

class CriteriaDialogLinkTest : public QueryTest {};

TEST_P(CriteriaDialogLinkTest, ALinkLostAsTheTicksAreCommittedIsToldOnceAndTheNextConfirmTriesAgain)
{
    // Checked as the transaction commits: the server ends the session that commits.
    exec(QStringLiteral("create function end_at_commit() returns trigger language plpgsql as "
                        "'begin perform pg_terminate_backend(pg_backend_pid()); return null; end'"));
    exec(QStringLiteral("create constraint trigger end_at_commit after update on sfxm deferrable initially deferred "
                        "for each row execute function end_at_commit()"));
    QMap<QString, QString> ticked;
    const auto rf = runDialog([&](w_cxtj &d) {
        d.rb_9->click();
        d.cb_3->click();  // 全选
        confirm(d);
        ASSERT_TRUE(d.isVisible());
        ASSERT_EQ(responder.boxes().size(), 1) << texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(responder.boxes()[0].title, QStringLiteral("错误提示0001"));
        const QString text = responder.boxes()[0].text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("更新收费项目参数出错：")
                                    + platform::db::linkFailureReason(QStringLiteral("57P01"))))
            << text.toStdString();
        EXPECT_GT(d.dw_4->store().modifiedCount(), 0) << "the ticks stay for the next 确定";
        exec(QStringLiteral("drop trigger end_at_commit on sfxm"));
        confirm(d);
    });
    ASSERT_TRUE(rf) << texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(rf->dwname, QStringLiteral("d_retrievesfsjsfxm2"));
    EXPECT_EQ(responder.boxes().size(), 1);
    for (const QString &tick : storedTicks())
        EXPECT_EQ(tick, QStringLiteral("1"));
}

INSTANTIATE_TEST_SUITE_P(Engines, CriteriaDialogLinkTest,
                         ::testing::ValuesIn(testing_support::serverEngines()),
                         [](const auto &info) { return info.param.toStdString(); });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CriteriaDialogLinkTest);

} // namespace
