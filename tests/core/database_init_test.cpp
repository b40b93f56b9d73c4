#include "core/database_init.h"
#include "platform/ui/scripted_responder.h"
#include "tests/support/database.h"
#include "utility/globals.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

using testing_support::TestDatabase;

namespace {

class DatabaseInitTest : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        db = std::make_unique<TestDatabase>(GetParam());
        ASSERT_TRUE(db->ok());
        ASSERT_TRUE(db->createSchema(true)) << db->error().toStdString();
        resetGlobals();
        sqlca.DBParm = QStringLiteral("ConnectString='%1'").arg(db->connectString());
        ASSERT_EQ(sqlca.connect(), 0);
        b_ifdl = true;
        s_auserid = QStringLiteral("999");
    }
    void TearDown() override { sqlca.disconnect(); }
    void addReceipts()
    {
        for (int i = 1; i <= 3; ++i) {
            const QString xlh = QStringLiteral("R%1").arg(i);
            ASSERT_EQ(sqlca.execute(QStringLiteral("insert into sfsj (xlh, zf) values (?, ?)"), {xlh, QStringLiteral("否")}), 0);
            ASSERT_EQ(sqlca.execute(QStringLiteral("insert into sjsfxm (xlh, sfxm2, je) values (?, ?, ?)"), {xlh, QStringLiteral("西药费"), 1.5}), 0);
        }
        ASSERT_EQ(sqlca.commit(), 0);
    }
    long count(const QString &table)
    {
        QVariantList row;
        sqlca.selectInto(QStringLiteral("select count(*) from ") + table, {}, row);
        return long(row.value(0).toLongLong());
    }
    std::unique_ptr<TestDatabase> db;
    platform::ui::ScriptedResponder responder;
};

TEST_P(DatabaseInitTest, ClearsBothTablesAfterTheQuestionAndKeepsTheReferenceTables)
{
    addReceipts();
    responder.answer(2);
    initialiseDatabase();
    EXPECT_EQ(count(QStringLiteral("sfsj")), 3) << "No changes nothing";
    ASSERT_EQ(responder.boxes().size(), 1);
    EXPECT_EQ(responder.boxes()[0].text, QStringLiteral("初始化数据库将清除所有收费收据记录，您确定要继续吗？"));

    responder.answer(1);
    initialiseDatabase();
    EXPECT_EQ(count(QStringLiteral("sfsj")), 0);
    EXPECT_EQ(count(QStringLiteral("sjsfxm")), 0);
    EXPECT_GT(count(QStringLiteral("sfxm")), 0);
    EXPECT_EQ(responder.boxes().last().title, QStringLiteral("操作提示"));
    EXPECT_EQ(responder.boxes().last().text, QStringLiteral("您已成功初始化数据库！"));

    // Empty tables: still a success.
    responder.answer(1);
    initialiseDatabase();
    EXPECT_EQ(responder.boxes().last().text, QStringLiteral("您已成功初始化数据库！"));
}

TEST_P(DatabaseInitTest, AFailedSecondDeletionRestoresTheReceipts)
{
    addReceipts();
    ASSERT_EQ(sqlca.execute(QStringLiteral("drop view sjsfxmb")), 0);
    ASSERT_EQ(sqlca.execute(QStringLiteral("drop view sfsjsfxmchoose")), 0);
    ASSERT_EQ(sqlca.execute(QStringLiteral("drop table sjsfxm")), 0);
    ASSERT_EQ(sqlca.commit(), 0);
    responder.answer(1);
    initialiseDatabase();
    EXPECT_EQ(responder.boxes().last().title, QStringLiteral("错误提示0017"));
    EXPECT_TRUE(responder.boxes().last().text.startsWith(QStringLiteral("初始化数据库出错：")));
    EXPECT_GT(responder.boxes().last().text.size(), QStringLiteral("初始化数据库出错：").size());
    EXPECT_EQ(s_asqlerrtext, responder.boxes().last().text.mid(9));
    EXPECT_EQ(count(QStringLiteral("sfsj")), 3);
}

TEST_P(DatabaseInitTest, AFailedCommitIsReportedAndNothingIsLost)
{
    if (GetParam() != QLatin1String("postgresql"))
        GTEST_SKIP() << "needs a constraint checked at commit";
    addReceipts();
    // A reference checked only at COMMIT makes the commit itself fail.
    ASSERT_EQ(sqlca.execute(QStringLiteral("create table keepsake (xlh varchar(15) references sfsj (xlh) deferrable initially deferred)")), 0);
    ASSERT_EQ(sqlca.execute(QStringLiteral("insert into keepsake values ('R1')")), 0);
    ASSERT_EQ(sqlca.commit(), 0);
    responder.answer(1);
    initialiseDatabase();
    EXPECT_EQ(responder.boxes().last().title, QStringLiteral("错误提示0017"));
    EXPECT_NE(responder.boxes().last().text, QStringLiteral("您已成功初始化数据库！"));
    EXPECT_EQ(count(QStringLiteral("sfsj")), 3);
    EXPECT_EQ(count(QStringLiteral("sjsfxm")), 3);
}

TEST_P(DatabaseInitTest, NeedsAnAdministrator)
{
    addReceipts();
    b_ifdl = false;
    initialiseDatabase();
    EXPECT_EQ(responder.boxes().last().text, QStringLiteral("您还未登录系统！"));
    EXPECT_EQ(responder.boxes().size(), 1);
    EXPECT_EQ(count(QStringLiteral("sfsj")), 3);
}

TEST_P(DatabaseInitTest, TheRightIsCheckedAgainAtTheAnswer)
{
    addReceipts();
    // While the question waits, another workstation takes the flag; then the user answers Yes.
    struct RevokeWhileAsking : platform::ui::DialogService {
        platform::ui::DialogService *answering = nullptr;
        std::function<void()> revoke;
        int messageBox(const platform::ui::MessageRequest &request) override
        {
            if (request.buttons == platform::ui::YesNo && revoke)
                std::exchange(revoke, {})();
            return answering->messageBox(request);
        }
        QString saveFileName(const platform::ui::SaveRequest &request) override { return answering->saveFileName(request); }
        QVariant openResponse(QDialog *dialog) override { return answering->openResponse(dialog); }
    } service;
    service.answering = &responder;
    service.revoke = [this] {
        sqlca.rollback();
        ASSERT_EQ(db->tr().execute(QStringLiteral("update yh set gly = ? where yhid = ?"), {QStringLiteral("否"), QStringLiteral("999")}), 0);
        ASSERT_EQ(db->tr().commit(), 0);
    };
    platform::ui::DialogService *previous = platform::ui::setDialogService(&service);
    responder.answer(1);
    initialiseDatabase();
    platform::ui::setDialogService(previous);
    ASSERT_EQ(responder.boxes().size(), 2);
    EXPECT_EQ(responder.boxes()[0].text, QStringLiteral("初始化数据库将清除所有收费收据记录，您确定要继续吗？"));
    EXPECT_EQ(responder.boxes()[1].title, QStringLiteral("错误提示"));
    EXPECT_EQ(responder.boxes()[1].text, QStringLiteral("当前用户没有运行的权限！"));
    EXPECT_EQ(count(QStringLiteral("sfsj")), 3);
    EXPECT_EQ(count(QStringLiteral("sjsfxm")), 3);
}

INSTANTIATE_TEST_SUITE_P(Engines, DatabaseInitTest, ::testing::ValuesIn(testing_support::databaseEngines()),
                         [](const auto &info) { return info.param.toStdString(); });

} // namespace
