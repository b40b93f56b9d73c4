// What the receipt browser does with search criteria and receipts a user would not expect to
// work: no message box it was not told to show, the receipt it lands on, and the stored receipts
// untouched.
#include "browser_test_support.h"

#include "receipt_admin/receipt_find.h"

using namespace browser_testing;

namespace {

class BrowserBadInputTest : public BrowserTest {
protected:
    QList<QVariantList> storedReceipts() { return stored(QStringLiteral("select xlh, rq, zf, xm from sfsj order by xlh")); }
};

TEST_P(BrowserBadInputTest, SearchCriteriaNeverChangeAReceiptAndLandWhereTheyMatch)
{
    const QDate d1 = testDay().addDays(-3);
    storeReceipt(QStringLiteral("B001"), d1);
    storeReceipt(QStringLiteral("B'02"), d1);
    storeReceipt(QStringLiteral("B\\03"), testDay());
    storeReceipt(QStringLiteral("B004"), d1.addDays(-1));
    struct Case {
        const char *name;
        QString date, serial;
        QString shown;  // the receipt shown afterwards
    };
    const QString today = testDay().toString(QStringLiteral("yyyy-MM-dd"));
    const QString day1 = d1.toString(QStringLiteral("yyyy-MM-dd"));
    const Case cases[] = {
        {"a quote in the serial", today, QStringLiteral("'"), QStringLiteral("B'02")},
        {"a backslash in the serial", day1, QStringLiteral("\\"), QStringLiteral("B\\03")},
        {"a serial text far longer than any serial", today, QString(5000, QLatin1Char('B')), QStringLiteral("B\\03")},
        {"a serial text of control characters", day1, QStringLiteral("\t\x01"), QStringLiteral("B\\03")},
        {"an expression in the serial", today, QStringLiteral("\")or(1=1)or(xlh like \""), QStringLiteral("B\\03")},
        {"a date that does not exist", QStringLiteral("2100-02-30"), QString(), QStringLiteral("B\\03")},
        {"1900-01-01 with no receipt of that day", QStringLiteral("1900-01-01"), QString(), QStringLiteral("B\\03")},
        {"a date in 2100", QStringLiteral("2100-12-31"), QString(), QStringLiteral("B\\03")},
        {"the year 0000", QStringLiteral("0000-01-01"), QString(), QStringLiteral("B\\03")},
        {"a date field of blanks with a serial", QStringLiteral("    -  -  "), QStringLiteral("001"), QStringLiteral("B001")},
    };
    w_sjgl *w = openBrowser();
    ASSERT_EQ(shownSerial(w), QStringLiteral("B\\03"));
    const auto before = storedReceipts();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        searchWith(c.date, c.serial);
        w->cb_3->click();
        EXPECT_EQ(shownSerial(w), c.shown);
        EXPECT_EQ(storedReceipts(), before);
        // The next search starts from a receipt that a match would move away from.
        w->dw_8->store().setRow(1);
    }
    EXPECT_TRUE(responder.boxes().isEmpty()) << texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(responder.pendingAnswers(), 0);
}

TEST_P(BrowserBadInputTest, VoidingASerialWithQuoteOrPatternCharactersChangesThatReceiptOnly)
{
    // Serials no entry window gives but a typed serial can: the void must reach its own row and
    // no row whose serial the text would match as a pattern.
    const QStringList serials{QStringLiteral("V'%_"), QStringLiteral("V'ab"), QStringLiteral("V\\_"), QStringLiteral("V\\x"),
                              QStringLiteral("V\"x")};
    for (const QString &xlh : serials)
        storeReceipt(xlh, testDay().addDays(-1));
    w_sjgl *w = openBrowser();
    auto flags = [&] {
        QStringList out;
        for (const QString &xlh : serials)
            out << stored(QStringLiteral("select zf from sfsj where xlh = ?"), {xlh}).value(0).value(0).toString();
        return out;
    };
    QStringList expected = flags();
    ASSERT_EQ(expected, QStringList(serials.size(), QStringLiteral("否")));
    for (int i = 0; i < serials.size(); i += 2) {
        SCOPED_TRACE(serials[i].toStdString());
        const long row = receipt_admin::rowOfSerial(w->dw_8->store(), serials[i]);
        ASSERT_GT(row, 0);
        w->dw_8->store().setRow(row);
        ASSERT_EQ(w->uf_setdisplay(), 0);
        w->uf_ifzf();
        ASSERT_EQ(shownSerial(w), serials[i]);
        responder.answer(1);
        const qsizetype shown = responder.boxes().size();
        w->cb_2->click();
        ASSERT_EQ(responder.boxes().size(), shown + 2);
        EXPECT_EQ(responder.boxes().last().text, QStringLiteral("您已成功完成收据的作废操作！"));
        expected[i] = QStringLiteral("是");
        EXPECT_EQ(flags(), expected);
        EXPECT_EQ(w->cb_2->text(), QStringLiteral("取消作废"));
    }
    EXPECT_EQ(count(QStringLiteral("sfsj")), serials.size());
}

INSTANTIATE_TEST_SUITE_P(Engines, BrowserBadInputTest, ::testing::ValuesIn(testing_support::databaseEngines()),
                         [](const auto &info) { return info.param.toStdString(); });

} // namespace
