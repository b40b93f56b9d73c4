// Storing a receipt: the checks in their order, Print and New, failed writes, a serial taken meanwhile.
#include "w_sj_test_support.h"

#include "receipts/receipt_save.h"

#include <QPushButton>

#include <functional>

using namespace w_sj_testing;

namespace {

const QString kSsnQuestion = QStringLiteral("您选择的是合作医疗模式，票据的社会保障号为空，您确定吗？");
const QString kArrearsQuestion = QStringLiteral("收费单据存在欠款，是否继续打印？");
const QString kPrintQuestion = QStringLiteral("您确定要打印票据吗？");

// SaveTest runs every test once for each engine that databaseEngines() returns (see the
// instantiation at the end). Queued answers decide the yes/no questions: the case names pair 1
// with Yes and 2 with No.
class SaveTest : public ReceiptWindowTest {
protected:
    // A receipt every check passes: 西药费 100 in slot 1 (60 paid by the patient, 60 prepaid).
    w_sj *ready()
    {
        w_sj *w = openForPatient();
        fillSlot(w, 1, QStringLiteral("西药费"), QStringLiteral("100"));
        return w;
    }
    // Builds the expected serial of the test day as kDay followed by n padded with zeros to five
    // digits, so serial(3) is kDay + "00003". Five is only a minimum width, so 100000 would keep
    // all six digits.
    QString serial(int n) const { return kDay + QStringLiteral("%1").arg(n, 5, 10, QLatin1Char('0')); }
    // Returns only the message texts recorded from index first on. A case compares just the boxes
    // raised by its own save, not those raised when the window was opened.
    QStringList textsFrom(qsizetype first) const { return texts().mid(first); }
};

// Writes one column of row 1 of the header store dw_1 directly instead of typing it, so the
// window's edit handling does not run for the value.
void set(w_sj *w, const char *column, const QVariant &value)
{
    w->dw_1->store().setItem(1, QString::fromLatin1(column), value);
}

// Midnight of the test day moved by offset days. day(0) is the receipt date, day(1) falls after it
// and day(-1) before it.
QDateTime day(int offset) { return QDateTime(testDay().addDays(offset), QTime(0, 0)); }

// Fills a complete inpatient header: admitted two days before the receipt date and discharged on
// it. Each inpatient case then spoils one field, so only the check on that field can refuse the
// save.
void inpatient(w_sj *w)
{
    set(w, "lx", QStringLiteral("住院"));
    set(w, "zyks", QStringLiteral("内科"));
    set(w, "zyh", QStringLiteral("Z1"));
    set(w, "zyrq", day(-2));
    set(w, "cyrq", day(0));
}

TEST_P(SaveTest, ChecksRunInOrderAndARefusalWritesNothing)
{
    // A focus value telling the loop that the item grid dw_2, or a widget inside it, must hold
    // focus, rather than a named column of dw_1.
    const QString grid = QStringLiteral("*grid");
    const QString unchanged;  // null: the focus stays where it was
    // change edits the ready receipt and answers are queued before saving. messages are the exact
    // texts expected, in order. focus is checked in three ways: grid, a dw_1 column, or null. An
    // empty string means dw_1 must hold focus on blh. stored says whether one sfsj row and one
    // sjsfxm row end up written.
    struct Case {
        const char *name;
        std::function<void(w_sj *)> change;
        QList<int> answers;
        QStringList messages;
        QString focus;
        bool stored;
    };
    const QList<Case> cases{
        {"a valid receipt", [](w_sj *) {}, {}, {}, unchanged, true},
        {"serial of blanks", [](w_sj *w) { set(w, "xlh", QStringLiteral("   ")); }, {}, {QStringLiteral("收费单据的系列号无效！")},
         unchanged, false},
        {"no name", [](w_sj *w) { set(w, "xm", QStringLiteral(" ")); }, {}, {QStringLiteral("请输入姓名！")}, QStringLiteral("xm"),
         false},
        {"合作医疗 without social-security number, No", [](w_sj *w) { set(w, "shbzh", QVariant()); }, {2}, {kSsnQuestion},
         QStringLiteral("shbzh"), false},
        {"合作医疗 without social-security number, Yes", [](w_sj *w) { set(w, "shbzh", QStringLiteral("  ")); }, {1},
         {kSsnQuestion}, unchanged, true},
        {"普通收费 without social-security number",
         [](w_sj *w) {
             set(w, "shbzh", QVariant());
             set(w, "ylzl", QStringLiteral("普通收费"));
             w->ue_jsje();
         },
         {}, {}, unchanged, true},
        {"no sex", [](w_sj *w) { set(w, "xb", QString()); }, {}, {QStringLiteral("请选择性别！")}, QStringLiteral("xb"), false},
        {"inpatient without department",
         [](w_sj *w) {
             inpatient(w);
             set(w, "zyks", QStringLiteral(" "));
         },
         {}, {QStringLiteral("请选择住院科室！")}, QStringLiteral("zyks"), false},
        {"inpatient without number",
         [](w_sj *w) {
             inpatient(w);
             set(w, "zyh", QStringLiteral("  "));
         },
         {}, {QStringLiteral("请选输入住院号！")}, QStringLiteral("zyh"), false},
        {"admission on 1900-01-01",
         [](w_sj *w) {
             inpatient(w);
             set(w, "zyrq", QDateTime(QDate(1900, 1, 1), QTime(0, 0)));
         },
         {}, {QStringLiteral("住院日期无效，请输入住院日期！")}, QStringLiteral("zyrq"), false},
        {"no discharge date",
         [](w_sj *w) {
             inpatient(w);
             set(w, "cyrq", QVariant());
         },
         {}, {QStringLiteral("出院日期无效，请输入出院日期！")}, QStringLiteral("cyrq"), false},
        {"admission after the receipt date",
         [](w_sj *w) {
             // Both dates move to day(1), so discharge is not before admission. Only the
             // admission-after-receipt-date check is left to refuse the save.
             inpatient(w);
             set(w, "zyrq", day(1));
             set(w, "cyrq", day(1));
         },
         {}, {QStringLiteral("住院日期大于当前日期，请重新输入住院日期！")}, QStringLiteral("zyrq"), false},
        {"discharge after the receipt date",
         [](w_sj *w) {
             // Admission stays at day(-2) from inpatient(); only discharge passes the receipt
             // date.
             inpatient(w);
             set(w, "cyrq", day(1));
         },
         {}, {QStringLiteral("出院日期大于当前日期，请重新输入出院日期！")}, QStringLiteral("cyrq"), false},
        {"discharge before admission",
         [](w_sj *w) {
             // Neither date lies after the receipt date; only discharge before admission can
             // refuse this one.
             inpatient(w);
             set(w, "zyrq", day(0));
             set(w, "cyrq", day(-1));
         },
         {}, {QStringLiteral("出院日期小于住院日期，请重新输入出院日期！")}, QStringLiteral("cyrq"), false},
        {"inpatient with all three dates equal",
         [](w_sj *w) {
             // Admission, discharge and receipt date are all day(0) and the receipt is stored, so
             // equal dates pass every date comparison.
             inpatient(w);
             set(w, "zyrq", day(0));
         },
         {}, {}, unchanged, true},
        {"outpatient without inpatient data", [](w_sj *w) { set(w, "zyrq", QDateTime(QDate(1900, 1, 1), QTime(0, 0))); }, {},
         {}, unchanged, true},
        {"no settlement method", [](w_sj *w) { set(w, "jsfs", QString()); }, {}, {QStringLiteral("请输入结算方式！")},
         QStringLiteral("jsfs"), false},
        {"no doctor", [](w_sj *w) { set(w, "ys", QStringLiteral(" ")); }, {}, {QStringLiteral("请选择医生！")}, QStringLiteral("ys"),
         false},
        {"total of 0",
         [](w_sj *w) {
             // Clearing the amount of slot 1 (row 1, column 3) leaves no amount at all. The empty
             // focus value expects dw_1 to keep focus with blh as its column.
             w->dw_2->store().setItem(1, 3, QVariant());
             w->ue_jsje();
         },
         {}, {QStringLiteral("收费单据金额无效！")}, QStringLiteral(""), false},
        {"total the paper form cannot hold",
         [](w_sj *w) {
             // 600000 + 400000 makes 1000000, above the 999,999.99 named in the expected message.
             // Slot 5 gets a name different from slot 1's, so the duplicate-item case is not what
             // refuses it.
             w->dw_2->store().setItem(1, 3, 600000.0);
             w->dw_2->store().setItem(5, 2, QStringLiteral("中成药费"));
             w->dw_2->store().setItem(5, 3, 400000.0);
             w->ue_jsje();
         },
         {}, {QStringLiteral("收费单据金额超出票据可打印的范围（最大999,999.99元），请分开开具收据！")}, QStringLiteral(""), false},
        {"arrears, No", [](w_sj *w) { set(w, "yjje", 59.99); }, {2}, {kArrearsQuestion}, QStringLiteral(""), false},
        {"arrears, Yes", [](w_sj *w) { set(w, "yjje", 0.0); }, {1}, {kArrearsQuestion}, unchanged, true},
        {"both questions, Yes and Yes",
         [](w_sj *w) {
             set(w, "shbzh", QVariant());
             set(w, "yjje", 0.0);
         },
         {1, 1}, {kSsnQuestion, kArrearsQuestion}, unchanged, true},
        {"an item without serial", [](w_sj *w) { w->dw_2->store().setItem(1, 1, QString()); }, {},
         {QStringLiteral("你输入的收费项目无效！")}, grid, false},
        {"an item name of blanks",
         [](w_sj *w) {
             w->dw_2->store().setItem(1, 2, QStringLiteral("   "));
             set(w, "ybje", 100.0);  // a share typed by hand keeps the total above 0
         },
         {}, {QStringLiteral("你输入的收费项目无效！")}, grid, false},
        {"the same item twice",
         [](w_sj *w) {
             // Slot 5 repeats slot 1's item name with an amount of its own. The expected message
             // quotes that name.
             w->dw_2->store().setItem(5, 2, QStringLiteral("西药费"));
             w->dw_2->store().setItem(5, 3, 5.0);
             w->ue_jsje();
         },
         {}, {QStringLiteral("你输入的收费项目“西药费”存在重复！")}, grid, false},
    };
    // Each case empties both tables and opens a fresh window. Counts of 0 or 1 therefore show
    // exactly what this one save wrote.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("delete from sjsfxm"));
        exec(QStringLiteral("delete from sfsj"));
        w_sj *w = ready();
        c.change(w);
        for (int a : c.answers)
            responder.answer(a);
        // The box count before saving marks where this save's messages begin. textsFrom and the
        // title loop both start there.
        const qsizetype before = responder.boxes().size();
        // Focus is put on blh first. The focus checks can then tell whether a refusal moved it to
        // the faulty column or left it in place.
        w->dw_1->setColumn(QStringLiteral("blh"));
        const int rc = w->uf_savedata();
        EXPECT_EQ(rc, c.stored ? 0 : -1);
        EXPECT_EQ(textsFrom(before), c.messages);
        for (qsizetype i = before; i < responder.boxes().size(); ++i)
            EXPECT_EQ(responder.boxes()[i].title, QStringLiteral("操作提示"));
        // Every queued answer must be used up. A question asked too few times, or not at all,
        // fails the case just like an unexpected one.
        EXPECT_EQ(responder.pendingAnswers(), 0);
        EXPECT_EQ(count(QStringLiteral("sfsj")), c.stored ? 1 : 0);
        EXPECT_EQ(count(QStringLiteral("sjsfxm")), c.stored ? 1 : 0);
        if (c.focus == grid) {
            EXPECT_TRUE(w->dw_2->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == w->dw_2);
        } else if (!c.focus.isNull()) {
            EXPECT_TRUE(w->dw_1->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == w->dw_1);
            EXPECT_EQ(w->dw_1->getColumnName(), c.focus.isEmpty() ? QStringLiteral("blh") : c.focus);
        } else {
            EXPECT_EQ(w->dw_1->getColumnName(), QStringLiteral("blh"));
        }
        // The window is deleted per case, so the next case's focus checks see a new window.
        delete w;
    }
}

