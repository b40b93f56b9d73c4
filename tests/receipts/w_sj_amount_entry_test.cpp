// The amounts of a receipt as the cashier types them, and the figure a save stores: no sign,
// no more places than the field takes.
#include "w_sj_test_support.h"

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

TEST_P(AmountEntryTest, AmountFieldsTakeNoSignAndNoMorePlacesThanTheyHoldAndTheSaveStoresWhatTheyHold)
{
    // 合作医疗 / 门诊 with shares typed by hand; 西药费 100 leaves the patient 60.00, prepaid.
    exec(QStringLiteral("update bxbl set ifxg = 1 where ylzl = '合作医疗' and lx = '门诊'"));
    struct Case {
        const char *field;  // "je": the amount of slot 1
        const char *typed;
        double held;        // the field's value afterwards
        QString message;    // what the save says: the arrears question (answered Yes) stores,
                            // the total beyond the paper form does not
    };
    const Case cases[] = {
        // An item amount and the two prepaid amounts: "###,###.00", six places before the point.
        {"je", "-30", 30, {}},
        {"je", "1234567.89", 123456.89, {}},
        {"je", "999999.99", 999999.99, {}},
        {"je", "12.345", 12.34, {}},
        {"je", "0.5", 0.5, {}},
        {"yjje", "-20", 20, kArrearsQuestion},
        {"yjje", "1234567.89", 123456.89, {}},
        {"yjje", "999999.99", 999999.99, {}},
        {"yjje", "12.345", 12.34, kArrearsQuestion},
        {"yjje", "0.5", 0.5, kArrearsQuestion},
        {"bsje", "-30", 30, {}},
        {"bsje", "1234567.89", 123456.89, {}},
        {"bsje", "999999.99", 999999.99, {}},
        {"bsje", "12.345", 12.34, {}},
        {"bsje", "0.5", 0.5, {}},
        // The typed shares: their edit format, the display format of two decimals
        // "###,###,##0.00", holds nine places; a total the paper form cannot print is the
        // save's to refuse.
        {"ybje", "-30", 30, {}},
        {"ybje", "1234567.89", 1234567.89, kTooLarge},
        {"ybje", "999999.99", 999999.99, kTooLarge},
        {"ybje", "12.345", 12.34, {}},
        {"ybje", "0.5", 0.5, {}},
        {"grje", "-30", 30, {}},
        {"grje", "1234567890", 123456789, kTooLarge},
        {"grje", "12.345", 12.34, {}},
        {"grje", "0.5", 0.5, {}},
    };
    for (const Case &c : cases) {
        const QString field = QString::fromLatin1(c.field);
        SCOPED_TRACE(field.toStdString() + " / " + c.typed);
        exec(QStringLiteral("delete from sjsfxm"));
        exec(QStringLiteral("delete from sfsj"));
        w_sj *w = openForPatient();
        const qsizetype shown = responder.boxes().size();
        QVariant held;
        if (field == QLatin1String("je")) {
            fillSlot(w, 1, QStringLiteral("西药费"));
            typeKeys(w->dw_2, QStringLiteral("je"), QString::fromLatin1(c.typed));
            held = w->dw_2->store().getItem(1, QStringLiteral("je"));
        } else {
            fillSlot(w, 1, QStringLiteral("西药费"), QStringLiteral("100"));
            if (field == QLatin1String("ybje") || field == QLatin1String("grje"))
                ASSERT_EQ(w->dw_1->store().describe(field + QStringLiteral(".Edit.DisplayOnly")), QStringLiteral("no"));
            typeKeys(w->dw_1, field, QString::fromLatin1(c.typed));
            held = w->dw_1->store().getItem(1, field);
        }
        EXPECT_EQ(exact(held), exact(c.held));
        EXPECT_EQ(texts().mid(shown), QStringList());

        const qsizetype saving = responder.boxes().size();
        const int rc = w->uf_savedata();
        EXPECT_EQ(texts().mid(saving), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        const bool kept = c.message != kTooLarge;
        EXPECT_EQ(rc, kept ? 0 : -1);
        if (kept) {
            const auto row = field == QLatin1String("je") ? stored(QStringLiteral("select je from sjsfxm"))
                                                          : stored(QStringLiteral("select %1 from sfsj").arg(field));
            ASSERT_EQ(row.size(), 1);
            EXPECT_EQ(exact(row[0][0]), exact(c.held));
        } else {
            EXPECT_EQ(count(QStringLiteral("sfsj")), 0);
        }
        delete w;
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, AmountEntryTest, ::testing::ValuesIn(testing_support::databaseEngines()),
                         [](const auto &info) { return info.param.toStdString(); });

} // namespace
