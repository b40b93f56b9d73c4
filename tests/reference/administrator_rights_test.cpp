// The settings windows belong to the administrator who opened them: logging off closes them, and
// each write in them checks the right as it runs, whoever logged in or lost the flag since.
#include "tests/dataedit/dataedit_test_support.h"

#include "core/login.h"
#include "core/m_main.h"
#include "platform/ui/halt.h"
#include "platform/ui/window_registry.h"
#include "reference/administrators.h"
#include "reference/register_settings.h"
#include "tests/support/database_locks.h"

#include <QAction>
#include <QMainWindow>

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

TEST_P(AdministratorRightsTest, TwoWorkstationsRemovingAdministratorsAtOnceLeaveOneAndTellTheSecondWhy)
{
    const QString kLast = QStringLiteral("至少要保留一个具有管理员权限的用户！");
    // The other workstation's users window, run as this one runs its save on its own connection:
    // it has taken the users and written its change, and checks and commits only once this
    // workstation's save is under way.
    std::unique_ptr<platform::db::Transaction> other = db->connectAgain();
    std::unique_ptr<platform::db::Transaction> watcher = db->connectAgain();
    ASSERT_TRUE(other && watcher);
    auto untick = [&](const QString &id) {
        return [this, id] {
            w_dataeditsimp *w = window(QStringLiteral("w_yh"));
            modify(w, QStringLiteral("yhid"), id);
            chooseInField(w->dw_1, QStringLiteral("gly"), QStringLiteral("否"));
            return w->uo_11;
        };
    };
    auto remove = [&](const QString &id) {
        return [this, id] {
            w_dataeditsimp *w = window(QStringLiteral("w_yh"));
            EXPECT_EQ(w->dw_1->setRow(rowOf(w->dw_1, QStringLiteral("yhid"), id)), 1);
            responder.answer(1);
            return w->uo_2;
        };
    };
    struct Race {
        const char *what;
        QString otherWrites;
        std::function<uo_pcibuttonmin *()> prepare;  // this workstation's change, up to its button
        QStringList administrators;                   // afterwards, as stored
    };
    const Race races[] = {
        {"the other takes 002's right, this one its own", QStringLiteral("update yh set gly = '否' where yhid = '002'"),
         untick(QStringLiteral("999")), {QStringLiteral("999")}},
        {"the other takes 999's right, this one 002's", QStringLiteral("update yh set gly = '否' where yhid = '999'"),
         untick(QStringLiteral("002")), {QStringLiteral("002")}},
        {"the other deletes 002, this one itself", QStringLiteral("delete from yh where yhid = '002'"),
         remove(QStringLiteral("999")), {QStringLiteral("999")}},
        {"the other deletes 999, this one takes 002's right", QStringLiteral("delete from yh where yhid = '999'"),
         untick(QStringLiteral("002")), {QStringLiteral("002")}},
    };
    for (const Race &r : races) {
        SCOPED_TRACE(r.what);
        reset();
        exec(QStringLiteral("delete from yh where yhid in ('999', '002')"));
        exec(QStringLiteral("insert into yh (yhid, yhmc, mm, gly) values ('999', '管理员', null, '是'), ('002', '收费员', null, '是')"));
        logIn(QStringLiteral("999"));
        menuItem(QStringLiteral("m_xhsz"));
        ASSERT_NE(window(QStringLiteral("w_yh")), nullptr);
        uo_pcibuttonmin *button = r.prepare();
        const qsizetype shown = responder.boxes().size();

        ASSERT_EQ(reference::takeUsers(*other), 0) << other->SQLErrText.toStdString();
        ASSERT_EQ(other->execute(r.otherWrites), 0) << other->SQLErrText.toStdString();
        QString waited;
        long left = -1;
        int committed = -1;
        std::thread finish([&] {
            // On the server the other goes on only once this save waits for it. SQLite shows no
            // waiter: this save finds the file taken by the other's write, waits for it, or comes
            // after it, and each way reads what the other left.
            if (!sqlite())
                waited = testing_support::waitingStatement(*watcher);
            left = reference::administratorsLeft(*other);
            committed = other->commit();
        });
        click(button);
        finish.join();
        EXPECT_EQ(left, 1);
        EXPECT_EQ(committed, 0) << other->SQLErrText.toStdString();
        if (!sqlite())
            EXPECT_TRUE(waited.contains(QStringLiteral("for update"))) << "this save waited before writing, holding nothing: "
                                                                       << waited.toStdString();

        QStringList administrators;
        for (const QVariantList &row : stored(QStringLiteral("select yhid from yh where gly = '是' order by yhid")))
            administrators << row.value(0).toString();
        EXPECT_EQ(administrators, r.administrators);
        EXPECT_EQ(responder.pendingAnswers(), 0);
        ASSERT_GT(responder.boxes().size(), shown);
        const auto &told = responder.boxes().last();
        // On SQLite the other's commit may also come before this save checks the user's right.
        if (sqlite() && told.text == kNoRight) {
            EXPECT_EQ(told.title, QStringLiteral("错误提示"));
        } else {
            EXPECT_EQ(told.title, QStringLiteral("操作提示"));
            EXPECT_EQ(told.text, kLast);
        }
        w_dataeditsimp *w = window(QStringLiteral("w_yh"));
        ASSERT_NE(w, nullptr);
        if (w->ib_ifedit)
            EXPECT_EQ(w->dw_1->store().getItemString(1, QStringLiteral("gly")), QStringLiteral("否")) << "the change stays in the form";
    }
}

