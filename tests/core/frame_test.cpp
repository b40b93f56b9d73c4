#include "controls/uo_pcibutton.h"
#include "core/database_setup.h"
#include "core/frame_layout.h"
#include "core/m_main.h"
#include "core/quillon.h"
#include "core/w_login.h"
#include "core/w_logo.h"
#include "core/w_main.h"
#include "platform/browser/browser_pane.h"
#include "platform/ui/halt.h"
#include "platform/ui/popups.h"
#include "platform/ui/scripted_responder.h"
#include "platform/ui/units.h"
#include "platform/ui/window_registry.h"
#include "program/windows.h"
#include "queries/w_cxdy.h"
#include "queries/w_cxtj.h"
#include "receipt_admin/w_cxtj2.h"
#include "receipt_admin/w_sjgl.h"
#include "receipts/w_sj.h"
#include "reference/w_dw.h"
#include "reference/w_yh.h"
#include "tests/support/database.h"
#include "utility/globals.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

using platform::dataview::DataView;
using testing_support::TestDatabase;

namespace {

void runPosted()
{
    for (int i = 0; i < 8; ++i)
        QCoreApplication::sendPostedEvents();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A data folder like the program's: pages and INI file in a fresh folder, and the data source
// "Quillon" on a fresh demo database. The driver manager keeps what it read of a data-source
// list, so the list itself is written once per process and always names the same file.
class FrameTest : public ::testing::Test {
protected:
    static QString databaseFile() { return QDir(QStringLiteral(QUILLON_ODBC_DIR)).filePath(QStringLiteral("frame_test.db")); }
    void SetUp() override
    {
        static const bool listed = [] {
            const QString list = QDir(QStringLiteral(QUILLON_ODBC_DIR)).filePath(QStringLiteral("frame_test_odbc.ini"));
            QFile f(list);
            f.open(QIODevice::WriteOnly);
            f.write(QStringLiteral("[Quillon]\nDriver=SQLite3\nDatabase=%1\n").arg(databaseFile()).toUtf8());
            qputenv("ODBCINI", list.toLocal8Bit());
            return true;
        }();
        Q_UNUSED(listed);
        QFile::remove(databaseFile());
        QDir().rmdir(databaseFile());
        platform::db::Transaction tr;
        tr.DBParm = QStringLiteral("ConnectString='DRIVER=SQLite3;Database=%1'").arg(databaseFile());
        ASSERT_EQ(tr.connect(), 0);
        ASSERT_EQ(core::createDatabase(tr, QStringLiteral(QUILLON_SOURCE_DIR "/resources/db"), true), 0);
        tr.disconnect();
        previousDir = QDir::currentPath();
        QDir::setCurrent(dir.path());
        resetGlobals();
        registerProgramWindows();
    }
    void TearDown() override
    {
        if (frame)
            delete frame.data();
        runPosted();
        sqlca.disconnect();
        QDir::setCurrent(previousDir);
    }
    void start()
    {
        frame = quillonOpen();
        runPosted();
    }
    // Logs in as the delivered administrator through the login window, answered by the test.
    void logIn()
    {
        responder.respond([](QDialog &dialog) {
            const auto edits = dialog.findChildren<QLineEdit *>();
            for (QLineEdit *e : edits)
                if (e->objectName() == QLatin1String("sle_2"))
                    e->setText(QStringLiteral("999"));
            for (QPushButton *b : dialog.findChildren<QPushButton *>())
                if (b->objectName() == QLatin1String("cb_1"))
                    b->click();
            return QVariant();
        });
        frame->uo_login->trigger(QStringLiteral("ue_clicked"));
    }
    QTemporaryDir dir;
    QString previousDir;
    QPointer<w_main> frame;
    platform::ui::ScriptedResponder responder;
    platform::ui::HaltRecorder halts;
};

TEST_F(FrameTest, AFailedConnectionShowsTheDriverTextAndHalts)
{
    // The database file cannot be opened: a folder stands in its place.
    QFile::remove(databaseFile());
    ASSERT_TRUE(QDir().mkdir(databaseFile()));
    QDir(dir.path()).mkdir(QStringLiteral("html"));
    writeFile(dir.filePath(QStringLiteral("html/title.html")), "<p>title</p>");
    start();
    ASSERT_EQ(responder.boxes().size(), 1);
    EXPECT_EQ(responder.boxes()[0].title, QStringLiteral("错误提示"));
    EXPECT_FALSE(responder.boxes()[0].text.isEmpty());
    ASSERT_EQ(halts.requests().size(), 1);
    EXPECT_EQ(halts.requests()[0].kind, platform::ui::HaltKind::Immediate);
    EXPECT_NE(halts.requests()[0].code, 0) << "a start that reached no database ends as a failure";
    EXPECT_TRUE(frame->ole_title->isBlank()) << "the panes are never shown";
}

// Started before the administrator made the database, the program makes no empty file that the
// first cashier would own: it names the missing file and quillon-dbinit, and stops.
TEST_F(FrameTest, AMissingDatabaseFileIsNamedAndNotMade)
{
    QFile::remove(databaseFile());
    start();
    ASSERT_EQ(responder.boxes().size(), 1);
    EXPECT_EQ(responder.boxes()[0].text, QStringLiteral("数据库文件 %1 不存在。本程序不建立数据库：请管理员先用 quillon-dbinit 建立它"
                                                       "（quillon-dbinit --connect DSN=Quillon），再启动本程序。")
                                             .arg(databaseFile()));
    ASSERT_EQ(halts.requests().size(), 1);
    EXPECT_NE(halts.requests()[0].code, 0);
    EXPECT_FALSE(QFileInfo::exists(databaseFile())) << "the program made the database file";
}

// Settings the program cannot read as written stop the start before the connection, with the
// file named: a password or a [Printer] skipped without a word would send the cashier elsewhere.
TEST_F(FrameTest, SettingsThatCannotBeReadStopTheStartNamingTheFile)
{
    struct Env {
        const char *name;
        QByteArray old;
        bool had;
        Env(const char *n, const QByteArray &value) : name(n), old(qgetenv(n)), had(qEnvironmentVariableIsSet(n)) { qputenv(n, value); }
        ~Env() { had ? qputenv(name, old) : qunsetenv(name); }
    };
    const QString machine = dir.filePath(QStringLiteral("xdg/quillon/quillon.ini"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(machine).path()));
    Env own("QUILLON_SETTINGS", dir.filePath(QStringLiteral("own.ini")).toLocal8Bit());
    Env dirs("XDG_CONFIG_DIRS", dir.filePath(QStringLiteral("xdg")).toLocal8Bit());
    struct Case {
        const char *what;
        QByteArray machineFile; // null: a folder where the file should be
        QString named;
    };
    const Case cases[] = {
        {"the workstation's file is a folder", QByteArray(), machine + QStringLiteral("：它是一个文件夹")},
        {"a section without its ]", "[Printer]\nQueue=receipts\n[Database\nPassword = x\n", machine + QStringLiteral(" 第 3 行无法读取")},
        // Named where it is written, not in the cashier's own file, which does not exist.
        {"a time that is no whole number of seconds", "[Database]\nPassword = x\nAnswerTimeout = 60s\n",
         QStringLiteral("设置文件 %1 第 3 行：设置 [Database] AnswerTimeout").arg(machine)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(machine);
        QDir().rmdir(machine);
        if (c.machineFile.isNull())
            ASSERT_TRUE(QDir().mkdir(machine));
        else
            writeFile(machine, c.machineFile);
        const qsizetype boxes = responder.boxes().size(), halted = halts.requests().size();
        start();
        ASSERT_EQ(responder.boxes().size(), boxes + 1);
        EXPECT_EQ(responder.boxes().last().title, QStringLiteral("错误提示"));
        EXPECT_TRUE(responder.boxes().last().text.contains(c.named)) << responder.boxes().last().text.toStdString();
        ASSERT_EQ(halts.requests().size(), halted + 1);
        EXPECT_EQ(halts.requests().last().kind, platform::ui::HaltKind::Immediate);
        EXPECT_NE(halts.requests().last().code, 0) << "the start failed: its status must say so";
        EXPECT_FALSE(sqlca.isConnected());
        delete frame.data();
        runPosted();
    }
}

TEST_F(FrameTest, StartUpConnectsLoadsTheUnitAndShowsThePagesThatExist)
{
    QDir(dir.path()).mkdir(QStringLiteral("html"));
    writeFile(dir.filePath(QStringLiteral("html/title.html")), "<p>title</p>");
    writeFile(dir.filePath(QStringLiteral("Quillon.ini")), "[Option]\r\nbs=MZ\r\n");
    start();
    ASSERT_TRUE(frame);
    EXPECT_TRUE(responder.boxes().isEmpty());
    EXPECT_TRUE(halts.requests().isEmpty());
    EXPECT_TRUE(sqlca.isConnected());
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Pellamy2013"));
    EXPECT_EQ(s_adwmc, QStringLiteral("青石镇中心卫生院"));
    EXPECT_EQ(s_ayylx, QStringLiteral("乡镇卫生院"));
    EXPECT_EQ(i_axsw, 2);
    EXPECT_EQ(ai_mrlx, 1);
    EXPECT_EQ(as_jqqz, QStringLiteral("MZ"));
    EXPECT_EQ(as_hzyl, QStringLiteral("合作医疗"));
    EXPECT_EQ(ad_date, QDate::currentDate());
    EXPECT_EQ(gl_choosecolor, 255 + 256 * 253 + 65536 * 238);
    EXPECT_EQ(frame->st_date->text(), w_main::dateLine(QDate::currentDate()));
    EXPECT_EQ(frame->st_zt->text(), QStringLiteral("未登录"));
    EXPECT_FALSE(frame->ole_title->isBlank());
    EXPECT_TRUE(frame->ole_bottom->isBlank()) << "no bottom page: the pane stays blank";
    EXPECT_TRUE(frame->ole_title2->isBlank());
    EXPECT_TRUE(frame->menu->item(QStringLiteral("m_denglu"))->isEnabled());
    EXPECT_FALSE(frame->menu->item(QStringLiteral("m_zhuxiao"))->isEnabled());
    EXPECT_FALSE(frame->menu->item(QStringLiteral("m_sjkbf"))->isEnabled());
}

TEST_F(FrameTest, UnitSettingsWithoutAValueStayNoneAndANewReceiptIsAnOrdinaryCharge)
{
    struct Case {
        const char *name;
        const char *change;  // of the demo database's dw row
        std::optional<int> mrlx, iflxh, ifrq;
        const char *ylzl;    // of the receipt the window starts
    };
    const Case cases[] = {
        {"NULL settings", "update dw set mrlx = null, iflxh = null, ifrq = null", std::nullopt, std::nullopt,
         std::nullopt, "普通收费"},
        {"settings of 0", "update dw set mrlx = 0, iflxh = 0, ifrq = 0", 0, 0, 0, "合作医疗"},
        {"settings of 1", "update dw set mrlx = 1.7, iflxh = 1, ifrq = 1", 1, 1, 1, "普通收费"},
        {"no dw row", "delete from dw", 0, 0, 0, "合作医疗"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        platform::db::Transaction tr;
        tr.DBParm = QStringLiteral("ConnectString='DRIVER=SQLite3;Database=%1'").arg(databaseFile());
        ASSERT_EQ(tr.connect(), 0);
        ASSERT_EQ(tr.execute(QString::fromLatin1(c.change)), 0) << tr.SQLErrText.toStdString();
        ASSERT_EQ(tr.commit(), 0);
        tr.disconnect();
        resetGlobals();
        start();
        ASSERT_TRUE(frame);
        EXPECT_EQ(ai_mrlx, c.mrlx);
        EXPECT_EQ(ai_iflxh, c.iflxh);
        EXPECT_EQ(ai_ifrq, c.ifrq);
        logIn();
        frame->menu->item(QStringLiteral("m_xinjianshouju"))->trigger();
        runPosted();
        auto *sheet = dynamic_cast<w_sj *>(frame->findSheet(typeid(w_sj)));
        ASSERT_NE(sheet, nullptr);
        const auto &form = sheet->dw_1->store();
        EXPECT_EQ(form.getItemString(1, QStringLiteral("ylzl")), QString::fromUtf8(c.ylzl));
        const QString typed = c.iflxh == 1 ? QStringLiteral("no") : QStringLiteral("yes");
        EXPECT_EQ(form.describe(QStringLiteral("xlh.Edit.DisplayOnly")), typed);
        EXPECT_EQ(form.describe(QStringLiteral("rq.Edit.DisplayOnly")), typed);
        responder.answer(1);
        EXPECT_TRUE(frame->closeAllSheets());
        delete frame.data();
        runPosted();
        sqlca.disconnect();
    }
}

TEST_F(FrameTest, SerialPrefixFromTheConfigurationFile)
{
    struct Case { QByteArray file; bool exists; QString prefix; };
    const Case cases[] = {
        {"[Option]\nbs=AB\n", true, QStringLiteral("AB")},
        {"[Option]\nbs= A B \n", true, QStringLiteral(" A B ")},
        {"[option]\nBS=x\n", true, QStringLiteral("x")},
        {"[Other]\nbs=AB\n", true, QString()},
        {"[Option]\nprefix=AB\n", true, QString()},
        {QByteArray(), false, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        QFile::remove(dir.filePath(QStringLiteral("Quillon.ini")));
        if (c.exists)
            writeFile(dir.filePath(QStringLiteral("Quillon.ini")), c.file);
        resetGlobals();
        start();
        EXPECT_EQ(as_jqqz, c.prefix);
        delete frame.data();
        runPosted();
        sqlca.disconnect();
    }
}

TEST_F(FrameTest, LoginLogoffAndTheWorkSheets)
{
    start();
    ASSERT_TRUE(frame);
    // Nobody logged in: the sheets refuse.
    frame->uo_4->trigger(QStringLiteral("ue_clicked"));
    EXPECT_EQ(responder.boxes().last().text, QStringLiteral("您还未登录系统！"));
    EXPECT_TRUE(frame->sheets().isEmpty());

    logIn();
    EXPECT_TRUE(b_ifdl);
    EXPECT_EQ(frame->st_user->text(), QStringLiteral("工号：999   姓名：管理员"));
    EXPECT_EQ(frame->st_zt->text(), QStringLiteral("已登录"));
    EXPECT_EQ(frame->uo_login->s_text, QStringLiteral("注销用户"));
    EXPECT_FALSE(frame->menu->item(QStringLiteral("m_denglu"))->isEnabled());
    EXPECT_TRUE(frame->menu->item(QStringLiteral("m_zhuxiao"))->isEnabled());

    // One receipt window, however often it is asked for; the menu item takes the same path.
    frame->uo_4->trigger(QStringLiteral("ue_clicked"));
    frame->menu->item(QStringLiteral("m_xinjianshouju"))->trigger();
    frame->menu->item(QStringLiteral("m_cxtj"))->trigger();
    ASSERT_EQ(frame->sheets().size(), 2);
    EXPECT_EQ(frame->sheets()[0]->windowTitle(), QStringLiteral("新建医疗收据"));
    EXPECT_EQ(frame->sheets()[1]->windowTitle(), QStringLiteral("查询打印"));

    // Logoff refused while sheets are open.
    frame->uo_login->trigger(QStringLiteral("ue_clicked"));
    EXPECT_EQ(responder.boxes().last().text, QStringLiteral("注销用户之前请关闭所有操作！"));
    EXPECT_TRUE(b_ifdl);

    // Closing a sheet asks; No keeps it.
    responder.answer(2);
    frame->sheets()[0]->close();
    EXPECT_EQ(responder.boxes().last().text, QStringLiteral("您确定要关闭当前窗口吗？"));
    EXPECT_EQ(frame->sheets().size(), 2);
    responder.answer(1).answer(1);
    EXPECT_TRUE(frame->closeAllSheets());
    runPosted();
    EXPECT_TRUE(frame->sheets().isEmpty());

    responder.answer(1);
    frame->menu->item(QStringLiteral("m_zhuxiao"))->trigger();
    EXPECT_FALSE(b_ifdl);
    EXPECT_EQ(frame->uo_login->s_text, QStringLiteral("系统登录"));
    EXPECT_EQ(frame->st_zt->text(), QStringLiteral("未登录"));
    EXPECT_TRUE(frame->st_user->text().isEmpty());
    EXPECT_TRUE(frame->menu->item(QStringLiteral("m_denglu"))->isEnabled());
}

TEST_F(FrameTest, StatusLineTitleAndClientAreaFitTheScreen)
{
    start();
    ASSERT_TRUE(frame);
    logIn();
    ASSERT_EQ(frame->st_user->text(), QStringLiteral("工号：999   姓名：管理员"));
    const QSize sizes[] = {{1280, 1024}, {1024, 768}, {1600, 1000}};
    frame->showNormal();
    QCoreApplication::processEvents();
    for (const QSize &size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        frame->resize(size);
        QCoreApplication::processEvents();
        ASSERT_EQ(frame->size(), size);
        const QRect client = frame->client()->rect();
        // The user's line shows whole, and the bottom pane starts after it.
        const QRect user = frame->st_user->geometry();
        EXPECT_GE(user.width(), frame->st_user->fontMetrics().horizontalAdvance(frame->st_user->text()));
        EXPECT_LT(user.right(), frame->ole_bottom->geometry().left());
        EXPECT_LE(frame->ole_bottom->geometry().right(), client.right());
        // The title pane ends inside the frame, so its right-aligned part is seen.
        EXPECT_LE(frame->ole_title->geometry().right(), client.right());
        EXPECT_GT(frame->ole_title->width(), 400);
        // The status strip lies on the bottom edge, with no part of the client area behind it.
        const QRect strip = frame->st_3->geometry();
        EXPECT_LE(strip.bottom(), client.bottom());
        EXPECT_GE(strip.bottom(), client.bottom() - 2);
        EXPECT_LT(frame->mdiArea()->geometry().bottom(), strip.top());
        for (QWidget *text : {static_cast<QWidget *>(frame->st_date), static_cast<QWidget *>(frame->st_user),
                              static_cast<QWidget *>(frame->st_zt)})
            EXPECT_TRUE(strip.contains(text->geometry())) << text->objectName().toStdString();
    }
    // Logged off, the empty line takes its designed width again and the pane its place.
    responder.answer(1);
    frame->menu->item(QStringLiteral("m_zhuxiao"))->trigger();
    EXPECT_EQ(frame->st_user->width(), platform::ui::unitsToPixelsX(718));
    EXPECT_EQ(frame->ole_bottom->x(), platform::ui::unitsToPixelsX(1728));
}

// The frame maximised on a screen of 1024 x 768 and restored to its design size, as a window
// manager may deliver it in two steps: the receipt browser's buttons lie clear of every note line
// (备注) the form shows, and the form never reaches under them.
TEST_F(FrameTest, RestoredFrameKeepsTheBrowsersButtonsOffTheFormsNotes)
{
    platform::ui::FixedLayoutDpi dpi(96, 96);
    start();
    ASSERT_TRUE(frame);
    logIn();
    frame->showNormal();
    frame->resize(1024, 768);
    QCoreApplication::processEvents();
    frame->menu->item(QStringLiteral("m_sjcx"))->trigger();
    runPosted();
    auto *sheet = dynamic_cast<w_sjgl *>(frame->findSheet(typeid(w_sjgl)));
    ASSERT_NE(sheet, nullptr);
    const QSize design = platform::ui::unitsToPixels(QSize(3255, 2176));
    ASSERT_EQ(design, QSize(712, 544));
    for (const QSize &size : {design + QSize(1, 1), design}) {
        frame->resize(size);
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(frame->size(), design);
    // What of the form shows, in the sheet's coordinates.
    const QRect form = sheet->formPane->geometry();
    const QPoint origin = sheet->dw_1->viewport()->mapTo(sheet, QPoint(0, 0));
    const QList<QPushButton *> buttons{sheet->cb_1, sheet->cb_2, sheet->cb_3, sheet->cb_4,
                                       sheet->cb_5, sheet->cb_6, sheet->cb_7};
    for (QPushButton *b : buttons) {
        EXPECT_FALSE(b->geometry().intersects(form)) << b->text().toStdString();
        for (const char *note : {"t_31", "t_32", "t_33", "t_34", "t_35"}) {
            const QRect line = sheet->dw_1->objectRect(QString::fromLatin1(note), 1).translated(origin) & form;
            EXPECT_FALSE(b->geometry().intersects(line)) << b->text().toStdString() << " over " << note;
        }
    }
    responder.answer(1);
    EXPECT_TRUE(frame->closeAllSheets());
    runPosted();
}

namespace {

// A turn of the mouse wheel over a widget: notches down (negative) or up.
void turnWheel(QWidget *over, int notches)
{
    const QPointF at = QRectF(over->rect()).center();
    QWheelEvent wheel(at, over->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(over, &wheel);
}

} // namespace

// The frame at the sizes clinics run it: restored to its design size (on a 1024 x 768 screen), and
// maximised on an 800 x 600 screen, which makes it 800 x 600 (the frame lays itself out by its size
// alone; the offscreen screen is larger, so the size is given here). Neither receipt sheet has
// room for the whole form: each shows what it can of it inside the backdrop, with scroll bars, and
// everything on the form comes into view. The wheel scrolls it; a field the cashier tabs into, is
// kept in by a refusal or is sent to by 请选择医生！ comes into view; and the grid moves with the
// form, over its item band.
TEST_F(FrameTest, EveryPartOfTheReceiptFormComesIntoViewAtTheFrameSizesClinicsUse)
{
    platform::ui::FixedLayoutDpi dpi(96, 96);
    start();
    ASSERT_TRUE(frame);
    logIn();

    // Where a rectangle of a widget lies in the part of the form that shows.
    auto shown = [](const receipts::FormPane *pane, const QWidget *w, const QRect &r) {
        const QWidget *view = pane->viewport();
        return view->rect().contains(QRect(w->mapTo(view, r.topLeft()), r.size()));
    };
    auto checkReach = [&](utility::WorkSheet *sheet, receipts::FormPane *pane, DataView *form, DataView *grid,
                          const QList<QPushButton *> &buttons) {
        QWidget *view = pane->viewport();
        QScrollBar *across = pane->horizontalScrollBar();
        QScrollBar *down = pane->verticalScrollBar();
        auto gridOnForm = [&] { return grid->mapTo(view, QPoint()) - form->mapTo(view, QPoint()); };
        const QPoint itemBand = grid->geometry().topLeft() - form->geometry().topLeft();
        EXPECT_EQ(gridOnForm(), itemBand);
        // The part shown lies inside the sheet, clear of the buttons, with both bars.
        EXPECT_TRUE(sheet->rect().contains(pane->geometry()));
        for (QPushButton *b : buttons)
            EXPECT_FALSE(b->geometry().intersects(pane->geometry())) << b->text().toStdString();
        EXPECT_TRUE(across->isVisible());
        EXPECT_TRUE(down->isVisible());
        // The bars reach the form's far corner, and back to its first.
        across->setValue(across->maximum());
        down->setValue(down->maximum());
        EXPECT_TRUE(shown(pane, form, QRect(form->rect().bottomRight(), QSize(1, 1))));
        EXPECT_EQ(gridOnForm(), itemBand);
        across->setValue(0);
        down->setValue(0);
        EXPECT_TRUE(shown(pane, form, QRect(0, 0, 1, 1)));
        // The wheel over the form and over the grid scrolls the form and the grid together.
        turnWheel(form->viewport(), -1);
        const int once = down->value();
        EXPECT_GT(once, 0);
        turnWheel(grid->viewport(), -1);
        EXPECT_GT(down->value(), once);
        EXPECT_EQ(gridOnForm(), itemBand);
        EXPECT_EQ(form->verticalScrollBar()->value(), 0) << "the form moved on its control";
        turnWheel(form->viewport(), 2);
        EXPECT_EQ(down->value(), 0);
        // What the cut form hid, each of it whole in view at some place of the bars.
        for (const char *object : {"yjje", "bsje", "compute_1", "compute_2", "t_21", "t_je1", "compute_3", "t_31", "t_34",
                                   "sfdw", "shy", "sfy", "ys", "cyrq", "jsfs"}) {
            const QRect box = form->objectRect(QString::fromLatin1(object), 1);
            ASSERT_FALSE(box.isEmpty()) << object;
            pane->ensureVisible(QRect(form->viewport()->mapTo(form->parentWidget(), box.topLeft()), box.size()));
            EXPECT_TRUE(shown(pane, form->viewport(), box)) << object;
            EXPECT_EQ(gridOnForm(), itemBand);
        }
        across->setValue(0);
        down->setValue(0);
    };

    frame->showNormal();
    for (const QSize &size : {QSize(712, 544), QSize(800, 600)}) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        frame->resize(size);
        QCoreApplication::processEvents();
        ASSERT_EQ(frame->size(), size);
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));

        frame->menu->item(QStringLiteral("m_xinjianshouju"))->trigger();
        runPosted();
        auto *entry = dynamic_cast<w_sj *>(frame->findSheet(typeid(w_sj)));
        ASSERT_NE(entry, nullptr);
        {
            SCOPED_TRACE("w_sj");
            checkReach(entry, entry->formPane, entry->dw_1, entry->dw_2, {entry->cb_1, entry->cb_2, entry->cb_3});
            DataView *form = entry->dw_1;
            auto fieldShown = [&](DataView *view) {
                QWidget *editor = view->editor();
                return editor && editor->isVisible() && editor->hasFocus() && shown(entry->formPane, editor, editor->rect());
            };
            auto press = [](int key, int times = 1) {
                for (int i = 0; i < times; ++i)
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
            };
            // By Tab from 姓名: 已预收, 补收, 医生; Shift+Tab back up; on into the grid.
            ASSERT_EQ(form->setColumn(QStringLiteral("xm")), 1);
            form->setFocus();
            ASSERT_TRUE(fieldShown(form));
            struct Stop {
                int key, times;
                const char *column;
            };
            for (const Stop &stop : {Stop{Qt::Key_Tab, 4, "yjje"}, Stop{Qt::Key_Tab, 1, "bsje"}, Stop{Qt::Key_Tab, 2, "ys"},
                                     Stop{Qt::Key_Backtab, 7, "xm"}, Stop{Qt::Key_Tab, 7, "ys"}}) {
                press(stop.key, stop.times);
                EXPECT_EQ(form->getColumnName(), QString::fromLatin1(stop.column));
                EXPECT_TRUE(fieldShown(form)) << stop.column;
            }
            // A click on a bar scrolls and leaves the focus in the field.
            QScrollBar *bar = entry->formPane->verticalScrollBar();
            const int atField = bar->value();
            QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, 3));
            EXPECT_LT(bar->value(), atField);
            EXPECT_TRUE(form->editor() && form->editor()->hasFocus());
            for (int i = 0; i < 30 && !entry->dw_2->hasFocus() && !(entry->dw_2->editor() && entry->dw_2->editor()->hasFocus()); ++i)
                press(Qt::Key_Tab);
            EXPECT_TRUE(fieldShown(entry->dw_2)) << "the grid's first field";

            // A refused figure: the sheet scrolled as far from the field as it goes, the Tab that
            // is refused brings it back, and the correction goes into a field in view.
            ASSERT_EQ(form->setColumn(QStringLiteral("yjje")), 1);
            form->setFocus();
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("1234567"));
            QScrollBar *down = entry->formPane->verticalScrollBar();
            down->setValue(form->objectRect(QStringLiteral("yjje"), 1).center().y() > form->height() / 2 ? 0 : down->maximum());
            const qsizetype boxes = responder.boxes().size();
            press(Qt::Key_Tab);
            ASSERT_EQ(responder.boxes().size(), boxes + 1);
            EXPECT_EQ(form->getColumnName(), QStringLiteral("yjje"));
            EXPECT_TRUE(fieldShown(form)) << "after the refusal";
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("20"));
            press(Qt::Key_Tab);
            EXPECT_EQ(form->store().getItemNumber(1, QStringLiteral("yjje")), 20.0);

            // 请选择医生！ sends the cashier to 医生, at the form's foot, from the top of the form.
            form->store().setItem(1, QStringLiteral("xm"), QStringLiteral("张三"));
            form->store().setItem(1, QStringLiteral("jsfs"), QStringLiteral("现金"));
            form->store().setItem(1, QStringLiteral("ys"), QStringLiteral(" "));
            entry->formPane->horizontalScrollBar()->setValue(0);
            down->setValue(0);
            ASSERT_FALSE(shown(entry->formPane, form->viewport(), form->objectRect(QStringLiteral("ys"), 1)));
            responder.answer(1);
            entry->cb_2->click();
            runPosted();
            EXPECT_EQ(responder.boxes().last().text, QStringLiteral("请选择医生！"));
            EXPECT_EQ(form->getColumnName(), QStringLiteral("ys"));
            EXPECT_TRUE(fieldShown(form)) << "after 请选择医生！";
        }
        responder.answer(1);
        ASSERT_TRUE(frame->closeAllSheets());
        runPosted();

        frame->menu->item(QStringLiteral("m_sjcx"))->trigger();
        runPosted();
        auto *browser = dynamic_cast<w_sjgl *>(frame->findSheet(typeid(w_sjgl)));
        ASSERT_NE(browser, nullptr);
        {
            SCOPED_TRACE("w_sjgl");
            checkReach(browser, browser->formPane, browser->dw_1, browser->dw_2,
                       {browser->cb_1, browser->cb_2, browser->cb_3, browser->cb_4, browser->cb_5, browser->cb_6, browser->cb_7});
        }
        responder.answer(1);
        ASSERT_TRUE(frame->closeAllSheets());
        runPosted();
    }
}

