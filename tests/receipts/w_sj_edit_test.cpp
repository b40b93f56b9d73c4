// What the cashier's edits set off: recomputation, the inpatient number, the lists, refused input.
#include "w_sj_test_support.h"

#include "platform/ui/units.h"
#include "receipts/receipt_sheet.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>

using namespace w_sj_testing;

namespace {

class EditTest : public ReceiptWindowTest {
protected:
    QString item(w_sj *w, const char *column) { return w->dw_1->store().getItemString(1, QString::fromLatin1(column)); }
};

TEST_P(EditTest, CategoryVisitTypeAndDepartmentRecomputeTheShares)
{
    w_sj *w = open();
    fillSlot(w, 1, QStringLiteral("西药费"), QStringLiteral("100"));
    EXPECT_EQ(formNumber(w, "grje"), 60.0);  // 合作医疗 / 门诊: 西药费 has its own ratio 0.4
    choose(w->dw_1, QStringLiteral("lx"), QStringLiteral("急诊"));
    EXPECT_EQ(formNumber(w, "grje"), 65.0);  // 急诊: B 0.35 for it
    choose(w->dw_1, QStringLiteral("ylzl"), QStringLiteral("普通收费"));
    EXPECT_EQ(formNumber(w, "grje"), 100.0);
    choose(w->dw_1, QStringLiteral("ylzl"), QStringLiteral("合作医疗"));
    choose(w->dw_1, QStringLiteral("zyks"), QStringLiteral("中医科"));  // a fixed subsidy of 0
    EXPECT_EQ(formNumber(w, "grje"), 100.0);
    choose(w->dw_1, QStringLiteral("zyks"), QStringLiteral("内科"));
    EXPECT_EQ(formNumber(w, "grje"), 65.0);
    // A change of the name recomputes nothing: a share typed into the form stays.
    w->dw_1->store().setItem(1, QStringLiteral("grje"), 1.0);
    type(w->dw_1, QStringLiteral("xm"), QStringLiteral("李四"));
    EXPECT_EQ(formNumber(w, "grje"), 1.0);
    EXPECT_TRUE(responder.boxes().isEmpty()) << texts().join(QLatin1Char('|')).toStdString();
}

TEST_P(EditTest, EveryItemOrAmountChangeRecomputesTheTotal)
{
    w_sj *w = open();
    choose(w->dw_1, QStringLiteral("ylzl"), QStringLiteral("普通收费"));
    fillSlot(w, 1, QStringLiteral("西药费"), QStringLiteral("100"));
    EXPECT_EQ(formNumber(w, "grje"), 100.0);
    // A cleared amount: the total drops with it.
    type(w->dw_2, QStringLiteral("je"), QString());
    EXPECT_EQ(formNumber(w, "grje"), 0.0);
    EXPECT_EQ(boxes(w), QStringLiteral("零零零零零零零零"));
    // Choosing an item without a default amount still recomputes, with the amount the slot holds.
    w->dw_2->store().setItem(5, 3, 50.0);
    fillSlot(w, 5, QStringLiteral("中成药费"));
    EXPECT_EQ(w->dw_2->store().getItemNumber(5, QStringLiteral("je")), 50.0);
    EXPECT_EQ(formNumber(w, "grje"), 50.0);
    // An item with a default amount replaces the amount typed before.
    fillSlot(w, 2, QString(), QStringLiteral("8"));
    fillSlot(w, 2, QStringLiteral("诊查费"));
    EXPECT_EQ(w->dw_2->store().getItemNumber(2, QStringLiteral("je")), 5.0);
    EXPECT_EQ(formNumber(w, "grje"), 55.0);
    // An item name of blanks counts nowhere, as in the save.
    w->dw_2->store().setItem(9, 2, QStringLiteral("   "));
    w->dw_2->store().setItem(9, 3, 30.0);
    fillSlot(w, 9, QString(), QStringLiteral("30"));
    EXPECT_EQ(formNumber(w, "grje"), 55.0);
}

TEST_P(EditTest, TypedSharesMoveTheCapitalNumeralsWithTheTotal)
{
    w_sj *w = open();
    fillSlot(w, 1, QStringLiteral("西药费"), QStringLiteral("100"));
    EXPECT_EQ(w->dw_1->store().describe(QStringLiteral("ybje.Edit.DisplayOnly")), QStringLiteral("yes"));
    // 合作医疗 / 住院 lets the shares be typed (ifxg 1); within its deductible of 200 the patient pays all.
    choose(w->dw_1, QStringLiteral("lx"), QStringLiteral("住院"));
    EXPECT_EQ(w->dw_1->store().describe(QStringLiteral("ybje.Edit.DisplayOnly")), QStringLiteral("no"));
    EXPECT_EQ(w->dw_1->store().describe(QStringLiteral("grje.Edit.DisplayOnly")), QStringLiteral("no"));
    EXPECT_EQ(formNumber(w, "grje"), 100.0);
    EXPECT_EQ(formNumber(w, "ybje"), 0.0);
    type(w->dw_1, QStringLiteral("ybje"), QStringLiteral("30"));
    EXPECT_EQ(formNumber(w, "ybje"), 30.0);
    EXPECT_EQ(boxes(w), QStringLiteral("零零零壹叁零零零"));
    type(w->dw_1, QStringLiteral("grje"), QStringLiteral("70.5"));
    EXPECT_EQ(boxes(w), QStringLiteral("零零零壹零零伍零"));
    // Back to 门诊: display-only again, and the computed shares return.
    choose(w->dw_1, QStringLiteral("lx"), QStringLiteral("门诊"));
    EXPECT_EQ(w->dw_1->store().describe(QStringLiteral("ybje.Edit.DisplayOnly")), QStringLiteral("yes"));
    EXPECT_EQ(formNumber(w, "grje"), 60.0);
    EXPECT_EQ(boxes(w), QStringLiteral("零零零壹零零零零"));
}

TEST_P(EditTest, TheVisitTypeSetsTheInpatientNumber)
{
    w_sj *w = open();
    const QString serial = item(w, "xlh");
    struct Step {
        const char *lx;
        const char *typedBefore;  // typed into zyh before the change, or nullptr
        QString zyh;
    };
    const Step steps[] = {
        {"住院", nullptr, serial},
        {"门诊", nullptr, QString(QLatin1String(""))},
        {"住院", nullptr, serial},
        {"门诊", nullptr, QString(QLatin1String(""))},
        {"住院", "Z9", QStringLiteral("Z9")},
        {"急诊", nullptr, QString(QLatin1String(""))},
        {"住院", nullptr, serial},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.lx);
        if (s.typedBefore)
            type(w->dw_1, QStringLiteral("zyh"), QString::fromUtf8(s.typedBefore));
        choose(w->dw_1, QStringLiteral("lx"), QString::fromUtf8(s.lx));
        EXPECT_EQ(item(w, "zyh"), s.zyh);
    }
}

