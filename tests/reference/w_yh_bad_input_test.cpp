// Passwords the users window must store as their digest, or refuse without writing: a stored
// password is the one the login later checks, so none may be cut short on the way.
#include "tests/dataedit/dataedit_test_support.h"

#include "core/login.h"
#include "reference/w_yh.h"
#include "utility/password.h"

using namespace dataedit_testing;

namespace {

class UsersBadInputTest : public DataEditTest {
protected:
    void SetUp() override
    {
        DataEditTest::SetUp();
        logInAdministrator();
    }
};

TEST_P(UsersBadInputTest, APasswordIsStoredWholeOrNotAtAll)
{
    struct Case {
        const char *name;
        QString id, typed;
        QString title, refused;  // the message when the field refuses the entry; empty: taken
        QString logsInWith;      // the password stored in the end
    };
    const QString prompt = QStringLiteral("操作提示");
    const Case cases[] = {
        // Refused in the field; the administrator then types another one.
        {"a NUL inside", QStringLiteral("201"), QStringLiteral("ab") + QChar(0) + QStringLiteral("cd"), prompt,
         QStringLiteral("您输入的密码无效！"), QStringLiteral("abcd")},
        // A password is a secret: the message names no character of it.
        {"an emoji inside", QStringLiteral("206"), QStringLiteral("ab") + QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral("cd"),
         QStringLiteral("错误提示"), QStringLiteral("您输入的密码含有系统不支持的字符，请重新输入！"), QStringLiteral("abcd")},
        {"a quote, percent and underscore", QStringLiteral("202"), QStringLiteral("O'x%_"), {}, {}, QStringLiteral("O'x%_")},
        {"a backslash and a double quote", QStringLiteral("203"), QStringLiteral("a\\\"b"), {}, {}, QStringLiteral("a\\\"b")},
        {"a control character inside", QStringLiteral("204"), QStringLiteral("pa\x01ss"), {}, {}, QStringLiteral("pa\x01ss")},
        {"four Chinese characters, eight bytes", QStringLiteral("205"), QStringLiteral("密码密码"), {}, {}, QStringLiteral("密码密码")},
    };
    auto *w = show(new w_yh);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        click(w->uo_1);
        paste(w->dw_1, QStringLiteral("yhid"), c.id);
        qsizetype shown = responder.boxes().size();
        paste(w->dw_1, QStringLiteral("mm"), c.typed);
        if (!c.refused.isEmpty()) {
            ASSERT_EQ(responder.boxes().size(), shown + 1);
            EXPECT_EQ(responder.boxes().last().title, c.title);
            EXPECT_EQ(responder.boxes().last().text, c.refused);
            EXPECT_EQ(w->dw_1->getColumnName(), QStringLiteral("mm"));
            EXPECT_EQ(count(QStringLiteral("yh"), QStringLiteral("yhid = ?"), {c.id}), 0);
            paste(w->dw_1, QStringLiteral("mm"), c.logsInWith);
        }
        shown = responder.boxes().size();
        click(w->uo_11);
        ASSERT_EQ(responder.boxes().size(), shown + 1);
        EXPECT_EQ(responder.boxes().last().text, QStringLiteral("您已成功保存数据！"));
        const QVariant mm = stored(QStringLiteral("select mm from yh where yhid = ?"), {c.id}).value(0).value(0);
        EXPECT_TRUE(utility::isPasswordDigest(mm.toString())) << mm.toString().toStdString();
        sqlca.rollback();
        EXPECT_TRUE(utility::passwordMatches(mm, c.logsInWith));
        EXPECT_TRUE(core::login(c.id, c.logsInWith).loggedIn);
        logInAdministrator();
        click(w->uo_12);
        ASSERT_FALSE(w->ib_ifedit);
    }
    EXPECT_EQ(responder.pendingAnswers(), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, UsersBadInputTest, ::testing::ValuesIn(testing_support::databaseEngines()),
                         [](const auto &info) { return info.param.toStdString(); });

} // namespace
