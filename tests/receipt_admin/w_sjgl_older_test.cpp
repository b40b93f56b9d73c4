#include "browser_test_support.h"

#include "utility/globals.h"

using namespace browser_testing;

namespace {

// The older entry functions the browser carries, called directly: nothing in the running
// program reaches them (the form and the grid stay disabled).
class OlderTest : public BrowserTest {
public:
    void SetUp() override
    {
        BrowserTest::SetUp();
        as_ptsf = QStringLiteral("普通收费");
        as_hzyl = QStringLiteral("合作医疗");
        as_mz = QStringLiteral("门诊");
        as_zy = QStringLiteral("住院");
        as_jz = QStringLiteral("急诊");
    }
    // A browser on an empty database: its form holds one new, empty row.
    w_sjgl *emptyBrowser()
    {
        w_sjgl *w = openBrowser();
        EXPECT_EQ(w->dw_1->store().rowCount(), 1);
        w->dw_1->store().setRow(1);
        return w;
    }
    void fillForm(w_sjgl *w)
    {
        auto &form = w->dw_1->store();
        form.setItem(1, QStringLiteral("xlh"), QStringLiteral("OLD0001"));
        form.setItem(1, QStringLiteral("xm"), QStringLiteral("李四"));
        form.setItem(1, QStringLiteral("ylzl"), QStringLiteral("合作医疗"));
        form.setItem(1, QStringLiteral("lx"), QStringLiteral("门诊"));
        form.setItem(1, QStringLiteral("jsfs"), QStringLiteral("现金"));
        form.setItem(1, QStringLiteral("ys"), QStringLiteral("王医生"));
        form.setItem(1, QStringLiteral("rq"), QDateTime(testDay(), QTime(0, 0)));
        form.setItem(1, QStringLiteral("ybje"), 0.0);
        form.setItem(1, QStringLiteral("grje"), 35.0);
        form.setItem(1, QStringLiteral("yjje"), 35.0);
        form.setItem(1, QStringLiteral("xb"), QVariant());
        auto &grid = w->dw_2->store();
        grid.setItem(2, QStringLiteral("xlh"), QStringLiteral("OLD0001"));
        grid.setItem(2, QStringLiteral("sfxm2"), QStringLiteral("挂号费"));
        grid.setItem(2, QStringLiteral("je"), 5.0);
        grid.setItem(7, QStringLiteral("xlh"), QStringLiteral("OLD0001"));
        grid.setItem(7, QStringLiteral("sfxm2"), QStringLiteral("治疗费"));
        grid.setItem(7, QStringLiteral("je"), 30.0);
        grid.setItem(9, QStringLiteral("xlh"), QStringLiteral("OLD0001"));
        grid.setItem(9, QStringLiteral("sfxm2"), QStringLiteral("西药费"));
        grid.setItem(9, QStringLiteral("je"), 0.0);
        auto &print = w->dw_7->store();
        print.setRow(print.insertRow(0));
    }
};

TEST_P(OlderTest, RecomputationDispatchesOnCategoryAndVisitType)
{
    struct Case {
        const char *ylzl, *lx;
        bool zeroed;  // the ordinary-charge functions set both shares to 0
    };
    const Case cases[] = {{"普通收费", "门诊", true}, {"普通收费", "急诊", true}, {"普通收费", "住院", true},
                          {"合作医疗", "门诊", false}, {"合作医疗", "住院", false}, {"普通收费", nullptr, false},
                          {"自费", "门诊", false}};
    w_sjgl *w = emptyBrowser();
    auto &form = w->dw_1->store();
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.ylzl << "/" << (c.lx ? c.lx : "null"));
        form.setItem(1, QStringLiteral("ylzl"), QString::fromUtf8(c.ylzl));
        form.setItem(1, QStringLiteral("lx"), c.lx ? QVariant(QString::fromUtf8(c.lx)) : QVariant());
        form.setItem(1, QStringLiteral("ybje"), 7.0);
        form.setItem(1, QStringLiteral("grje"), 8.0);
        w->uf_setje(15, 7, 8);
        w->ue_jsje();
        EXPECT_EQ(form.getItemNumber(1, QStringLiteral("ybje")), c.zeroed ? 0.0 : 7.0);
        EXPECT_EQ(form.getItemNumber(1, QStringLiteral("grje")), c.zeroed ? 0.0 : 8.0);
        EXPECT_EQ(boxesOf(w), c.zeroed ? QStringLiteral("零零零零零零零零") : QStringLiteral("零零零零壹伍零零"));
    }
    EXPECT_TRUE(responder.boxes().isEmpty());
    form.reset();
    w->ue_jsje();
    ASSERT_EQ(responder.boxes().size(), 1);
    EXPECT_EQ(responder.boxes()[0].title, QStringLiteral("错误提示0009"));
    EXPECT_EQ(responder.boxes()[0].text, QStringLiteral("获取收据内容出错！"));
}

