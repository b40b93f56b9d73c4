#include "browser_test_support.h"

#include "platform/ui/units.h"
#include "receipts/receipt_sheet.h"

using namespace browser_testing;

namespace {

class BrowseTest : public BrowserTest {};

TEST_P(BrowseTest, OpensOnTheFirstReceiptOfTodayElseOnTheLast)
{
    const QDate yesterday = testDay().addDays(-1);
    storeReceipt(QStringLiteral("A00002"), yesterday);
    storeReceipt(QStringLiteral("A00009"), testDay());
    storeReceipt(QStringLiteral("A00003"), testDay());
    storeReceipt(QStringLiteral("A00001"), yesterday, QStringLiteral("是"));
    w_sjgl *w = openBrowser();
    EXPECT_TRUE(responder.boxes().isEmpty()) << texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("医疗收据管理"));
    EXPECT_EQ(w->dw_8->store().rowCount(), 4);
    EXPECT_EQ(shownSerial(w), QStringLiteral("A00003"));
    EXPECT_EQ(w->cb_2->text(), QStringLiteral("作废"));
    EXPECT_FALSE(w->dw_1->isEnabled());
    EXPECT_FALSE(w->dw_2->isEnabled());

    // No receipt of today: the last one in date and serial order, a voided one here.
    exec(QStringLiteral("delete from sfsj where rq = ?"), {QDateTime(testDay(), QTime(0, 0))});
    storeReceipt(QStringLiteral("A00000"), yesterday.addDays(-3));
    exec(QStringLiteral("update sfsj set xlh = 'A00005' where xlh = 'A00001'"));
    w_sjgl *again = openBrowser();
    EXPECT_EQ(shownSerial(again), QStringLiteral("A00005"));
    EXPECT_EQ(again->cb_2->text(), QStringLiteral("取消作废"));
}

TEST_P(BrowseTest, AnEmptyDatabaseShowsAnEmptyReceiptAndTheButtonsDoNothing)
{
    w_sjgl *w = openBrowser();
    ASSERT_EQ(w->dw_1->store().rowCount(), 1);
    EXPECT_TRUE(shownSerial(w).isEmpty());
    EXPECT_EQ(w->dw_2->store().rowCount(), 12);
    EXPECT_EQ(w->cb_2->text(), QStringLiteral("作废"));
    for (QPushButton *b : {w->cb_7, w->cb_6, w->cb_5, w->cb_4})
        b->click();
    EXPECT_TRUE(responder.boxes().isEmpty()) << texts().join(QLatin1Char('|')).toStdString();
    w->cb_2->click();
    ASSERT_EQ(responder.boxes().size(), 1);
    EXPECT_EQ(responder.boxes()[0].title, QStringLiteral("错误提示"));
    EXPECT_EQ(responder.boxes()[0].text, QStringLiteral("获取凭证内容错误！"));
}

TEST_P(BrowseTest, PagingMovesThroughTheListAndSaysWhereItEnds)
{
    for (const char *xlh : {"B1", "B2", "B3"})
        storeReceipt(QString::fromLatin1(xlh), testDay().addDays(-2));
    w_sjgl *w = openBrowser();
    ASSERT_EQ(shownSerial(w), QStringLiteral("B3"));
    w->cb_5->click();  // 下一页 on the last
    ASSERT_EQ(responder.boxes().size(), 1);
    EXPECT_EQ(responder.boxes()[0].title, QStringLiteral("操作提示"));
    EXPECT_EQ(responder.boxes()[0].text, QStringLiteral("这已是最后一页！"));
    EXPECT_EQ(shownSerial(w), QStringLiteral("B3"));
    w->cb_6->click();
    EXPECT_EQ(shownSerial(w), QStringLiteral("B2"));
    w->cb_7->click();
    EXPECT_EQ(shownSerial(w), QStringLiteral("B1"));
    w->cb_6->click();  // 上一页 on the first
    ASSERT_EQ(responder.boxes().size(), 2);
    EXPECT_EQ(responder.boxes()[1].text, QStringLiteral("这已是首页！"));
    EXPECT_EQ(shownSerial(w), QStringLiteral("B1"));
    w->cb_5->click();
    EXPECT_EQ(shownSerial(w), QStringLiteral("B2"));
    w->cb_4->click();
    EXPECT_EQ(shownSerial(w), QStringLiteral("B3"));
    // Every display reads the receipt afresh: a void made elsewhere shows at once.
    exec(QStringLiteral("update sfsj set zf = '是' where xlh = 'B3'"));
    w->cb_4->click();
    EXPECT_EQ(w->cb_2->text(), QStringLiteral("取消作废"));
    EXPECT_EQ(responder.boxes().size(), 2);
}

