/*
 * Tests the login flow against each database engine from databaseEngines(). Every parameterized
 * test seeds the yh table, connects the global sqlca to the same database and installs a FakeFrame
 * as the login indicators. Each test then drives core::login, gf_checklogin, gf_checkadmin,
 * core::checkAdministratorRight or gf_logoff. It checks the message boxes the ScriptedResponder
 * records, the globals b_ifdl and s_auserid, and the frame's shown list. SetUp connects before
 * installing the frame, and TearDown removes the frame before disconnecting. A last test, with no
 * database, checks the password digest helpers.
 */
#include "core/login.h"
#include "platform/ui/scripted_responder.h"
#include "tests/support/database.h"
#include "utility/globals.h"
#include "utility/password.h"

#include <gtest/gtest.h>

using testing_support::TestDatabase;

namespace {

// Records what the frame would show.
struct FakeFrame : core::LoginIndicators {
    // Tests set this to stand in for an open sheet; gf_logoff reads it through hasActiveSheet to
    // decide whether to refuse.
    bool sheet = false;
    QStringList shown;
    bool hasActiveSheet() const override { return sheet; }
    // Captures loggedInStatusText() at the moment of the call, so each successful login can be
    // compared with the status it produced.
    void showLoggedIn() override { shown << QStringLiteral("in:") + core::loggedInStatusText(); }
    void showLoggedOut() override { shown << QStringLiteral("out"); }
};

// GetParam() is an engine name, and every TEST_P runs once per engine against a fresh
// TestDatabase.
class LoginTest : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        db = std::make_unique<TestDatabase>(GetParam());
        ASSERT_TRUE(db->ok());
        ASSERT_TRUE(db->createSchema(false)) << db->error().toStdString();
        auto &tr = db->tr();
        // Row 001 stores a digest, 002 stores a plain password, and 003 has null name, password
        // and gly, so every stored form is covered.
        const QVariantList users[] = {
            {QStringLiteral("001"), QStringLiteral("张收费"), utility::digestPassword(QStringLiteral("s3cret")), QStringLiteral("否")},
            {QStringLiteral("002"), QStringLiteral("李明"), QStringLiteral("Plain1"), QStringLiteral("是")},
            {QStringLiteral("003"), QVariant(), QVariant(), QVariant()},
        };
        for (const auto &u : users)
            ASSERT_EQ(tr.execute(QStringLiteral("insert into yh (yhid, yhmc, mm, gly) values (?, ?, ?, ?)"), u), 0);
        // The rows are committed so the separate sqlca connection opened below can read them.
        ASSERT_EQ(tr.commit(), 0);
        // Clears globals a previous test may have set, such as b_ifdl and s_auserid, before this
        // test's connection and login.
        resetGlobals();
        sqlca.DBParm = QStringLiteral("ConnectString='%1'").arg(db->connectString());
        ASSERT_EQ(sqlca.connect(), 0) << sqlca.SQLErrText.toStdString();
        core::setLoginIndicators(&frame);
    }
    void TearDown() override
    {
        // Unregisters the frame before the fixture, and the frame with it, is destroyed.
        core::setLoginIndicators(nullptr);
        sqlca.disconnect();
    }
    QString storedPassword(const QString &id)
    {
        QVariantList row;
        // When no row matches, row stays empty and row.value(0) yields an invalid QVariant, so the
        // method returns an empty string.
        db->tr().selectInto(QStringLiteral("select mm from yh where yhid = ?"), {id}, row);
        // Ends the read transaction on the test connection so later writes through db->tr() start
        // clean.
        db->tr().rollback();
        return row.value(0).toString();
    }
    std::unique_ptr<TestDatabase> db;
    FakeFrame frame;
    platform::ui::ScriptedResponder responder;
};

