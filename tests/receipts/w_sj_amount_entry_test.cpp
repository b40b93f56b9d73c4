// The amounts of a receipt as the cashier types, pastes or chooses them, and the figure a save
// stores: no sign, no more places than the field takes, never a figure of another magnitude.
#include "w_sj_test_support.h"

#include "platform/dataview/painter_layout.h"

#include <QClipboard>
#include <QPushButton>

#include <vector>

using namespace w_sj_testing;
using platform::dataview::DataView;

namespace {

const QString kArrearsQuestion = QStringLiteral("收费单据存在欠款，是否继续打印？");
const QString kTooLarge = QStringLiteral("收费单据金额超出票据可打印的范围（最大999,999.99元），请分开开具收据！");

class AmountEntryTest : public ReceiptWindowTest {};

// Types text key by key into a column of the view's current row and leaves the field: a key
// the field refuses is lost, as it is for a person.
void typeKeys(DataView *dw, const QString &column, const QString &text)
{
    ASSERT_EQ(dw->setColumn(column), 1) << column.toStdString();
    auto *edit = qobject_cast<QLineEdit *>(dw->editor());
    ASSERT_NE(edit, nullptr) << column.toStdString();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    dw->acceptText();
    settle();
}

// A stored number as text with every digit a double holds, so that noise shows.
QString exact(const QVariant &v) { return v.isNull() ? QStringLiteral("<null>") : QString::number(v.toDouble(), 'g', 17); }
QString exact(double v) { return QString::number(v, 'g', 17); }

// The text a grid slot shows for its amount (slot r is drawn by copy ((r - 1) mod 4) + 1).
QString shownAmount(w_sj *w, int slot)
{
    const auto &grid = w->dw_2->store();
    const auto &def = grid.definition();
    const int object = def.objectIndex(QStringLiteral("je_%1").arg((slot - 1) % 4 + 1));
    return platform::dataview::columnDisplayText(grid, def.objects[object], slot);
}

// An item amount typed key by key at each number of decimals the unit may use: it is taken
// whole, or a key was refused with the warning sound and the amount is refused with a message
// naming the field, the focus kept there and the item keeping the amount it held. Never a
// figure of another magnitude: what is held is what is stored and what the paper prints.
TEST_P(AmountEntryTest, ATypedItemAmountIsTakenWholeOrRefusedNeverChangedInMagnitude)
{
    struct Case {
        int xsw;
        const char *typed;
        std::optional<double> taken;  // none: refused, the slot keeps the 100 typed before
    };
    const Case cases[] = {
        {0, "12.5", {}},       {1, "12.5", 12.5},    {2, "12.5", 12.5},
        {0, "0.05", {}},       {1, "0.05", {}},      {2, "0.05", 0.05},
        {0, "12.34", {}},      {1, "12.34", {}},     {2, "12.34", 12.34},
        {0, "1234567.89", {}}, {1, "1234567.89", {}}, {2, "1234567.89", {}},
        {0, "-30", {}},        {1, "-30", {}},       {2, "-30", {}},
        {0, "999999", 999999}, {1, "999999.9", 999999.9}, {2, "999999.99", 999999.99},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.xsw) + " decimals / " + c.typed);
        exec(QStringLiteral("delete from sjsfxm"));
        exec(QStringLiteral("delete from sfsj"));
        i_axsw = c.xsw;
        w_sj *w = openForPatient();
        fillSlot(w, 1, QStringLiteral("西药费"), QStringLiteral("100"));
        const qsizetype shown = responder.boxes().size();
        const int beeps = responder.beeps();
        typeKeys(w->dw_2, QStringLiteral("je"), QString::fromLatin1(c.typed));
        const double held = c.taken.value_or(100);
        EXPECT_EQ(exact(w->dw_2->store().getItem(1, QStringLiteral("je"))), exact(held));
        if (c.taken) {
            EXPECT_EQ(texts().mid(shown), QStringList());
            EXPECT_EQ(responder.beeps(), beeps);
        } else {
            EXPECT_GT(responder.beeps(), beeps);
            EXPECT_EQ(texts().mid(shown), QStringList{refusedAmount(QStringLiteral("金额"), 6, c.xsw)});
            EXPECT_EQ(w->dw_2->getColumnName(), QStringLiteral("je"));
            EXPECT_EQ(QApplication::focusWidget(), w->dw_2->editor());
            auto *edit = qobject_cast<QLineEdit *>(w->dw_2->editor());
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(edit->selectedText(), edit->text());
        }

