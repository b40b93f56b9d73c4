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

#include <chrono>
#include <thread>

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

TEST_P(AdministratorRightsTest, TheLastAdministratorKeepsTheRightAndOneOfTwoMayGiveItUp)
{
    const QString kLast = QStringLiteral("至少要保留一个具有管理员权限的用户！");
    const QString users = QStringLiteral("select yhid, yhmc, mm, gly, bz from yh order by yhid");
    // The users window of the logged-in administrator 999, with a user's row opened or selected.
    auto untick = [&](const QString &id) {
        w_dataeditsimp *w = window(QStringLiteral("w_yh"));
        ASSERT_NE(w, nullptr);
        modify(w, QStringLiteral("yhid"), id);
        chooseInField(w->dw_1, QStringLiteral("gly"), QStringLiteral("否"));
        click(w->uo_11);
    };
    auto remove = [&](const QString &id) {
        w_dataeditsimp *w = window(QStringLiteral("w_yh"));
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(w->dw_1->setRow(rowOf(w->dw_1, QStringLiteral("yhid"), id)), 1);
        responder.answer(1);
        click(w->uo_2);
    };
    struct Case {
        const char *what;
        bool twoAdministrators;
        std::function<void()> action;
        bool refused;
        QStringList administrators;  // afterwards, as stored
    };
    const Case cases[] = {
        {"the only administrator unticks its own right", false, [&] { untick(QStringLiteral("999")); }, true,
         {QStringLiteral("999")}},
        {"the only administrator deletes itself", false, [&] { remove(QStringLiteral("999")); }, true, {QStringLiteral("999")}},
        {"one of two unticks its own right", true, [&] { untick(QStringLiteral("999")); }, false, {QStringLiteral("002")}},
        {"one of two deletes itself", true, [&] { remove(QStringLiteral("999")); }, false, {QStringLiteral("002")}},
        {"one of two takes the other's right", true, [&] { untick(QStringLiteral("002")); }, false, {QStringLiteral("999")}},
        {"one of two deletes the other", true, [&] { remove(QStringLiteral("002")); }, false, {QStringLiteral("999")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        exec(QStringLiteral("delete from yh where yhid in ('999', '002')"));
        exec(QStringLiteral("insert into yh (yhid, yhmc, mm, gly) values ('999', '管理员', null, '是')"));
        exec(QStringLiteral("insert into yh (yhid, yhmc, mm, gly) values ('002', '收费员', null, '%1')")
                 .arg(c.twoAdministrators ? QStringLiteral("是") : QStringLiteral("否")));
        const auto before = stored(users);
        logIn(QStringLiteral("999"));
        menuItem(QStringLiteral("m_xhsz"));
        const qsizetype shown = responder.boxes().size();
        c.action();
        w_dataeditsimp *w = window(QStringLiteral("w_yh"));
        ASSERT_NE(w, nullptr);
        QStringList administrators;
        for (const QVariantList &row : stored(QStringLiteral("select yhid from yh where gly = '是' order by yhid")))
            administrators << row.value(0).toString();
        EXPECT_EQ(administrators, c.administrators);
        EXPECT_EQ(responder.pendingAnswers(), 0);
        if (c.refused) {
            ASSERT_GT(responder.boxes().size(), shown);
            EXPECT_EQ(responder.boxes().last().title, QStringLiteral("操作提示"));
            EXPECT_EQ(responder.boxes().last().text, kLast);
            EXPECT_EQ(responder.boxes().last().icon, platform::ui::Exclamation);
            EXPECT_EQ(stored(users), before) << "nothing stored changes";
            // A refused save keeps the form with the change for the user to undo; a refused
            // delete shows the list as stored.
            if (w->ib_ifedit)
                EXPECT_EQ(w->dw_1->store().getItemString(1, QStringLiteral("gly")), QStringLiteral("否"));
            else
                EXPECT_EQ(w->dw_1->store().rowCount(), long(before.size()));
        } else {
            for (qsizetype i = shown; i < responder.boxes().size(); ++i)
                EXPECT_NE(responder.boxes()[i].text, kLast);
        }
    }
}

TEST_P(AdministratorRightsTest, TwoWorkstationsCannotTakeTheRightFromBothOfTwoAdministrators)
{
    exec(QStringLiteral("update yh set gly = '是' where yhid = '002'"));
    logIn(QStringLiteral("999"));
    menuItem(QStringLiteral("m_xhsz"));
    w_dataeditsimp *w = window(QStringLiteral("w_yh"));
    ASSERT_NE(w, nullptr);
    modify(w, QStringLiteral("yhid"), QStringLiteral("999"));
    chooseInField(w->dw_1, QStringLiteral("gly"), QStringLiteral("否"));

    // Meanwhile the other workstation's users window takes the right from 002 and has checked,
    // as this one does, that an administrator is left; it commits a moment later.
    std::unique_ptr<platform::db::Transaction> other = db->connectAgain();
    ASSERT_TRUE(other);
    const QVariantList granted{QStringLiteral("是")};
    QVariantList left;
    ASSERT_EQ(other->execute(QStringLiteral("update yh set gly = '否' where yhid = '002'")), 0) << other->SQLErrText.toStdString();
    ASSERT_EQ(other->execute(QStringLiteral("update yh set gly = gly where gly = ?"), granted), 0);
    ASSERT_EQ(other->selectInto(QStringLiteral("select count(*) from yh where gly = ?"), granted, left), 0);
    ASSERT_EQ(left.value(0).toInt(), 1);
    int committed = -1;
    std::thread later([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        committed = other->commit();
    });
    click(w->uo_11);
    later.join();
    EXPECT_EQ(committed, 0);

    // This save waited for the other and was refused: 999 keeps the right.
    EXPECT_EQ(storedFlag(QStringLiteral("999")), QStringLiteral("是"));
    EXPECT_EQ(storedFlag(QStringLiteral("002")), QStringLiteral("否"));
    const QString title = responder.boxes().last().title;
    EXPECT_TRUE(title == QStringLiteral("操作提示") || title == QStringLiteral("错误提示0001")) << title.toStdString();
    if (title == QStringLiteral("操作提示"))
        EXPECT_EQ(responder.boxes().last().text, QStringLiteral("至少要保留一个具有管理员权限的用户！"));
}

INSTANTIATE_TEST_SUITE_P(Engines, AdministratorRightsTest, ::testing::ValuesIn(testing_support::databaseEngines()),
                         [](const auto &info) { return info.param.toStdString(); });
