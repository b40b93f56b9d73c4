// What the login window refuses: each entry a user might try gets its message, the focus goes
// to the field to correct, and the user table is left exactly as it was.
#include "core/login.h"
#include "core/w_login.h"
#include "platform/ui/scripted_responder.h"
#include "tests/support/database.h"
#include "utility/globals.h"
#include "utility/password.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using testing_support::TestDatabase;

namespace {

const QString kInvalidId = QStringLiteral("您输入的工号无效!");
const QString kNoSuchId = QStringLiteral("找不到该工号！");
const QString kWrongPassword = QStringLiteral("您输入的密码错误，请重新输入！");
const QString kSecretNotGbk = QStringLiteral("您输入的密码含有系统不支持的字符，请重新输入！");
const QString kEmoji = QString::fromUtf8("\xF0\x9F\x98\x80");

QString idNotGbk(const QString &character)
{
    return QStringLiteral("您输入的工号含有系统不支持的字符“") + character + QStringLiteral("”，请重新输入！");
}

class LoginWindowBadInputTest : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        db = std::make_unique<TestDatabase>(GetParam());
        ASSERT_TRUE(db->ok());
        ASSERT_TRUE(db->createSchema(false)) << db->error().toStdString();
        const QVariantList users[] = {
            {QStringLiteral("001"), QStringLiteral("张收费"), utility::digestPassword(QStringLiteral("s3cret")), QStringLiteral("否")},
            {QStringLiteral("002"), QStringLiteral("李明"), QStringLiteral("Plain1"), QStringLiteral("是")},
            {QStringLiteral("003"), QVariant(), QVariant(), QVariant()},
        };
        for (const auto &u : users)
            ASSERT_EQ(db->tr().execute(QStringLiteral("insert into yh (yhid, yhmc, mm, gly) values (?, ?, ?, ?)"), u), 0);
        ASSERT_EQ(db->tr().commit(), 0);
        resetGlobals();
        sqlca.DBParm = QStringLiteral("ConnectString='%1'").arg(db->connectString());
        ASSERT_EQ(sqlca.connect(), 0) << sqlca.SQLErrText.toStdString();
    }
    void TearDown() override { sqlca.disconnect(); }

    QList<QVariantList> users() { return db->rows(QStringLiteral("select yhid, yhmc, mm, gly from yh order by yhid")); }

    std::unique_ptr<TestDatabase> db;
    platform::ui::ScriptedResponder responder;
};

// An entry either typed key by key (as the field's limits then apply) or pasted whole.
struct Entry {
    QString text;
    bool typed = true;
};

// Types text key by key; a character no key gives comes as an input method delivers it.
void typeKeys(QLineEdit *field, const QString &text)
{
    for (const QChar ch : text) {
        if (ch.unicode() < 0x80) {
            QTest::keyClick(field, ch.toLatin1());
        } else {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(field, &press);
        }
    }
}

void enter(QLineEdit *field, const Entry &e)
{
    field->clear();
    if (e.typed)
        typeKeys(field, e.text);
    else
        field->setText(e.text);
}