TEST_P(BrowseTest, ItemsStandInTheirCategoryColumnInNameOrderAndNothingIsHidden)
{
    // 西药费, 中成药费, 中草药费 are 医药费; 挂号费 诊查费; 手术费, 化验费 治疗费; 床位费 其他.
    storeWithItems(QStringLiteral("C1"), testDay(),
                   {{QStringLiteral("床位费"), 20}, {QStringLiteral("西药费"), 1.5}, {QStringLiteral("手术费"), 300},
                    {QStringLiteral("挂号费"), 1}, {QStringLiteral("化验费"), 12}, {QStringLiteral("中成药费"), 2}});
    // A fourth 医药费 and a line whose charge item was deleted: named under the grid.
    storeWithItems(QStringLiteral("C2"), testDay(),
                   {{QStringLiteral("西药费"), 1}, {QStringLiteral("中成药费"), 2}, {QStringLiteral("中草药费"), 3},
                    {QStringLiteral("补液"), 4}, {QStringLiteral("旧项目"), 5}});
    exec(QStringLiteral("insert into sfxm (sfxm2, sfxm, mrje, ifzf, choose) values ('补液', '医药费', 0, 0, 1)"));
    w_sjgl *w = openBrowser();
    ASSERT_EQ(shownSerial(w), QStringLiteral("C1"));
    // Within a category by item name, in the order of the text's code points.
    const QStringList expected{QStringLiteral("中成药费 2.00"), QStringLiteral("挂号费 1.00"), QStringLiteral("化验费 12.00"),
                               QStringLiteral("床位费 20.00"), QStringLiteral("西药费 1.50"), QString(),
                               QStringLiteral("手术费 300.00"), QString(), QString(), QString(), QString(), QString()};
    EXPECT_EQ(slotTexts(w), expected);
    EXPECT_EQ(boxesOf(w), QStringLiteral("零零零叁叁陆伍零"));
    EXPECT_FALSE(w->st_more->isVisibleTo(w));

    w->cb_5->click();
    ASSERT_EQ(shownSerial(w), QStringLiteral("C2"));
    const QStringList shownSlots = slotTexts(w);
    EXPECT_EQ(boxesOf(w), QStringLiteral("零零零零壹伍零零"));
    EXPECT_TRUE(w->st_more->isVisibleTo(w));
    const QString note = w->st_more->text();
    EXPECT_TRUE(note.contains(QStringLiteral("旧项目 5.00"))) << note.toStdString();
    // The name order puts 补液 before the three 费 items: the last of them is the one left out.
    const QStringList placedFirstColumn{shownSlots[0], shownSlots[4], shownSlots[8]};
    int named = 0;
    for (const QString &item : {QStringLiteral("补液"), QStringLiteral("中成药费"), QStringLiteral("中草药费"), QStringLiteral("西药费")}) {
        const bool inGrid = placedFirstColumn.join(QLatin1Char('|')).contains(item);
        const bool inNote = note.contains(item);
        EXPECT_NE(inGrid, inNote) << item.toStdString();
        named += inGrid || inNote;
    }
    EXPECT_EQ(named, 4);
    // Back to a receipt that fits: the note goes.
    w->cb_7->click();
    EXPECT_FALSE(w->st_more->isVisibleTo(w));
}