// Print (cb_2) first asks its question. After Yes the test expects the receipt to be stored, the
// completion message shown, the print form dw_7 filled, and both dw_1 and dw_2 disabled.
TEST_P(SaveTest, PrintStoresTheReceiptFillsThePrintFormAndLocks)
{
    w_sj *w = ready();
    // Slot 7 gets 1234.5, so the receipt total is 100 + 1234.5 = 1334.5.
    fillSlot(w, 7, QStringLiteral("化验费"), QStringLiteral("1234.5"));
    set(w, "blh", QStringLiteral("B7"));
    responder.answer(1);
    w->cb_2->click();
    EXPECT_EQ(texts(), (QStringList{kPrintQuestion, QStringLiteral("已完成打印操作！")}));
    EXPECT_FALSE(w->dw_1->isEnabled());
    EXPECT_FALSE(w->dw_2->isEnabled());
    const QString s = serial(1);
    const auto rows = stored(QStringLiteral("select xlh, xm, ylzl, lx, jsfs, sfy, sfdw, xb, zf, blh, ybje, grje, yjje, bsje, rq from sfsj"));
    ASSERT_EQ(rows.size(), 1);
    const QVariantList &r = rows[0];
    EXPECT_EQ(r[0].toString(), s);
    EXPECT_EQ(r[1].toString(), QStringLiteral("张三"));
    EXPECT_EQ(r[2].toString(), QStringLiteral("合作医疗"));
    EXPECT_EQ(r[3].toString(), QStringLiteral("门诊"));
    EXPECT_EQ(r[4].toString(), QStringLiteral("现金"));
    EXPECT_EQ(r[5].toString(), QStringLiteral("收费员甲"));
    EXPECT_EQ(r[6].toString(), QStringLiteral("示范卫生院"));
    EXPECT_EQ(r[7].toString(), QStringLiteral("男"));
    EXPECT_EQ(r[8].toString(), QStringLiteral("否"));
    EXPECT_EQ(r[9].toString(), QStringLiteral("B7"));
    // 化验费 has no ratio of its own: B 0.3 applies.
    const double grje = 60 + 1234.5 * 0.7;
    // grje comes out as 60 from 西药费 plus 0.7 × 1234.5 = 864.15, giving 924.15. ybje is the rest,
    // 1334.5 − 924.15 = 410.35, which the next line checks through the sum.
    EXPECT_NEAR(r[11].toDouble(), 924.15, 1e-9);
    EXPECT_NEAR(r[10].toDouble() + r[11].toDouble(), 1334.5, 1e-9);
    // The stored prepayment yjje equals the patient share, 924.15, and bsje is 0. grje is printed
    // only if the check fails.
    EXPECT_NEAR(r[12].toDouble(), 924.15, 1e-9) << grje;
    EXPECT_EQ(r[13].toDouble(), 0.0);
    EXPECT_EQ(r[14].toDateTime().date(), testDay());
    const auto items = stored(QStringLiteral("select xlh, sfxm2, je from sjsfxm order by je"));
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0], (QVariantList{s, QStringLiteral("西药费"), 100.0}));
    EXPECT_EQ(items[1], (QVariantList{s, QStringLiteral("化验费"), 1234.5}));
    // The print form holds what the paper shows.
    const auto &print = w->dw_7->store();
    EXPECT_EQ(print.getItemString(1, QStringLiteral("xlh")), s);
    EXPECT_EQ(print.getItemString(1, QStringLiteral("sfdw")), QStringLiteral("示范卫生院"));
    EXPECT_EQ(print.getItemString(1, QStringLiteral("blh")), QStringLiteral("B7"));
    EXPECT_EQ(print.getItemDate(1, QStringLiteral("rq")), testDay());
    // The print totals use thousands separators and two decimals: 1334.5 shows as 1,334.50.
    EXPECT_EQ(w->printText(QStringLiteral("t_hzje")), QStringLiteral("1,334.50"));
    EXPECT_EQ(w->printText(QStringLiteral("t_tkje")), QStringLiteral("0.00"));
    EXPECT_EQ(w->printText(QStringLiteral("t_qkje")), QStringLiteral("0.00"));
    // Slot n fills t_sfxm2n with the item and t_xmjen with its amount. Only slots 1 and 7 hold
    // items; every other name field holds a single blank.
    EXPECT_EQ(w->printText(QStringLiteral("t_sfxm21")), QStringLiteral("西药费"));
    EXPECT_EQ(w->printText(QStringLiteral("t_xmje1")), QStringLiteral("100.00"));
    EXPECT_EQ(w->printText(QStringLiteral("t_sfxm27")), QStringLiteral("化验费"));
    EXPECT_EQ(w->printText(QStringLiteral("t_xmje7")), QStringLiteral("1,234.50"));
    for (int i : {2, 3, 4, 5, 6, 8, 9, 10, 11, 12})
        EXPECT_EQ(w->printText(QStringLiteral("t_sfxm2%1").arg(i)), QStringLiteral(" ")) << i;
    // Joins t_je1 to t_je8. The expected string has one character for each digit of 1334.50 padded
    // to eight places, 00133450.
    QString numerals;
    for (int i = 1; i <= 8; ++i)
        numerals += w->printText(QStringLiteral("t_je%1").arg(i));
    EXPECT_EQ(numerals, QStringLiteral("零零壹叁叁肆伍零"));

    // Print again: the same receipt, no second save.
    responder.answer(1);
    w->cb_2->click();
    EXPECT_EQ(count(QStringLiteral("sfsj")), 1);
    // New: unlocked, and the next serial of the day.
    responder.answer(1);
    w->cb_3->click();
    EXPECT_EQ(texts().last(), QStringLiteral("您确定要新建收据吗？"));
    EXPECT_TRUE(w->dw_1->isEnabled());
    EXPECT_TRUE(w->dw_2->isEnabled());
    EXPECT_EQ(w->dw_1->store().getItemString(1, QStringLiteral("xlh")), serial(2));
    EXPECT_EQ(w->dw_6->store().rowCount(), 0);
    EXPECT_EQ(w->printText(QStringLiteral("t_hzje")).trimmed(), QString());
}