TEST_P(OlderTest, AmountWriterKeepsTheSharesAsPassedUnrounded)
{
    w_sjgl *w = emptyBrowser();
    auto &form = w->dw_1->store();
    form.setItem(1, QStringLiteral("yjje"), 3.0);
    EXPECT_EQ(w->uf_setje(1234.567, 30, 1204.567), 0);
    EXPECT_DOUBLE_EQ(form.getItemNumber(1, QStringLiteral("ybje")), 30);
    EXPECT_DOUBLE_EQ(form.getItemNumber(1, QStringLiteral("grje")), 1204.567);
    EXPECT_DOUBLE_EQ(form.getItemNumber(1, QStringLiteral("yjje")), 3);
    EXPECT_EQ(boxesOf(w), QStringLiteral("零零壹贰叁肆伍柒"));
    form.reset();
    EXPECT_EQ(w->uf_setje(1, 0, 1), -1);
}

TEST_P(OlderTest, SerialHasNoPrefixAndCountsEveryReceiptOfTheDay)
{
    as_jqqz = QStringLiteral("K");
    storeReceipt(QStringLiteral("K26030500001"), testDay());
    storeReceipt(QStringLiteral("X1"), testDay());
    storeReceipt(QStringLiteral("X2"), testDay());
    storeReceipt(QStringLiteral("X3"), testDay().addDays(-1));
    w_sjgl *w = openBrowser();
    EXPECT_EQ(w->uf_getxlh(), kDay + QStringLiteral("00004"));
    storeReceipt(kDay + QStringLiteral("00004"), testDay().addDays(-2));
    EXPECT_EQ(w->uf_getxlh(), kDay + QStringLiteral("00005"));
}

TEST_P(OlderTest, OlderSaveWritesTheReceiptItsItemsAndItsPrintForm)
{
    w_sjgl *w = emptyBrowser();
    fillForm(w);
    // Neither a blank social-security number under "合作医疗" nor a blank sex is asked about.
    ASSERT_EQ(w->uf_savedata(), 0) << texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(responder.boxes().isEmpty()) << texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(count(QStringLiteral("sfsj"), QStringLiteral("xlh = 'OLD0001'")), 1);
    const auto items = stored(QStringLiteral("select sfxm2, je from sjsfxm where xlh = 'OLD0001' order by je"));
    ASSERT_EQ(items.size(), 2);  // the item of amount 0 is printed, not stored
    EXPECT_EQ(items[0].value(0).toString(), QStringLiteral("挂号费"));
    EXPECT_EQ(items[1].value(0).toString(), QStringLiteral("治疗费"));
    EXPECT_EQ(w->itemRows().rowCount(), 0);
    EXPECT_EQ(w->printText(QStringLiteral("t_sfxm22")), QStringLiteral("挂号费"));
    EXPECT_EQ(w->printText(QStringLiteral("t_xmje7")), QStringLiteral("30.00"));
    EXPECT_EQ(w->printText(QStringLiteral("t_sfxm29")), QStringLiteral("西药费"));
    EXPECT_EQ(w->printText(QStringLiteral("t_xmje9")), QStringLiteral("0.00"));
    EXPECT_EQ(w->printText(QStringLiteral("t_hzje")), QStringLiteral("35.00"));
    EXPECT_FALSE(w->dw_7->store().getItemString(1, QStringLiteral("sfdw")).isEmpty());
}

