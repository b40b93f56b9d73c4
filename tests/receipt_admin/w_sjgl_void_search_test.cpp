#include "browser_test_support.h"

using namespace browser_testing;

namespace {

class VoidTest : public BrowserTest {
public:
    QString storedFlag(const QString &xlh)
    {
        const auto rows = stored(QStringLiteral("select zf from sfsj where xlh = ?"), {xlh});
        return rows.isEmpty() ? QStringLiteral("<none>") : rows[0].value(0).toString();
    }
};

TEST_P(VoidTest, VoidAndRestoreAskStoreAndTurnTheCaption)
{
    storeReceipt(QStringLiteral("V1"), testDay());
    w_sjgl *w = openBrowser();
    ASSERT_EQ(shownSerial(w), QStringLiteral("V1"));

    responder.answer(2);  // No: nothing changes
    w->cb_2->click();
    ASSERT_EQ(responder.boxes().size(), 1);
    EXPECT_EQ(responder.boxes()[0].text, QStringLiteral("您确定要对当前收据进行作废处理吗？"));
    // A screen reader hears which receipt the question is about.
    EXPECT_EQ(responder.boxes()[0].spoken, QStringLiteral("您确定要对当前收据进行作废处理吗？ 业务流水号 V1"));
    EXPECT_EQ(storedFlag(QStringLiteral("V1")), QStringLiteral("否"));
    EXPECT_EQ(w->cb_2->text(), QStringLiteral("作废"));

    responder.answer(1);
    w->cb_2->click();
    ASSERT_EQ(responder.boxes().size(), 3);
    EXPECT_EQ(responder.boxes()[2].title, QStringLiteral("操作提示"));
    EXPECT_EQ(responder.boxes()[2].text, QStringLiteral("您已成功完成收据的作废操作！"));
    EXPECT_EQ(storedFlag(QStringLiteral("V1")), QStringLiteral("是"));
    EXPECT_EQ(w->cb_2->text(), QStringLiteral("取消作废"));
    EXPECT_EQ(w->dw_1->store().getItemString(1, QStringLiteral("zf")), QStringLiteral("是"));

    responder.answer(1);
    w->cb_2->click();
    ASSERT_EQ(responder.boxes().size(), 5);
    EXPECT_EQ(responder.boxes()[3].text, QStringLiteral("您确定要对当前收据进行作取消废处理吗？"));
    EXPECT_EQ(responder.boxes()[3].spoken, QStringLiteral("您确定要对当前收据进行作取消废处理吗？ 业务流水号 V1"));
    EXPECT_TRUE(responder.boxes()[4].spoken.isEmpty());
    EXPECT_EQ(responder.boxes()[4].text, QStringLiteral("您已成功完成收据的取消作废操作！"));
    EXPECT_EQ(storedFlag(QStringLiteral("V1")), QStringLiteral("否"));
    EXPECT_EQ(w->cb_2->text(), QStringLiteral("作废"));

    // A null flag counts as valid.
    exec(QStringLiteral("update sfsj set zf = null where xlh = 'V1'"));
    w->cb_7->click();
    responder.answer(1);
    w->cb_2->click();
    EXPECT_EQ(responder.boxes()[5].text, QStringLiteral("您确定要对当前收据进行作废处理吗？"));
    EXPECT_EQ(storedFlag(QStringLiteral("V1")), QStringLiteral("是"));
}

TEST_P(VoidTest, AVoidTheDatabaseRefusesLeavesTheStoredFlagOnScreen)
{
    storeReceipt(QStringLiteral("V2"), testDay());
    refuse(QStringLiteral("sfsj"), QStringLiteral("update"));
    w_sjgl *w = openBrowser();
    responder.answer(1);
    w->cb_2->click();
    ASSERT_EQ(responder.boxes().size(), 2) << texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(responder.boxes()[1].title, QStringLiteral("错误提示0001"));
    EXPECT_TRUE(responder.boxes()[1].text.startsWith(QStringLiteral("更新收费单据出错："))) << responder.boxes()[1].text.toStdString();
    EXPECT_EQ(storedFlag(QStringLiteral("V2")), QStringLiteral("否"));
    expectChangedFlagKept(w, QStringLiteral("是"));
    // The next click starts from the flag the form holds: it offers to restore.
    responder.answer(2);
    w->cb_2->click();
    EXPECT_EQ(responder.boxes().last().text, QStringLiteral("您确定要对当前收据进行作取消废处理吗？"));

    // Showing the receipt again shows the stored flag, and then the void goes through.
    w->cb_7->click();
    EXPECT_EQ(w->dw_1->store().getItemString(1, QStringLiteral("zf")), QStringLiteral("否"));
    EXPECT_FALSE(stampShown(w));
    allow(QStringLiteral("sfsj"), QStringLiteral("update"));
    responder.answer(1);
    w->cb_2->click();
    EXPECT_EQ(responder.boxes().last().text, QStringLiteral("您已成功完成收据的作废操作！"));
    EXPECT_EQ(storedFlag(QStringLiteral("V2")), QStringLiteral("是"));
}

TEST_P(VoidTest, AVoidIsRefusedOnceTheAdministratorsRightIsGone)
{
    storeReceipt(QStringLiteral("V3"), testDay());
    w_sjgl *w = openBrowser();
    // Revoked by another workstation while the browser is open.
    exec(QStringLiteral("update yh set gly = '否' where yhid = '999'"));
    responder.answer(1);
    w->cb_2->click();
    ASSERT_EQ(responder.boxes().size(), 2) << texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(responder.boxes()[1].text, QStringLiteral("当前用户没有运行的权限！"));
    EXPECT_EQ(storedFlag(QStringLiteral("V3")), QStringLiteral("否"));
    EXPECT_EQ(w->dw_1->store().getItemString(1, QStringLiteral("zf")), QStringLiteral("否"));
    EXPECT_EQ(w->dw_1->store().modifiedCount(), 0);
    EXPECT_EQ(w->cb_2->text(), QStringLiteral("作废"));
}

INSTANTIATE_TEST_SUITE_P(Engines, VoidTest, ::testing::ValuesIn(testing_support::databaseEngines()),
                         [](const auto &info) { return info.param.toStdString(); });

class SearchTest : public BrowserTest {};

TEST_P(SearchTest, FindsByTheSerialWhenOneIsTypedElseByTheDate)
{
    const QDate d1 = testDay().addDays(-10);
    const QDate d2 = testDay().addDays(-5);
    storeReceipt(QStringLiteral("S2601001"), d1);
    storeReceipt(QStringLiteral("S2601002"), d1);
    storeReceipt(QStringLiteral("S2602001"), d2);
    storeReceipt(QStringLiteral("S26%_\"01"), d2);
    storeReceipt(QStringLiteral("S2603001"), testDay());
    storeReceipt(QStringLiteral("S2603002"), testDay());
    struct Case {
        const char *name;
        QString date, serial;
        QString expected;  // the receipt shown afterwards
    };
    const QString day1 = d1.toString(QStringLiteral("yyyy-MM-dd"));
    const QString today = testDay().toString(QStringLiteral("yyyy-MM-dd"));
    const Case cases[] = {
        {"date only", day1, QString(), QStringLiteral("S2601001")},
        {"date only, today", today, QStringLiteral("   "), QStringLiteral("S2603001")},
        {"serial fragment of an earlier day, today's date", today, QStringLiteral("1002"), QStringLiteral("S2601002")},
        {"serial fragment, lower case", today, QStringLiteral("s2602"), QStringLiteral("S2602001")},
        {"serial with a quote", today, QStringLiteral("\""), QStringLiteral("S26%_\"01")},
        {"percent is a plain character", today, QStringLiteral("%"), QStringLiteral("S26%_\"01")},
        {"underscore is a plain character", day1, QStringLiteral("S26_"), QStringLiteral("S26%_\"01")},
        {"a date without receipts", QStringLiteral("2001-01-01"), QString(), QStringLiteral("S26%_\"01")},
        {"no date at all, no serial", QStringLiteral("    -  -  "), QString(), QStringLiteral("S26%_\"01")},
        {"no serial matches", day1, QStringLiteral("999"), QStringLiteral("S26%_\"01")},
    };
    w_sjgl *w = openBrowser();
    ASSERT_EQ(shownSerial(w), QStringLiteral("S2603001"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        searchWith(c.date, c.serial);
        w->cb_3->click();
        EXPECT_EQ(shownSerial(w), c.expected);
        EXPECT_EQ(w->dw_8->store().getItemString(w->dw_8->store().getRow(), QStringLiteral("xlh")), shownSerial(w));
    }
    EXPECT_TRUE(responder.boxes().isEmpty()) << texts().join(QLatin1Char('|')).toStdString();
}

TEST_P(SearchTest, AFailedSearchKeepsTheCursorOnTheReceiptShown)
{
    for (const char *xlh : {"F1", "F2", "F3"})
        storeReceipt(QString::fromLatin1(xlh), testDay().addDays(-1));
    w_sjgl *w = openBrowser();
    ASSERT_EQ(shownSerial(w), QStringLiteral("F3"));
    w->cb_6->click();
    ASSERT_EQ(shownSerial(w), QStringLiteral("F2"));
    searchWith(QStringLiteral("2001-01-01"), QStringLiteral("nothing"));
    w->cb_3->click();
    EXPECT_EQ(shownSerial(w), QStringLiteral("F2"));
    w->cb_5->click();  // moves on from what the user sees
    EXPECT_EQ(shownSerial(w), QStringLiteral("F3"));
    // A cancelled dialog does nothing at all.
    storeReceipt(QStringLiteral("F0"), testDay().addDays(-1));
    responder.respond([](QDialog &d) {
        static_cast<w_cxtj2 &>(d).cb_2->click();
        return QVariant();
    });
    w->cb_3->click();
    EXPECT_EQ(w->dw_8->store().rowCount(), 3);
    EXPECT_EQ(shownSerial(w), QStringLiteral("F3"));
}

TEST_P(SearchTest, FindsReceiptsSavedAfterTheBrowserOpened)
{
    storeReceipt(QStringLiteral("N1"), testDay().addDays(-1));
    w_sjgl *w = openBrowser();
    storeReceipt(QStringLiteral("N2"), testDay().addDays(-1));
    searchWith(testDay().toString(QStringLiteral("yyyy-MM-dd")), QStringLiteral("N2"));
    w->cb_3->click();
    EXPECT_EQ(shownSerial(w), QStringLiteral("N2"));
    EXPECT_EQ(w->dw_8->store().rowCount(), 2);
}

// The serials of the browser's list, and of every stored receipt in the list's order.
QStringList listed(w_sjgl *w)
{
    QStringList out;
    const auto &list = w->dw_8->store();
    for (long r = 1; r <= list.rowCount(); ++r)
        out << list.getItemString(r, QStringLiteral("xlh"));
    return out;
}

TEST_P(SearchTest, ReceiptsAnotherWorkstationStoresAreFoundAndPagedThrough)
{
    const QDate d = testDay();
    storeReceipt(QStringLiteral("A1"), d.addDays(-2));
    // The last day's receipts with their dates written as text without milliseconds, as a
    // database filled by other means may hold them.
    for (const char *xlh : {"A2", "A3"})
        exec(QStringLiteral("insert into sfsj (xlh, rq, zf, xm) values (?, '%1 00:00:00', '否', '他人')")
                 .arg(d.addDays(-1).toString(QStringLiteral("yyyy-MM-dd"))),
             {QString::fromLatin1(xlh)});
    w_sjgl *w = openBrowser();
    ASSERT_EQ(shownSerial(w), QStringLiteral("A3"));
    const auto inListOrder = [this] {
        QStringList out;
        for (const auto &row : stored(QStringLiteral("select xlh from sfsj order by rq, xlh")))
            out << row.value(0).toString();
        return out;
    };
    const QString anyDay = QStringLiteral("2001-01-01");
    struct Case {
        const char *name;
        QString xlh;
        QDate rq;  // invalid: stored without a date
        QString date, serial;  // the search that finds it
        bool lastDays;  // caught up without reading every receipt again
        bool word = true;  // stored by a workstation that tells the others (else by another program)
    };
    const Case cases[] = {
        {"on the list's last day, by its serial", QStringLiteral("B1"), d.addDays(-1), anyDay, QStringLiteral("b1"), true},
        {"on a later day, by its date", QStringLiteral("C1"), d, d.toString(QStringLiteral("yyyy-MM-dd")), QString(), true},
        {"on a day before the list's last", QStringLiteral("E1"), d.addDays(-5), anyDay, QStringLiteral("E1"), false},
        {"without a date", QStringLiteral("N1"), QDate(), anyDay, QStringLiteral("N1"), false, false},
        {"a second one on the last day, by its date", QStringLiteral("C0"), d, d.toString(QStringLiteral("yyyy-MM-dd")), QString(), true},
        {"by a program that tells no one, by its serial", QStringLiteral("W1"), d, anyDay, QStringLiteral("W1"), true, false},
    };
    int wholeReads = 0;
    QObject::connect(&w->dw_8->store(), &platform::dataview::DataStore::rowsReset, [&] { ++wholeReads; });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.word)
            storeReceipt(c.xlh, c.rq);
        else
            exec(QStringLiteral("insert into sfsj (xlh, rq, zf, xm) values (?, ?, '否', '他人')"),
                 {c.xlh, c.rq.isValid() ? QVariant(QDateTime(c.rq, QTime(0, 0))) : QVariant()});
        wholeReads = 0;
        searchWith(c.date, c.serial);
        w->cb_3->click();
        EXPECT_EQ(shownSerial(w), c.xlh);
        if (c.lastDays)
            EXPECT_EQ(wholeReads, 0);
        const QStringList order = inListOrder();
        ASSERT_EQ(listed(w), order);
        const auto &list = w->dw_8->store();
        EXPECT_EQ(list.getItemString(list.getRow(), QStringLiteral("xlh")), c.xlh);

        // The pages run through it in the list's order.
        const long at = long(order.indexOf(c.xlh));
        if (at > 0) {
            w->cb_6->click();
            EXPECT_EQ(shownSerial(w), order[at - 1]);
            w->cb_5->click();
        }
        if (at + 1 < order.size()) {
            w->cb_5->click();
            EXPECT_EQ(shownSerial(w), order[at + 1]);
        }

        // Nothing stored since: the next search finds in the list as it is.
        const auto revision = list.revision();
        searchWith(anyDay, c.xlh);
        w->cb_3->click();
        EXPECT_EQ(shownSerial(w), c.xlh);
        EXPECT_EQ(list.revision(), revision);
    }
    EXPECT_TRUE(responder.boxes().isEmpty()) << texts().join(QLatin1Char('|')).toStdString();
}

