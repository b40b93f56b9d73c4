// Serial numbers as the window gives them: a new receipt, a date edit, a serial typed by hand.
#include "w_sj_test_support.h"

#include <QPushButton>

#include <functional>

using namespace w_sj_testing;

namespace {

class SerialWindowTest : public ReceiptWindowTest {
protected:
    // Reads the serial from row 1 of the header store.
    QString xlh(w_sj *w) const { return w->dw_1->store().getItemString(1, QStringLiteral("xlh")); }
    // ASSERT_EQ on the row count stops the helper before reading rows that may not exist. Each of
    // the twelve rows must carry the same serial.
    void expectGridSerial(w_sj *w, const QString &serial)
    {
        ASSERT_EQ(w->dw_2->store().rowCount(), 12);
        for (long r = 1; r <= 12; ++r)
            EXPECT_EQ(w->dw_2->store().getItemString(r, QStringLiteral("xlh")), serial) << r;
    }
};

QDate day9() { return QDate(2026, 3, 9); }

TEST_P(SerialWindowTest, ANewReceiptTakesTheNextFreeSerialOfItsPrefixAndDay)
{
    // prefix goes into as_jqqz before the window opens. stored seeds sfsj. A null serial means the
    // test expects the error box, a null xlh and an empty grid.
    struct Case {
        const char *name;
        QString prefix;
        std::function<void(SerialWindowTest *)> stored;
        QString serial;  // null: allocation fails
    };
    const QDate d = testDay();
    const QList<Case> cases{
        {"first of the day", QString(), [](SerialWindowTest *) {}, kDay + QStringLiteral("00001")},
        {"a gap is never filled",
         QString(),
         [d](SerialWindowTest *t) {
             // Four receipts are stored, yet the result is 00006. The next number follows the
             // highest stored, not the count and not the gap at 00004.
             for (const char *s : {"00001", "00002", "00003", "00005"})
                 t->storeReceipt(kDay + QString::fromLatin1(s), d);
         },
         kDay + QStringLiteral("00006")},
        {"voided receipts count",
         QString(),
         [d](SerialWindowTest *t) {
             // Receipts stored with 是 as the third argument still take their numbers.
             t->storeReceipt(kDay + QStringLiteral("00001"), d, QStringLiteral("是"));
             t->storeReceipt(kDay + QStringLiteral("00002"), d, QStringLiteral("是"));
         },
         kDay + QStringLiteral("00003")},
        {"another prefix does not count",
         QStringLiteral("ZY"),
         [d](SerialWindowTest *t) {
             // MZ 1 and 2 and ZY 1 give ZY 2: only receipts with the window's own prefix count.
             t->storeReceipt(QStringLiteral("MZ") + kDay + QStringLiteral("00001"), d);
             t->storeReceipt(QStringLiteral("MZ") + kDay + QStringLiteral("00002"), d);
             t->storeReceipt(QStringLiteral("ZY") + kDay + QStringLiteral("00001"), d);
         },
         QStringLiteral("ZY") + kDay + QStringLiteral("00002")},
        {"% in the prefix is no wildcard",
         QStringLiteral("M%"),
         [d](SerialWindowTest *t) {
             // MZ receipts do not count for the prefix M%, which starts at 00001, so the % is
             // matched literally.
             t->storeReceipt(QStringLiteral("MZ") + kDay + QStringLiteral("00001"), d);
             t->storeReceipt(QStringLiteral("MZ") + kDay + QStringLiteral("00002"), d);
         },
         QStringLiteral("M%") + kDay + QStringLiteral("00001")},
        {"_ in the prefix is no wildcard",
         QStringLiteral("M_"),
         [d](SerialWindowTest *t) {
             // MZ00001 is ignored while M_00001 counts, giving M_ 00002.
             t->storeReceipt(QStringLiteral("MZ") + kDay + QStringLiteral("00001"), d);
             t->storeReceipt(QStringLiteral("M_") + kDay + QStringLiteral("00001"), d);
         },
         QStringLiteral("M_") + kDay + QStringLiteral("00002")},
        {"receipts of another day do not count",
         QString(),
         [d](SerialWindowTest *t) { t->storeReceipt(QStringLiteral("260304") + QStringLiteral("00001"), d.addDays(-1)); },
         kDay + QStringLiteral("00001")},
        {"after 99999 the sequence has six digits",
         QString(),
         [d](SerialWindowTest *t) {
             // Inserts 99999 rows X1 to X99999 dated on the test day. The expected 100000 shows
             // the sequence widens to six digits instead of wrapping.
             t->exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 99999) "
                                    "insert into sfsj (xlh, rq, zf) select 'X' || cast(i as varchar(10)), ?, '否' from n"),
                     {QDateTime(d, QTime(0, 0))});
         },
         kDay + QStringLiteral("100000")},
        {"a prefix too long for the key column", QStringLiteral("ABCDE"), [](SerialWindowTest *) {}, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case empties sfsj and sets the prefix before open(), because the serial is taken as
        // the window opens.
        exec(QStringLiteral("delete from sfsj"));
        as_jqqz = c.prefix;
        c.stored(this);
        const qsizetype before = responder.boxes().size();
        w_sj *w = open();
        if (c.serial.isNull()) {
            ASSERT_EQ(responder.boxes().size(), before + 1);
            EXPECT_EQ(responder.boxes().last().title, QStringLiteral("错误提示"));
            EXPECT_EQ(responder.boxes().last().text, QStringLiteral("获取系列号出错！"));
            EXPECT_TRUE(w->dw_1->store().getItem(1, QStringLiteral("xlh")).isNull());
            EXPECT_EQ(w->dw_2->store().rowCount(), 0);
        } else {
            EXPECT_EQ(responder.boxes().size(), before);
            EXPECT_EQ(xlh(w), c.serial);
            expectGridSerial(w, c.serial);
        }
        delete w;
    }
}

