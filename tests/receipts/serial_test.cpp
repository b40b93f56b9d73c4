/*
 * Checks receipt serial numbering. serialText builds a prefix, a yyMMdd stamp and a sequence
 * zero-padded to five digits, and serialDate reads the date back only from a serial of the given
 * prefix. The parameterised SerialTest runs the four allocation functions, uf_getxlh,
 * serialAfterDateChange, uf_getxlhday and serialForRetry, against the sfsj table on each engine.
 * Every table case empties the table, stores and commits its rows, calls one function, compares
 * its serial or error, and rolls back before the next case. Further tests cover the growth to a
 * sixth sequence digit and a failing statement or connection.
 */
#include "receipts/serial.h"
#include "tests/support/database.h"

#include <gtest/gtest.h>

#include <functional>

using receipts::SerialResult;
using testing_support::TestDatabase;

namespace {

// Three consecutive days. Most cases allocate on aug5, with aug4 and aug6 as its neighbours.
const QDate aug4(2013, 8, 4);
const QDate aug5(2013, 8, 5);
const QDate aug6(2013, 8, 6);

// zf values. Stored rows are valid unless a case gives voided.
const QString valid = QStringLiteral("否");
const QString voided = QStringLiteral("是");

// One row for the fixture's store(). Only xlh, rq and zf are written.
struct Stored {
    QString xlh;
    QDate rq;
    QString zf = QStringLiteral("否");
};

// ---------------------------------------------------------------------------------------------
// The serial's text, no database

TEST(SerialText, PrefixDateAndSequencePaddedToFiveDigits)
{
    // The sequence 100000 shows that the sequence is never cut to five digits: it grows to six. An
    // invalid date gives no serial at all.
    struct Case {
        QString prefix;
        QDate date;
        qint64 sequence;
        QString expected;
    } cases[] = {
        {QStringLiteral("MZ"), aug5, 7, QStringLiteral("MZ13080500007")},
        {QString(), aug5, 7, QStringLiteral("13080500007")},
        {QStringLiteral("门诊"), QDate(2009, 1, 2), 1, QStringLiteral("门诊09010200001")},
        {QStringLiteral("MZ"), aug5, 99999, QStringLiteral("MZ13080599999")},
        {QStringLiteral("MZ"), aug5, 100000, QStringLiteral("MZ130805100000")},
        {QStringLiteral("MZ"), QDate(), 1, QString()},
    };
    for (const auto &c : cases) {
        const QString got = receipts::serialText(c.prefix, c.date, c.sequence);
        EXPECT_EQ(got, c.expected) << c.prefix.toStdString() << " " << c.sequence;
        // QString's == treats null and empty alike, so this line checks separately that an invalid
        // date gives a null serial, not an empty one.
        EXPECT_EQ(got.isNull(), c.expected.isNull());
    }
}

TEST(SerialText, DateReadBackFromASerialOfThePrefix)
{
    // Reading gives nullopt for another prefix, a text that is too short, a day that does not
    // exist such as month 13, a letter among the digits, or text that is not a serial.
    struct Case {
        QString xlh, prefix;
        std::optional<QDate> expected;
    } cases[] = {
        {QStringLiteral("MZ13080500007"), QStringLiteral("MZ"), aug5},
        {QStringLiteral("130805100000"), QString(), aug5},
        {QStringLiteral("门诊09010200001"), QStringLiteral("门诊"), QDate(2009, 1, 2)},
        {QStringLiteral("ZY13080500007"), QStringLiteral("MZ"), std::nullopt},  // another prefix
        {QStringLiteral("MZ1308"), QStringLiteral("MZ"), std::nullopt},         // too short
        {QStringLiteral("MZ13133200001"), QStringLiteral("MZ"), std::nullopt},  // no such day
        {QStringLiteral("MZ13O80500001"), QStringLiteral("MZ"), std::nullopt},  // a letter O
        {QStringLiteral("手写001"), QString(), std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(receipts::serialDate(c.xlh, c.prefix), c.expected) << c.xlh.toStdString();
}

// ---------------------------------------------------------------------------------------------
// Allocation against the receipt table, on every engine

class SerialTest : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        db = std::make_unique<TestDatabase>(GetParam());
        ASSERT_TRUE(db->ok()) << db->error().toStdString();
        ASSERT_TRUE(db->createSchema(false)) << db->error().toStdString();
    }
    // Inserts the rows and then commits, so they survive the rollback that ends each case. An
    // ASSERT here only leaves this helper, not the test.
    void store(const QVector<Stored> &rows)
    {
        for (const auto &r : rows)
            ASSERT_EQ(db->tr().execute(QStringLiteral("insert into sfsj (xlh, rq, zf) values (?, ?, ?)"),
                                       {r.xlh, r.rq, r.zf}),
                      0)
                << db->tr().SQLErrText.toStdString();
        ASSERT_EQ(db->tr().commit(), 0);
    }
    // Fills one day with the serials prefix + date + 00001 ... 99999 in one statement.
    void fillDay(const QString &prefix, const QDate &date)
    {
        auto &tr = db->tr();
        const QString stamp = prefix + date.toString(QStringLiteral("yyMMdd"));
        // SQLite pads with substr('0000' || i, -5, 5): i = 42 gives 000042, then 00042. The server
        // engine uses generate_series and lpad to get the same five digits.
        const QString sql =
            GetParam() == QLatin1String("sqlite")
                ? QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 99999) "
                                 "insert into sfsj (xlh, rq, zf) select ? || substr('0000' || i, -5, 5), ?, '否' from n")
                : QStringLiteral("insert into sfsj (xlh, rq, zf) select ? || lpad(i::text, 5, '0'), ?, '否' "
                                 "from generate_series(1, 99999) as i");
        ASSERT_EQ(tr.execute(sql, {stamp, date}), 0) << tr.SQLErrText.toStdString();
        ASSERT_EQ(tr.commit(), 0);
    }
    std::unique_ptr<TestDatabase> db;
};

