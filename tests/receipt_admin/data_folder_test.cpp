// The data folder holds the SQLite database and its log, whose locks belong to the whole process:
// closing any descriptor of those files drops them all. A save dialog shown on that folder must
// look at no file's contents, or another workstation that opens and closes the database deletes
// the log the program still writes into, and receipts printed afterwards are never stored.
#include "browser_test_support.h"

#include "core/quillon.h"
#include "core/w_main.h"
#include "news/popups.h"
#include "platform/browser/browser_pane.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/halt.h"
#include "platform/ui/system_error.h"
#include "tests/support/database_locks.h"
#include "tests/support/page_script.h"
#include "utility/export.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QTimer>

using namespace browser_testing;
using testing_support::holdsLock;
using testing_support::visit;

namespace {

// Message boxes and response windows go to the scripted responder; the save dialog is the real
// one, cancelled once it has listed its folder and had the time to draw every entry.
class RealSaveDialog : public platform::ui::DialogService {
public:
    explicit RealSaveDialog(platform::ui::DialogService &scripted) : m_scripted(scripted) {}
    int messageBox(const platform::ui::MessageRequest &r) override { return m_scripted.messageBox(r); }
    QVariant openResponse(QDialog *d) override { return m_scripted.openResponse(d); }
    QString saveFileName(const platform::ui::SaveRequest &request) override
    {
        QElapsedTimer since, all;
        all.start();
        QTimer poll;
        poll.setInterval(50);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QFileDialog *dialog = nullptr;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<QFileDialog *>(w); d && d->isVisible())
                    dialog = d;
            auto *model = dialog ? dialog->findChild<QFileSystemModel *>() : nullptr;
            if (!model)
                return;
            if (!watching) {
                // As a user who asks to see every file of the folder.
                watching = true;
                dialog->setNameFilter(QStringLiteral("所有文件 (*)"));
            }
            listed = model->rowCount(model->index(dialog->directory().absolutePath()));
            if (listed >= 3 && !since.isValid())
                since.start();
            // Never longer than a while: a dialog that lists nothing fails the test, not hangs it.
            if ((since.isValid() && since.elapsed() > 1500) || all.elapsed() > 15000)
                dialog->reject();
        });
        poll.start();
        return platform::ui::QtDialogService().saveFileName(request);
    }
    int listed = 0;
    bool watching = false;

private:
    platform::ui::DialogService &m_scripted;
};

class DataFolderTest : public BrowserTest {
protected:
    void TearDown() override
    {
        QDir::setCurrent(m_cwd);
        BrowserTest::TearDown();
    }

    // The program still holds its locks; another workstation opens and closes the database, and
    // then sees a receipt printed and the shown receipt's void (or its undoing) made afterwards.
    void expectEveryWriteKept(w_sjgl *browser, const QString &dbFile)
    {
        EXPECT_TRUE(holdsLock(dbFile)) << "SQLite's locks were dropped";
        const QString shown = shownSerial(browser);
        const QString flag = visit(dbFile, QStringLiteral("select zf from sfsj where xlh = '%1'").arg(shown));
        ASSERT_TRUE(flag == QStringLiteral("是") || flag == QStringLiteral("否")) << flag.toStdString();

        auto *entry = openForPatient();
        fillSlot(entry, 1, QStringLiteral("西药费"), QStringLiteral("100"));
        const QString serial = entry->dw_1->store().getItemString(1, QStringLiteral("xlh"));
        responder.answer(1);
        entry->cb_2->click();
        EXPECT_EQ(texts().last(), QStringLiteral("已完成打印操作！"));
        responder.answer(1);
        entry->close();
        responder.answer(1);
        browser->cb_2->click();
        const bool voiding = flag == QStringLiteral("否");
        EXPECT_EQ(texts().last(), voiding ? QStringLiteral("您已成功完成收据的作废操作！")
                                          : QStringLiteral("您已成功完成收据的取消作废操作！"));

        EXPECT_EQ(visit(dbFile, QStringLiteral("select count(*) from sfsj where xlh = '%1'").arg(serial)), QStringLiteral("1"));
        EXPECT_EQ(visit(dbFile, QStringLiteral("select count(*) from sjsfxm where xlh = '%1'").arg(serial)), QStringLiteral("1"));
        EXPECT_EQ(visit(dbFile, QStringLiteral("select zf from sfsj where xlh = '%1'").arg(shown)),
                  voiding ? QStringLiteral("是") : QStringLiteral("否"));
    }

    QString m_cwd = QDir::currentPath();
};