        // 打印: the figure held is the one stored and printed.
        const qsizetype printing = responder.boxes().size();
        QTest::mouseClick(w->cb_2, Qt::LeftButton);
        settle();
        EXPECT_EQ(texts().mid(printing).value(0), QStringLiteral("您确定要打印票据吗？"));
        const auto row = stored(QStringLiteral("select je from sjsfxm"));
        ASSERT_EQ(row.size(), 1);
        EXPECT_EQ(exact(row[0][0]), exact(held));
        QFile job(printDir.filePath(QStringLiteral("receipt.prn")));
        ASSERT_TRUE(job.open(QIODevice::ReadOnly));
        EXPECT_TRUE(job.readAll().contains(QLocale(QLocale::English).toString(held, 'f', 2).toLatin1()));
        delete w;
    }
}

// A paste is held to the same rule as the keys: one the field cannot take is refused with the
// warning sound, and the field says so when it is left.
TEST_P(AmountEntryTest, APasteTheAmountCannotTakeIsRefusedAloud)
{
    struct Case {
        int xsw;
        const char *pasted;
        std::optional<double> taken;
    };
    const Case cases[] = {{0, "12.5", {}}, {2, "-30", {}}, {2, "1,234.5", 1234.5}, {0, "30", 30}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.xsw) + " decimals / " + c.pasted);
        i_axsw = c.xsw;
        w_sj *w = openForPatient();
        fillSlot(w, 1, QStringLiteral("西药费"), QStringLiteral("100"));
        ASSERT_EQ(w->dw_2->setColumn(QStringLiteral("je")), 1);
        auto *edit = qobject_cast<QLineEdit *>(w->dw_2->editor());
        ASSERT_NE(edit, nullptr);
        QApplication::clipboard()->setText(QString::fromLatin1(c.pasted));
        const qsizetype shown = responder.boxes().size();
        const int beeps = responder.beeps();
        edit->selectAll();
        QTest::keySequence(edit, QKeySequence::Paste);
        EXPECT_EQ(responder.beeps() > beeps, !c.taken);
        w->dw_2->acceptText();
        settle();
        EXPECT_EQ(exact(w->dw_2->store().getItem(1, QStringLiteral("je"))), exact(c.taken.value_or(100)));
        EXPECT_EQ(texts().mid(shown),
                  c.taken ? QStringList() : QStringList{refusedAmount(QStringLiteral("金额"), 6, c.xsw)});
        delete w;
    }
}