// Selects which of the four allocation functions a table case calls.
enum class Rule { NewReceipt, DateChange, NoPrefix, SaveRetry };

struct AllocationCase {
    const char *behaviour;
    QVector<Stored> stored;
    Rule rule;
    QString prefix;
    QDate date;
    QString expected; // null: no serial
    QString taken = {}; // SaveRetry: the serial another workstation stored first
};

TEST_P(SerialTest, NextFreeSerialOfTheDay)
{
    const QString mz = QStringLiteral("MZ");
    const QString zy = QStringLiteral("ZY");
    // Shorthand for a stored row that is dated aug5 and valid unless the case says otherwise.
    auto s = [](const char *xlh, QDate rq = aug5, const QString &zf = valid) {
        return Stored{QString::fromUtf8(xlh), rq, zf};
    };
    // The expected serials follow one scheme. Count the day's rows by rq, by prefix for uf_getxlh
    // or all rows for the other functions. Take count + 1, then step past any xlh already in the
    // table. With 1, 2, 3 and 5 stored, the count is 4 and candidate 5 is taken, so the result is
    // 6. With a voided 1 and a 7, the count is 2 and 3 is free. The prefix ABCDE needs 5 + 6 + 5 =
    // 16 bytes, one over the key, so it gets no serial.
    const AllocationCase cases[] = {
        {"the first receipt of a day is 00001", {s("MZ13080400001", aug4)}, Rule::NewReceipt, mz, aug5,
         QStringLiteral("MZ13080500001")},
        {"the seventh receipt follows six", {s("MZ13080500001"), s("MZ13080500002"), s("MZ13080500003"),
          s("MZ13080500004"), s("MZ13080500005"), s("MZ13080500006")},
         Rule::NewReceipt, mz, aug5, QStringLiteral("MZ13080500007")},
        {"a gap below the count is never filled, a taken candidate skipped",
         {s("MZ13080500001"), s("MZ13080500002"), s("MZ13080500003"), s("MZ13080500005")}, Rule::NewReceipt, mz,
         aug5, QStringLiteral("MZ13080500006")},
        {"voided receipts count in the day's sequence",
         {s("MZ13080500001", aug5, voided), s("MZ13080500007")}, Rule::NewReceipt, mz, aug5,
         QStringLiteral("MZ13080500003")},
        {"a receipt dated the day before with today's serial is skipped by the probe",
         {s("MZ13080500001", aug4)}, Rule::NewReceipt, mz, aug5, QStringLiteral("MZ13080500002")},
        {"an empty prefix counts every receipt of the day",
         {s("MZ13080500001"), s("ZY13080500001"), s("MZ13080400002", aug4)}, Rule::NewReceipt, QString(), aug5,
         QStringLiteral("13080500003")},
        {"two prefixes: each counts its own receipts (ZY)",
         {s("MZ13080500001"), s("MZ13080500002"), s("ZY13080500001")}, Rule::NewReceipt, zy, aug5,
         QStringLiteral("ZY13080500002")},
        {"two prefixes: each counts its own receipts (MZ)",
         {s("MZ13080500001"), s("MZ13080500002"), s("ZY13080500001")}, Rule::NewReceipt, mz, aug5,
         QStringLiteral("MZ13080500003")},
        {"a prefix differing only in case is another prefix",
         {s("mz13080500001"), s("mz13080500002")}, Rule::NewReceipt, mz, aug5, QStringLiteral("MZ13080500001")},
        {"% in the prefix is no wildcard", {s("AXB13080500001"), s("AXB13080500002")}, Rule::NewReceipt,
         QStringLiteral("A%B"), aug5, QStringLiteral("A%B13080500001")},
        {"_ in the prefix is no wildcard", {s("AbC13080500001"), s("AbC13080500002")}, Rule::NewReceipt,
         QStringLiteral("A_C"), aug5, QStringLiteral("A_C13080500001")},
        {"the escape character in the prefix matches itself", {s("A!13080500001"), s("A!X13080500001")},
         Rule::NewReceipt, QStringLiteral("A!"), aug5, QStringLiteral("A!13080500003")},
        {"a prefix of two Chinese characters fills the key exactly", {s("门诊13080500001")}, Rule::NewReceipt,
         QStringLiteral("门诊"), aug5, QStringLiteral("门诊13080500002")},
        {"a prefix of five bytes would overflow the key", {}, Rule::NewReceipt, QStringLiteral("ABCDE"), aug5,
         QString()},
        {"a prefix of five GBK bytes would overflow the key", {}, Rule::NewReceipt, QStringLiteral("门诊A"), aug5,
         QString()},
        {"no date, no serial", {}, Rule::NewReceipt, mz, QDate(), QString()},

        {"renumbering to an empty day gives 00001", {s("MZ13080400001", aug4), s("MZ13080400002", aug4)},
         Rule::DateChange, mz, aug5, QStringLiteral("MZ13080500001")},
        {"renumbering counts every receipt of the day whatever its prefix",
         {s("MZ13080500001"), s("MZ13080500002"), s("ZY13080500001")}, Rule::DateChange, mz, aug5,
         QStringLiteral("MZ13080500004")},
        {"renumbering probes like the allocation", {s("ZY13080500001"), s("MZ13080500003")}, Rule::DateChange, mz,
         aug5, QStringLiteral("MZ13080500004")},
        {"renumbering to no date gives no serial", {}, Rule::DateChange, mz, QDate(), QString()},

        {"without prefix: every receipt of the day counts", {s("MZ13080500001"), s("ZY13080500001")},
         Rule::NoPrefix, QString(), aug5, QStringLiteral("13080500003")},
        {"without prefix: a hand-typed serial of another day is skipped",
         {s("13080500001", aug6)}, Rule::NoPrefix, QString(), aug5, QStringLiteral("13080500002")},

        {"retry after the serial was stored meanwhile", {s("MZ13080500001"), s("MZ13080500002")}, Rule::SaveRetry,
         mz, aug5, QStringLiteral("MZ13080500003"), QStringLiteral("MZ13080500002")},
        {"retry keeps the date the serial carries, not the receipt date", {s("MZ13080600001", aug5)},
         Rule::SaveRetry, mz, aug5, QStringLiteral("MZ13080600002"), QStringLiteral("MZ13080600001")},
        {"retry of a hand-typed serial uses the receipt date", {s("手写1", aug5), s("MZ13080500001")},
         Rule::SaveRetry, mz, aug5, QStringLiteral("MZ13080500002"), QStringLiteral("手写1")},
    };
    // Each case starts from an empty table. store() commits the delete together with the case's
    // rows.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.behaviour);
        auto &tr = db->tr();
        ASSERT_EQ(tr.execute(QStringLiteral("delete from sfsj")), 0) << tr.SQLErrText.toStdString();
        store(c.stored);

        SerialResult got;
        switch (c.rule) {
        case Rule::NewReceipt: got = receipts::uf_getxlh(tr, c.prefix, c.date); break;
        case Rule::DateChange: got = receipts::serialAfterDateChange(tr, c.prefix, c.date); break;
        case Rule::NoPrefix: got = receipts::uf_getxlhday(tr, c.date); break;
        case Rule::SaveRetry: got = receipts::serialForRetry(tr, c.prefix, c.taken, c.date); break;
        }
        EXPECT_EQ(got.xlh, c.expected);
        // ok() must hold exactly when a serial is expected, and a failure must carry its reason.
        EXPECT_EQ(got.ok(), !c.expected.isNull());
        if (!got.ok())
            EXPECT_FALSE(got.errorText.isEmpty());
        // Discards anything the allocation did in the transaction before the next case starts.
        tr.rollback();
    }
}