TEST_P(EditTest, RefusedInputShowsItsMessageExceptForTheTwoDates)
{
    w_sj *w = open();
    fillSlot(w, 1, QStringLiteral("西药费"), QStringLiteral("100"));
    choose(w->dw_1, QStringLiteral("lx"), QStringLiteral("住院"));  // the shares take typing
    type(w->dw_1, QStringLiteral("ybje"), QStringLiteral("."));  // what the format lets through, and no number
    ASSERT_EQ(responder.boxes().size(), 1);
    EXPECT_EQ(responder.boxes()[0].title, QStringLiteral("操作提示"));
    EXPECT_EQ(responder.boxes()[0].text, QStringLiteral("您输入的值无效！"));
    EXPECT_EQ(formNumber(w, "ybje"), 0.0);
    EXPECT_EQ(w->dw_1->getColumnName(), QStringLiteral("ybje"));  // the focus stays
    type(w->dw_1, QStringLiteral("ybje"), QStringLiteral("0"));
    // The date columns refuse silently.
    const qsizetype before = responder.boxes().size();
    w->dw_1->store().setItem(1, QStringLiteral("zyrq"), QDateTime(testDay(), QTime(0, 0)));
    type(w->dw_1, QStringLiteral("zyrq"), QStringLiteral("2026-02-31"));
    EXPECT_EQ(responder.boxes().size(), before);
    EXPECT_EQ(w->dw_1->store().getItemDate(1, QStringLiteral("zyrq")), testDay());
    // Without a current row the recomputation and the renumbering say so and change nothing.
    w->dw_1->store().reset();
    w->ue_jsje();
    w->ue_rqchanged();
    ASSERT_GE(responder.boxes().size(), before + 2);
    for (qsizetype i = responder.boxes().size() - 2; i < responder.boxes().size(); ++i) {
        EXPECT_EQ(responder.boxes()[i].title, QStringLiteral("错误提示0009"));
        EXPECT_EQ(responder.boxes()[i].text, QStringLiteral("获取收据内容出错！"));
    }
    EXPECT_EQ(w->uf_setje(10, 5.0), -1);
}