// The form's amounts: the prepaid ones take six places and two decimals, the shares typed by
// hand their edit format's nine places and the unit's decimals. A refused key refuses the
// amount; a total the paper form cannot print is the save's to refuse.
TEST_P(AmountEntryTest, TheFormsAmountsAreTakenWholeOrRefused)
{
    // 合作医疗 / 门诊 with shares typed by hand; 西药费 100 leaves the patient 60.00, prepaid.
    exec(QStringLiteral("update bxbl set ifxg = 1 where ylzl = '合作医疗' and lx = '门诊'"));
    struct Case {
        const char *field;
        const char *typed;
        std::optional<double> taken;  // none: refused with the message for its caption
        QString message;              // what the save says afterwards
        int xsw = 2;                  // the unit's decimals
    };
    const QString yjje = QStringLiteral("已预收"), bsje = QStringLiteral("补收"), ybje = QStringLiteral("医保统筹/公医记帐"),
                  grje = QStringLiteral("个人缴费");
    const Case cases[] = {
        {"yjje", "-20", {}, {}},
        {"yjje", "1234567.89", {}, {}},
        {"yjje", "999999.99", 999999.99, {}},
        {"yjje", "12.345", {}, {}},
        {"yjje", "0.5", 0.5, kArrearsQuestion},
        {"bsje", "-30", {}, {}},
        {"bsje", "12.345", {}, {}},
        {"bsje", "999999.99", 999999.99, {}},
        {"ybje", "-30", {}, {}},
        {"ybje", "1234567.89", 1234567.89, kTooLarge},
        {"ybje", "12.345", {}, {}},
        {"ybje", "0.5", 0.5, {}},
        {"grje", "-30", {}, {}},
        {"grje", "1234567890", {}, {}},
        {"grje", "12.34", 12.34, {}},
        // The prepaid amounts keep their two decimals at a unit without any: only the shares and
        // the item amounts follow the unit's decimals.
        {"yjje", "12.5", 12.5, kArrearsQuestion, 0},
        {"bsje", "12.5", 12.5, {}, 0},
    };
    for (const Case &c : cases) {
        const QString field = QString::fromLatin1(c.field);
        SCOPED_TRACE(field.toStdString() + " / " + c.typed + " / " + std::to_string(c.xsw) + " decimals");
        exec(QStringLiteral("delete from sjsfxm"));
        exec(QStringLiteral("delete from sfsj"));
        i_axsw = c.xsw;
        w_sj *w = openForPatient();
        fillSlot(w, 1, QStringLiteral("西药费"), QStringLiteral("100"));
        if (field == QLatin1String("ybje") || field == QLatin1String("grje"))
            ASSERT_EQ(w->dw_1->store().describe(field + QStringLiteral(".Edit.DisplayOnly")), QStringLiteral("no"));
        const QVariant before = w->dw_1->store().getItem(1, field);
        const qsizetype shown = responder.boxes().size();
        typeKeys(w->dw_1, field, QString::fromLatin1(c.typed));
        const QVariant held = w->dw_1->store().getItem(1, field);
        if (c.taken) {
            EXPECT_EQ(exact(held), exact(*c.taken));
            EXPECT_EQ(texts().mid(shown), QStringList());
        } else {
            EXPECT_EQ(exact(held), exact(before));
            const bool prepaid = field == QLatin1String("yjje") || field == QLatin1String("bsje");
            const QString caption = field == QLatin1String("yjje")   ? yjje
                                    : field == QLatin1String("bsje") ? bsje
                                    : field == QLatin1String("ybje") ? ybje
                                                                     : grje;
            EXPECT_EQ(texts().mid(shown), QStringList{refusedAmount(caption, prepaid ? 6 : 9, 2)});
            EXPECT_EQ(QApplication::focusWidget(), w->dw_1->editor());
        }

        const qsizetype saving = responder.boxes().size();
        const int rc = w->uf_savedata();
        EXPECT_EQ(texts().mid(saving), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        const bool kept = c.message != kTooLarge;
        EXPECT_EQ(rc, kept ? 0 : -1);
        if (kept) {
            const auto row = stored(QStringLiteral("select %1 from sfsj").arg(field));
            ASSERT_EQ(row.size(), 1);
            EXPECT_EQ(exact(row[0][0]), exact(held));
        } else {
            EXPECT_EQ(count(QStringLiteral("sfsj")), 0);
        }
        delete w;
    }
}

TEST_P(AmountEntryTest, ADefaultAmountIsHeldAndStoredToTheCentAndShownAtTheUnitsDecimals)
{
    // The default amount is read as a 4-byte float: 1234.56 comes as 1234.56005859375, 0.1 as
    // 0.10000000149011612. A default of 12.345 (an older database's) comes to the cent as the
    // slot shows and the paper prints it. 合作医疗 / 门诊 without ratios of their own: the
    // insurance bears 30%.
    struct Item {
        int slot;
        const char *name;
        double mrje;
        double je;          // the slot's amount, and the item row's
        const char *shown;  // the slot's text
    };
    struct Case {
        const char *name;
        int xsw;
        std::vector<Item> items;
        double ybje, grje;
    };
    const Case cases[] = {
        {"two decimals", 2, {{1, "甲药", 1234.56, 1234.56, "1,234.56"}}, 370.37, 864.19},
        {"a sum of tenths", 2, {{1, "甲药", 0.1, 0.1, "0.10"}, {2, "乙检", 0.2, 0.2, "0.20"}}, 0.09, 0.21},
        {"no decimals", 0, {{1, "甲药", 12.5, 12.5, "13"}}, 4, 9},
        // 24.70 in all: the insurance's 7.41, the patient's 17.29.
        {"defaults beyond the cent", 2, {{1, "甲药", 12.345, 12.35, "12.35"}, {2, "乙检", 12.345, 12.35, "12.35"}}, 7.41, 17.29},
        // 1234.61 in all: the patient's 864.227 is 864.2, the insurance 1234.6 - 864.2.
        {"one decimal", 1, {{1, "甲药", 1234.56, 1234.56, "1,234.6"}, {2, "乙检", 0.05, 0.05, "0.1"}}, 370.4, 864.2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("delete from sjsfxm"));
        exec(QStringLiteral("delete from sfsj"));
        exec(QStringLiteral("delete from sfxm where sfxm2 in ('甲药', '乙检')"));
        for (const Item &i : c.items)
            exec(QStringLiteral("insert into sfxm (sfxm2, sfxm, mrje, ifzf, choose) values (?, ?, ?, 0, 1)"),
                 {QString::fromUtf8(i.name), i.slot == 1 ? QStringLiteral("医药费") : QStringLiteral("诊查费"), i.mrje});
        i_axsw = c.xsw;
        w_sj *w = openForPatient();
        for (const Item &i : c.items) {
            fillSlot(w, i.slot, QString::fromUtf8(i.name));
            EXPECT_EQ(exact(w->dw_2->store().getItem(i.slot, QStringLiteral("je"))), exact(i.je)) << i.name;
            EXPECT_EQ(shownAmount(w, i.slot), QString::fromLatin1(i.shown)) << i.name;
        }
        EXPECT_EQ(texts(), QStringList());
        ASSERT_EQ(w->uf_savedata(), 0) << texts().join(QLatin1Char('|')).toStdString();
        for (const Item &i : c.items) {
            const auto row = stored(QStringLiteral("select je from sjsfxm where sfxm2 = ?"), {QString::fromUtf8(i.name)});
            ASSERT_EQ(row.size(), 1) << i.name;
            EXPECT_EQ(exact(row[0][0]), exact(i.je)) << i.name;
        }
        const auto form = stored(QStringLiteral("select ybje, grje, yjje from sfsj"));
        ASSERT_EQ(form.size(), 1);
        EXPECT_EQ(exact(form[0][0]), exact(c.ybje));
        EXPECT_EQ(exact(form[0][1]), exact(c.grje));
        EXPECT_EQ(exact(form[0][2]), exact(c.grje));
        delete w;
    }
}

TEST_P(AmountEntryTest, AmountsWithMoreDecimalsThanTheirFieldsShowAreStoredAsShownOrPrinted)
{
    // No typing gives such figures; the save stores each amount as its field shows it all the
    // same: the shares at the unit's decimals, the prepaid ones at two, and the item amounts as
    // the paper prints them, to the cent (a default amount keeps its decimals on any unit).
    struct Case {
        int xsw;
        double je, ybje, grje, yjje, bsje;  // put into slot 1 and the form
        double storedJe, storedYbje, storedGrje, storedYjje, storedBsje;
    };
    const Case cases[] = {
        {2, 1234.56005859375, 0.1 + 0.2, 1234.2600585937, 0.1 + 0.7, 1234.004, 1234.56, 0.3, 1234.26, 0.8, 1234.0},
        {0, 12.5, 4.4, 8.6, 8.125, 0.1 + 0.2, 12.5, 4, 9, 8.13, 0.3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.xsw);
        exec(QStringLiteral("delete from sjsfxm"));
        exec(QStringLiteral("delete from sfsj"));
        i_axsw = c.xsw;
        w_sj *w = openForPatient();
        fillSlot(w, 1, QStringLiteral("西药费"));
        w->dw_2->store().setItem(1, QStringLiteral("je"), c.je);
        auto &form = w->dw_1->store();
        form.setItem(1, QStringLiteral("ybje"), c.ybje);
        form.setItem(1, QStringLiteral("grje"), c.grje);
        form.setItem(1, QStringLiteral("yjje"), c.yjje);
        form.setItem(1, QStringLiteral("bsje"), c.bsje);
        ASSERT_EQ(w->uf_savedata(), 0) << texts().join(QLatin1Char('|')).toStdString();
        const auto item = stored(QStringLiteral("select je from sjsfxm"));
        ASSERT_EQ(item.size(), 1);
        EXPECT_EQ(exact(item[0][0]), exact(c.storedJe));
        const auto row = stored(QStringLiteral("select ybje, grje, yjje, bsje from sfsj"));
        ASSERT_EQ(row.size(), 1);
        const double expected[] = {c.storedYbje, c.storedGrje, c.storedYjje, c.storedBsje};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(exact(row[0][i]), exact(expected[i])) << i;
        delete w;
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, AmountEntryTest, ::testing::ValuesIn(testing_support::databaseEngines()),
                         [](const auto &info) { return info.param.toStdString(); });

} // namespace