TEST_P(SerialTest, SequenceGrowsToSixDigitsAfterTheDaysNinetyNineThousandNineHundredNinetyNinth)
{
    // Stores 99999 rows, sequences 00001 to 99999, under 门诊.
    fillDay(QStringLiteral("门诊"), aug5);
    auto &tr = db->tr();

    // An empty prefix counts the 99999 receipts and writes the sequence unpadded.
    SerialResult got = receipts::uf_getxlh(tr, QString(), aug5);
    // Twelve characters: six of date and the six digits of 100000.
    EXPECT_EQ(got.xlh, QStringLiteral("130805100000")) << got.errorText.toStdString();
    // serialAfterDateChange counts every row of the day whatever its prefix, so MZ also gets
    // 100000, a 14-byte serial.
    got = receipts::serialAfterDateChange(tr, QStringLiteral("MZ"), aug5);
    EXPECT_EQ(got.xlh, QStringLiteral("MZ130805100000")) << got.errorText.toStdString();

    // A prefix of four bytes leaves no room for a sixth digit in the 15-byte key.
    got = receipts::uf_getxlh(tr, QStringLiteral("门诊"), aug5);
    // 4 + 6 + 6 = 16 bytes, one over the key, so the allocation fails with a message that names
    // the serial.
    EXPECT_FALSE(got.ok()) << got.xlh.toStdString();
    EXPECT_EQ(got.errorText, QStringLiteral("业务流水号门诊130805100000超过15个字节，前缀“门诊”太长。"));
}

