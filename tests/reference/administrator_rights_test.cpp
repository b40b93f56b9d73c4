// The settings windows belong to the administrator who opened them: logging off closes them, and
// each write in them checks the right as it runs, whoever logged in or lost the flag since.
#include "tests/dataedit/dataedit_test_support.h"

#include "core/login.h"
#include "core/m_main.h"
#include "platform/ui/halt.h"
#include "platform/ui/window_registry.h"
#include "reference/register_settings.h"

#include <QAction>
#include <QMainWindow>

using namespace dataedit_testing;

namespace {

const QString kUnsaved = QStringLiteral("您已经对数据进行了修改，是否正行保存？");
const QString kSaved = QStringLiteral("您已成功保存数据！");
const QString kNoRight = QStringLiteral("当前用户没有运行的权限！");
const QString kLogoff = QStringLiteral("您确定要注销当前用户吗？");
const QString kRestart = QStringLiteral("您修改的参数要重启程序才能生效，是否马上重启程序？");

class AdministratorRightsTest : public DataEditTest {
protected:
    void SetUp() override
    {
        DataEditTest::SetUp();
        registerSettingsWindows();
        exec(QStringLiteral("insert into yh (yhid, yhmc, mm, gly) values ('002', '收费员', null, '否')"));
    }
    // Back to the delivered rows, nobody logged in and no window open.
    void reset()
    {
        for (const QPointer<QWidget> &w : windows)
            delete w.data();
        windows.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        b_ifdl = false;
        s_auserid = QString();
        s_ausername = QString();
        exec(QStringLiteral("update yh set gly = '是' where yhid = '999'"));
        exec(QStringLiteral("update yh set gly = '否' where yhid = '002'"));
        exec(QStringLiteral("update jsfs set bz = null where jsfs = '现金'"));
    }
    void logIn(const QString &id) { ASSERT_TRUE(core::login(id, QString()).loggedIn); }
    // A Settings menu item, as the frame's menu runs it.
    void menuItem(const QString &name)
    {
        menu.item(name)->trigger();
        QCoreApplication::processEvents();
        rememberOpenWindows();
    }
    // A settings window open with nobody to ask: the way a window left over from an earlier login
    // would be.
    void openDirectly(const QString &name)
    {
        platform::ui::openRegisteredWindow(name);
        QCoreApplication::processEvents();
        rememberOpenWindows();
    }
    w_dataeditsimp *window(const QString &name)
    {
        for (const QPointer<QWidget> &w : windows)
            if (w && w->isVisible() && static_cast<w_dataeditsimp *>(w.data())->name() == name)
                return static_cast<w_dataeditsimp *>(w.data());
        return nullptr;
    }
    QStringList openWindows()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList names;
        for (const QPointer<QWidget> &w : windows)
            if (w && w->isVisible())
                names << static_cast<w_dataeditsimp *>(w.data())->name();
        return names;
    }
    // The settlement method 现金 opened for modification with a remark typed.
    void typeRemark(const QString &text)
    {
        w_dataeditsimp *w = window(QStringLiteral("w_jsfs"));
        ASSERT_NE(w, nullptr);
        modify(w, QStringLiteral("jsfs"), QStringLiteral("现金"));
        type(w->dw_1, QStringLiteral("bz"), text);
    }
    // Another workstation takes the flag from the administrator.
    void revoke() { exec(QStringLiteral("update yh set gly = '否' where yhid = '999'")); }
    // Deletes 现金 in the settlement methods' list, answering Yes to the question.
    void deleteCash()
    {
        w_dataeditsimp *w = window(QStringLiteral("w_jsfs"));
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(w->dw_1->setRow(rowOf(w->dw_1, QStringLiteral("jsfs"), QStringLiteral("现金"))), 1);
        responder.answer(1);
        click(w->uo_2);
    }
    QString storedRemark()
    {
        return stored(QStringLiteral("select bz from jsfs where jsfs = '现金'")).value(0).value(0).toString();
    }
    QString storedFlag(const QString &id)
    {
        return stored(QStringLiteral("select gly from yh where yhid = ?"), {id}).value(0).value(0).toString();
    }