TEST_P(BrowseTest, AReceiptSavedInTheEntryWindowShowsAsEntered)
{
    w_sj *entry = open();
    type(entry->dw_1, QStringLiteral("xm"), QStringLiteral("张三"));
    choose(entry->dw_1, QStringLiteral("ys"), offered(entry->dw_1, QStringLiteral("ys")).value(1));
    fillSlot(entry, 1, QStringLiteral("西药费"), QStringLiteral("12.5"));
    fillSlot(entry, 6, QStringLiteral("挂号费"), QStringLiteral("1"));
    fillSlot(entry, 12, QStringLiteral("床位费"), QStringLiteral("20"));
    responder.answer(1);
    entry->cb_2->click();
    settle();
    ASSERT_FALSE(entry->dw_1->isEnabled()) << texts().join(QLatin1Char('|')).toStdString();
    const QString serial = entry->dw_1->store().getItemString(1, QStringLiteral("xlh"));
    const QString entryBoxes = boxes(entry);

    w_sjgl *w = openBrowser();
    ASSERT_EQ(shownSerial(w), serial);
    for (const char *c : {"xm", "ys", "ylzl", "lx", "jsfs", "sfy", "sfdw", "ybje", "grje", "yjje", "zf"}) {
        const QString column = QString::fromLatin1(c);
        EXPECT_EQ(w->dw_1->store().getItem(1, column), entry->dw_1->store().getItem(1, column)) << c;
    }
    EXPECT_EQ(boxesOf(w), entryBoxes);
    // The entry window's shownSlots hold the same items in the same category columns.
    const QStringList shownSlots = slotTexts(w);
    EXPECT_EQ(shownSlots[0], QStringLiteral("西药费 12.50"));
    EXPECT_EQ(shownSlots[1], QStringLiteral("挂号费 1.00"));
    EXPECT_EQ(shownSlots[3], QStringLiteral("床位费 20.00"));
}

TEST_P(BrowseTest, LayoutPlacesSevenButtonsUnderTheBackdrop)
{
    const auto l = receipts::layoutSheet({4700, 2900}, receipts::kBrowserButtons);
    EXPECT_EQ(l.st_1, QRect(14, 8, 4640, 2630));
    EXPECT_EQ(l.dw_1, QRect(505, 243, 3657, 2160));
    EXPECT_EQ(l.dw_2.topLeft(), QPoint(697, 1093));
    const int xs[] = {4238, 3816, 3394, 2972, 2550, 2128, 1706};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(l.button(i + 1), QRect(xs[i], 2658, 402, 84)) << i + 1;
    EXPECT_EQ(l.ole_bottomson.topLeft(), QPoint(14, 2638));
    EXPECT_EQ(l.ole_bottomson.width(), 742);
    EXPECT_EQ(receipts::layoutSheet({3600, 2900}, receipts::kBrowserButtons).dw_1.topLeft().x(), 24);

    platform::ui::FixedLayoutDpi dpi(96, 96);
    w_sjgl *w = openBrowser();
    w->layoutControls({4700, 2900});
    EXPECT_EQ(w->cb_7->geometry(), platform::ui::unitsToPixels(1706, 2658, 402, 84));
    EXPECT_EQ(w->cb_1->geometry(), platform::ui::unitsToPixels(4238, 2658, 402, 84));
    EXPECT_EQ(w->dw_1->geometry(), platform::ui::unitsToPixels(505, 243, 3657, 2160));
}

INSTANTIATE_TEST_SUITE_P(Engines, BrowseTest, ::testing::ValuesIn(testing_support::databaseEngines()),
                         [](const auto &info) { return info.param.toStdString(); });

} // namespace