TEST_P(EditTest, DropDownsShowTheDatabaseListsAndEachSlotItsCategory)
{
    exec(QStringLiteral("insert into sfxm (sfxm2, sfxm, mrje, ifzf) values ('新检查', '诊查费', 9, 0)"));
    w_sj *w = open();
    exec(QStringLiteral("insert into sfxm (sfxm2, sfxm, mrje, ifzf) values ('后加项', '其他', 7, 0)"));
    auto sorted = [](QStringList l) {
        l.sort();
        return l;
    };
    EXPECT_EQ(sorted(offered(w->dw_1, QStringLiteral("zyks"))),
              sorted({QStringLiteral("内科"), QStringLiteral("外科"), QStringLiteral("儿科"), QStringLiteral("妇产科"),
                      QStringLiteral("中医科")}));
    EXPECT_EQ(sorted(offered(w->dw_1, QStringLiteral("ys"))),
              sorted({QStringLiteral("王建国"), QStringLiteral("李淑芬"), QStringLiteral("陈志强"), QStringLiteral("赵丽华")}));
    EXPECT_EQ(sorted(offered(w->dw_1, QStringLiteral("jsfs"))),
              sorted({QStringLiteral("现金"), QStringLiteral("银行卡"), QStringLiteral("医保卡")}));
    EXPECT_TRUE(offered(w->dw_1, QStringLiteral("shy")).contains(QStringLiteral("管理员")));
    EXPECT_EQ(offered(w->dw_1, QStringLiteral("yylx")), QStringList{QStringLiteral("乡镇卫生院")});
    const QList<std::pair<int, QStringList>> slotLists{
        {1, {QStringLiteral("中成药费"), QStringLiteral("中草药费"), QStringLiteral("西药费")}},
        {2, {QStringLiteral("挂号费"), QStringLiteral("新检查"), QStringLiteral("诊查费")}},
        {7, {QStringLiteral("化验费"), QStringLiteral("手术费"), QStringLiteral("检查费"), QStringLiteral("治疗费")}},
        {4, {QStringLiteral("后加项"), QStringLiteral("床位费"), QStringLiteral("护理费"), QStringLiteral("材料费")}},
        {9, {QStringLiteral("中成药费"), QStringLiteral("中草药费"), QStringLiteral("西药费")}},
    };
    for (const auto &[slot, items] : slotLists) {
        SCOPED_TRACE(slot);
        ASSERT_EQ(w->dw_2->setRow(slot), 1);
        EXPECT_EQ(sorted(offered(w->dw_2, QStringLiteral("sfxm2"))), sorted(items));
    }
    // An item added after the window opened is offered but brings no default amount: the
    // window's charge-item list was read once.
    EXPECT_EQ(w->dw_3->store().rowCount(), 13);
    fillSlot(w, 4, QStringLiteral("后加项"));
    EXPECT_TRUE(w->dw_2->store().getItem(4, QStringLiteral("je")).isNull());
    fillSlot(w, 2, QStringLiteral("新检查"));
    EXPECT_EQ(w->dw_2->store().getItemNumber(2, QStringLiteral("je")), 9.0);
}

TEST_P(EditTest, RatioAndDepartmentRowsAreReadAtEveryRecomputation)
{
    w_sj *w = open();
    fillSlot(w, 3, QStringLiteral("化验费"), QStringLiteral("100"));
    EXPECT_EQ(formNumber(w, "grje"), 70.0);
    exec(QStringLiteral("update bxbl set bxbl = 0.5 where ylzl = '合作医疗' and lx = '门诊'"));
    exec(QStringLiteral("update sfxmbxbl set bxbl = 0.9"));
    fillSlot(w, 1, QStringLiteral("西药费"), QStringLiteral("100"));
    // The general ratio is new; the per-item list (西药费 0.4) was read when the window opened.
    EXPECT_EQ(formNumber(w, "grje"), 50.0 + 60.0);
    choose(w->dw_1, QStringLiteral("zyks"), QStringLiteral("中医科"));
    EXPECT_EQ(formNumber(w, "grje"), 200.0);
    exec(QStringLiteral("update ks set bt = 150 where ks = '中医科'"));
    type(w->dw_2, QStringLiteral("je"), QStringLiteral("100"));
    EXPECT_EQ(formNumber(w, "grje"), 50.0);
}

TEST_P(EditTest, CloseAsksFirst)
{
    w_sj *w = open();
    responder.answer(2);
    w->cb_1->click();
    settle();
    EXPECT_EQ(texts().last(), QStringLiteral("您确定要关闭当前窗口吗？"));
    EXPECT_TRUE(w->isVisible());
    responder.answer(1);
    // A closed sheet deletes itself: look at it only through a guard.
    const QPointer<w_sj> guard(w);
    w->cb_1->click();
    settle();
    EXPECT_TRUE(guard.isNull() || !guard->isVisible());
}