TEST_P(SerialWindowTest, AfterMidnightTheReceiptIsDatedAndNumberedByTheNewDay)
{
    // ad_date is a day behind. The receipt is still dated the test day and numbered from it.
    ad_date = testDay().addDays(-1);  // the frame was started the day before
    w_sj *w = open();
    EXPECT_EQ(w->dw_1->store().getItemDate(1, QStringLiteral("rq")), testDay());
    EXPECT_EQ(xlh(w), kDay + QStringLiteral("00001"));
}

TEST_P(SerialWindowTest, ADateEditRenumbersFromEveryReceiptOfTheNewDay)
{
    ai_ifrq = 1;
    as_jqqz = QStringLiteral("ZY");
    // To a day without receipts: 00001, in the form and in all twelve slots.
    w_sj *w = open();
    // zyh is given the current serial so the test can see it follow the renumbering.
    w->dw_1->store().setItem(1, QStringLiteral("zyh"), xlh(w));
    type(w->dw_1, QStringLiteral("rq"), QStringLiteral("2026-03-09"));
    ASSERT_EQ(w->dw_1->store().getItemDate(1, QStringLiteral("rq")), day9());
    const QString first = QStringLiteral("ZY26030900001");
    EXPECT_EQ(xlh(w), first);
    expectGridSerial(w, first);
    // The inpatient number held the old serial: it follows.
    EXPECT_EQ(w->dw_1->store().getItemString(1, QStringLiteral("zyh")), first);
    // The new day's count takes every prefix: two MZ receipts and one ZY make the start 4.
    storeReceipt(QStringLiteral("MZ26030900001"), day9());
    storeReceipt(QStringLiteral("MZ26030900002"), day9());
    storeReceipt(QStringLiteral("ZY26030900001"), day9());
    // zyh no longer matches the serial, so the next renumbering must leave it alone.
    w->dw_1->store().setItem(1, QStringLiteral("zyh"), QStringLiteral("Z77"));
    // Typing another day and then 03-09 again renumbers afresh, now counting the three receipts
    // stored for that day.
    type(w->dw_1, QStringLiteral("rq"), QStringLiteral("2026-03-05"));
    type(w->dw_1, QStringLiteral("rq"), QStringLiteral("2026-03-09"));
    EXPECT_EQ(xlh(w), QStringLiteral("ZY26030900004"));
    expectGridSerial(w, QStringLiteral("ZY26030900004"));
    EXPECT_EQ(w->dw_1->store().getItemString(1, QStringLiteral("zyh")), QStringLiteral("Z77"));
    EXPECT_TRUE(responder.boxes().isEmpty()) << texts().join(QLatin1Char('|')).toStdString();
    // A serial the program gave again: the save may renumber it.
    EXPECT_TRUE(w->serialAllocated());
}

