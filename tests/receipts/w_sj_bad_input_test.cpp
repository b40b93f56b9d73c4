// What the receipt window refuses, typed or pasted as a cashier would: each entry has its
// message (or its silent refusal), the focus where the cashier must correct it, and a save
// afterwards stores exactly what was accepted, or nothing; a print, nothing it could not print.
#include "w_sj_test_support.h"

#include "tests/platform/print/escp_reader.h"
#include "tests/support/view_input.h"

#include <QPushButton>

using namespace w_sj_testing;

namespace {

const QString kInvalid = QStringLiteral("您输入的值无效！");
// A key or a paste an amount's mask refused: the amount is refused when the field is left.
const QString kShareRefused = refusedAmount(QStringLiteral("个人缴费"), 9, 2);
const QString kPrepaidRefused = refusedAmount(QStringLiteral("已预收"), 6, 2);
const QString kItemRefused = refusedAmount(QStringLiteral("金额"), 6, 2);

class BadInputTest : public ReceiptWindowTest {};

// The form's value of a column as text, dates as yyyy-MM-dd, "<null>" for no value.
QString formValue(w_sj *w, const QString &column)
{
    const QVariant v = w->dw_1->store().getItem(1, column);
    if (v.isNull() || !v.isValid())
        return QStringLiteral("<null>");
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date().toString(QStringLiteral("yyyy-MM-dd"));
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 17);
    return v.toString();
}