TEST_P(SaveTest, AnsweringNoKeepsTheReceiptOpenAndUnsaved)
{
    w_sj *w = ready();
    // No to the print question leaves nothing stored and the form still editable.
    responder.answer(2);
    w->cb_2->click();
    EXPECT_EQ(count(QStringLiteral("sfsj")), 0);
    EXPECT_TRUE(w->dw_1->isEnabled());
    // New answered No keeps what was typed; Yes drops it and gives the same serial again.
    responder.answer(2);
    w->cb_3->click();
    EXPECT_EQ(w->dw_1->store().getItemString(1, QStringLiteral("xm")), QStringLiteral("张三"));
    // New answered Yes clears the name. The serial is still serial(1), because nothing was stored
    // under it.
    responder.answer(1);
    w->cb_3->click();
    EXPECT_TRUE(w->dw_1->store().getItem(1, QStringLiteral("xm")).isNull());
    EXPECT_EQ(w->dw_1->store().getItemString(1, QStringLiteral("xlh")), serial(1));
    // A receipt the checks refuse is neither stored nor locked.
    responder.answer(1);
    w->cb_2->click();
    EXPECT_EQ(texts().last(), QStringLiteral("请输入姓名！"));
    EXPECT_TRUE(w->dw_1->isEnabled());
}