TEST_P(DataFolderTest, ASaveDialogOnTheDataFolderLeavesTheDatabaseLocksAndNoWriteIsLost)
{
    if (!sqlite())
        GTEST_SKIP() << "the data folder holds the database only for SQLite";
    const QStringList files = sqlca.databaseFiles();
    ASSERT_FALSE(files.isEmpty());
    const QString dbFile = files.first();
    storeWithItems(QStringLiteral("D1"), testDay(), {{QStringLiteral("西药费"), 10}});
    w_sjgl *browser = openBrowser();
    ASSERT_EQ(shownSerial(browser), QStringLiteral("D1"));
    ASSERT_TRUE(holdsLock(dbFile)) << "the open database is locked by the program";

    // The program's data folder is its working folder, where the save dialog opens.
    ASSERT_TRUE(QDir::setCurrent(QFileInfo(dbFile).absolutePath()));
    RealSaveDialog real(responder);
    platform::ui::DialogService *previous = platform::ui::setDialogService(&real);
    const int exported = uf_setexceltitlecn(browser->dw_1);
    platform::ui::setDialogService(previous);
    EXPECT_EQ(exported, -1);
    ASSERT_GE(real.listed, 3) << "the dialog listed the database and its companions";
    EXPECT_TRUE(holdsLock(dbFile)) << "the dialog dropped SQLite's locks";

    EXPECT_EQ(visit(dbFile, QStringLiteral("select count(*) from sfsj")), QStringLiteral("1"));
    expectEveryWriteKept(browser, dbFile);
}

TEST_P(DataFolderTest, TheExportRefusesToWriteOverTheDatabaseOrItsLog)
{
    if (!sqlite())
        GTEST_SKIP() << "the data folder holds the database only for SQLite";
    const QStringList files = sqlca.databaseFiles();
    ASSERT_EQ(files.size(), 4);
    w_sjgl *browser = openBrowser();
    // Its size, without opening it: that alone would drop the locks.
    const qint64 size = QFileInfo(files.first()).size();
    // The database itself, through a link to it, and its log by name.
    const QString link = QDir(printDir.path()).filePath(QStringLiteral("link.xls"));
    ASSERT_TRUE(QFile::link(files.first(), link));
    for (const QString &path : {files.first(), link, files.at(1)}) {
        responder.answerSave(path);
        EXPECT_EQ(uf_setexceltitlecn(browser->dw_1), -1) << path.toStdString();
        EXPECT_EQ(texts().last(), path + QStringLiteral("是数据库文件,不能覆盖!"));
    }
    EXPECT_EQ(QFileInfo(files.first()).size(), size);
    EXPECT_EQ(visit(files.first(), QStringLiteral("select count(*) from yh")).toInt() >= 1, true);
}

TEST_P(DataFolderTest, APrintToTheDatabaseOrItsLogIsRefusedAndTheReceiptStaysStored)
{
    if (!sqlite())
        GTEST_SKIP() << "the data folder holds the database only for SQLite";
    const QStringList files = sqlca.databaseFiles();
    ASSERT_EQ(files.size(), 4);
    const QString dbFile = files.first();
    const qint64 size = QFileInfo(dbFile).size();
    const QString link = QDir(printDir.path()).filePath(QStringLiteral("printer.prn"));
    ASSERT_TRUE(QFile::link(dbFile, link));
    ASSERT_TRUE(QDir::setCurrent(QFileInfo(dbFile).absolutePath()));
    struct Case { QByteArray settings; QString refused; };
    const Case cases[] = {
        {"File=" + dbFile.toUtf8(), QStringLiteral("文件") + dbFile},
        {"File=" + QFileInfo(dbFile).fileName().toUtf8(), QStringLiteral("文件") + QFileInfo(dbFile).fileName()},
        {"File=" + link.toUtf8(), QStringLiteral("文件") + link},
        {"File=" + files.at(1).toUtf8(), QStringLiteral("文件") + files.at(1)},
        {"Pdf=" + dbFile.toUtf8(), QStringLiteral("PDF文件") + dbFile},
        {"Pdf=" + files.at(3).toUtf8(), QStringLiteral("PDF文件") + files.at(3)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.settings.toStdString());
        usePrinter("[Printer]\n" + c.settings + "\n");
        auto *entry = openForPatient();
        fillSlot(entry, 1, QStringLiteral("西药费"), QStringLiteral("100"));
        const QString serial = entry->dw_1->store().getItemString(1, QStringLiteral("xlh"));
        responder.answer(1);
        entry->cb_2->click();
        ASSERT_FALSE(responder.boxes().isEmpty());
        EXPECT_EQ(responder.boxes().last().title, QStringLiteral("错误提示"));
        EXPECT_EQ(texts().last(), QStringLiteral("打印票据出错：%1是数据库文件，不能覆盖\n收据已保存，检查打印机后可再次打印。")
                                      .arg(c.refused));
        // Nothing was written over the database: another workstation reads the receipt.
        EXPECT_TRUE(holdsLock(dbFile));
        EXPECT_EQ(visit(dbFile, QStringLiteral("select count(*) from sfsj where xlh = '%1'").arg(serial)), QStringLiteral("1"));
        EXPECT_FALSE(QFileInfo::exists(files.at(3))) << "no journal was made";
        responder.answer(1);
        entry->close();
    }
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_GE(QFileInfo(dbFile).size(), size);
    EXPECT_EQ(visit(dbFile, QStringLiteral("pragma integrity_check")), QStringLiteral("ok"));
}