TEST_P(BadInputTest, FormFieldsRefuseWhatTheyCannotHoldAndTheSaveStoresOnlyWhatWasTaken)
{
    ai_ifrq = 1;  // the receipt date takes typing
    const QString d = testDay().toString(QStringLiteral("yyyy-MM-dd"));
    const QString prev = QStringLiteral("(previous)");
    struct Case {
        const char *name;
        bool inpatient;          // 住院 with a complete stay, so the shares and the stay dates matter
        QString column, input;
        bool pasted;
        QString message;         // shown at once; empty: none
        QString value;           // the column afterwards; prev: what it held before
        QString saveMessage;     // empty: the save stores the receipt
        QString focus;           // the form's current column after the input and the save
    };
    const QString longName = QString(101, QLatin1Char('A'));
    const QList<Case> cases{
        {"a name with quotes, percent and underscore", false, QStringLiteral("xm"), QStringLiteral("O'Brien \"%_\\"), false, {},
         QStringLiteral("O'Brien \"%_\\"), {}, QStringLiteral("xm")},
        {"a name of 101 bytes pasted", false, QStringLiteral("xm"), longName, true, {}, longName.left(100), {}, QStringLiteral("xm")},
        {"a name of 51 Chinese characters pasted", false, QStringLiteral("xm"), QString(51, QChar(0x5f20)), true, {},
         QString(50, QChar(0x5f20)), {}, QStringLiteral("xm")},
        // Only a name of blanks counts as none; control characters are a name, stored as pasted.
        {"a name of control characters only", false, QStringLiteral("xm"), QStringLiteral("\t\r\n"), true, {}, QStringLiteral("\t\r\n"),
         {}, QStringLiteral("xm")},
        {"a name with a NUL inside", false, QStringLiteral("xm"), QStringLiteral("张") + QChar(0) + QStringLiteral("三"), true, kInvalid,
         prev, {}, QStringLiteral("xm")},
        {"an inpatient number of 16 bytes", true, QStringLiteral("zyh"), QStringLiteral("Z234567890123456"), true, {},
         QStringLiteral("Z23456789012345"), {}, QStringLiteral("zyh")},
        {"a receipt date that does not exist", false, QStringLiteral("rq"), QStringLiteral("2100-02-30"), false, kInvalid, prev, {},
         QStringLiteral("rq")},
        {"a receipt date of 1900-01-01", false, QStringLiteral("rq"), QStringLiteral("1900-01-01"), false, {}, QStringLiteral("1900-01-01"),
         {}, QStringLiteral("rq")},
        {"a receipt date in 2100", false, QStringLiteral("rq"), QStringLiteral("2100-12-31"), false, {}, QStringLiteral("2100-12-31"), {},
         QStringLiteral("rq")},
        {"letters in the receipt date, which its mask drops", false, QStringLiteral("rq"), QStringLiteral("abc"), false, {}, prev, {},
         QStringLiteral("rq")},
        {"an admission date that does not exist", true, QStringLiteral("zyrq"), QStringLiteral("2100-02-30"), false, {}, prev, {},
         QStringLiteral("zyrq")},
        {"an admission date of 1900-01-01", true, QStringLiteral("zyrq"), QStringLiteral("1900-01-01"), false, {},
         QStringLiteral("1900-01-01"), QStringLiteral("住院日期无效，请输入住院日期！"), QStringLiteral("zyrq")},
        {"a discharge date of 1900-01-01", true, QStringLiteral("cyrq"), QStringLiteral("1900-01-01"), false, {},
         QStringLiteral("1900-01-01"), QStringLiteral("出院日期无效，请输入出院日期！"), QStringLiteral("cyrq")},
        {"a discharge date in 2100", true, QStringLiteral("cyrq"), QStringLiteral("2100-01-01"), false, {}, QStringLiteral("2100-01-01"),
         QStringLiteral("出院日期大于当前日期，请重新输入出院日期！"), QStringLiteral("cyrq")},
        // The typed shares take what their edit format could show: digits, separators, a point.
        {"a patient share of eight places", true, QStringLiteral("grje"), QStringLiteral("99999999"), false, {},
         QStringLiteral("99999999"), QStringLiteral("收费单据金额超出票据可打印的范围（最大999,999.99元），请分开开具收据！"),
         QStringLiteral("grje")},
        {"a patient share of 1e308", true, QStringLiteral("grje"), QStringLiteral("1e308"), false, kShareRefused, prev, {},
         QStringLiteral("grje")},
        {"a patient share beyond a double", true, QStringLiteral("grje"), QStringLiteral("1e309"), false, kShareRefused, prev, {},
         QStringLiteral("grje")},
        {"a patient share of not a number", true, QStringLiteral("grje"), QStringLiteral("nan"), false, kShareRefused, prev, {},
         QStringLiteral("grje")},
        {"a patient share in full-width digits", true, QStringLiteral("grje"), QStringLiteral("１２"), false, kShareRefused, prev, {},
         QStringLiteral("grje")},
        {"a patient share of a point alone", true, QStringLiteral("grje"), QStringLiteral("."), false, kInvalid, prev, {},
         QStringLiteral("grje")},
        // The prepaid amount's mask takes digits, separators and a point only.
        {"a prepaid amount of 1e308", false, QStringLiteral("yjje"), QStringLiteral("1e308"), true, kPrepaidRefused, prev, {},
         QStringLiteral("yjje")},
        {"a prepaid amount of -0", false, QStringLiteral("yjje"), QStringLiteral("-0"), false, kPrepaidRefused, prev, {},
         QStringLiteral("yjje")},
        {"a prepaid amount of infinity", false, QStringLiteral("yjje"), QStringLiteral("inf"), false, kPrepaidRefused, prev, {},
         QStringLiteral("yjje")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("delete from sjsfxm"));
        exec(QStringLiteral("delete from sfsj"));
        w_sj *w = openForPatient();
        fillSlot(w, 1, QStringLiteral("西药费"), QStringLiteral("100"));
        if (c.inpatient) {
            choose(w->dw_1, QStringLiteral("lx"), QStringLiteral("住院"));
            choose(w->dw_1, QStringLiteral("zyks"), QStringLiteral("内科"));
            type(w->dw_1, QStringLiteral("zyrq"), d);
            type(w->dw_1, QStringLiteral("cyrq"), d);
        }
        const QString before = formValue(w, c.column);
        const qsizetype shown = responder.boxes().size();
        if (c.pasted) {
            paste(w->dw_1, c.column, c.input);
            settle();
        } else {
            type(w->dw_1, c.column, c.input);
        }
        EXPECT_EQ(texts().mid(shown), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        EXPECT_EQ(w->dw_1->getColumnName(), c.column);
        EXPECT_EQ(formValue(w, c.column), c.value == prev ? before : c.value);
        if (!c.message.isEmpty())
            type(w->dw_1, c.column, before == QStringLiteral("<null>") ? QString() : before);  // the cashier gives up the entry

        // The save; its question is answered No, so that a refusal never stores anything.
        if (c.saveMessage.endsWith(QStringLiteral("？")))
            responder.answer(2);
        const qsizetype saving = responder.boxes().size();
        const int rc = w->uf_savedata();
        EXPECT_EQ(texts().mid(saving), c.saveMessage.isEmpty() ? QStringList() : QStringList{c.saveMessage});
        EXPECT_EQ(rc, c.saveMessage.isEmpty() ? 0 : -1);
        EXPECT_EQ(responder.pendingAnswers(), 0);
        if (c.saveMessage.isEmpty()) {
            const QString xlh = w->dw_1->store().getItemString(1, QStringLiteral("xlh"));
            const auto row = stored(QStringLiteral("select %1 from sfsj where xlh = ?").arg(c.column), {xlh});
            ASSERT_EQ(row.size(), 1);
            const QVariant v = row[0][0];
            if (c.column == QStringLiteral("rq") || c.column.endsWith(QStringLiteral("rq")))
                EXPECT_EQ(v.toDateTime().date().toString(QStringLiteral("yyyy-MM-dd")), formValue(w, c.column));
            else if (c.column.endsWith(QStringLiteral("je")))
                EXPECT_EQ(QString::number(v.toDouble(), 'g', 17), formValue(w, c.column));
            else
                EXPECT_EQ(v.toString(), formValue(w, c.column));
            EXPECT_EQ(count(QStringLiteral("sjsfxm")), 1);
        } else {
            EXPECT_EQ(count(QStringLiteral("sfsj")), 0);
            EXPECT_EQ(count(QStringLiteral("sjsfxm")), 0);
            EXPECT_EQ(w->dw_1->getColumnName(), c.focus);
        }
        delete w;
    }
}

TEST_P(BadInputTest, TextGbkCannotHoldIsRefusedInTheFieldAndNeverPrintedAsQuestionMarks)
{
    // Taken, such text was stored and shown, then printed as "?" after the print was reported
    // done. Refused, it stays in the field for the cashier to correct, and what is then typed
    // instead (the euro sign included, which GBK holds) is stored and printed as typed.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    enum Leave { ByTab, ByClick };
    struct Case {
        QString column, caption;
        QString pasted, named;  // named: the character the message shows
        Leave leave;
        QString taken;
    };
    const Case cases[] = {
        {QStringLiteral("xm"), QStringLiteral("姓名"), emoji + QStringLiteral("한국ع"), emoji, ByTab, QStringLiteral("李四")},
        {QStringLiteral("shbzh"), QStringLiteral("社会保障号"), QStringLiteral("S12한국"), QStringLiteral("한"), ByClick,
         QStringLiteral("€123")},
        {QStringLiteral("zyh"), QStringLiteral("住院号"), QStringLiteral("Zع1"), QStringLiteral("ع"), ByTab, QStringLiteral("Z€1")},
        {QStringLiteral("blh"), QStringLiteral("病历号"), QStringLiteral("病历") + emoji, emoji, ByClick, QStringLiteral("病€1")},
    };
    w_sj *w = openForPatient();
    fillSlot(w, 1, QStringLiteral("西药费"), QStringLiteral("100"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.column.toStdString());
        const auto leave = [&] {
            if (c.leave == ByTab)
                QTest::keyClick(w->dw_1->editor(), Qt::Key_Tab);
            else
                clickOn(w->dw_1, c.column == QLatin1String("xm") ? QStringLiteral("lx") : QStringLiteral("xm"));
            settle();
        };
        const QString before = w->dw_1->store().getItemString(1, c.column);
        const qsizetype shown = responder.boxes().size();
        pasteInField(w->dw_1, c.column, c.pasted);
        leave();
        ASSERT_EQ(responder.boxes().size(), shown + 1);
        EXPECT_EQ(responder.boxes().last().title, QStringLiteral("错误提示"));
        EXPECT_EQ(responder.boxes().last().text,
                  QStringLiteral("您输入的") + c.caption + QStringLiteral("含有系统不支持的字符“") + c.named + QStringLiteral("”，请重新输入！"));
        EXPECT_EQ(w->dw_1->getColumnName(), c.column);
        ASSERT_NE(w->dw_1->editor(), nullptr);
        EXPECT_TRUE(w->dw_1->editor()->hasFocus());
        EXPECT_EQ(w->dw_1->store().getItemString(1, c.column), before);

        pasteInField(w->dw_1, c.column, c.taken);
        leave();
        EXPECT_EQ(responder.boxes().size(), shown + 1);
        EXPECT_EQ(w->dw_1->store().getItemString(1, c.column), c.taken);
        EXPECT_NE(w->dw_1->getColumnName(), c.column);
    }

    const qsizetype printing = responder.boxes().size();
    responder.answer(1);
    w->cb_2->click();
    EXPECT_EQ(texts().mid(printing), (QStringList{QStringLiteral("您确定要打印票据吗？"), QStringLiteral("已完成打印操作！")}));
    QFile printed(printDir.filePath(QStringLiteral("receipt.prn")));
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    const escp_reading::Reading r = escp_reading::read(printed.readAll().mid(3));  // after the printer's set-up
    EXPECT_EQ(r.unknown, QString());
    for (const Case &c : cases)
        EXPECT_EQ(escp_reading::find(r, c.taken).size(), 1) << c.taken.toStdString();
    for (const escp_reading::Printed &p : r.texts)
        EXPECT_FALSE(p.text.contains(QLatin1Char('?'))) << p.text.toStdString();
    const auto row = stored(QStringLiteral("select xm, shbzh, zyh, blh from sfsj"));
    ASSERT_EQ(row.size(), 1);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(row[0][i].toString(), cases[i].taken);
}

TEST_P(BadInputTest, GridAmountsTakeOnlyWhatTheirMaskAllowsAndSaySoWhenTheyRefuse)
{
    struct Case {
        const char *name;
        QString input;
        bool pasted;
        QString message;
        QString amount;   // the slot's amount afterwards
        QString saveMessage;
    };
    const QList<Case> cases{
        {"letters", QStringLiteral("abc"), false, kItemRefused, QStringLiteral("100"), {}},
        {"an exponent", QStringLiteral("1e308"), true, kItemRefused, QStringLiteral("100"), {}},
        {"minus zero", QStringLiteral("-0"), false, kItemRefused, QStringLiteral("100"), {}},
        {"more decimals than the unit keeps", QStringLiteral("1.239"), false, kItemRefused, QStringLiteral("100"), {}},
        {"a quote", QStringLiteral("'"), true, kItemRefused, QStringLiteral("100"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("delete from sjsfxm"));
        exec(QStringLiteral("delete from sfsj"));
        w_sj *w = openForPatient();
        fillSlot(w, 1, QStringLiteral("西药费"), QStringLiteral("100"));
        ASSERT_EQ(w->dw_2->setRow(1), 1);
        const qsizetype shown = responder.boxes().size();
        if (c.pasted) {
            paste(w->dw_2, QStringLiteral("je"), c.input);
            settle();
        } else {
            type(w->dw_2, QStringLiteral("je"), c.input);
        }
        EXPECT_EQ(texts().mid(shown), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        const QVariant je = w->dw_2->store().getItem(1, 3);
        EXPECT_EQ(je.isNull() ? QStringLiteral("<null>") : QString::number(je.toDouble(), 'g', 17), c.amount);
        const qsizetype saving = responder.boxes().size();
        const int rc = w->uf_savedata();
        EXPECT_EQ(texts().mid(saving), c.saveMessage.isEmpty() ? QStringList() : QStringList{c.saveMessage});
        EXPECT_EQ(rc, c.saveMessage.isEmpty() ? 0 : -1);
        EXPECT_EQ(count(QStringLiteral("sfsj")), c.saveMessage.isEmpty() ? 1 : 0);
        if (c.saveMessage.isEmpty()) {
            const auto row = stored(QStringLiteral("select je from sjsfxm"));
            ASSERT_EQ(row.size(), 1);
            EXPECT_EQ(QString::number(row[0][0].toDouble(), 'g', 17), c.amount);
        }
        delete w;
    }
}

TEST_P(BadInputTest, ATypedSerialWithQuoteOrPatternCharactersIsTheReceiptsOwn)
{
    // Such a serial must be checked, stored and carried to the items as typed, and must not be
    // confused with a stored serial it would match as a pattern.
    ai_iflxh = 1;
    storeReceipt(QStringLiteral("N1x"), testDay().addDays(-1));
    struct Case {
        const char *name;
        QString typed;
        QString message;  // empty: accepted and saved under it
    };
    const Case cases[] = {
        {"a quote", QStringLiteral("N'1"), {}},
        {"percent, matching a stored serial as a pattern", QStringLiteral("N%"), {}},
        {"underscore, matching a stored serial as a pattern", QStringLiteral("N1_"), {}},
        {"a backslash", QStringLiteral("N\\1"), {}},
        {"a NUL inside", QStringLiteral("N") + QChar(0) + QStringLiteral("2"), QStringLiteral("业务流水号不能包含控制字符！")},
        {"a tab inside", QStringLiteral("N\t2"), QStringLiteral("业务流水号不能包含控制字符！")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("delete from sjsfxm"));
        exec(QStringLiteral("delete from sfsj where xlh <> 'N1x'"));
        w_sj *w = openForPatient();
        fillSlot(w, 1, QStringLiteral("西药费"), QStringLiteral("100"));
        const QString original = w->dw_1->store().getItemString(1, QStringLiteral("xlh"));
        const qsizetype shown = responder.boxes().size();
        paste(w->dw_1, QStringLiteral("xlh"), c.typed);
        settle();
        w->dw_1->setColumn(QStringLiteral("xm"));
        EXPECT_EQ(texts().mid(shown), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        const QString serial = c.message.isEmpty() ? c.typed : original;
        EXPECT_EQ(w->dw_1->store().getItemString(1, QStringLiteral("xlh")), serial);
        EXPECT_EQ(w->uf_savedata(), 0) << texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(count(QStringLiteral("sfsj"), QStringLiteral("xlh = ?"), {serial}), 1);
        EXPECT_EQ(count(QStringLiteral("sjsfxm"), QStringLiteral("xlh = ?"), {serial}), 1);
        EXPECT_EQ(count(QStringLiteral("sfsj")), 2);
        delete w;
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, BadInputTest, ::testing::ValuesIn(testing_support::databaseEngines()),
                         [](const auto &info) { return info.param.toStdString(); });

} // namespace