TEST_P(SearchTest, ASearchWithNothingStoredSinceReadsNoReceiptAgain)
{
    for (const char *xlh : {"K1", "K2", "K3"})
        storeReceipt(QString::fromLatin1(xlh), testDay().addDays(-1));
    w_sjgl *w = openBrowser();
    const auto &list = w->dw_8->store();
    const auto revision = list.revision();
    searchWith(testDay().addDays(-1).toString(QStringLiteral("yyyy-MM-dd")), QString());
    w->cb_3->click();
    EXPECT_EQ(shownSerial(w), QStringLiteral("K1"));
    searchWith(QStringLiteral("2001-01-01"), QStringLiteral("k2"));
    w->cb_3->click();
    EXPECT_EQ(shownSerial(w), QStringLiteral("K2"));
    EXPECT_EQ(list.revision(), revision);

    // A voided receipt is still the same receipt in the list.
    responder.answer(1);
    w->cb_2->click();
    searchWith(QStringLiteral("2001-01-01"), QStringLiteral("K3"));
    w->cb_3->click();
    EXPECT_EQ(shownSerial(w), QStringLiteral("K3"));
    EXPECT_EQ(list.revision(), revision);
}

TEST_P(SearchTest, AListTheDatabaseCannotReadIsReportedOnceAndTheSearchStops)
{
    storeReceipt(QStringLiteral("G1"), testDay());
    w_sjgl *w = openBrowser();
    ASSERT_EQ(shownSerial(w), QStringLiteral("G1"));
    const bool heardOfSaves = sqlca.announces();
    exec(QStringLiteral("alter table sfsj rename to sfsj_away"));
    searchWith(QStringLiteral("2001-01-01"), QStringLiteral("G1"));
    w->cb_3->click();
    // One message for the failed read, and no other.
    EXPECT_EQ(responder.boxes().size(), 1) << texts().join(QLatin1Char('|')).toStdString();
    if (heardOfSaves) {
        // Nothing was stored since the list was read, as the server said: the list is not read
        // again, and the receipt it finds cannot be read.
        EXPECT_EQ(w->dw_8->store().rowCount(), 1);
        EXPECT_TRUE(responder.boxes().value(0).text.startsWith(QStringLiteral("更新收费单据出错：")));
    } else {
        EXPECT_EQ(w->dw_8->store().rowCount(), 0);
        EXPECT_EQ(shownSerial(w), QStringLiteral("G1"));
    }
}