TEST_P(SaveTest, AFailedItemWriteRollsBackAndTheNextSaveStoresEverything)
{
    w_sj *w = ready();
    fillSlot(w, 2, QStringLiteral("诊查费"), QStringLiteral("5"));
    // After refuse, the sjsfxm insert fails until allow is called.
    refuse(QStringLiteral("sjsfxm"), QStringLiteral("insert"));
    EXPECT_EQ(w->uf_savedata(), -1);
    ASSERT_EQ(responder.boxes().size(), 1);
    EXPECT_EQ(responder.boxes()[0].title, QStringLiteral("错误提示0001"));
    EXPECT_TRUE(texts()[0].startsWith(QStringLiteral("dw_6更新收费单据收费项目出错：insert into sjsfxm")))
        << texts()[0].toStdString();
    // After the failed item write, dw_6 is empty and sfsj has no row, so the receipt row is not
    // left behind without its items.
    EXPECT_EQ(w->dw_6->store().rowCount(), 0);
    allow(QStringLiteral("sjsfxm"), QStringLiteral("insert"));
    EXPECT_EQ(count(QStringLiteral("sfsj")), 0);
    // The retry keeps serial(1) and writes both items (slots 1 and 2). It raises no new box: the
    // count stays at the one error.
    EXPECT_EQ(w->uf_savedata(), 0);
    EXPECT_EQ(responder.boxes().size(), 1);
    EXPECT_EQ(count(QStringLiteral("sfsj"), QStringLiteral("xlh = ?"), {serial(1)}), 1);
    EXPECT_EQ(count(QStringLiteral("sjsfxm"), QStringLiteral("xlh = ?"), {serial(1)}), 2);
}