TEST_P(LoginWindowBadInputTest, EachRefusedEntryHasItsMessageItsFocusAndChangesNoUser)
{
    enum Field { StaffId, Password };
    struct Case {
        const char *name;
        Entry id, password;
        QString text;
        Field focus;
    };
    const QString longId(4000, QLatin1Char('9'));
    const Case cases[] = {
        {"nothing typed", {}, {}, kInvalidId, StaffId},
        {"blanks and control characters only", {QStringLiteral(" \t\r\n "), false}, {}, kInvalidId, StaffId},
        {"an ID far longer than any stored", {longId, false}, {}, kNoSuchId, StaffId},
        {"a quote that would end a literal", {QStringLiteral("9' or '1'='1")}, {}, kNoSuchId, StaffId},
        {"a percent sign", {QStringLiteral("%")}, {}, kNoSuchId, StaffId},
        {"an underscore", {QStringLiteral("99_")}, {}, kNoSuchId, StaffId},
        {"a tab inside the ID", {QStringLiteral("9\t99"), false}, {}, kNoSuchId, StaffId},
        {"a stored ID with a NUL and more after it", {QStringLiteral("999") + QChar(0) + 'x', false}, {}, kNoSuchId, StaffId},
        {"the ID in full-width digits", {QStringLiteral("９９９")}, {}, kNoSuchId, StaffId},
        {"a digest password typed one byte too long", {QStringLiteral("001")}, {QStringLiteral("s3cret1xy")}, kWrongPassword,
         Password},
        {"a digest typed as the password", {QStringLiteral("001")}, {utility::digestPassword(QStringLiteral("s3cret")), false},
         kWrongPassword, Password},
        {"a plain password with a NUL and more after it", {QStringLiteral("002")}, {QStringLiteral("Plain1") + QChar(0) + 'x', false},
         kWrongPassword, Password},
        {"a digest password with a NUL and more after it", {QStringLiteral("001")}, {QStringLiteral("s3cret") + QChar(0) + 'x', false},
         kWrongPassword, Password},
        {"a quote for a user without password", {QStringLiteral("003")}, {QStringLiteral("'")}, kWrongPassword, Password},
        {"a percent sign for a plain password", {QStringLiteral("002")}, {QStringLiteral("%")}, kWrongPassword, Password},
        {"a plain password with a control character", {QStringLiteral("002")}, {QStringLiteral("Plain\x01"), false}, kWrongPassword,
         Password},
        // Characters GBK cannot hold: no stored entry has one, and a password's is never shown.
        {"an emoji after a stored ID", {QStringLiteral("999") + kEmoji, false}, {}, idNotGbk(kEmoji), StaffId},
        {"Korean between blanks, the ID checked trimmed", {QStringLiteral(" 9한9 "), false}, {QStringLiteral("x")}, idNotGbk(QStringLiteral("한")),
         StaffId},
        {"both fields, the ID first", {QStringLiteral("ع")}, {kEmoji, false}, idNotGbk(QStringLiteral("ع")), StaffId},
        {"no ID, whatever the password", {}, {kEmoji, false}, kInvalidId, StaffId},
        {"an emoji in a digest password", {QStringLiteral("001")}, {QStringLiteral("s3") + kEmoji, false}, kSecretNotGbk, Password},
        {"Arabic as the password of a user without one", {QStringLiteral("003")}, {QStringLiteral("ع")}, kSecretNotGbk, Password},
    };
    const auto before = users();
    ASSERT_EQ(before.size(), 4);
    responder.respond([&](QDialog &d) {
        auto &w = static_cast<w_login &>(d);
        // In a function of its own: an assertion that fails ends one attempt, not the window.
        auto attempt = [&](const Case &c) {
            enter(w.sle_2, c.id);
            enter(w.sle_3, c.password);
            w.cb_1->setFocus();  // away from both fields, so that the refusal has to put the focus back
            const qsizetype shown = responder.boxes().size();
            QTest::keyClick(w.sle_3, Qt::Key_Return);
            QCoreApplication::processEvents();
            ASSERT_EQ(responder.boxes().size(), shown + 1);
            EXPECT_EQ(responder.boxes().last().title, QStringLiteral("错误提示"));
            EXPECT_EQ(responder.boxes().last().text, c.text);
            EXPECT_EQ(w.focusWidget(), c.focus == StaffId ? w.sle_2 : w.sle_3);
            EXPECT_TRUE(w.isVisible());
            EXPECT_FALSE(b_ifdl);
            EXPECT_TRUE(s_auserid.isNull());
            EXPECT_EQ(users(), before);
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            attempt(c);
        }
        w.cb_2->click();
        return QVariant();
    });
    platform::ui::openResponse<w_login>();
    EXPECT_FALSE(b_ifdl);
    EXPECT_EQ(users(), before);
}

TEST_P(LoginWindowBadInputTest, ThePasswordFieldKeepsEightBytesOfWhatIsTyped)
{
    // Eight ASCII characters fit; a ninth is dropped, and a Chinese character counts two bytes.
    struct Case { QString typed, kept; };
    const Case cases[] = {
        {QStringLiteral("12345678"), QStringLiteral("12345678")},
        {QStringLiteral("123456789"), QStringLiteral("12345678")},
        {QStringLiteral("密码密码密"), QStringLiteral("密码密码")},
        {QStringLiteral("1234567密"), QStringLiteral("1234567")},
    };
    responder.respond([&](QDialog &d) {
        auto &w = static_cast<w_login &>(d);
        for (const Case &c : cases) {
            SCOPED_TRACE(c.typed.toStdString());
            w.sle_3->clear();
            typeKeys(w.sle_3, c.typed);
            EXPECT_EQ(w.sle_3->text(), c.kept);
        }
        w.cb_2->click();
        return QVariant();
    });
    platform::ui::openResponse<w_login>();
}

TEST(PasswordDigests, ANulInsideThePasswordIsNeverCutOff)
{
    // The digest function reads a C string: a password with a NUL would be digested, and later
    // matched, as the part before it.
    const QString withNul = QStringLiteral("ab") + QChar(0) + QStringLiteral("cd");
    EXPECT_TRUE(utility::digestPassword(withNul).isEmpty());
    const QString digest = utility::digestPassword(QStringLiteral("ab"));
    ASSERT_FALSE(digest.isEmpty());
    EXPECT_TRUE(utility::passwordMatches(digest, QStringLiteral("ab")));
    EXPECT_FALSE(utility::passwordMatches(digest, withNul));
    EXPECT_FALSE(utility::passwordMatches(digest, QStringLiteral("ab") + QChar(0)));
}

INSTANTIATE_TEST_SUITE_P(Engines, LoginWindowBadInputTest, ::testing::ValuesIn(testing_support::databaseEngines()),
                         [](const auto &info) { return info.param.toStdString(); });

} // namespace