TEST_P(LoginTest, EntriesAgainstEveryStoredPasswordForm)
{
    struct Case { QString id, password; QString title, text; core::LoginFocus focus; };
    // A blank or whitespace-only id and the unknown id 404 put focus on StaffId. Every other
    // refusal puts it on Password, including "plain1" against the stored "Plain1", because the
    // comparison is case-sensitive.
    const Case cases[] = {
        {QStringLiteral(""), QString(), QStringLiteral("错误提示"), QStringLiteral("您输入的工号无效!"), core::LoginFocus::StaffId},
        {QStringLiteral("   "), QStringLiteral("x"), QStringLiteral("错误提示"), QStringLiteral("您输入的工号无效!"), core::LoginFocus::StaffId},
        {QStringLiteral("404"), QString(), QStringLiteral("错误提示"), QStringLiteral("找不到该工号！"), core::LoginFocus::StaffId},
        {QStringLiteral("001"), QStringLiteral("wrong"), QStringLiteral("错误提示"), QStringLiteral("您输入的密码错误，请重新输入！"), core::LoginFocus::Password},
        {QStringLiteral("001"), QString(), QStringLiteral("错误提示"), QStringLiteral("您输入的密码错误，请重新输入！"), core::LoginFocus::Password},
        {QStringLiteral("002"), QStringLiteral("plain1"), QStringLiteral("错误提示"), QStringLiteral("您输入的密码错误，请重新输入！"), core::LoginFocus::Password},
        {QStringLiteral("003"), QStringLiteral("x"), QStringLiteral("错误提示"), QStringLiteral("您输入的密码错误，请重新输入！"), core::LoginFocus::Password},
        {QStringLiteral("999"), QStringLiteral("x"), QStringLiteral("错误提示"), QStringLiteral("您输入的密码错误，请重新输入！"), core::LoginFocus::Password},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id.toStdString() + "/" + c.password.toStdString());
        // Each refused entry must add exactly one box, checked by counting from this snapshot.
        const int before = responder.boxes().size();
        const auto outcome = core::login(c.id, c.password);
        EXPECT_FALSE(outcome.loggedIn);
        EXPECT_EQ(outcome.focus, c.focus);
        ASSERT_EQ(responder.boxes().size(), before + 1);
        EXPECT_EQ(responder.boxes().last().title, c.title);
        EXPECT_EQ(responder.boxes().last().text, c.text);
        EXPECT_FALSE(b_ifdl);
    }
    // No refusal may call either indicator method.
    EXPECT_TRUE(frame.shown.isEmpty());

    struct Good { QString id, password, status; };
    // Ids and passwords are trimmed before matching. Row 003's null password accepts an empty
    // entry and shows an empty name, and 999 logs in with an empty password although it has no
    // row.
    const Good good[] = {
        {QStringLiteral(" 001 "), QStringLiteral("s3cret"), QStringLiteral("工号：001   姓名：张收费")},
        {QStringLiteral("002"), QStringLiteral(" Plain1 "), QStringLiteral("工号：002   姓名：李明")},
        {QStringLiteral("003"), QString(), QStringLiteral("工号：003   姓名：")},
        {QStringLiteral("999"), QString(), QStringLiteral("工号：999   姓名：管理员")},
    };
    for (const Good &g : good) {
        SCOPED_TRACE(g.id.toStdString());
        const int before = responder.boxes().size();
        EXPECT_TRUE(core::login(g.id, g.password).loggedIn);
        // A successful login shows no box at all.
        EXPECT_EQ(responder.boxes().size(), before);
        EXPECT_TRUE(b_ifdl);
        // The global holds the trimmed id, for example "001" for " 001 ".
        EXPECT_EQ(s_auserid, g.id.trimmed());
        EXPECT_EQ(frame.shown.last(), QStringLiteral("in:") + g.status);
    }
    // The plain password was replaced by its digest, which still logs in.
    const QString upgraded = storedPassword(QStringLiteral("002"));
    // Row 002's login with its plain password replaced the stored value with a digest.
    EXPECT_TRUE(utility::isPasswordDigest(upgraded)) << upgraded.toStdString();
    EXPECT_TRUE(utility::passwordMatches(upgraded, QStringLiteral("Plain1")));
    EXPECT_TRUE(core::login(QStringLiteral("002"), QStringLiteral("Plain1")).loggedIn);
    // Logging in again compares against the digest and leaves the stored value unchanged.
    EXPECT_EQ(storedPassword(QStringLiteral("002")), upgraded) << "a digest is never digested again";
}