// The program started in its data folder, the SQLite database beside the clinic's own pages. The
// data source "Quillon" names the test's database, so the frame's own start-up connects to it.
class ProgramDataFolderTest : public DataFolderTest {
protected:
    static QString folder() { return QDir(QStringLiteral(QUILLON_ODBC_DIR)).filePath(QStringLiteral("data_folder_test")); }
    void SetUp() override
    {
        if (GetParam() == QLatin1String("sqlite")) {
            // The driver manager keeps what it read of a data-source list: it is written once
            // for the process, and always names the same file.
            static const bool listed = [] {
                const QString list = QDir(QStringLiteral(QUILLON_ODBC_DIR)).filePath(QStringLiteral("data_folder_test_odbc.ini"));
                QFile f(list);
                f.open(QIODevice::WriteOnly);
                f.write(QStringLiteral("[Quillon]\nDriver=SQLite3\nDatabase=%1/test.db\nTimeout=10000\nJournalMode=WAL\n")
                            .arg(folder())
                            .toUtf8());
                qputenv("ODBCINI", list.toLocal8Bit());
                return true;
            }();
            Q_UNUSED(listed);
            QDir(folder()).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(folder() + QStringLiteral("/html")));
            dataSource = folder();
        }
        DataFolderTest::SetUp();
    }
    void TearDown() override
    {
        DataFolderTest::TearDown();
        platform::ui::setSystemErrorHandler({});
    }
    void page(const QString &name, const QByteArray &html)
    {
        QFile f(QDir(folder()).filePath(QStringLiteral("html/") + name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(html);
    }
    platform::ui::HaltRecorder halts;
};

// Waits until the pane shows its page and every picture of it has had its answer.
bool pageSettled(platform::browser::BrowserPane *pane)
{
    const QString allAnswered = QStringLiteral("Array.prototype.every.call(document.images, function (i) { return i.complete; })");
    return QTest::qWaitFor([&] { return testsupport::scriptValue(*pane, allAnswered).toBool(); }, 30000);
}

TEST_P(ProgramDataFolderTest, NoPageOrLinkOfTheProgramsPanesDropsTheDatabaseLocksAndNoWriteIsLost)
{
    if (!sqlite())
        GTEST_SKIP() << "the data folder holds the database only for SQLite";
    const QString dbFile = sqlca.databaseFiles().value(0);
    ASSERT_EQ(QFileInfo(dbFile).absolutePath(), QFileInfo(folder()).absoluteFilePath());
    // A clinic's own pages, edited by hand: each reaches for the database beside the folder.
    page(QStringLiteral("title.html"), "<html><body><p>title</p><img src=\"../test.db\" width=\"1\" height=\"1\"></body></html>");
    page(QStringLiteral("bottom.html"), "<html><body style=\"margin:0\"><a href=\"../test.db\" "
                                        "style=\"display:block;width:100%;height:100px\">bottom</a></body></html>");
    page(QStringLiteral("news.html"), "<html><body><p>news</p><img src=\"../test.db\"></body></html>");
    ASSERT_TRUE(QDir::setCurrent(folder()));

    // The program starts in its data folder: the frame connects and shows the two pages.
    QPointer<w_main> frame = quillonOpen();
    windows << frame.data();
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame->ole_title->isLoaded() && frame->ole_bottom->isLoaded(); }, 30000));
    ASSERT_TRUE(halts.requests().isEmpty());
    ASSERT_TRUE(sqlca.isConnected());
    ad_date = testDay();
    storeWithItems(QStringLiteral("D1"), testDay(), {{QStringLiteral("西药费"), 10}});
    w_sjgl *browser = openBrowser();
    ASSERT_EQ(shownSerial(browser), QStringLiteral("D1"));

    // The title page's picture of the database.
    ASSERT_TRUE(pageSettled(frame->ole_title));
    {
        SCOPED_TRACE("the title page");
        expectEveryWriteKept(browser, dbFile);
    }

    // A click on the bottom page's link to it.
    QWidget *surface = frame->ole_bottom->findChild<QWidget *>(QStringLiteral("ole_bottom_view"))->focusProxy();
    ASSERT_NE(surface, nullptr);
    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::qWait(1000);
    EXPECT_TRUE(frame->ole_bottom->isLoaded());
    EXPECT_EQ(frame->ole_bottom->location(), QFileInfo(folder() + QStringLiteral("/html/bottom.html")).absoluteFilePath());
    {
        SCOPED_TRACE("the bottom page's link");
        expectEveryWriteKept(browser, dbFile);
    }

    // A news pop-up on a page with a picture of it.
    auto *popup = qobject_cast<news::PopupFrame *>(
        news::openNewsPopup(QStringLiteral("w_zixun"), folder() + QStringLiteral("/html/news.html")));
    ASSERT_NE(popup, nullptr);
    windows << popup;
    ASSERT_TRUE(pageSettled(popup->ole_1));
    {
        SCOPED_TRACE("the news pop-up");
        expectEveryWriteKept(browser, dbFile);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, ProgramDataFolderTest, ::testing::ValuesIn(testing_support::databaseEngines()),
                         [](const auto &info) { return info.param.toStdString(); });

INSTANTIATE_TEST_SUITE_P(Engines, DataFolderTest, ::testing::ValuesIn(testing_support::databaseEngines()),
                         [](const auto &info) { return info.param.toStdString(); });

} // namespace