// PageDown, PageUp, Home and End in a field of the receipt form, a drop-down's or a text's, of
// the form or of the grid, never scroll a view inside itself: the form's contents and the grid's
// cells stay on the sheet's boxes, the grid where the form's item band has it, at a frame size
// where the sheet scrolls and at one where it does not. A key a field does not use pages the sheet
// itself, the form and the grid together, where there is more of it to show.
TEST_F(FrameTest, KeysThatPageOrGoToAnEndKeepTheGridOnTheFormsBoxes)
{
    platform::ui::FixedLayoutDpi dpi(96, 96);
    start();
    ASSERT_TRUE(frame);
    logIn();
    frame->showNormal();
    for (const QSize &size : {QSize(800, 600), QSize(1280, 1024)}) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        frame->resize(size);
        QCoreApplication::processEvents();
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
        frame->menu->item(QStringLiteral("m_xinjianshouju"))->trigger();
        runPosted();
        auto *entry = dynamic_cast<w_sj *>(frame->findSheet(typeid(w_sj)));
        ASSERT_NE(entry, nullptr);
        DataView *form = entry->dw_1;
        DataView *grid = entry->dw_2;
        QScrollBar *down = entry->formPane->verticalScrollBar();
        const bool scrolls = down->maximum() > 0;
        EXPECT_EQ(scrolls, size.height() < 1000) << "the sheet scrolls only where the form does not fit";
        QWidget *view = entry->formPane->viewport();
        const QPoint itemBand = grid->geometry().topLeft() - form->geometry().topLeft();
        auto onTheBoxes = [&](const char *field, const char *keys) {
            SCOPED_TRACE(testing::Message() << keys << " in " << field);
            for (DataView *v : {form, grid}) {
                EXPECT_EQ(v->verticalScrollBar()->value(), 0) << v->objectName().toStdString() << " scrolled inside";
                EXPECT_EQ(v->horizontalScrollBar()->value(), 0) << v->objectName().toStdString() << " scrolled inside";
            }
            EXPECT_EQ(grid->mapTo(view, QPoint()) - form->mapTo(view, QPoint()), itemBand);
            // The field itself lies on its box.
            DataView *owner = form->editor() && form->editor()->hasFocus() ? form : grid;
            const QRect box = owner->objectRect(QString::fromLatin1(field), owner->getRow());
            ASSERT_NE(owner->editor(), nullptr);
            EXPECT_EQ(owner->editor()->geometry().topLeft(), box.topLeft());
        };
        struct Field {
            DataView *view;
            const char *column, *object;
        };
        for (const Field &field : {Field{form, "xm", "xm"}, Field{form, "ys", "ys"}, Field{grid, "sfxm2", "sfxm2_2"},
                                   Field{grid, "je", "je_2"}}) {
            if (field.view == grid)
                ASSERT_EQ(grid->setRow(2), 1);
            ASSERT_EQ(field.view->setColumn(QString::fromLatin1(field.column)), 1);
            field.view->setFocus();
            ASSERT_NE(field.view->editor(), nullptr);
            ASSERT_TRUE(field.view->editor()->hasFocus());
            down->setValue(0);
            const struct {
                const char *name;
                Qt::Key key;
            } keys[] = {{"PageDown", Qt::Key_PageDown}, {"PageDown", Qt::Key_PageDown}, {"End", Qt::Key_End},
                        {"PageUp", Qt::Key_PageUp},     {"Home", Qt::Key_Home},         {"PageUp", Qt::Key_PageUp}};
            for (const auto &k : keys) {
                QTest::keyClick(QApplication::focusWidget(), k.key);
                onTheBoxes(field.object, k.name);
            }
        }
        // From a text field at the top of the sheet, PageDown shows the next part of it, and
        // PageUp the part before; a key typed into the field brings it back into view.
        if (scrolls) {
            ASSERT_EQ(form->setColumn(QStringLiteral("xm")), 1);
            form->setFocus();
            down->setValue(0);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
            EXPECT_EQ(down->value(), std::min(down->pageStep(), down->maximum()));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
            EXPECT_EQ(down->value(), std::min(2 * down->pageStep(), down->maximum()));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp);
            EXPECT_EQ(down->value(), std::max(0, std::min(2 * down->pageStep(), down->maximum()) - down->pageStep()));
            down->setValue(down->maximum());
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("A"));
            QWidget *editor = form->editor();
            EXPECT_TRUE(view->rect().contains(QRect(editor->mapTo(view, QPoint()), editor->size())));
            onTheBoxes("xm", "a letter after PageDown");
        }
        responder.answer(1);
        ASSERT_TRUE(frame->closeAllSheets());
        runPosted();
    }
}

