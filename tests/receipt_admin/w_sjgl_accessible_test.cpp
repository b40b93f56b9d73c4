#include "browser_test_support.h"

#include "platform/ui/frame.h"
#include "tests/support/screen_reader.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QLineEdit>
#include <QMap>
#include <QTest>

using namespace browser_testing;
using testing_support::HeardAnnouncements;
using testing_support::ListeningDesktop;

namespace {

[[maybe_unused]] const bool listening = HeardAnnouncements::installAnnouncementListener();

class BrowserAccessibleTest : public BrowserTest {
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        // As when a screen reader listens: the toolkit then builds the accessibility tree, and
        // says that accessibility is active.
        QAccessible::setActive(true);
        ListeningDesktop::setActive(true);
    }
    void TearDown() override
    {
        BrowserTest::TearDown();
        ListeningDesktop::setActive(false);
        QAccessible::setActive(false);
    }
};

// The entries a reader finds under the first 收费项目 cell of a window's item grid.
QStringList itemEntries(platform::dataview::DataView *grid)
{
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(grid);
    for (int i = 0; table && i < table->childCount(); ++i) {
        QAccessibleInterface *cell = table->child(i);
        if (cell->text(QAccessible::Name) != QStringLiteral("收费项目"))
            continue;
        QStringList out;
        if (cell->role() != QAccessible::ComboBox || cell->childCount() < 1)
            return out;
        QAccessibleInterface *list = cell->child(0);
        for (int e = 0; list && e < list->childCount(); ++e)
            out << list->child(e)->text(QAccessible::Name);
        return out;
    }
    return {};
}

// The entries a reader finds under each drop-down field of a window's receipt form, by the field's
// caption.
QMap<QString, QStringList> formEntries(platform::dataview::DataView *form)
{
    QMap<QString, QStringList> out;
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(form);
    for (int i = 0; iface && i < iface->childCount(); ++i) {
        QAccessibleInterface *field = iface->child(i);
        if (field->role() != QAccessible::ComboBox || field->childCount() < 1)
            continue;
        QAccessibleInterface *list = field->child(0);
        QStringList entries;
        for (int e = 0; list && e < list->childCount(); ++e)
            entries << list->child(e)->text(QAccessible::Name);
        out.insert(field->text(QAccessible::Name), entries);
    }
    return out;
}

// The form is only looked at, but its drop-downs offer a reader the lists the entry window offers:
// the browser reads them as it opens (a reader's question reads none). Without a reader it reads
// none of them: over a network each list is a turn to the server on every opening.
TEST_P(BrowserAccessibleTest, TheFormsDropDownsOfferTheListsTheReceiptWindowOffers)
{
    storeWithItems(QStringLiteral("X1"), QDate(2024, 1, 5), {{QStringLiteral("西药费"), 12.0}});
    const QMap<QString, QStringList> entries = formEntries(openBrowser()->dw_1);
    for (const char *caption : {"住院科室", "结算方式", "审核员", "医生", "医院类型"})
        EXPECT_FALSE(entries.value(QString::fromUtf8(caption)).isEmpty()) << caption;
    EXPECT_EQ(entries, formEntries(open()->dw_1));

    ListeningDesktop::setActive(false);
    const platform::dataview::DataStore &form = openBrowser()->dw_1->store();
    for (const char *column : {"zyks", "jsfs", "shy", "ys", "yylx"})
        EXPECT_EQ(form.loadedChild(QString::fromLatin1(column)), nullptr) << column << " read without a reader";
}

TEST_P(BrowserAccessibleTest, TheGridsItemCellsOfferTheEntriesTheReceiptWindowOffers)
{
    storeWithItems(QStringLiteral("X1"), QDate(2024, 1, 5), {{QStringLiteral("西药费"), 12.0}});
    w_sjgl *browser = openBrowser();
    const QStringList entries = itemEntries(browser->dw_2);
    EXPECT_FALSE(entries.isEmpty());
    EXPECT_TRUE(entries.contains(QStringLiteral("西药费"))) << entries.join(u' ').toStdString();
    EXPECT_EQ(entries, itemEntries(open()->dw_2));
}