TEST_P(LoginTest, FailedQueriesShowTheirNumberedTitles)
{
    auto &tr = db->tr();
    // Without the password column the count works and the second query fails.
    ASSERT_EQ(tr.execute(QStringLiteral("create table yh2 (yhid varchar(3), yhmc varchar(20), gly varchar(2))")), 0);
    // SQL has no portable way to drop a column here, so yh is copied into yh2 and rebuilt without
    // mm, keeping the other three columns' rows.
    ASSERT_EQ(tr.execute(QStringLiteral("insert into yh2 select yhid, yhmc, gly from yh")), 0);
    ASSERT_EQ(tr.execute(QStringLiteral("drop table yh")), 0);
    ASSERT_EQ(tr.execute(QStringLiteral("create table yh (yhid varchar(3), yhmc varchar(20), gly varchar(2))")), 0);
    ASSERT_EQ(tr.execute(QStringLiteral("insert into yh select yhid, yhmc, gly from yh2")), 0);
    ASSERT_EQ(tr.commit(), 0);
    EXPECT_FALSE(core::login(QStringLiteral("999"), QString()).loggedIn);
    // The suffix 040 identifies the query that failed, which is why the missing mm column and the
    // missing table give different titles.
    EXPECT_EQ(responder.boxes().last().title, QStringLiteral("错误提示040"));
    EXPECT_FALSE(responder.boxes().last().text.isEmpty());

    ASSERT_EQ(tr.execute(QStringLiteral("drop table yh")), 0);
    ASSERT_EQ(tr.commit(), 0);
    // With yh gone the first query fails, so the title carries 022 instead of 040.
    EXPECT_FALSE(core::login(QStringLiteral("999"), QString()).loggedIn);
    EXPECT_EQ(responder.boxes().last().title, QStringLiteral("错误提示022"));
    // The globals are set directly so the admin checks run as a logged-in 999 without a working
    // login.
    b_ifdl = true;
    s_auserid = QStringLiteral("999");
    EXPECT_FALSE(gf_checkadmin());
    EXPECT_EQ(responder.boxes().last().title, QStringLiteral("错误提示026"));
    const int before = responder.boxes().size();
    // core::checkAdministratorRight reports the failed query with the same 026 title and adds
    // exactly one box.
    EXPECT_FALSE(core::checkAdministratorRight());
    ASSERT_EQ(responder.boxes().size(), before + 1);
    EXPECT_EQ(responder.boxes().last().title, QStringLiteral("错误提示026"));
    EXPECT_FALSE(responder.boxes().last().text.isEmpty());
}

TEST_P(LoginTest, EntriesGbkCannotHoldAreRefusedBeforeTheDatabaseIsAsked)
{
    // Without the user table any query would fail with its numbered title.
    ASSERT_EQ(db->tr().execute(QStringLiteral("drop table yh")), 0);
    ASSERT_EQ(db->tr().commit(), 0);
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    struct Case { QString id, password; QString text; core::LoginFocus focus; };
    const Case cases[] = {
        {QStringLiteral("99") + emoji, QString(), QStringLiteral("您输入的工号含有系统不支持的字符“") + emoji + QStringLiteral("”，请重新输入！"),
         core::LoginFocus::StaffId},
        {QStringLiteral("999"), QStringLiteral(" 한국 "), QStringLiteral("您输入的密码含有系统不支持的字符，请重新输入！"),
         core::LoginFocus::Password},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id.toStdString() + "/" + c.password.toStdString());
        const auto outcome = core::login(c.id, c.password);
        EXPECT_FALSE(outcome.loggedIn);
        EXPECT_EQ(outcome.focus, c.focus);
        ASSERT_FALSE(responder.boxes().isEmpty());
        EXPECT_EQ(responder.boxes().last().title, QStringLiteral("错误提示"));
        EXPECT_EQ(responder.boxes().last().text, c.text);
    }
    // Exactly one box per case, so the refusal did not also report a failed query.
    EXPECT_EQ(responder.boxes().size(), 2);
}