TEST_P(EditTest, LayoutFollowsTheWindowSize)
{
    using receipts::layoutSheet;
    struct Case {
        QSize window;
        QRect st_1, dw_1;
        QPoint dw_2;
        int buttonY, cb_1x, cb_2x, cb_3x;
        QRect pane;
    };
    const Case cases[] = {
        {{4700, 2900}, {14, 8, 4640, 2630}, {505, 243, 3657, 2160}, {697, 1093}, 2658, 4238, 3806, 3374,
         {14, 2638, 2430, 140}},
        {{4110, 3116}, {14, 8, 4050, 2846}, {210, 351, 3657, 2160}, {402, 1201}, 2874, 3648, 3216, 2784,
         {14, 2854, 1840, 140}},
        {{3600, 2300}, {14, 8, 3540, 2030}, {24, 18, 3520, 2010}, {216, 868}, 2058, 3138, 2706, 2274,
         {14, 2038, 1330, 140}},
        // A backdrop narrower or lower than the full form reduces it, whatever the layout before.
        {{3700, 2300}, {14, 8, 3640, 2030}, {24, 18, 3620, 2010}, {216, 868}, 2058, 3238, 2806, 2374,
         {14, 2038, 1430, 140}},
        // A backdrop between 2140 and 2159 high too: the form never overhangs it.
        {{4110, 2420}, {14, 8, 4050, 2150}, {210, 18, 3657, 2130}, {402, 868}, 2178, 3648, 3216, 2784,
         {14, 2158, 1840, 140}},
        {{2200, 1500}, {14, 8, 2140, 1230}, {24, 18, 2120, 1210}, {216, 868}, 1258, 1738, 1306, 874,
         {14, 1238, -70, 140}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.window.width() << "x" << c.window.height());
        const auto l = layoutSheet(c.window);
        EXPECT_EQ(l.st_1, c.st_1);
        EXPECT_EQ(l.dw_1, c.dw_1);
        EXPECT_EQ(l.dw_2.topLeft(), c.dw_2);
        EXPECT_EQ(l.dw_2.size(), QSize(3269, 548));
        EXPECT_EQ(l.button(1), QRect(c.cb_1x, c.buttonY, 402, 84));
        EXPECT_EQ(l.button(2), QRect(c.cb_2x, c.buttonY, 402, 84));
        EXPECT_EQ(l.button(3), QRect(c.cb_3x, c.buttonY, 402, 84));
        EXPECT_EQ(l.ole_bottomson.topLeft(), c.pane.topLeft());
        EXPECT_EQ(l.ole_bottomson.width(), c.pane.width());
        EXPECT_EQ(l.ole_bottomson.height(), 140);
    }
    // The window places its controls by the same rule; laid out twice at one size, alike. A
    // reduced place shows part of the form, which keeps its size there (and scrolls).
    platform::ui::FixedLayoutDpi dpi(96, 96);
    w_sj *w = open();
    w->layoutControls({3600, 2300});
    EXPECT_EQ(w->formPane->geometry(), platform::ui::unitsToPixels(24, 18, 3520, 2010));
    w->layoutControls({3600, 2300});
    EXPECT_EQ(w->formPane->geometry(), platform::ui::unitsToPixels(24, 18, 3520, 2010));
    w->layoutControls({3700, 2300});
    EXPECT_EQ(w->formPane->geometry(), platform::ui::unitsToPixels(24, 18, 3620, 2010));
    EXPECT_EQ(w->dw_1->geometry(), platform::ui::unitsToPixels(24, 18, 3657, 2160));
    EXPECT_EQ(w->dw_2->geometry(), platform::ui::unitsToPixels(216, 868, 3269, 548));
    EXPECT_EQ(w->cb_1->geometry(), platform::ui::unitsToPixels(3238, 2058, 402, 84));
    EXPECT_EQ(w->st_1->geometry(), platform::ui::unitsToPixels(14, 8, 3640, 2030));
    EXPECT_EQ(w->ole_bottomson->geometry(), platform::ui::unitsToPixels(14, 2038, 1430, 140));
    // A resize of the window lays it out too.
    w->resize(platform::ui::unitsToPixels(QSize(4700, 2900)));
    QCoreApplication::processEvents();
    const QSize units = platform::ui::pixelsToUnits(w->size());
    const auto expected = layoutSheet(units);
    EXPECT_EQ(w->cb_1->geometry(), platform::ui::unitsToPixels(expected.button(1)));
    EXPECT_EQ(w->dw_1->geometry(), platform::ui::unitsToPixels(expected.dw_1));
    EXPECT_EQ(w->formPane->geometry(), platform::ui::unitsToPixels(expected.dw_1));
    // The form fits now: the bars the smaller layouts before needed are gone.
    EXPECT_EQ(w->formPane->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(w->formPane->verticalScrollBar()->maximum(), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, EditTest, ::testing::ValuesIn(testing_support::databaseEngines()),
                         [](const auto &info) { return info.param.toStdString(); });

} // namespace
