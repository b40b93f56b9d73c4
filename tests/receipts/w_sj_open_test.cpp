/*
 * Tests how the receipt window w_sj opens and fills in, once for each database engine. The
 * fixture's setting variables (s_ayylx, ai_mrlx, ai_iflxh, ai_ifrq, i_axsw) are set before open(),
 * and the tests then check what the window shows. Checks cover a new receipt's defaults in dw_1
 * and its twelve empty slots in dw_2, how unit settings choose the category and which fields take
 * typing, how the decimal setting shapes every amount format, and how one typed item splits into
 * shares.
 */
#include "w_sj_test_support.h"

#include "receipts/receipt_sheet.h"

#include "platform/ui/units.h"

#include <QLabel>
#include <QPushButton>

using namespace w_sj_testing;

namespace {

class OpenTest : public ReceiptWindowTest {};

TEST_P(OpenTest, ANewReceiptHasItsSerialDefaultsTwelveSlotsAndZeroAmounts)
{
    // Set before open() so the form's yylx takes it, as checked further down.
    s_ayylx = QStringLiteral("一级医院");
    w_sj *w = open();
    // Opening must show no message box; on failure the texts shown are printed, joined by '|'.
    EXPECT_TRUE(responder.boxes().isEmpty()) << texts().join(QLatin1Char('|')).toStdString();
    const auto &form = w->dw_1->store();
    ASSERT_EQ(form.rowCount(), 1);
    // The first receipt of the day: the day prefix kDay followed by the five-digit counter 00001.
    const QString serial = kDay + QStringLiteral("00001");
    EXPECT_EQ(form.getItemString(1, QStringLiteral("xlh")), serial);
    EXPECT_EQ(form.getItemString(1, QStringLiteral("ylzl")), QStringLiteral("合作医疗"));
    EXPECT_EQ(form.getItemDate(1, QStringLiteral("rq")), testDay());
    EXPECT_EQ(form.getItemString(1, QStringLiteral("jsfs")), QStringLiteral("现金"));
    EXPECT_EQ(form.getItemString(1, QStringLiteral("lx")), QStringLiteral("门诊"));
    EXPECT_EQ(form.getItemString(1, QStringLiteral("sfy")), QStringLiteral("收费员甲"));
    EXPECT_EQ(form.getItemString(1, QStringLiteral("sfdw")), QStringLiteral("示范卫生院"));
    EXPECT_EQ(form.getItemString(1, QStringLiteral("yylx")), QStringLiteral("一级医院"));
    EXPECT_EQ(form.getItemString(1, QStringLiteral("xb")), QStringLiteral("男"));
    EXPECT_EQ(form.getItemString(1, QStringLiteral("zf")), QStringLiteral("否"));
    for (const char *c : {"ybje", "grje", "yjje", "bsje"})
        EXPECT_EQ(formNumber(w, c), 0.0) << c;
    // The eight capital-numeral boxes of a zero total, each 零.
    EXPECT_EQ(boxes(w), QStringLiteral("零零零零零零零零"));
    const auto &grid = w->dw_2->store();
    ASSERT_EQ(grid.rowCount(), 12);
    // Rows are 1-based; every slot carries the form's serial and has no item yet.
    for (long r = 1; r <= 12; ++r) {
        EXPECT_EQ(grid.getItemString(r, QStringLiteral("xlh")), serial) << r;
        EXPECT_TRUE(grid.getItem(r, QStringLiteral("sfxm2")).isNull()) << r;
    }
    EXPECT_EQ(w->dw_2->getRow(), 1);
    EXPECT_EQ(w->dw_6->store().rowCount(), 0);
    EXPECT_EQ(w->dw_7->store().rowCount(), 1);
    EXPECT_TRUE(w->dw_1->isEnabled());
    EXPECT_TRUE(w->dw_2->isEnabled());
    // Only dw_1 and dw_2 stay visible after opening.
    for (auto *hidden : {w->dw_3, w->dw_4, w->dw_5, w->dw_6, w->dw_7, w->dw_8})
        EXPECT_FALSE(hidden->isVisible()) << hidden->objectName().toStdString();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("新建医疗收据"));
    EXPECT_EQ(w->cb_1->text(), QStringLiteral("关闭"));
    EXPECT_EQ(w->cb_2->text(), QStringLiteral("打印"));
    EXPECT_EQ(w->cb_3->text(), QStringLiteral("新建"));
}