// A refused sfsj insert shows a box titled 错误提示0001. Its text starts with the dw_1 prefix and
// carries the driver's "refused by test" text. After allow, one save writes the item row.
TEST_P(SaveTest, AFailedReceiptWriteShowsTheDriverText)
{
    w_sj *w = ready();
    refuse(QStringLiteral("sfsj"), QStringLiteral("insert"));
    EXPECT_EQ(w->uf_savedata(), -1);
    ASSERT_EQ(responder.boxes().size(), 1);
    EXPECT_EQ(responder.boxes()[0].title, QStringLiteral("错误提示0001"));
    EXPECT_TRUE(texts()[0].startsWith(QStringLiteral("dw_1更新收费单据出错：")));
    EXPECT_TRUE(texts()[0].contains(QStringLiteral("refused by test"))) << texts()[0].toStdString();
    allow(QStringLiteral("sfsj"), QStringLiteral("insert"));
    EXPECT_EQ(w->uf_savedata(), 0);
    EXPECT_EQ(count(QStringLiteral("sjsfxm")), 1);
}

TEST_P(SaveTest, ASerialStoredMeanwhileByAnotherWorkstationIsReplacedByTheNextFreeOne)
{
    w_sj *w = ready();
    // The inpatient number was given the serial; it follows the renumbering.
    set(w, "zyh", serial(1));
    // serial(1) and serial(2) are stored after the window took serial(1). The save is expected to
    // pass silently with serial(3), carried into zyh, all twelve grid rows and the print form.
    storeReceipt(serial(1), testDay());
    storeReceipt(serial(2), testDay());
    EXPECT_EQ(w->uf_savedata(), 0);
    EXPECT_TRUE(responder.boxes().isEmpty()) << texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(count(QStringLiteral("sfsj"), QStringLiteral("xlh = ? and xm = ? and zyh = ?"),
                    {serial(3), QStringLiteral("张三"), serial(3)}),
              1);
    EXPECT_EQ(count(QStringLiteral("sjsfxm"), QStringLiteral("xlh = ?"), {serial(3)}), 1);
    EXPECT_EQ(w->dw_1->store().getItemString(1, QStringLiteral("xlh")), serial(3));
    for (long r = 1; r <= 12; ++r)
        EXPECT_EQ(w->dw_2->store().getItemString(r, QStringLiteral("xlh")), serial(3)) << r;
    EXPECT_EQ(w->dw_7->store().getItemString(1, QStringLiteral("xlh")), serial(3));
}