// On PostgreSQL a save can still be given up by the server for another workstation's (a deadlock
// elsewhere in the save, a serialization failure): the user reads why in Chinese first, and the
// change waits in the form to be saved again.
class UsersWindowOnTheServer : public AdministratorRightsTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testing_support::databaseEngines().contains(QStringLiteral("postgresql")))
            << "needs the test PostgreSQL server (QUILLON_TEST_PG, set by scripts/test)";
        AdministratorRightsTest::SetUp();
    }
};

TEST_P(UsersWindowOnTheServer, ASaveTheServerGivesUpIsToldWhyInChineseAndStaysInTheForm)
{
    exec(QStringLiteral("create function give_up() returns trigger as $$ begin "
                        "raise exception 'given up for another' using errcode = tg_argv[0]; end $$ language plpgsql"));
    const struct {
        const char *what;
        QString state;
        QString reason;
    } cases[] = {
        {"a deadlock", QStringLiteral("40P01"), QStringLiteral("与另一工作站的操作互相等待（死锁），数据库撤消了本次操作，请重试：")},
        {"a serialization failure", QStringLiteral("40001"), QStringLiteral("另一工作站同时修改了这些数据，数据库撤消了本次操作，请重试：")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        exec(QStringLiteral("update yh set yhmc = '收费员' where yhid = '002'"));
        exec(QStringLiteral("create trigger give_up before update on yh for each row execute function give_up('%1')").arg(c.state));
        logIn(QStringLiteral("999"));
        menuItem(QStringLiteral("m_xhsz"));
        w_dataeditsimp *w = window(QStringLiteral("w_yh"));
        ASSERT_NE(w, nullptr);
        modify(w, QStringLiteral("yhid"), QStringLiteral("002"));
        type(w->dw_1, QStringLiteral("yhmc"), QStringLiteral("新名字"));
        click(w->uo_11);
        ASSERT_FALSE(responder.boxes().isEmpty());
        EXPECT_EQ(responder.boxes().last().title, QStringLiteral("错误提示0001"));
        EXPECT_TRUE(responder.boxes().last().text.startsWith(c.reason)) << responder.boxes().last().text.toStdString();
        EXPECT_TRUE(responder.boxes().last().text.contains(QStringLiteral("given up for another")));
        EXPECT_TRUE(w->ib_ifedit);
        EXPECT_EQ(w->dw_1->store().getItemString(1, QStringLiteral("yhmc")), QStringLiteral("新名字"));
        EXPECT_EQ(stored(QStringLiteral("select yhmc from yh where yhid = '002'")).value(0).value(0).toString(), QStringLiteral("收费员"));

        // Once the other workstation is done, Save again stores what the form kept.
        exec(QStringLiteral("drop trigger give_up on yh"));
        click(w->uo_11);
        EXPECT_EQ(responder.boxes().last().text, QStringLiteral("您已成功保存数据！"));
        EXPECT_EQ(stored(QStringLiteral("select yhmc from yh where yhid = '002'")).value(0).value(0).toString(), QStringLiteral("新名字"));
    }
}

INSTANTIATE_TEST_SUITE_P(Server, UsersWindowOnTheServer, ::testing::Values(QStringLiteral("postgresql")),
                         [](const auto &info) { return info.param.toStdString(); });

INSTANTIATE_TEST_SUITE_P(Engines, AdministratorRightsTest, ::testing::ValuesIn(testing_support::databaseEngines()),
                         [](const auto &info) { return info.param.toStdString(); });