TEST_P(OlderTest, OlderSaveRollsBackWhenTheGridIsShortAndWritesAgainLater)
{
    w_sjgl *w = emptyBrowser();
    fillForm(w);
    w->dw_2->store().deleteRow(12);
    EXPECT_EQ(w->uf_savedata(), -1);
    ASSERT_EQ(responder.boxes().size(), 1);
    EXPECT_EQ(responder.boxes()[0].title, QStringLiteral("错误提示0130"));
    EXPECT_EQ(responder.boxes()[0].text, QStringLiteral("获取单据明细收费项目数据出错！"));
    EXPECT_EQ(count(QStringLiteral("sfsj")), 0);
    w->dw_2->store().insertRow(0);
    EXPECT_EQ(w->uf_savedata(), 0) << texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(count(QStringLiteral("sfsj")), 1);
    EXPECT_EQ(count(QStringLiteral("sjsfxm")), 2);

    // A check stops the save with its message: an inpatient receipt without a department.
    w_sjgl *other = emptyBrowser();
    fillForm(other);
    other->dw_1->store().setItem(1, QStringLiteral("xlh"), QStringLiteral("OLD0002"));
    other->dw_1->store().setItem(1, QStringLiteral("lx"), QStringLiteral("住院"));
    other->dw_1->store().setItem(1, QStringLiteral("zyks"), QVariant());
    EXPECT_EQ(other->uf_savedata(), -1);
    EXPECT_EQ(responder.boxes().last().text, QStringLiteral("请选择住院科室！"));
    EXPECT_EQ(count(QStringLiteral("sfsj")), 1);
}

TEST_P(OlderTest, VisitTypeChangeAppliesTheInpatientNumberRuleOfTheEntryWindow)
{
    w_sjgl *w = emptyBrowser();
    fillForm(w);
    auto &form = w->dw_1->store();
    const int lx = form.column(QStringLiteral("lx"));
    // As the engine does: the handler runs, then the value goes in, then the posted events run.
    const struct { const char *lx, *zyhBefore, *zyhAfter; } cases[] = {
        {"住院", nullptr, "OLD0001"},  // a blank inpatient number takes the serial
        {"住院", "Z77", "Z77"},        // a number already typed stays
        {"急诊", "Z77", ""},           // any other visit type empties it
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lx);
        form.setItem(1, QStringLiteral("zyh"), c.zyhBefore ? QVariant(QString::fromUtf8(c.zyhBefore)) : QVariant());
        EXPECT_EQ(w->dw_1->itemChanged(1, lx, QString::fromUtf8(c.lx)), 0);
        form.setItem(1, lx, QString::fromUtf8(c.lx));
        QCoreApplication::processEvents();
        EXPECT_EQ(form.getItemString(1, QStringLiteral("zyh")), QString::fromUtf8(c.zyhAfter));
    }
}

TEST_P(OlderTest, GridItemListFollowsTheFeeCategoryOfTheCopyInFocus)
{
    w_sjgl *w = emptyBrowser();
    auto &grid = w->dw_2->store();
    const int item = grid.column(QStringLiteral("sfxm2"));
    // Row 2 is the second copy across: 诊查费; row 7 the third: 治疗费.
    const struct { long row; QStringList items; } cases[] = {
        {2, {QStringLiteral("挂号费"), QStringLiteral("诊查费")}},
        {7, {QStringLiteral("化验费"), QStringLiteral("手术费"), QStringLiteral("检查费"), QStringLiteral("治疗费")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.row);
        w->dw_2->itemFocusChanged(c.row, item);
        const auto *list = grid.loadedChild(QStringLiteral("sfxm2"));
        ASSERT_NE(list, nullptr);
        QStringList names;
        for (long r = 1; r <= list->rowCount(); ++r)
            names << list->getItemString(r, QStringLiteral("sfxm2"));
        names.sort();
        EXPECT_EQ(names, c.items);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, OlderTest, ::testing::ValuesIn(testing_support::databaseEngines()),
                         [](const auto &info) { return info.param.toStdString(); });

} // namespace