TEST_P(SerialWindowTest, ATypedSerialIsTrimmedCheckedAndCarriedIntoTheSlots)
{
    ai_iflxh = 1;
    // The voided receipt S1 from the day before still blocks S1 being typed.
    storeReceipt(QStringLiteral("S1"), testDay().addDays(-1), QStringLiteral("是"));
    struct Case {
        const char *name;
        QString typed;
        QString message;  // empty: accepted
        QString serial;   // the serial afterwards
    };
    // zyh is set to the opening serial. Accepted cases expect it to take the typed serial; refused
    // cases keep the opening serial everywhere.
    const QString original = kDay + QStringLiteral("00001");
    const QList<Case> cases{
        {"blanks", QStringLiteral("   "), QStringLiteral("业务流水号不能为空！"), original},
        {"a voided receipt's serial", QStringLiteral("S1"), QStringLiteral("该业务流水号已经存在！"), original},
        {"a stored serial with blanks around", QStringLiteral("  S1 "), QStringLiteral("该业务流水号已经存在！"), original},
        {"sixteen letters", QStringLiteral("ABCDEFGHIJKLMNOP"), QStringLiteral("业务流水号不能超过15个字节！"), original},
        {"eight Chinese characters", QStringLiteral("收据一二三四五六"), QStringLiteral("业务流水号不能超过15个字节！"), original},
        {"a free serial with blanks around", QStringLiteral("  N1 "), QString(), QStringLiteral("N1")},
        {"fifteen bytes", QStringLiteral("收据一二三四五A"), QString(), QStringLiteral("收据一二三四五A")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        w_sj *w = open();
        w->dw_1->store().setItem(1, QStringLiteral("zyh"), original);
        const qsizetype before = responder.boxes().size();
        type(w->dw_1, QStringLiteral("xlh"), c.typed);
        // Moving on to xm after typing. Refused cases expect focus to stay on xm, so the error
        // does not pull the cashier back.
        w->dw_1->setColumn(QStringLiteral("xm"));
        if (c.message.isEmpty()) {
            EXPECT_EQ(responder.boxes().size(), before);
            // A typed serial that was accepted is not marked as allocated, so a later save refuses
            // it rather than renumbering it.
            EXPECT_FALSE(w->serialAllocated());
            EXPECT_EQ(w->dw_1->store().getItemString(1, QStringLiteral("zyh")), c.serial);
        } else {
            // One message; the old serial is back in the field and the cashier moves on.
            ASSERT_EQ(responder.boxes().size(), before + 1);
            EXPECT_EQ(responder.boxes()[before].title, QStringLiteral("错误提示"));
            EXPECT_EQ(responder.boxes()[before].text, c.message);
            EXPECT_EQ(w->dw_1->getColumnName(), QStringLiteral("xm"));
        }
        EXPECT_EQ(xlh(w), c.serial);
        expectGridSerial(w, c.serial);
        delete w;
    }
}

TEST_P(SerialWindowTest, ATypedSerialIsRefusedWhenItsCheckCannotRun)
{
    ai_iflxh = 1;
    w_sj *w = open();
    const QString original = xlh(w);
    // With sfsj renamed, the lookup for the typed serial cannot run. The test expects an error box
    // naming sfsj, and the opening serial kept in the form and all twelve slots.
    exec(QStringLiteral("alter table sfsj rename to sfsj_away"));
    type(w->dw_1, QStringLiteral("xlh"), QStringLiteral("N1"));
    exec(QStringLiteral("alter table sfsj_away rename to sfsj"));
    ASSERT_FALSE(responder.boxes().isEmpty());
    EXPECT_EQ(responder.boxes()[0].title, QStringLiteral("错误提示"));
    EXPECT_TRUE(responder.boxes()[0].text.contains(QStringLiteral("sfsj"))) << responder.boxes()[0].text.toStdString();
    EXPECT_EQ(xlh(w), original);
    expectGridSerial(w, original);
}

TEST_P(SerialWindowTest, NewAfterAFailedAllocationGivesACompleteReceipt)
{
    w_sj *w = open();
    // New is answered Yes while sfsj is missing. Four texts are expected, and the third is left
    // unchecked.
    exec(QStringLiteral("alter table sfsj rename to sfsj_away"));
    responder.answer(1);
    w->cb_3->click();
    // The failed reads of the form and of the print form report themselves on the way.
    ASSERT_EQ(texts().size(), 4);
    EXPECT_EQ(texts()[0], QStringLiteral("您确定要新建收据吗？"));
    EXPECT_TRUE(texts()[1].startsWith(QStringLiteral("dw_1更新收费单据出错："))) << texts()[1].toStdString();
    EXPECT_EQ(texts()[3], QStringLiteral("获取系列号出错！"));
    EXPECT_EQ(responder.boxes().last().title, QStringLiteral("错误提示"));
    // The receipt is left without a serial or settlement method, with an empty grid and all eight
    // digit boxes showing the zero character.
    EXPECT_TRUE(w->dw_1->store().getItem(1, QStringLiteral("xlh")).isNull());
    EXPECT_TRUE(w->dw_1->store().getItem(1, QStringLiteral("jsfs")).isNull());
    EXPECT_EQ(w->dw_2->store().rowCount(), 0);
    EXPECT_EQ(boxes(w), QStringLiteral("零零零零零零零零"));
    // Saving it is refused for its serial.
    EXPECT_EQ(w->uf_savedata(), -1);
    EXPECT_EQ(texts().last(), QStringLiteral("收费单据的系列号无效！"));
    exec(QStringLiteral("alter table sfsj_away rename to sfsj"));
    responder.answer(1);
    w->cb_3->click();
    EXPECT_EQ(xlh(w), kDay + QStringLiteral("00001"));
    EXPECT_EQ(w->dw_1->store().getItemString(1, QStringLiteral("jsfs")), QStringLiteral("现金"));
    expectGridSerial(w, xlh(w));
}

INSTANTIATE_TEST_SUITE_P(Engines, SerialWindowTest, ::testing::ValuesIn(testing_support::databaseEngines()),
                         [](const auto &info) { return info.param.toStdString(); });

} // namespace
