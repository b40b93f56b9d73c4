// The receipt row is written from the receipt value: every field reaches its own column, a value
// read from a row and written back changes nothing, and what the save stores reads back as the
// same receipt, renumbered or not.
#include "platform/dataview/store.h"
#include "receipts/receipt.h"
#include "receipts/receipt_save.h"
#include "receipts/serial.h"
#include "tests/support/database.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <functional>

using platform::dataview::DataStore;
using platform::dataview::Status;

namespace {

// The one day every receipt in this file is dated. The serials below are built from it.
const QDate kDay(2026, 12, 31);

// A receipt with the widest values a clinic types in every stored column.
receipts::Receipt widestReceipt(const QString &serial)
{
    receipts::Receipt r;
    r.xlh = serial;
    r.ylzl = QStringLiteral("合作医疗");
    r.shbzh = QStringLiteral("330102198001011234567890123456");
    r.blh = QStringLiteral("33010219800101123X");
    r.yylx = QStringLiteral("社区卫生服务中心");
    r.xb = QStringLiteral("女");
    r.zyks = QStringLiteral("耳鼻咽喉头颈外科");
    // zyh starts equal to the serial, so a renumbering save is expected to move it along as well.
    r.zyh = serial;
    r.xm = QStringLiteral("阿不都热依木·艾合买提");
    r.lx = QStringLiteral("住院");
    r.jsfs = QStringLiteral("城镇职工医保");
    r.shy = QStringLiteral("欧阳建国");
    r.ys = QStringLiteral("诸葛明远");
    r.sfy = QStringLiteral("司马文静");
    r.sfdw = QStringLiteral("青石县青石镇东关社区卫生服务中心");
    r.jsgs = QStringLiteral("是");
    r.zf = QStringLiteral("否");
    r.zyrq = kDay.addDays(-30);
    r.cyrq = kDay;
    r.rq = kDay;
    // Amounts with cents and up to seven digits before the point, kept exact through every write
    // and read.
    r.ybje = 899999.91;
    r.grje = 100000.08;
    r.yjje = 1000000.0;
    r.bsje = 0.0;
    const QStringList names{QStringLiteral("中药配方颗粒"), QStringLiteral("中医辨证论治"),
                            QStringLiteral("针灸推拿治疗"), QStringLiteral("一次性材料费")};
    // Names cycle through the four texts with the slot's group of four appended, and amounts rise
    // by one per slot. Slot 5, for instance, gets the second name plus "1" and 83338.33. The
    // rising amounts let the save test read lines back in slot order with order by je.
    for (int i = 0; i < receipts::kSlots; ++i)
        r.items[std::size_t(i)] = receipts::ItemRow{names[i % 4] + QString::number(i / 4), 83333.33 + i, serial};
    return r;
}

// One field of the value, its column, and a change of it.
struct FieldCase {
    // The column name as columnName() reports it. The test compares it against each column's
    // status.
    const char *column;
    // Sets one field to a value different from the one widestReceipt gives it.
    std::function<void(receipts::Receipt &)> change;
};

const QList<FieldCase> &fieldCases()
{
    using R = receipts::Receipt;
    // One case per stored field, in the order storedFields lists them. Some cases set a null
    // string, an invalid date or an empty optional, and shy gets an empty but non-null string, so
    // clearing a field is tested as well as changing it. The list is built once, on the first
    // call.
    static const QList<FieldCase> cases{
        {"xlh", [](R &r) { r.xlh = QStringLiteral("MZ2612310002"); }},
        {"ylzl", [](R &r) { r.ylzl = QStringLiteral("普通收费"); }},
        {"zyks", [](R &r) { r.zyks = QStringLiteral("内科"); }},
        {"zyh", [](R &r) { r.zyh = QString(); }},
        {"rq", [](R &r) { r.rq = kDay.addDays(-1); }},
        {"xm", [](R &r) { r.xm = QStringLiteral("张三"); }},
        {"lx", [](R &r) { r.lx = QStringLiteral("门诊"); }},
        {"zyrq", [](R &r) { r.zyrq = QDate(); }},
        {"cyrq", [](R &r) { r.cyrq = kDay.addDays(-2); }},
        {"ybje", [](R &r) { r.ybje = 0.01; }},
        {"grje", [](R &r) { r.grje = std::nullopt; }},
        {"jsfs", [](R &r) { r.jsfs = QStringLiteral("现金"); }},
        {"yjje", [](R &r) { r.yjje = 1000000.01; }},
        {"bsje", [](R &r) { r.bsje = 5.0; }},
        {"sfdw", [](R &r) { r.sfdw = QStringLiteral("青石镇卫生院"); }},
        {"shy", [](R &r) { r.shy = QString(QLatin1String("")); }},
        {"sfy", [](R &r) { r.sfy = QStringLiteral("收费员甲"); }},
        {"ys", [](R &r) { r.ys = QStringLiteral("王建国"); }},
        {"jsgs", [](R &r) { r.jsgs = QString(); }},
        {"zf", [](R &r) { r.zf = QStringLiteral("是"); }},
        {"shbzh", [](R &r) { r.shbzh = QStringLiteral("1"); }},
        {"blh", [](R &r) { r.blh = QStringLiteral("B1"); }},
        {"yylx", [](R &r) { r.yylx = QStringLiteral("乡镇卫生院"); }},
        {"xb", [](R &r) { r.xb = QStringLiteral("男"); }},
    };
    return cases;
}

// The stored fields of two receipts, side by side, for a message; equal texts when they agree.
QString storedFields(const receipts::Receipt &r)
{
    // An invalid date prints as -, so a cleared date still yields text that can be compared.
    auto date = [](const QDate &d) { return d.isValid() ? d.toString(Qt::ISODate) : QStringLiteral("-"); };
    // Amounts print with two decimals, or - when unset, so values that agree to the cent print the
    // same.
    auto amount = [](receipts::Real v) { return v ? QString::number(*v, 'f', 2) : QStringLiteral("-"); };
    QStringList f{r.xlh, r.ylzl, r.zyks, r.zyh, date(r.rq), r.xm, r.lx, date(r.zyrq), date(r.cyrq), amount(r.ybje),
                  amount(r.grje), r.jsfs, amount(r.yjje), amount(r.bsje), r.sfdw, r.shy, r.sfy, r.ys, r.jsgs, r.zf,
                  r.shbzh, r.blh, r.yylx, r.xb};
    // Joined with | so that a difference in any field shows up in the one failure message.
    return f.join(QLatin1Char('|'));
}

TEST(ReceiptRow, EveryFieldReachesItsOwnColumnAndAnUnchangedValueMarksNothing)
{
    // No transaction is set: this test only writes to and reads from the view's buffer.
    DataStore form(QStringLiteral("d_sfsj"));
    const long row = form.insertRow(0);
    const receipts::Receipt base = widestReceipt(QStringLiteral("MZ2612310001"));
    receipts::writeReceiptRow(base, form, row);
    // The widest values survive a write to the buffer and a read back from it.
    EXPECT_EQ(storedFields(receipts::readReceipt(form, nullptr, {}, row)), storedFields(base));

    for (const FieldCase &c : fieldCases()) {
        SCOPED_TRACE(c.column);
        // Clears the flags left by the previous case's restore before rq is set.
        form.resetUpdate();
        // A stored date keeps the time it was stored with when the day does not change.
        form.setItem(row, QStringLiteral("rq"), QDateTime(kDay, QTime(9, 41, 7)));
        // The second resetUpdate makes the row, time of day included, count as unmodified. The
        // write-back below must therefore leave every status as it is.
        form.resetUpdate();
        receipts::writeReceiptRow(receipts::readReceipt(form, nullptr, {}, row), form, row);
        EXPECT_EQ(form.getItemStatus(row, 0), Status::NotModified);
        EXPECT_EQ(form.getItemDateTime(row, QStringLiteral("rq")), QDateTime(kDay, QTime(9, 41, 7)));

        // Starts from what the row holds now, so only the case's own change differs from it.
        receipts::Receipt changed = receipts::readReceipt(form, nullptr, {}, row);
        c.change(changed);
        receipts::writeReceiptRow(changed, form, row);
        // Each column must be DataModified exactly when it is the changed field's column. A change
        // reaches its own column and marks no other.
        for (int col = 1; col <= form.columnCount(); ++col)
            EXPECT_EQ(form.getItemStatus(row, col) == Status::DataModified, form.columnName(col) == QLatin1String(c.column))
                << form.columnName(col).toStdString();
        EXPECT_EQ(storedFields(receipts::readReceipt(form, nullptr, {}, row)), storedFields(changed));
        // Restores the widest values for the next case.
        receipts::writeReceiptRow(base, form, row);
    }
}

class ReceiptWriteTest : public ::testing::TestWithParam<QString> {};

TEST_P(ReceiptWriteTest, WhatTheSaveStoresReadsBackAsTheSameReceiptRenumberedOrNot)
{
    testing_support::TestDatabase db(GetParam());
    ASSERT_TRUE(db.ok()) << db.error().toStdString();
    ASSERT_TRUE(db.createSchema(false)) << db.error().toStdString();
    // Sequences 1 and 2 of kDay under prefix 门诊. Four bytes of prefix, six of date and five of
    // sequence fill the 15-byte key exactly.
    const QString first = receipts::serialText(QStringLiteral("门诊"), kDay, 1);
    const QString second = receipts::serialText(QStringLiteral("门诊"), kDay, 2);

    // Another workstation stored the first serial of the day after this one took it.
    ASSERT_EQ(db.tr().execute(QStringLiteral("insert into sfsj (xlh, rq, xm, zf) values (?, ?, ?, '否')"),
                              {first, QDateTime(kDay, QTime(0, 0)), QStringLiteral("对手")}),
              0)
        << db.tr().SQLErrText.toStdString();
    // Committed so the competing row is visible to the save's own statements.
    ASSERT_EQ(db.tr().commit(), 0);

    DataStore form(QStringLiteral("d_sfsj")), grid(QStringLiteral("d_retrievesfsjsfxm")),
        items(QStringLiteral("d_listsfsjxm"));
    for (DataStore *s : {&form, &grid, &items}) {
        s->setTransaction(&db.tr());
        s->dbErrorHandler = [](const platform::dataview::DbError &) { return 1; };
    }
    form.insertRow(0);
    // Every slot's grid row carries the first serial, the one already taken.
    for (int r = 0; r < receipts::kSlots; ++r)
        grid.setItem(grid.insertRow(0), QStringLiteral("xlh"), first);
    receipts::Receipt receipt = widestReceipt(first);
    // The save stores the shares as the form's fields show them.
    receipt.grje = 100000.084;

    const receipts::WriteResult written =
        receipts::writeReceipt(db.tr(), receipt, form, items, QStringLiteral("门诊"), true, &grid);
    ASSERT_EQ(written.outcome, receipts::WriteOutcome::Stored) << written.error.toStdString();
    EXPECT_EQ(written.serial, second);
    // Two attempts: one with the serial as given, then one with the next free serial.
    EXPECT_EQ(written.attempts, 2);

    // The value ends as stored: its serial, the inpatient number that was its serial and every
    // slot renumbered, the share rounded; the grid shows the new serial too.
    receipts::Receipt expected = widestReceipt(second);
    // Matches widestReceipt's value. storedFields compares shares to the cent.
    expected.grje = 100000.08;
    EXPECT_EQ(storedFields(receipt), storedFields(expected));
    for (const receipts::ItemRow &slot : receipt.items)
        EXPECT_EQ(slot.xlh, second);
    for (long r = 1; r <= grid.rowCount(); ++r)
        EXPECT_EQ(grid.getItemString(r, QStringLiteral("xlh")), second);

    // A fresh view on the same transaction, so the check reads the database and not the saving
    // view's buffer.
    DataStore stored(QStringLiteral("d_sfsj"));
    stored.setTransaction(&db.tr());
    // Exactly one receipt row exists under the new serial.
    ASSERT_EQ(stored.retrieve({second}), 1);
    EXPECT_EQ(storedFields(receipts::readReceipt(stored, nullptr, {}, 1)), storedFields(expected));
    // Ordered by je, which widestReceipt makes rise with the slot index, so line i is slot i.
    const QList<QVariantList> lines =
        db.rows(QStringLiteral("select sfxm2, je from sjsfxm where xlh = ? order by je"), {second});
    ASSERT_EQ(lines.size(), receipts::kSlots);
    for (int i = 0; i < receipts::kSlots; ++i) {
        EXPECT_EQ(lines[i].value(0).toString(), expected.items[std::size_t(i)].sfxm2);
        EXPECT_DOUBLE_EQ(lines[i].value(1).toDouble(), *expected.items[std::size_t(i)].je);
    }
    // Nothing remains under the first serial: the competing row had no lines, and the collided
    // attempt left none.
    EXPECT_EQ(db.count(QStringLiteral("sjsfxm"), QStringLiteral("xlh = ?"), {first}), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, ReceiptWriteTest, ::testing::ValuesIn(testing_support::databaseEngines()),
                         [](const auto &info) { return info.param.toStdString(); });

} // namespace