TEST_P(SerialTest, FailingStatementGivesNoSerial)
{
    // One row, so each allocation has something to count and to probe.
    store({{QStringLiteral("MZ13080500001"), aug5}});
    auto &tr = db->tr();
    using Allocate = std::function<SerialResult()>;
    // Four lambdas over the same transaction, one per allocation rule, so both failure loops call
    // the same set.
    const std::pair<const char *, Allocate> rules[] = {
        {"new receipt", [&] { return receipts::uf_getxlh(tr, QStringLiteral("MZ"), aug5); }},
        {"date change", [&] { return receipts::serialAfterDateChange(tr, QStringLiteral("MZ"), aug5); }},
        {"no prefix", [&] { return receipts::uf_getxlhday(tr, aug5); }},
        {"save retry", [&] { return receipts::serialForRetry(tr, QStringLiteral("MZ"), QStringLiteral("MZ13080500001"), aug5); }},
    };

    // The table is gone.
    ASSERT_EQ(tr.execute(QStringLiteral("alter table sfsj rename to sfsj_old")), 0) << tr.SQLErrText.toStdString();
    for (const auto &[name, allocate] : rules) {
        SCOPED_TRACE(name);
        const SerialResult got = allocate();
        EXPECT_TRUE(got.xlh.isNull()) << got.xlh.toStdString();
        EXPECT_FALSE(got.errorText.isEmpty());
        // The error text is the transaction's own SQL error.
        EXPECT_EQ(got.errorText, tr.SQLErrText);
        tr.rollback();
        // The rollback undid the rename as well, so the table is renamed again before the next
        // rule.
        ASSERT_EQ(tr.execute(QStringLiteral("alter table sfsj rename to sfsj_old")), 0) << tr.SQLErrText.toStdString();
    }
    // Restores the table before the connection test.
    tr.rollback();

    // The connection is gone.
    ASSERT_TRUE(receipts::uf_getxlh(tr, QStringLiteral("MZ"), aug5).ok());
    tr.disconnect();
    for (const auto &[name, allocate] : rules) {
        SCOPED_TRACE(name);
        const SerialResult got = allocate();
        EXPECT_TRUE(got.xlh.isNull()) << got.xlh.toStdString();
        // Only a null serial and some error text are required here. The text is not compared with
        // SQLErrText.
        EXPECT_FALSE(got.errorText.isEmpty());
    }
}

// Runs the suite once for each engine from databaseEngines(), named after the engine string.
INSTANTIATE_TEST_SUITE_P(Engines, SerialTest, ::testing::ValuesIn(testing_support::databaseEngines()),
                         [](const auto &info) { return info.param.toStdString(); });

} // namespace