TEST_P(LoginTest, RightsChecks)
{
    struct Case { bool loggedIn; QString id; bool login, admin; QString loginText, adminTitle, adminText; };
    // 404 passes gf_checklogin although it has no row, then fails gf_checkadmin with the 026
    // title. Row 001's 否 flag and row 003's null flag both get the plain title with the no-right
    // text.
    const Case cases[] = {
        {false, QString(), false, false, QStringLiteral("您还未登录系统！"), QStringLiteral("错误提示"), QStringLiteral("您还未登录系统！")},
        {true, QString(), false, false, QStringLiteral("工号错误，请重新登录系统！"), QStringLiteral("错误提示026"), QString()},
        {true, QStringLiteral("  "), false, false, QStringLiteral("工号错误，请重新登录系统！"), QStringLiteral("错误提示026"), QString()},
        {true, QStringLiteral("001"), true, false, QString(), QStringLiteral("错误提示"), QStringLiteral("当前用户没有运行的权限！")},
        {true, QStringLiteral("003"), true, false, QString(), QStringLiteral("错误提示"), QStringLiteral("当前用户没有运行的权限！")},
        {true, QStringLiteral("404"), true, false, QString(), QStringLiteral("错误提示026"), QString()},
        {true, QStringLiteral("002"), true, true, QString(), QString(), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        b_ifdl = c.loggedIn;
        s_auserid = c.id;
        int before = responder.boxes().size();
        EXPECT_EQ(gf_checklogin(), c.login);
        // A failed login check is compared by text only, and a passing one must show no box.
        if (!c.login)
            EXPECT_EQ(responder.boxes().last().text, c.loginText);
        else
            EXPECT_EQ(responder.boxes().size(), before);
        before = responder.boxes().size();
        EXPECT_EQ(gf_checkadmin(), c.admin);
        if (!c.admin) {
            EXPECT_EQ(responder.boxes().last().title, c.adminTitle);
            // An empty adminText means only the title is checked, because the text of a query
            // failure depends on the engine.
            if (!c.adminText.isEmpty())
                EXPECT_EQ(responder.boxes().last().text, c.adminText);
        } else {
            EXPECT_EQ(responder.boxes().size(), before);
        }
    }
    // A flag changed after the login (by the users window, through the same connection) counts
    // at the next check.
    b_ifdl = true;
    s_auserid = QStringLiteral("001");
    // The flag is written through sqlca and committed, and gf_checkadmin still sees it, so the
    // right is read fresh at each check.
    ASSERT_EQ(sqlca.execute(QStringLiteral("update yh set gly = ? where yhid = ?"), {QStringLiteral("是"), QStringLiteral("001")}), 0);
    ASSERT_EQ(sqlca.commit(), 0);
    EXPECT_TRUE(gf_checkadmin());
}

TEST_P(LoginTest, TheAdministratorsRightIsReadAtTheMomentOfTheWrite)
{
    struct Case { bool loggedIn; QString id; bool right; };
    // Every refusal below, whatever its cause, must produce the same box: plain title, no-right
    // text and a StopSign icon.
    const Case cases[] = {
        {false, QStringLiteral("002"), false},  // the last administrator's ID, logged off
        {true, QStringLiteral("001"), false},
        {true, QStringLiteral("003"), false},   // no flag at all
        {true, QStringLiteral("404"), false},   // a user deleted since the login
        {true, QStringLiteral("002"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        b_ifdl = c.loggedIn;
        s_auserid = c.id;
        const int before = responder.boxes().size();
        EXPECT_EQ(core::checkAdministratorRight(), c.right);
        if (c.right) {
            EXPECT_EQ(responder.boxes().size(), before);
            continue;
        }
        ASSERT_EQ(responder.boxes().size(), before + 1);
        EXPECT_EQ(responder.boxes().last().title, QStringLiteral("错误提示"));
        EXPECT_EQ(responder.boxes().last().text, QStringLiteral("当前用户没有运行的权限！"));
        EXPECT_EQ(responder.boxes().last().icon, platform::ui::StopSign);
    }
    // Another workstation takes the flag: the next check refuses.
    sqlca.rollback();
    ASSERT_EQ(db->tr().execute(QStringLiteral("update yh set gly = ? where yhid = ?"), {QStringLiteral("否"), QStringLiteral("002")}), 0);
    ASSERT_EQ(db->tr().commit(), 0);
    // After another connection commits 否 for 002, the same logged-in user is refused at the next
    // check.
    EXPECT_FALSE(core::checkAdministratorRight());
    EXPECT_EQ(responder.boxes().last().text, QStringLiteral("当前用户没有运行的权限！"));
}

TEST_P(LoginTest, LogoffAsksAndRefusesWhileASheetIsOpen)
{
    ASSERT_TRUE(core::login(QStringLiteral("999"), QString()).loggedIn);
    // While a sheet is open, logoff only shows a refusal box and b_ifdl stays true.
    frame.sheet = true;
    gf_logoff();
    EXPECT_EQ(responder.boxes().last().text, QStringLiteral("注销用户之前请关闭所有操作！"));
    EXPECT_TRUE(b_ifdl);
    frame.sheet = false;
    // The scripted answer 2 to the YesNo question leaves the user logged in, and answer 1 below
    // logs off.
    responder.answer(2);
    gf_logoff();
    EXPECT_EQ(responder.boxes().last().text, QStringLiteral("您确定要注销当前用户吗？"));
    EXPECT_EQ(responder.boxes().last().buttons, platform::ui::YesNo);
    EXPECT_TRUE(b_ifdl);
    responder.answer(1);
    gf_logoff();
    EXPECT_FALSE(b_ifdl);
    // After logoff both globals are null strings, not merely empty.
    EXPECT_TRUE(s_auserid.isNull());
    EXPECT_TRUE(s_ausername.isNull());
    EXPECT_EQ(frame.shown.last(), QStringLiteral("out"));
}

// The engine name becomes the test name suffix, so a failure shows which engine it came from.
INSTANTIATE_TEST_SUITE_P(Engines, LoginTest, ::testing::ValuesIn(testing_support::databaseEngines()),
                         [](const auto &info) { return info.param.toStdString(); });

TEST(Passwords, DigestsAreSaltedAndCheckedWhole)
{
    // Two digests of the same text differ, since each draws its own salt, yet both start with
    // "$y$" and match only the whole password.
    const QString a = utility::digestPassword(QStringLiteral("密码123"));
    const QString b = utility::digestPassword(QStringLiteral("密码123"));
    EXPECT_TRUE(a.startsWith(QStringLiteral("$y$")));
    EXPECT_NE(a, b) << "each digest draws its own salt";
    EXPECT_TRUE(utility::passwordMatches(a, QStringLiteral("密码123")));
    EXPECT_FALSE(utility::passwordMatches(a, QStringLiteral("密码12")));
    // The stored digest typed as a password is rejected, so a leaked digest cannot be used to log
    // in.
    EXPECT_FALSE(utility::passwordMatches(a, a)) << "typing the digest itself does not log in";
    // A null stored password matches only an empty entry, and a plain stored password is compared
    // case-sensitively.
    EXPECT_TRUE(utility::passwordMatches(QVariant(), QString()));
    EXPECT_FALSE(utility::passwordMatches(QVariant(), QStringLiteral("x")));
    EXPECT_TRUE(utility::passwordMatches(QStringLiteral("Abc"), QStringLiteral("Abc")));
    EXPECT_FALSE(utility::passwordMatches(QStringLiteral("Abc"), QStringLiteral("abc")));
}

} // namespace