TEST(DialogSizes, TheLoginAboutAndDialogWindowsAreAsLargeAsTheirDesignsOutside)
{
    platform::ui::FixedLayoutDpi dpi(96, 96);
    platform::ui::ScriptedResponder nobody;
    struct Case {
        const char *name;
        std::function<QWidget *()> make;
        QSize design;
    } cases[] = {
        {"w_login", [] { return new w_login; }, {3182, 1856}},
        {"w_logo", [] { return new w_logo; }, {3122, 1892}},
        {"w_cxtj", [] { return new w_cxtj; }, {3013, 1996}},
        {"w_cxtj2", [] { return new w_cxtj2; }, {3013, 1932}},
        {"w_yh", [] { return new w_yh; }, {2825, 1712}},
        {"w_dw", [] { return new w_dw; }, {2834, 1792}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QWidget> w(c.make());
        // The title bar and borders of the design (6 x 24 pixels) lie outside the client area.
        EXPECT_EQ(w->size(), platform::ui::unitsToPixels(c.design) - QSize(6, 24));
        EXPECT_EQ(w->minimumSize(), w->maximumSize()) << "a fixed size";
    }
    // The About box leaves as much room under its button as above its picture.
    w_logo about;
    const int above = about.p_1->geometry().top();
    const int below = about.height() - about.cb_1->geometry().bottom() - 1;
    EXPECT_LE(std::abs(above - below), 1) << above << " above, " << below << " below";
}

TEST_F(FrameTest, MenuItemsAndButtonsOpenTheSubsystemsSheets)
{
    // Every window the frame opens by name is registered by the program's list.
    for (const char *name : {"w_sj", "w_sjgl", "w_cxdy", "w_dw", "w_yh", "w_ks", "w_ys", "w_sfxm", "w_sfxmbxbl",
                             "w_bxbl", "w_jsfs"})
        EXPECT_TRUE(platform::ui::isWindowRegistered(QString::fromLatin1(name))) << name;
    start();
    ASSERT_TRUE(frame);
    logIn();
    ASSERT_TRUE(b_ifdl);
    struct Case { const char *item; const std::type_info &sheet; };
    const Case cases[] = {
        {"m_xinjianshouju", typeid(w_sj)},
        {"m_sjcx", typeid(w_sjgl)},
        {"m_cxtj", typeid(w_cxdy)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        frame->menu->item(QString::fromLatin1(c.item))->trigger();
        frame->menu->item(QString::fromLatin1(c.item))->trigger();
        ASSERT_NE(frame->findSheet(c.sheet), nullptr);
        EXPECT_EQ(frame->activeSheet(), frame->findSheet(c.sheet)) << "the open sheet comes to the front";
    }
    EXPECT_EQ(frame->sheets().size(), 3) << "one of each";
    // The toolbar button reaches the same receipt sheet.
    frame->uo_4->trigger(QStringLiteral("ue_clicked"));
    EXPECT_EQ(frame->sheets().size(), 3);
    EXPECT_EQ(frame->activeSheet(), frame->findSheet(typeid(w_sj)));
    responder.answer(1).answer(1).answer(1);
    EXPECT_TRUE(frame->closeAllSheets());
    runPosted();
}

TEST_F(FrameTest, ExitAsksAndAboutBoxIsOne)
{
    start();
    responder.answer(2);
    frame->menu->item(QStringLiteral("m_tuichu"))->trigger();
    EXPECT_TRUE(halts.requests().isEmpty());
    responder.answer(1);
    frame->menu->item(QStringLiteral("m_tuichu"))->trigger();
    ASSERT_EQ(halts.requests().size(), 1);
    EXPECT_EQ(halts.requests()[0].kind, platform::ui::HaltKind::Immediate);

    frame->menu->item(QStringLiteral("m_guanyu"))->trigger();
    frame->menu->item(QStringLiteral("m_guanyu"))->trigger();
    int about = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<w_logo *>(w) && w->isVisible()) {
            ++about;
            EXPECT_EQ(static_cast<w_logo *>(w)->st_11->text(), QStringLiteral("青石镇中心卫生院"));
            w->close();
        }
    EXPECT_EQ(about, 1);
}

TEST(FrameDateLine, WeekdayNamesRunFromSunday)
{
    struct Case { QDate day; QString line; };
    const Case cases[] = {
        {QDate(2024, 3, 3), QStringLiteral("日期：2024-03-03 星期日")},
        {QDate(2024, 3, 4), QStringLiteral("日期：2024-03-04 星期一")},
        {QDate(2024, 3, 5), QStringLiteral("日期：2024-03-05 星期二")},
        {QDate(2024, 3, 6), QStringLiteral("日期：2024-03-06 星期三")},
        {QDate(2024, 3, 7), QStringLiteral("日期：2024-03-07 星期四")},
        {QDate(2024, 3, 8), QStringLiteral("日期：2024-03-08 星期五")},
        {QDate(2024, 3, 9), QStringLiteral("日期：2024-03-09 星期六")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(w_main::dateLine(c.day), c.line);
}

TEST(FrameLayoutArithmetic, BothFramesAsATable)
{
    struct Case { bool main; int W, H, CW, CH; core::FrameLayout want; };
    const Case cases[] = {
        // The main frame 4000 × 3000 outer.
        {true, 4000, 3000, 3950, 2800, {5, 4000, 4000, QRect(0, 260, 3950, 2418), 2690, 2660, 3920, 2668, 2202}},
        // The alternate frame: mdi_1 from y 165, status texts at H − 300.
        {false, 4000, 3000, 3950, 2800, {5, 4000, 4000, QRect(0, 165, 3950, 2526), 2700, 2670, 3920, 0, 0}},
        // Smaller than the layout: nothing negative.
        {true, 1000, 300, 900, 200, {5, 1000, 1000, QRect(0, 260, 900, 0), -10, -40, 920, -32, 0}},
    };
    for (const Case &c : cases) {
        const auto l = c.main ? core::mainFrameLayout(c.W, c.H, c.CW, c.CH) : core::alternateFrameLayout(c.W, c.H, c.CW, c.CH);
        EXPECT_EQ(l.lineX2, c.want.lineX2);
        EXPECT_EQ(l.panelWidth, c.want.panelWidth);
        EXPECT_EQ(l.mdi, c.want.mdi);
        EXPECT_EQ(l.statusY, c.want.statusY);
        EXPECT_EQ(l.stripY, c.want.stripY);
        EXPECT_EQ(l.stripWidth, c.want.stripWidth);
        EXPECT_EQ(l.bottomPaneY, c.want.bottomPaneY);
        EXPECT_EQ(l.bottomPaneWidth, c.want.bottomPaneWidth);
    }
}

} // namespace

// What a screen reader finds: the frame's picture buttons as push buttons named by their
// captions, the login's fields named by their labels, and no window that is not shown.
TEST_F(FrameTest, AScreenReaderFindsNamedButtonsLabelledFieldsAndOnlyShownWindows)
{
    start();
    ASSERT_TRUE(frame);
    for (CaptionPictureButton *b : {static_cast<CaptionPictureButton *>(frame->uo_4), static_cast<CaptionPictureButton *>(frame->uo_login)}) {
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(b);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->role(), QAccessible::Button) << b->objectName().toStdString();
        EXPECT_EQ(a->text(QAccessible::Name), b->s_text.trimmed());
        EXPECT_FALSE(a->text(QAccessible::Name).isEmpty());
        ASSERT_NE(a->actionInterface(), nullptr);
        EXPECT_TRUE(a->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    }
    QString userName, passwordName;
    responder.respond([&](QDialog &dialog) {
        for (QLineEdit *e : dialog.findChildren<QLineEdit *>()) {
            const QString name = QAccessible::queryAccessibleInterface(e)->text(QAccessible::Name);
            if (e->objectName() == QLatin1String("sle_2"))
                userName = name;
            else if (e->objectName() == QLatin1String("sle_3"))
                passwordName = name;
        }
        return QVariant();
    });
    frame->uo_login->trigger(QStringLiteral("ue_clicked"));
    EXPECT_TRUE(userName.startsWith(QStringLiteral("工号"))) << userName.toStdString();
    EXPECT_TRUE(passwordName.startsWith(QStringLiteral("密码"))) << passwordName.toStdString();
    // After the login window and the About box have come and gone, no window is left that is
    // not shown (a web view's render window is Qt's own and not a window of the program).
    frame->menu->item(QStringLiteral("m_guanyu"))->trigger();
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<w_logo *>(w) && w->isVisible())
            w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QAccessibleInterface *app = QAccessible::queryAccessibleInterface(qApp);
    ASSERT_NE(app, nullptr);
    for (int i = 0; i < app->childCount(); ++i) {
        QAccessibleInterface *w = app->child(i);
        ASSERT_NE(w, nullptr);
        const QObject *o = w->object();
        if (o && o->inherits("QQuickWindow"))
            continue;
        EXPECT_FALSE(w->state().invisible) << "a window nobody sees: " << (o ? o->metaObject()->className() : "?") << " "
                                           << (o ? o->objectName().toStdString() : std::string());
    }
}