TEST_P(SaveTest, ATypedSerialStoredMeanwhileRefusesTheSave)
{
    // With ai_iflxh at 1 the serial is typed by hand. The blanks around MY001 are removed on
    // entry.
    ai_iflxh = 1;
    w_sj *w = ready();
    type(w->dw_1, QStringLiteral("xlh"), QStringLiteral("  MY001 "));
    EXPECT_EQ(w->dw_1->store().getItemString(1, QStringLiteral("xlh")), QStringLiteral("MY001"));
    storeReceipt(QStringLiteral("MY001"), testDay());
    // A typed serial that is now taken is refused rather than renumbered. sfsj keeps only the
    // other row, nothing reaches sjsfxm, and xlh stays MY001.
    EXPECT_EQ(w->uf_savedata(), -1);
    EXPECT_EQ(texts(), QStringList{QStringLiteral("该业务流水号已经存在！")});
    EXPECT_EQ(count(QStringLiteral("sfsj")), 1);
    EXPECT_EQ(count(QStringLiteral("sjsfxm")), 0);
    EXPECT_EQ(w->dw_1->store().getItemString(1, QStringLiteral("xlh")), QStringLiteral("MY001"));
}

// Each instantiation is named after its engine string, so a failure names the database it ran on.
INSTANTIATE_TEST_SUITE_P(Engines, SaveTest, ::testing::ValuesIn(testing_support::databaseEngines()),
                         [](const auto &info) { return info.param.toStdString(); });

} // namespace