// Opened in the frame while something of the frame has the focus (its news page), the sheet
// takes the focus on 关闭, and a reader is told so.
TEST_P(BrowserAccessibleTest, OpeningInTheFrameMovesTheFocusOntoTheSheetsCloseButton)
{
    platform::ui::Frame frame(QStringLiteral("w_main"));
    auto *page = new QLineEdit(frame.client());
    frame.resize(1000, 760);
    frame.show();
    frame.activateWindow();
    page->setFocus();
    settle();
    ASSERT_TRUE(page->hasFocus());
    auto *browser = frame.openSheet<w_sjgl>();
    ASSERT_NE(browser, nullptr);
    settle();
    QWidget *focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_TRUE(browser->isAncestorOf(focused)) << focused->objectName().toStdString();
    EXPECT_EQ(focused, browser->cb_1);
    QAccessibleInterface *reported = QAccessible::queryAccessibleInterface(&frame);
    // Down from the frame to what has the focus (which names itself as its own focus child).
    for (QAccessibleInterface *next = reported ? reported->focusChild() : nullptr; next && next != reported;
         next = reported->focusChild())
        reported = next;
    ASSERT_NE(reported, nullptr);
    EXPECT_EQ(reported->object(), browser->cb_1);
    EXPECT_EQ(reported->text(QAccessible::Name), QStringLiteral("关闭"));
}

// Tab and Shift+Tab go along the buttons in their tab order, round the row, and stop nowhere else:
// the form and the grid are only looked at, and the sheet itself is no stop.
TEST_P(BrowserAccessibleTest, TabGoesAlongTheButtonsInTheirTabOrderAndNowhereElse)
{
    platform::ui::Frame frame(QStringLiteral("w_main"));
    frame.resize(1000, 760);
    frame.show();
    frame.activateWindow();
    auto *browser = frame.openSheet<w_sjgl>();
    ASSERT_NE(browser, nullptr);
    settle();
    ASSERT_EQ(QApplication::focusWidget(), browser->cb_1);
    // From 关闭, where the sheet opens: 查询, 尾页, 首页, 上一页, 下一页, 作废 and 关闭 again.
    const QList<QWidget *> row{browser->cb_3, browser->cb_4, browser->cb_7, browser->cb_6, browser->cb_5, browser->cb_2, browser->cb_1};
    auto press = [&](bool back) {
        QTest::keyClick(QApplication::focusWidget(), back ? Qt::Key_Backtab : Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
        settle();
        QWidget *now = QApplication::focusWidget();
        return now ? now->objectName() + QLatin1Char(' ') + now->metaObject()->className() : QStringLiteral("nothing");
    };
    QStringList forth, back, expectedForth, expectedBack;
    for (qsizetype i = 0; i < row.size(); ++i) {
        forth << press(false);
        expectedForth << row[i]->objectName() + QStringLiteral(" QPushButton");
    }
    for (qsizetype i = row.size() - 2; i >= -1; --i) {
        back << press(true);
        expectedBack << row[(i + row.size()) % row.size()]->objectName() + QStringLiteral(" QPushButton");
    }
    EXPECT_EQ(forth, expectedForth);
    EXPECT_EQ(back, expectedBack);
}

// A search that finds nothing changes nothing on screen and puts up no box; a screen reader is told
// that nothing was found and which receipt is still shown, and nothing when a search finds one.
TEST_P(BrowserAccessibleTest, ASearchThatFindsNothingIsToldToAScreenReaderOnly)
{
    ListeningDesktop reader;
    for (const char *xlh : {"F1", "F2"})
        storeReceipt(QString::fromLatin1(xlh), testDay().addDays(-1));
    w_sjgl *w = openBrowser();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    ASSERT_EQ(shownSerial(w), QStringLiteral("F2"));
    HeardAnnouncements heard;
    searchWith(QStringLiteral("2001-01-01"), QStringLiteral("nothing"));
    w->cb_3->click();
    settle();
    EXPECT_EQ(shownSerial(w), QStringLiteral("F2"));
    EXPECT_TRUE(responder.boxes().isEmpty());
    EXPECT_EQ(heard.said(), QStringList{QStringLiteral("没有找到符合条件的收据，仍显示业务流水号 F2")});

    searchWith(QStringLiteral("2001-01-01"), QStringLiteral("F1"));
    w->cb_3->click();
    settle();
    EXPECT_EQ(shownSerial(w), QStringLiteral("F1"));
    EXPECT_EQ(heard.said().size(), 1);
}

// The lists the browser reads from and keeps hidden are no tables a reader meets: their headers
// would be their columns' internal names.
TEST_P(BrowserAccessibleTest, TheHiddenListsOfferNoTable)
{
    storeWithItems(QStringLiteral("X1"), QDate(2024, 1, 5), {{QStringLiteral("西药费"), 12.0}});
    w_sjgl *browser = openBrowser();
    for (platform::dataview::DataView *hidden : {browser->dw_6, browser->dw_8}) {
        SCOPED_TRACE(hidden->objectName().toStdString());
        ASSERT_GT(hidden->store().rowCount(), 0);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(hidden);
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->tableInterface(), nullptr);
        EXPECT_EQ(iface->childCount(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, BrowserAccessibleTest, ::testing::ValuesIn(testing_support::databaseEngines()),
                         [](const auto &info) { return info.param.toStdString(); });

} // namespace