TEST_P(SearchTest, TheDialogOpensOnTodayAndHandsBackTrimmedCriteria)
{
    w_sjgl *w = openBrowser();
    QString shownDate;
    bool focusInDate = false;
    responder.respond([&](QDialog &d) {
        auto &dialog = static_cast<w_cxtj2 &>(d);
        shownDate = dialog.em_1->text();
        focusInDate = dialog.focusWidget() == dialog.em_1;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("查询条件"));
        EXPECT_EQ(dialog.st_1->text(), QStringLiteral("日      期："));
        EXPECT_EQ(dialog.st_2->text(), QStringLiteral("收据序列号："));
        EXPECT_TRUE(dialog.cb_1->isDefault());
        dialog.cb_2->click();
        return QVariant();
    });
    w->cb_3->click();
    EXPECT_EQ(shownDate, testDay().toString(QStringLiteral("yyyy-MM-dd")));
    EXPECT_TRUE(focusInDate);

    // Enter confirms through the default button, Esc cancels.
    responder.respond([](QDialog &d) {
        auto &dialog = static_cast<w_cxtj2 &>(d);
        dialog.sle_1->setText(QStringLiteral(" 77 "));
        QTest::keyClick(dialog.sle_1, Qt::Key_Return);
        return QVariant();
    });
    const QVariant confirmed = platform::ui::openResponse<w_cxtj2>();
    ASSERT_EQ(confirmed.metaType(), QMetaType::fromType<receipt_admin::st_cxtj>());
    EXPECT_EQ(confirmed.value<receipt_admin::st_cxtj>().s_xlh, QStringLiteral("77"));
    EXPECT_EQ(confirmed.value<receipt_admin::st_cxtj>().d_bdate, testDay());
    responder.respond([](QDialog &d) {
        QTest::keyClick(&d, Qt::Key_Escape);
        return QVariant();
    });
    EXPECT_FALSE(platform::ui::openResponse<w_cxtj2>().isValid());

    const auto c = w_cxtj2::criteria(QStringLiteral("2026-02-30"), QStringLiteral("  12 3 "));
    EXPECT_EQ(c.d_bdate, QDate(1900, 1, 1));
    EXPECT_EQ(c.s_xlh, QStringLiteral("12 3"));
    EXPECT_EQ(w_cxtj2::criteria(QStringLiteral("2026-03-04"), QString()).d_bdate, QDate(2026, 3, 4));
}

