// The receipt window worked as a cashier works it: fields left by a click, by Tab or by a button,
// the keyboard alone from the first field to the printed receipt, and the keys typed after every
// refusal. What the print question shows is what is stored and what prints.
#include "w_sj_test_support.h"

#include "platform/ui/frame.h"
#include "tests/platform/print/escp_reader.h"

#include <QClipboard>
#include <QInputMethodEvent>
#include <QPushButton>
#include <QScrollBar>

using namespace w_sj_testing;
using platform::dataview::DataView;

namespace {

const QString kPrintQuestion = QStringLiteral("您确定要打印票据吗？");

QWidget *focused() { return QApplication::focusWidget(); }

// What the cashier reads on the screen: the form's figures as its fields show them.
struct Screen {
    QString total, personal, insurance, prepaid, refund, numerals;
    bool operator==(const Screen &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Screen &s)
{
    return out << "total " << s.total.toStdString() << ", personal " << s.personal.toStdString() << ", insurance "
               << s.insurance.toStdString() << ", prepaid " << s.prepaid.toStdString() << ", refund "
               << s.refund.toStdString() << ", numerals " << s.numerals.toStdString();
}

QString money(const QVariant &v) { return v.isNull() ? QStringLiteral("null") : QString::number(v.toDouble(), 'f', 2); }

Screen screenOf(w_sj *w)
{
    auto &form = w->dw_1->store();
    return {money(form.evaluate(QStringLiteral("compute_3"), 1)), money(form.getItem(1, QStringLiteral("grje"))),
            money(form.getItem(1, QStringLiteral("ybje"))), money(form.getItem(1, QStringLiteral("yjje"))),
            money(form.evaluate(QStringLiteral("compute_1"), 1)), boxes(w)};
}

// The same figures as the database holds them for the stored receipt.
Screen storedScreen(const QList<QVariantList> &row, const QString &numerals)
{
    const double grje = row[0][0].toDouble(), ybje = row[0][1].toDouble(), yjje = row[0][2].toDouble(),
                 bsje = row[0][3].toDouble();
    return {money(grje + ybje), money(grje), money(ybje), money(yjje), money(std::max(0.0, yjje + bsje - grje)), numerals};
}

class FocusTest : public ReceiptWindowTest {
protected:
    // Clicks the middle of an object of a row, on whatever lies there: the field's editor or the
    // view. A person is slower than the event loop: what the click posted has run afterwards.
    void clickInto(DataView *dw, const QString &object, long row)
    {
        const QRect box = dw->objectRect(object, row);
        ASSERT_FALSE(box.isEmpty()) << object.toStdString();
        QWidget *target = dw->viewport()->childAt(box.center());
        const QPoint at = target ? target->mapFrom(dw->viewport(), box.center()) : box.center();
        QTest::mouseClick(target ? target : dw->viewport(), Qt::LeftButton, {}, at);
        settle();
    }
    void click(QPushButton *button)
    {
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }
    // Keys into whatever has the focus: ASCII as key presses, Chinese as the input method commits it.
    void keys(const QString &text)
    {
        for (const QChar c : text) {
            QWidget *target = focused();
            ASSERT_NE(target, nullptr);
            if (c.unicode() < 128) {
                QTest::keyClicks(target, QString(c));
            } else {
                QInputMethodEvent commit;
                commit.setCommitString(QString(c));
                QApplication::sendEvent(target, &commit);
            }
        }
        settle();
    }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = {})
    {
        ASSERT_NE(focused(), nullptr);
        QTest::keyClick(focused(), k, modifiers);
        settle();
    }
    // Picks an entry of the drop-down that has the focus with the arrow keys.
    void pick(const QString &shown)
    {
        auto *combo = qobject_cast<QComboBox *>(focused());
        ASSERT_NE(combo, nullptr) << "no drop-down has the focus for " << shown.toStdString();
        const int target = combo->findText(shown);
        ASSERT_GE(target, 0) << shown.toStdString();
        for (int i = 0; i < 50 && combo->currentIndex() != target; ++i)
            QTest::keyClick(combo, combo->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
        ASSERT_EQ(combo->currentText(), shown);
    }
    // Chooses a slot's item by a click and the arrow keys, then clicks into its amount and types
    // it, leaving it pending.
    void enterItem(w_sj *w, int slot, const QString &item, const QString &amount)
    {
        const QString copy = QString::number((slot - 1) % 4 + 1);
        clickInto(w->dw_2, QStringLiteral("sfxm2_") + copy, slot);
        pick(item);
        clickInto(w->dw_2, QStringLiteral("je_") + copy, slot);
        keys(amount);
    }
    // A receipt of an ordinary charge with 西药费 in slot 1, its amount still being typed.
    w_sj *openWithPendingAmount(const QString &amount)
    {
        w_sj *w = openForPatient();
        clickInto(w->dw_1, QStringLiteral("ylzl"), 1);
        pick(QStringLiteral("普通收费"));
        enterItem(w, 1, QStringLiteral("西药费"), amount);
        return w;
    }
    // The view and column the focus is in ("dw_1.xm"), or the focused widget's name.
    QString where() const
    {
        QWidget *f = focused();
        for (QWidget *p = f; p; p = p->parentWidget())
            if (auto *dw = qobject_cast<DataView *>(p))
                return dw->objectName() + QLatin1Char('.') + dw->getColumnName();
        return f ? f->objectName() : QStringLiteral("nothing");
    }
    QString fieldText() const
    {
        auto *edit = qobject_cast<QLineEdit *>(focused());
        return edit ? edit->text() : QStringLiteral("<no text field>");
    }

    // Answers the print question Yes and every later box with its default, noting the screen
    // as it stood when the question came.
    Screen printByClick(w_sj *w)
    {
        Screen atQuestion;
        responder.onBox = [&](const platform::ui::MessageRequest &r) {
            if (r.text == kPrintQuestion)
                atQuestion = screenOf(w);
        };
        click(w->cb_2);
        responder.onBox = nullptr;
        return atQuestion;
    }
    QList<QVariantList> storedAmounts()
    {
        return stored(QStringLiteral("select grje, ybje, yjje, bsje from sfsj"));
    }
    escp_reading::Reading printed()
    {
        QFile f(printDir.filePath(QStringLiteral("receipt.prn")));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return escp_reading::read(f.readAll().mid(3));
    }
    // The capital numerals the paper shows, in the order printed, and the total beside them.
    static QString printedNumerals(const escp_reading::Reading &r)
    {
        QString out;
        for (const escp_reading::Printed &p : escp_reading::at(r, escp_reading::down(1012)))
            if (p.text.size() == 1)
                out += p.text;
        return out;
    }
    static QString printedTotal(const escp_reading::Reading &r)
    {
        const auto line = escp_reading::at(r, escp_reading::down(1012));
        return line.isEmpty() ? QString() : line.last().text;
    }
};

TEST_P(FocusTest, AnAmountLeftByAClickIsCountedBeforeAnythingElseReadsTheReceipt)
{
    w_sj *w = openWithPendingAmount(QStringLiteral("10"));
    clickInto(w->dw_1, QStringLiteral("xm"), 1);
    EXPECT_EQ(where(), QStringLiteral("dw_1.xm"));
    EXPECT_EQ(qobject_cast<QLineEdit *>(w->dw_2->editor())->text(), QStringLiteral("10.00"));
    EXPECT_EQ(screenOf(w), (Screen{"10.00", "10.00", "0.00", "10.00", "0.00", QStringLiteral("零零零零壹零零零")}));

    // 150 typed and left for 已预收 by a click, 200 typed there, then 打印: the recomputation of
    // the 150 ran before the 200 was typed, and the 200 is what is stored and printed.
    clickInto(w->dw_2, QStringLiteral("je_1"), 1);
    keys(QStringLiteral("150"));
    clickInto(w->dw_1, QStringLiteral("yjje"), 1);
    EXPECT_EQ(fieldText(), QStringLiteral("150.00"));
    keys(QStringLiteral("200"));
    const Screen question = printByClick(w);
    EXPECT_EQ(question, (Screen{"150.00", "150.00", "0.00", "200.00", "50.00", QStringLiteral("零零零壹伍零零零")}));
    EXPECT_EQ(texts(), (QStringList{kPrintQuestion, QStringLiteral("已完成打印操作！")}));
    const auto row = storedAmounts();
    ASSERT_EQ(row.size(), 1);
    EXPECT_EQ(storedScreen(row, boxes(w)), question);
    const escp_reading::Reading r = printed();
    EXPECT_EQ(printedTotal(r), QStringLiteral("150.00"));
    EXPECT_EQ(printedNumerals(r), question.numerals);
    EXPECT_EQ(escp_reading::find(r, QStringLiteral("200.00")).size(), 1);  // 已预收
    EXPECT_EQ(escp_reading::find(r, QStringLiteral("50.00")).size(), 1);   // 退款
}

TEST_P(FocusTest, TwelveItemsTheLastLeftForThePrintButtonArePrintedAsTheQuestionShowedThem)
{
    exec(QStringLiteral("insert into sfxm (sfxm2, sfxm, mrje, ifzf, bz, choose) values ('出诊费', '诊查费', 0, 0, null, 1)"));
    const QStringList items{QStringLiteral("西药费"),   QStringLiteral("挂号费"), QStringLiteral("治疗费"), QStringLiteral("床位费"),
                            QStringLiteral("中成药费"), QStringLiteral("诊查费"), QStringLiteral("化验费"), QStringLiteral("护理费"),
                            QStringLiteral("中草药费"), QStringLiteral("出诊费"), QStringLiteral("检查费"), QStringLiteral("材料费")};
    w_sj *w = openForPatient();
    double sum = 0;
    for (int slot = 1; slot <= 12; ++slot) {
        const QString amount = QString::number(slot * 11.1 + 100, 'f', 2);
        sum += amount.toDouble();
        enterItem(w, slot, items[slot - 1], amount);
    }
    // Straight from the last amount to 打印.
    const Screen question = printByClick(w);
    EXPECT_EQ(question.total, money(sum));
    const auto row = storedAmounts();
    ASSERT_EQ(row.size(), 1);
    EXPECT_EQ(storedScreen(row, boxes(w)), question);
    EXPECT_EQ(money(stored(QStringLiteral("select sum(je) from sjsfxm")).value(0).value(0)), question.total);
    EXPECT_EQ(count(QStringLiteral("sjsfxm")), 12);
    const escp_reading::Reading r = printed();
    EXPECT_EQ(printedTotal(r), QStringLiteral("2,065.80"));
    EXPECT_EQ(question.total, QStringLiteral("2065.80"));
    EXPECT_EQ(printedNumerals(r), question.numerals);
}

TEST_P(FocusTest, SharesTypedByHandPrintWithNumeralsOfTheirOwnTotal)
{
    w_sj *w = openForPatient();
    auto &form = w->dw_1->store();
    form.setItem(1, QStringLiteral("zyrq"), QDateTime(testDay(), QTime(0, 0)));
    form.setItem(1, QStringLiteral("cyrq"), QDateTime(testDay(), QTime(0, 0)));
    clickInto(w->dw_1, QStringLiteral("zyks"), 1);
    pick(QStringLiteral("内科"));
    clickInto(w->dw_1, QStringLiteral("lx"), 1);
    pick(QStringLiteral("住院"));  // 合作医疗 / 住院: the shares are typed by hand
    enterItem(w, 1, QStringLiteral("西药费"), QStringLiteral("1500"));
    clickInto(w->dw_1, QStringLiteral("ybje"), 1);
    ASSERT_EQ(where(), QStringLiteral("dw_1.ybje"));
    keys(QStringLiteral("800"));
    key(Qt::Key_Tab);
    ASSERT_EQ(where(), QStringLiteral("dw_1.grje"));
    keys(QStringLiteral("700"));
    const Screen question = printByClick(w);
    EXPECT_EQ(question.total, QStringLiteral("1500.00"));
    EXPECT_EQ(question.numerals, QStringLiteral("零零壹伍零零零零"));
    const auto row = storedAmounts();
    ASSERT_EQ(row.size(), 1);
    EXPECT_EQ(storedScreen(row, boxes(w)), question);
    const escp_reading::Reading r = printed();
    EXPECT_EQ(printedTotal(r), QStringLiteral("1,500.00"));
    EXPECT_EQ(printedNumerals(r), QStringLiteral("零零壹伍零零零零"));
}

// From the first field to the printed receipt, then New and Close, without the mouse.
TEST_P(FocusTest, AReceiptIsEnteredPrintedAndClosedWithTheKeyboardAlone)
{
    QPointer<w_sj> w = open();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    ASSERT_EQ(where(), QStringLiteral("dw_1.xm"));  // ready to type as the window opens

    // The form's fields in tab order; the display-only serial, date and shares are passed over.
    const QStringList formOrder{"xm",  "lx",  "ylzl", "jsfs", "yjje", "bsje", "shy",  "ys",
                                "zyks", "shbzh", "zyh", "blh", "yylx", "zyrq", "cyrq", "xb"};
    QStringList visited;
    for (const QString &column : formOrder) {
        visited << where();
        if (column == QLatin1String("xm"))
            keys(QStringLiteral("张三"));
        else if (column == QLatin1String("ylzl"))
            pick(QStringLiteral("普通收费"));
        else if (column == QLatin1String("ys"))
            pick(QStringLiteral("王建国"));
        key(Qt::Key_Tab);
    }
    QStringList expected;
    for (const QString &column : formOrder)
        expected << QStringLiteral("dw_1.") + column;
    EXPECT_EQ(visited, expected);

    // Into the grid at its first slot; each slot's item, then its amount, four slots to a line.
    ASSERT_EQ(where(), QStringLiteral("dw_2.sfxm2"));
    EXPECT_EQ(w->dw_2->getRow(), 1);
    pick(QStringLiteral("西药费"));
    key(Qt::Key_Tab);
    ASSERT_EQ(where(), QStringLiteral("dw_2.je"));
    keys(QStringLiteral("100"));
    key(Qt::Key_Tab);
    EXPECT_EQ(w->dw_2->getRow(), 2);
    pick(QStringLiteral("诊查费"));  // brings its default of 5.00, selected so that typing replaces it
    key(Qt::Key_Tab);
    EXPECT_EQ(fieldText(), QStringLiteral("5.00"));
    keys(QStringLiteral("8"));
    for (int i = 0; i < 40 && !(w->dw_2->getRow() == 12 && where() == QLatin1String("dw_2.sfxm2")); ++i)
        key(Qt::Key_Tab);
    ASSERT_EQ(w->dw_2->getRow(), 12);
    pick(QStringLiteral("床位费"));
    key(Qt::Key_Tab);
    ASSERT_EQ(where(), QStringLiteral("dw_2.je"));
    keys(QStringLiteral("20"));
    // Out of the last slot to 打印; Shift+Tab comes back to that slot, Tab goes out again.
    key(Qt::Key_Tab);
    ASSERT_EQ(focused(), w->cb_2);
    EXPECT_EQ(w->dw_2->store().getItemNumber(12, QStringLiteral("je")), 20.0);  // accepted on the way out
    EXPECT_EQ(screenOf(w).total, QStringLiteral("128.00"));
    key(Qt::Key_Backtab);
    EXPECT_EQ(where(), QStringLiteral("dw_2.je"));
    EXPECT_EQ(w->dw_2->getRow(), 12);
    key(Qt::Key_Tab);
    ASSERT_EQ(focused(), w->cb_2);

    key(Qt::Key_Space);  // the question's default is Yes
    EXPECT_EQ(texts(), (QStringList{kPrintQuestion, QStringLiteral("已完成打印操作！")}));
    const auto row = stored(QStringLiteral("select xm, ylzl, ys, grje from sfsj"));
    ASSERT_EQ(row.size(), 1);
    EXPECT_EQ(row[0][0].toString(), QStringLiteral("张三"));
    EXPECT_EQ(row[0][1].toString(), QStringLiteral("普通收费"));
    EXPECT_EQ(row[0][2].toString(), QStringLiteral("王建国"));
    EXPECT_EQ(row[0][3].toDouble(), 128.0);
    EXPECT_EQ(count(QStringLiteral("sjsfxm")), 3);

    // 打印, 关闭, 新建 in turn; New gives a fresh receipt with the focus in its first field.
    key(Qt::Key_Tab);
    EXPECT_EQ(focused(), w->cb_1);
    key(Qt::Key_Tab);
    ASSERT_EQ(focused(), w->cb_3);
    key(Qt::Key_Space);
    EXPECT_EQ(where(), QStringLiteral("dw_1.xm"));
    keys(QStringLiteral("QQ"));
    EXPECT_EQ(fieldText(), QStringLiteral("QQ"));
    // Shift+Tab from the form's first field reaches the buttons, and 关闭 closes after its question.
    key(Qt::Key_Backtab);
    EXPECT_EQ(focused(), w->cb_3);
    key(Qt::Key_Backtab);
    ASSERT_EQ(focused(), w->cb_1);
    key(Qt::Key_Space);
    EXPECT_EQ(texts().last(), QStringLiteral("您确定要关闭当前窗口吗？"));
    EXPECT_TRUE(w.isNull() || !w->isVisible());
}

// As a sheet of the frame, Tab and Shift+Tab go round the sheet's own controls.
TEST_P(FocusTest, InTheFramesSheetTabGoesRoundTheSheetsControls)
{
    platform::ui::Frame frame(QStringLiteral("w_main"));
    auto *edit = new QLineEdit(&frame);  // a control of the frame outside the sheet
    edit->setGeometry(0, 0, 80, 20);
    frame.resize(1280, 1000);
    frame.show();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    QPointer<w_sj> w = new w_sj;
    frame.addSheet(w);
    settle();
    settle();
    ASSERT_EQ(where(), QStringLiteral("dw_1.xm"));
    key(Qt::Key_Backtab);
    EXPECT_EQ(focused(), w->cb_3);
    key(Qt::Key_Tab);
    EXPECT_EQ(where(), QStringLiteral("dw_1.xm"));
    w->cb_2->setFocus();
    key(Qt::Key_Backtab);
    EXPECT_EQ(where(), QStringLiteral("dw_2.je"));
    EXPECT_EQ(w->dw_2->getRow(), 4);  // the last slot of the grid's current line
    key(Qt::Key_Tab);
    EXPECT_EQ(where(), QStringLiteral("dw_2.sfxm2"));
    EXPECT_EQ(w->dw_2->getRow(), 5);
    w->cb_2->setFocus();
    key(Qt::Key_Tab);
    EXPECT_EQ(focused(), w->cb_1);
    key(Qt::Key_Tab);
    EXPECT_EQ(focused(), w->cb_3);
    responder.answer(1);
    frame.close();
    settle();
}

// After every refusal of the save the field it names has the focus, ready for the keys.
TEST_P(FocusTest, KeysTypedAfterARefusalGoIntoTheFieldItNames)
{
    struct Case {
        const char *name;
        std::function<void(w_sj *)> make;
        int answer;             // to a question of the save, 0 for none
        QString message;
        QString field;          // where the focus is afterwards
        bool takesText;         // a text field: "QQ" shows in it
    };
    const auto set = [](const char *column, const QVariant &value) {
        return [column, value](w_sj *w) { w->dw_1->store().setItem(1, QString::fromLatin1(column), value); };
    };
    const QList<Case> cases{
        {"no name", set("xm", QString()), 0, QStringLiteral("请输入姓名！"), QStringLiteral("dw_1.xm"), true},
        {"no social-security number, No", set("shbzh", QString()), 2,
         QStringLiteral("您选择的是合作医疗模式，票据的社会保障号为空，您确定吗？"), QStringLiteral("dw_1.shbzh"), true},
        {"no doctor", set("ys", QString()), 0, QStringLiteral("请选择医生！"), QStringLiteral("dw_1.ys"), false},
        {"inpatient without number",
         [](w_sj *w) {
             auto &form = w->dw_1->store();
             form.setItem(1, QStringLiteral("lx"), QStringLiteral("住院"));
             form.setItem(1, QStringLiteral("zyks"), QStringLiteral("内科"));
         },
         0, QStringLiteral("请选输入住院号！"), QStringLiteral("dw_1.zyh"), true},
        {"no amount", [](w_sj *) {}, 0, QStringLiteral("收费单据金额无效！"), QStringLiteral("dw_1.xm"), true},
        {"an amount without item",
         [](w_sj *w) {
             w->dw_2->store().setItem(3, 3, 12.0);
             w->dw_1->store().setItem(1, QStringLiteral("grje"), 12.0);
         },
         0, QStringLiteral("你输入的收费项目无效！"), QStringLiteral("dw_2.sfxm2"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<w_sj> w = openForPatient();
        c.make(w);
        const qsizetype shown = responder.boxes().size();
        responder.answer(1);
        if (c.answer)
            responder.answer(c.answer);
        click(w->cb_2);
        ASSERT_GE(responder.boxes().size(), shown + 2);
        EXPECT_EQ(responder.boxes().last().text, c.message);
        EXPECT_EQ(where(), c.field);
        if (c.takesText) {
            keys(QStringLiteral("QQ"));
            EXPECT_EQ(fieldText(), QStringLiteral("QQ"));
        } else {
            EXPECT_NE(qobject_cast<QComboBox *>(focused()), nullptr);
        }
        EXPECT_EQ(count(QStringLiteral("sfsj")), 0);
        responder.answer(1);
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// At a unit with no decimals, 12.5 typed over slot 1's 7 reads 125 and is refused however the
// amount is left; the focus is back in it with its text selected, so the 8 typed next replaces
// it, and 8 is what prints. A press that was leaving the amount is spent: 姓名 takes no keys, 打印
// asks nothing. Once the 125 is corrected to 12 it is taken as it reads. Presses go in through
// the window, as the display's own do.
TEST_P(FocusTest, AnAmountRefusedOnTheWayOutKeepsTheFocusForItsCorrection)
{
    i_axsw = 0;
    const auto press = [this](QWidget *window, const QPoint &at) {
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
        settle();
    };
    struct Route {
        const char *name;
        std::function<void(w_sj *)> leave;
    };
    const QList<Route> routes{
        {"Tab", [this](w_sj *) { key(Qt::Key_Tab); }},
        {"Shift+Tab", [this](w_sj *) { key(Qt::Key_Backtab); }},
        {"Return", [this](w_sj *) { key(Qt::Key_Return); }},
        {"a click into 姓名",
         [&](w_sj *w) {
             const QRect box = w->dw_1->objectRect(QStringLiteral("xm"), 1);
             press(w, w->dw_1->viewport()->mapTo(w, box.center()));
         }},
        {"a click on 打印", [&](w_sj *w) { press(w, w->cb_2->mapTo(w, w->cb_2->rect().center())); }},
    };
    for (const bool corrected : {false, true}) {
        for (const Route &r : routes) {
            SCOPED_TRACE(std::string(r.name) + (corrected ? ", corrected first" : ""));
            exec(QStringLiteral("delete from sjsfxm"));
            exec(QStringLiteral("delete from sfsj"));
            QPointer<w_sj> w = openWithPendingAmount(QStringLiteral("7"));
            key(Qt::Key_Tab);
            clickInto(w->dw_2, QStringLiteral("je_1"), 1);
            keys(QStringLiteral("12.5"));
            ASSERT_EQ(fieldText(), QStringLiteral("125"));
            if (corrected)
                key(Qt::Key_Backspace);
            const qsizetype shown = responder.boxes().size();
            r.leave(w);
            if (corrected) {
                EXPECT_FALSE(texts().mid(shown).contains(refusedAmount(QStringLiteral("金额"), 6, 0)));
                EXPECT_EQ(w->dw_2->store().getItemNumber(1, QStringLiteral("je")), 12.0);
            } else {
                EXPECT_EQ(texts().mid(shown), QStringList{refusedAmount(QStringLiteral("金额"), 6, 0)});
                ASSERT_EQ(where(), QStringLiteral("dw_2.je"));
                EXPECT_EQ(w->dw_2->getRow(), 1);
                EXPECT_EQ(fieldText(), QStringLiteral("7"));
                EXPECT_EQ(qobject_cast<QLineEdit *>(focused())->selectedText(), QStringLiteral("7"));
                keys(QStringLiteral("8"));
                key(Qt::Key_Tab);
                EXPECT_EQ(texts().size(), shown + 1);
                EXPECT_EQ(w->dw_2->store().getItemNumber(1, QStringLiteral("je")), 8.0);
            }
            EXPECT_EQ(w->dw_1->store().getItemString(1, QStringLiteral("xm")), QStringLiteral("张三"));
            // 打印 with the corrected 12 printed it at once.
            if (!texts().mid(shown).contains(kPrintQuestion))
                printByClick(w);
            const auto row = stored(QStringLiteral("select je from sjsfxm"));
            ASSERT_EQ(row.size(), 1);
            EXPECT_EQ(row[0][0].toDouble(), corrected ? 12.0 : 8.0);
            responder.answer(1);
            w->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

// At no decimals, -30 typed over slot 1's 7 shows 30 and is refused; that 30 selected again and
// 30 pasted over it is a correction, typed afresh: Tab takes it with no message, and 30 is what
// is stored.
TEST_P(FocusTest, AFigurePastedOverTheWholeRefusedTextIsTaken)
{
    i_axsw = 0;
    QPointer<w_sj> w = openWithPendingAmount(QStringLiteral("7"));
    key(Qt::Key_Tab);
    clickInto(w->dw_2, QStringLiteral("je_1"), 1);
    keys(QStringLiteral("-30"));
    ASSERT_EQ(fieldText(), QStringLiteral("30"));
    QApplication::clipboard()->setText(QStringLiteral("30"));
    key(Qt::Key_A, Qt::ControlModifier);
    key(Qt::Key_V, Qt::ControlModifier);
    const qsizetype shown = responder.boxes().size();
    key(Qt::Key_Tab);
    EXPECT_EQ(texts().mid(shown), QStringList());
    EXPECT_EQ(w->dw_2->store().getItemNumber(1, QStringLiteral("je")), 30.0);
    printByClick(w);
    const auto row = stored(QStringLiteral("select je from sjsfxm"));
    ASSERT_EQ(row.size(), 1);
    EXPECT_EQ(row[0][0].toDouble(), 30.0);
    responder.answer(1);
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_P(FocusTest, EnteringAFilledFieldByClickOrTabSelectsItsTextSoTypingReplacesIt)
{
    w_sj *w = openForPatient();
    clickInto(w->dw_2, QStringLiteral("sfxm2_2"), 2);
    pick(QStringLiteral("诊查费"));  // default amount 5
    clickInto(w->dw_2, QStringLiteral("je_2"), 2);
    EXPECT_EQ(fieldText(), QStringLiteral("5.00"));
    keys(QStringLiteral("8"));
    clickInto(w->dw_1, QStringLiteral("xm"), 1);
    EXPECT_EQ(w->dw_2->store().getItemNumber(2, QStringLiteral("je")), 8.0);
    EXPECT_EQ(fieldText(), QStringLiteral("张三"));
    keys(QStringLiteral("LI"));
    key(Qt::Key_Tab);
    EXPECT_EQ(w->dw_1->store().getItemString(1, QStringLiteral("xm")), QStringLiteral("LI"));
    // The form stays where it is on its control through all of this: the grid keeps covering
    // its item band and the row of 已预收 and 补收 below it stays in view.
    EXPECT_EQ(w->dw_1->verticalScrollBar()->value(), 0);
    const QRect prepaid = w->dw_1->objectRect(QStringLiteral("yjje"), 1);
    EXPECT_GE(w->dw_1->mapTo(w, prepaid.topLeft()).y(), w->dw_2->geometry().bottom());
}

// Closing gives the pending edit up as well: with No the receipt on screen is whole.
TEST_P(FocusTest, AnAmountPendingWhenTheWindowIsAskedToCloseIsCounted)
{
    w_sj *w = openWithPendingAmount(QStringLiteral("30"));
    responder.answer(2);
    w->close();
    settle();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(texts().last(), QStringLiteral("您确定要关闭当前窗口吗？"));
    EXPECT_EQ(screenOf(w).total, QStringLiteral("30.00"));

    // A name the field refuses keeps the window, with its message, until it is put right.
    clickInto(w->dw_1, QStringLiteral("xm"), 1);
    qobject_cast<QLineEdit *>(focused())->insert(QStringLiteral("张\U0001F600"));
    const qsizetype shown = responder.boxes().size();
    w->close();
    settle();
    EXPECT_TRUE(w->isVisible());
    ASSERT_EQ(responder.boxes().size(), shown + 1);
    EXPECT_NE(texts().last(), QStringLiteral("您确定要关闭当前窗口吗？"));
    EXPECT_EQ(where(), QStringLiteral("dw_1.xm"));
    key(Qt::Key_Backspace);
    key(Qt::Key_Backspace);
    responder.answer(1);
    QPointer<w_sj> closing = w;
    closing->close();
    settle();
    EXPECT_EQ(texts().last(), QStringLiteral("您确定要关闭当前窗口吗？"));
    EXPECT_TRUE(closing.isNull() || !closing->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Engines, FocusTest, ::testing::ValuesIn(testing_support::databaseEngines()),
                         [](const auto &info) { return info.param.toStdString(); });

} // namespace