TEST_P(OpenTest, UnitSettingsDecideTheCategoryAndWhetherSerialAndDateTakeTyping)
{
    struct Case {
        std::optional<int> mrlx, iflxh, ifrq;  // none: NULL in the dw row
        const char *ylzl;
        bool serialTyped, dateTyped;
    };
    // Only mrlx 0 gives 合作医疗; iflxh 1 makes the serial typeable and ifrq 1 the date; 2 or NULL
    // leaves both display-only.
    const Case cases[] = {
        {0, 1, 0, "合作医疗", true, false},
        {1, 0, 1, "普通收费", false, true},
        {2, 2, 2, "普通收费", false, false},
        {std::nullopt, std::nullopt, std::nullopt, "普通收费", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ylzl);
        ai_mrlx = c.mrlx;
        ai_iflxh = c.iflxh;
        ai_ifrq = c.ifrq;
        w_sj *w = open();
        EXPECT_EQ(w->dw_1->store().getItemString(1, QStringLiteral("ylzl")), QString::fromUtf8(c.ylzl));
        EXPECT_EQ(w->dw_1->store().describe(QStringLiteral("xlh.Edit.DisplayOnly")),
                  c.serialTyped ? QStringLiteral("no") : QStringLiteral("yes"));
        EXPECT_EQ(w->dw_1->store().describe(QStringLiteral("rq.Edit.DisplayOnly")),
                  c.dateTyped ? QStringLiteral("no") : QStringLiteral("yes"));
        // Each case's window is deleted before the next case opens a new one.
        delete w;
    }
}

TEST_P(OpenTest, AmountFormatsFollowTheUnitsDecimals)
{
    // Item amounts show nine integer places and take six, as the paper form prints them.
    struct Case {
        int xsw;
        const char *format, *itemMask;
    };
    // xsw gives the count of zeros after the point. For example, xsw 2 gives ###,###,##0.00 for
    // shown amounts and the item mask ###,###.00.
    const Case cases[] = {{0, "###,###,##0", "###,###"}, {1, "###,###,##0.0", "###,###.0"}, {2, "###,###,##0.00", "###,###.00"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.xsw);
        i_axsw = c.xsw;
        w_sj *w = open();
        const QString f = QString::fromLatin1(c.format);
        for (const char *p : {"ybje.Format", "ybje.Edit.Format", "grje.Format", "grje.Edit.Format"})
            EXPECT_EQ(w->dw_1->store().describe(QString::fromLatin1(p)), f) << p;
        for (int k = 1; k <= 4; ++k) {
            // Each of the four je_k columns of the grid must match the form's amount format.
            EXPECT_EQ(w->dw_2->store().describe(QStringLiteral("je_%1.Format").arg(k)), f) << k;
            EXPECT_EQ(w->dw_2->store().describe(QStringLiteral("je_%1.EditMask.Mask").arg(k)), QString::fromLatin1(c.itemMask)) << k;
        }
        delete w;
    }
}

TEST_P(OpenTest, TypingAnItemAndItsAmountShowsTheShares)
{
    w_sj *w = open();
    fillSlot(w, 1, QStringLiteral("西药费"), QStringLiteral("100"));
    EXPECT_TRUE(responder.boxes().isEmpty()) << texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(w->dw_2->store().getItemString(1, QStringLiteral("sfxm2")), QStringLiteral("西药费"));
    EXPECT_EQ(w->dw_2->store().getItemNumber(1, QStringLiteral("je")), 100.0);
    // 合作医疗 / 门诊: no deductible, 西药费 carries its own ratio 0.4.
    EXPECT_EQ(formNumber(w, "grje"), 60.0);
    // 100 × 0.4 = 40 goes to ybje; the remaining 60 is grje, and yjje equals it.
    EXPECT_EQ(formNumber(w, "ybje"), 40.0);
    EXPECT_EQ(formNumber(w, "yjje"), 60.0);
    // The boxes run from hundred-thousands down to fen, so 100 puts 壹 in the fourth (hundreds)
    // box.
    EXPECT_EQ(boxes(w), QStringLiteral("零零零壹零零零零"));
}

// Each test runs once per engine from databaseEngines(), and the engine name becomes the test's
// suffix.
INSTANTIATE_TEST_SUITE_P(Engines, OpenTest, ::testing::ValuesIn(testing_support::databaseEngines()),
                         [](const auto &info) { return info.param.toStdString(); });

} // namespace