    // The frame's menu, on a main window of its own.
    QMainWindow frame;
    m_main menu{&frame};

private:
    void rememberOpenWindows()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (dynamic_cast<w_dataeditsimp *>(w) && w->isVisible() && !windows.contains(w))
                windows << w;
    }
};

} // namespace

TEST_P(AdministratorRightsTest, LogoffClosesTheSettingsWindowsAndEveryWriteChecksTheRight)
{
    const QString users = QStringLiteral("m_xhsz"), methods = QStringLiteral("m_jsfs"), unit = QStringLiteral("m_sfdwsz");
    struct Route {
        const char *what;
        std::function<void()> steps;
        bool loggedIn;
        QStringList open;   // the settings windows open at the end
        QString remark;     // 现金's stored remark
        QString lastText;   // the last message shown
    };
    const Route routes[] = {
        {"logoff answered No changes nothing",
         [&] {
             logIn(QStringLiteral("999"));
             menuItem(users);
             menuItem(methods);
             responder.answer(2);
             gf_logoff();
         },
         true, {QStringLiteral("w_yh"), QStringLiteral("w_jsfs")}, QString(), kLogoff},
        {"two windows without changes close at logoff",
         [&] {
             logIn(QStringLiteral("999"));
             menuItem(users);
             menuItem(methods);
             responder.answer(1);
             gf_logoff();
         },
         false, {}, QString(), kLogoff},
        {"unsaved changes answered Cancel refuse the logoff",
         [&] {
             logIn(QStringLiteral("999"));
             menuItem(users);
             menuItem(methods);
             typeRemark(QStringLiteral("改"));
             responder.answer(1).answer(3);
             gf_logoff();
             w_dataeditsimp *w = window(QStringLiteral("w_jsfs"));
             ASSERT_NE(w, nullptr);
             EXPECT_EQ(w->dw_1->store().getItemString(1, QStringLiteral("bz")), QStringLiteral("改"));
             EXPECT_EQ(s_auserid, QStringLiteral("999"));
         },
         true, {QStringLiteral("w_jsfs")}, QString(), kUnsaved},
        {"unsaved changes answered Yes are saved before the window closes",
         [&] {
             logIn(QStringLiteral("999"));
             menuItem(methods);
             typeRemark(QStringLiteral("改"));
             responder.answer(1).answer(1);
             gf_logoff();
         },
         false, {}, QStringLiteral("改"), kSaved},
        {"unsaved changes answered No are dropped",
         [&] {
             logIn(QStringLiteral("999"));
             menuItem(methods);
             typeRemark(QStringLiteral("改"));
             responder.answer(1).answer(2);
             gf_logoff();
         },
         false, {}, QString(), kUnsaved},
        {"the unit settings saved at logoff ask their restart question",
         [&] {
             platform::ui::HaltRecorder halts;
             logIn(QStringLiteral("999"));
             menuItem(unit);
             w_dataeditsimp *w = window(QStringLiteral("w_dw"));
             ASSERT_NE(w, nullptr);
             click(w->uo_3);
             type(w->dw_1, QStringLiteral("dwmc"), QStringLiteral("新单位"));
             // Logoff, save, the saved notice, no restart.
             responder.answer(1).answer(1).answer(1).answer(2);
             gf_logoff();
             EXPECT_EQ(count(QStringLiteral("dw"), QStringLiteral("dwmc = ?"), {QStringLiteral("新单位")}), 1);
             EXPECT_TRUE(halts.requests().isEmpty());
         },
         false, {}, QString(), kRestart},
        {"a save with nobody logged in",
         [&] {
             openDirectly(QStringLiteral("w_jsfs"));
             typeRemark(QStringLiteral("改"));
             w_dataeditsimp *w = window(QStringLiteral("w_jsfs"));
             ASSERT_NE(w, nullptr);
             click(w->uo_11);
             EXPECT_TRUE(w->ib_ifedit);
             EXPECT_EQ(w->dw_1->store().getItemString(1, QStringLiteral("bz")), QStringLiteral("改"));
         },
         false, {QStringLiteral("w_jsfs")}, QString(), kNoRight},
        {"a save after the flag was revoked",
         [&] {
             logIn(QStringLiteral("999"));
             menuItem(methods);
             typeRemark(QStringLiteral("改"));
             revoke();
             w_dataeditsimp *w = window(QStringLiteral("w_jsfs"));
             ASSERT_NE(w, nullptr);
             click(w->uo_11);
             EXPECT_EQ(w->dw_1->store().getItemString(1, QStringLiteral("bz")), QStringLiteral("改"));
         },
         true, {QStringLiteral("w_jsfs")}, QString(), kNoRight},
        {"a delete with nobody logged in",
         [&] {
             openDirectly(QStringLiteral("w_jsfs"));
             deleteCash();
         },
         false, {QStringLiteral("w_jsfs")}, QString(), kNoRight},
        {"a delete after the flag was revoked",
         [&] {
             logIn(QStringLiteral("999"));
             menuItem(methods);
             revoke();
             deleteCash();
         },
         true, {QStringLiteral("w_jsfs")}, QString(), kNoRight},
        {"a cashier cannot make itself administrator in a window left open",
         [&] {
             logIn(QStringLiteral("999"));
             menuItem(users);
             logIn(QStringLiteral("002"));
             w_dataeditsimp *w = window(QStringLiteral("w_yh"));
             ASSERT_NE(w, nullptr);
             modify(w, QStringLiteral("yhid"), QStringLiteral("002"));
             chooseInField(w->dw_1, QStringLiteral("gly"), QStringLiteral("是"));
             click(w->uo_11);
             EXPECT_EQ(responder.boxes().last().text, kNoRight);
             menu.item(QStringLiteral("m_sjcx"))->trigger();
         },
         true, {QStringLiteral("w_yh")}, QString(), kNoRight},
        {"a cashier after the logoff finds the users window gone and refused",
         [&] {
             logIn(QStringLiteral("999"));
             menuItem(users);
             responder.answer(1);
             gf_logoff();
             logIn(QStringLiteral("002"));
             menuItem(users);
         },
         true, {}, QString(), kNoRight},
    };
    for (const Route &r : routes) {
        SCOPED_TRACE(r.what);
        reset();
        const qsizetype before = responder.boxes().size();
        r.steps();
        EXPECT_EQ(b_ifdl, r.loggedIn);
        EXPECT_EQ(openWindows(), r.open);
        EXPECT_EQ(storedRemark(), r.remark);
        EXPECT_EQ(count(QStringLiteral("jsfs"), QStringLiteral("jsfs = '现金'")), 1);
        if (w_dataeditsimp *w = window(QStringLiteral("w_jsfs")); w && !w->ib_ifedit)
            EXPECT_EQ(w->dw_1->store().rowCount(), 3) << "the list shows every stored method";
        EXPECT_EQ(storedFlag(QStringLiteral("002")), QStringLiteral("否")) << "no route makes the cashier an administrator";
        EXPECT_EQ(responder.pendingAnswers(), 0);
        EXPECT_EQ(responder.boxes().size() > before ? responder.boxes().last().text : QString(), r.lastText);
        for (qsizetype i = before; i < responder.boxes().size(); ++i) {
            const auto &box = responder.boxes()[i];
            if (box.text == kNoRight) {
                EXPECT_EQ(box.title, QStringLiteral("错误提示"));
                EXPECT_EQ(box.icon, platform::ui::StopSign);
            }
        }
    }
}

TEST_P(AdministratorRightsTest, AFailedReadOfTheFlagShowsTheDriversText)
{
    logIn(QStringLiteral("999"));
    menuItem(QStringLiteral("m_jsfs"));
    typeRemark(QStringLiteral("改"));
    exec(QStringLiteral("drop table yh"));
    ASSERT_NE(window(QStringLiteral("w_jsfs")), nullptr);
    click(window(QStringLiteral("w_jsfs"))->uo_11);
    EXPECT_EQ(responder.boxes().last().title, QStringLiteral("错误提示026"));
    EXPECT_FALSE(responder.boxes().last().text.isEmpty());
    EXPECT_EQ(storedRemark(), QString());
    EXPECT_TRUE(window(QStringLiteral("w_jsfs"))->ib_ifedit);
}

INSTANTIATE_TEST_SUITE_P(Engines, AdministratorRightsTest, ::testing::ValuesIn(testing_support::databaseEngines()),
                         [](const auto &info) { return info.param.toStdString(); });