INSTANTIATE_TEST_SUITE_P(Engines, SearchTest, ::testing::ValuesIn(testing_support::databaseEngines()),
                         [](const auto &info) { return info.param.toStdString(); });

} // namespace

namespace {

class FailureTest : public BrowserTest {};

TEST_P(FailureTest, AVoidWhoseCommitFailsIsRolledBackAndShowsTheStoredFlag)
{
    if (sqlite())
        GTEST_SKIP() << "SQLite has no check deferred to the commit";
    storeReceipt(QStringLiteral("K1"), testDay());
    exec(QStringLiteral("create or replace function refuse_change() returns trigger as $$ begin raise exception "
                        "'refused at commit'; end $$ language plpgsql"));
    exec(QStringLiteral("create constraint trigger refuse_at_commit after update on sfsj deferrable initially deferred "
                        "for each row execute function refuse_change()"));
    w_sjgl *w = openBrowser();
    responder.answer(1);
    w->cb_2->click();
    ASSERT_EQ(responder.boxes().size(), 2) << texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(responder.boxes()[1].title, QStringLiteral("错误提示0001"));
    EXPECT_TRUE(responder.boxes()[1].text.contains(QStringLiteral("refused at commit"))) << responder.boxes()[1].text.toStdString();
    const auto rows = stored(QStringLiteral("select zf from sfsj where xlh = 'K1'"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value(0).toString(), QStringLiteral("否"));
    expectChangedFlagKept(w, QStringLiteral("是"));
}

TEST_P(FailureTest, AFailedReadOfTheItemLinesIsReportedAndTheItemsAreStillNamed)
{
    storeWithItems(QStringLiteral("R1"), testDay(), {{QStringLiteral("西药费"), 3}, {QStringLiteral("挂号费"), 1}});
    exec(QStringLiteral("drop view sjsfxmb"));
    w_sjgl *w = openBrowser();
    ASSERT_EQ(shownSerial(w), QStringLiteral("R1"));
    // Opening reads the item lines of the receipt shown, and says once that it cannot.
    ASSERT_EQ(responder.boxes().size(), 1) << texts().join(QLatin1Char('|')).toStdString();
    for (const auto &box : responder.boxes()) {
        EXPECT_EQ(box.title, QStringLiteral("错误提示0001"));
        EXPECT_TRUE(box.text.startsWith(QStringLiteral("更新收费单据收费项目出错：select"))) << box.text.toStdString();
    }
    // The grid is blank, and the line under it names what the receipt holds.
    EXPECT_EQ(slotTexts(w).join(QString()), QString());
    EXPECT_TRUE(w->st_more->text().contains(QStringLiteral("西药费 3.00")));
    EXPECT_TRUE(w->st_more->text().contains(QStringLiteral("挂号费 1.00")));
    EXPECT_EQ(boxesOf(w), QStringLiteral("零零零零零肆零零"));
}

INSTANTIATE_TEST_SUITE_P(Engines, FailureTest, ::testing::ValuesIn(testing_support::databaseEngines()),
                         [](const auto &info) { return info.param.toStdString(); });

} // namespace
