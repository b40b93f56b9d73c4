#include "dataedit/key_filter.h"
#include "platform/dataview/definition.h"
#include "platform/dataview/store.h"
#include "tests/support/database.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <gtest/gtest.h>

#include <memory>

using platform::dataview::DataStore;
using platform::dataview::ViewDef;

namespace {

// A view of the given key columns (each "name type") and one plain column after them.
std::unique_ptr<DataStore> storeWithKeys(const QStringList &keys)
{
    QString text = QStringLiteral("view t layout=grid units=layout\n"
                                  "table select=\"select 1\" updatetable=t updatewhere=key\n");
    for (const QString &k : keys)
        text += QStringLiteral("column %1 type=%2 key update\n").arg(k.section(u' ', 0, 0), k.section(u' ', 1, 1));
    text += QStringLiteral("column bz type=char(50) update\n");
    auto def = std::make_shared<ViewDef>();
    QString error;
    EXPECT_TRUE(platform::dataview::parseViewDefinition(text, def.get(), &error)) << error.toStdString();
    auto store = std::make_unique<DataStore>();
    store->setDefinition(def);
    return store;
}

} // namespace

TEST(KeyColumns, AreTheKeyColumnsInViewOrderWithTheirTypeTexts)
{
    auto store = storeWithKeys({QStringLiteral("ylzl char(20)"), QStringLiteral("lx char(10)"), QStringLiteral("n decimal(2)")});
    const QList<st_colkey> keys = dataedit::keyColumns(*store);
    ASSERT_EQ(keys.size(), 3);
    EXPECT_EQ(keys[0].s_key, QStringLiteral("ylzl"));
    EXPECT_EQ(keys[0].s_keytype, QStringLiteral("char(20)"));
    EXPECT_EQ(keys[1].s_key, QStringLiteral("lx"));
    EXPECT_EQ(keys[2].s_keytype, QStringLiteral("decimal(2)"));
    for (const st_colkey &k : keys)
        EXPECT_TRUE(k.s_values.isEmpty());
    EXPECT_TRUE(dataedit::keyColumns(*storeWithKeys({})).isEmpty());
}

TEST(KeyFilter, SelectsItsOwnRowForEveryTypeAndNumberOfKeys)
{
    struct Case {
        const char *what;
        QStringList keys;              // "name type"
        QList<QVariantList> rows;      // key values per row; the filter is made from row 2
        QString filter;                // expected text
        QStringList values;            // expected s_values
    };
    const QDate d(2024, 1, 5);
    const Case cases[] = {
        {"one char key", {QStringLiteral("jsfs char(20)")},
         {{QStringLiteral("银行卡")}, {QStringLiteral("现金")}, {QStringLiteral("现金卡")}},
         QStringLiteral("(jsfs = '现金') "), {QStringLiteral("现金")}},
        {"two char keys", {QStringLiteral("ylzl char(20)"), QStringLiteral("lx char(10)")},
         {{QStringLiteral("合作医疗"), QStringLiteral("住院")}, {QStringLiteral("合作医疗"), QStringLiteral("门诊")},
          {QStringLiteral("普通收费"), QStringLiteral("门诊")}},
         QStringLiteral("(ylzl = '合作医疗') and(lx = '门诊')"), {QStringLiteral("合作医疗"), QStringLiteral("门诊")}},
        {"three char keys", {QStringLiteral("ylzl char(20)"), QStringLiteral("lx char(10)"), QStringLiteral("sfxm2 char(30)")},
         {{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("d")}, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")},
          {QStringLiteral("a"), QStringLiteral("x"), QStringLiteral("c")}},
         QStringLiteral("(ylzl = 'a') and(lx = 'b')and(sfxm2 = 'c')"),
         {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}},
        {"quote and tilde in a value", {QStringLiteral("ys char(20)")},
         {{QStringLiteral("O'Brien")}, {QStringLiteral("O'Neil ~x~'")}, {QStringLiteral("O")}},
         QStringLiteral("(ys = 'O~'Neil ~~x~~~'') "), {QStringLiteral("O'Neil ~x~'")}},
        {"number key", {QStringLiteral("n number")}, {{1.5}, {2.25}, {3.0}}, QStringLiteral("(n = 2.25) "), {QStringLiteral("2.25")}},
        {"long key", {QStringLiteral("n long")}, {{qint64(7)}, {qint64(-12)}, {qint64(8)}}, QStringLiteral("(n = -12) "), {QStringLiteral("-12")}},
        {"whole number key past 2^53", {QStringLiteral("n number")},
         {{5.0440315826549544e16}, {5.0440315826549552e16}, {5.044031582654956e16}},
         QStringLiteral("(n = 50440315826549552) "), {QStringLiteral("50440315826549552")}},
        {"huge number key", {QStringLiteral("n number")}, {{1e185}, {1.9035985662552932e+185}, {2e185}},
         QStringLiteral("(n = 1.9035985662552932e+185) "), {QStringLiteral("1.9035985662552932e+185")}},
        {"real key", {QStringLiteral("n real")}, {{0.1}, {0.85}, {0.3}}, QStringLiteral("(n = 0.85) "), {QStringLiteral("0.85")}},
        {"decimal key with places", {QStringLiteral("n decimal(2)")}, {{1.0}, {12.5}, {3.0}}, QStringLiteral("(n = 12.5) "), {QStringLiteral("12.5")}},
        {"date key", {QStringLiteral("d date")}, {{d.addDays(-1)}, {d}, {d.addDays(1)}},
         QStringLiteral("(d = date('2024-01-05')) "), {QStringLiteral("2024-01-05")}},
        {"datetime key", {QStringLiteral("t datetime")},
         {{QDateTime(d, QTime(8, 0))}, {QDateTime(d, QTime(9, 30, 5))}, {QDateTime(d.addDays(1), QTime(9, 30, 5))}},
         QStringLiteral("(t = datetime('2024-01-05 09:30:05')) "), {QStringLiteral("2024-01-05 09:30:05")}},
        {"time key", {QStringLiteral("t time")}, {{QTime(8, 0)}, {QTime(17, 4, 9)}, {QTime(17, 4, 10)}},
         QStringLiteral("(string(t, 'hh:mm:ss') = '17:04:09') "), {QStringLiteral("17:04:09")}},
        {"datetime key with milliseconds among others of its second", {QStringLiteral("t datetime")},
         {{QDateTime(d, QTime(9, 30, 5))}, {QDateTime(d, QTime(9, 30, 5, 250))}, {QDateTime(d, QTime(9, 30, 5, 500))}},
         QStringLiteral("(t = datetime('2024-01-05 09:30:05.250')) "), {QStringLiteral("2024-01-05 09:30:05.250")}},
        {"datetime key on the second beside others with milliseconds", {QStringLiteral("t datetime")},
         {{QDateTime(d, QTime(9, 30, 5, 1))}, {QDateTime(d, QTime(9, 30, 5))}, {QDateTime(d, QTime(9, 30, 4, 999))}},
         QStringLiteral("(t = datetime('2024-01-05 09:30:05')) "), {QStringLiteral("2024-01-05 09:30:05")}},
        {"time key with milliseconds", {QStringLiteral("t time")},
         {{QTime(17, 4, 9)}, {QTime(17, 4, 9, 7)}, {QTime(17, 4, 9, 70)}},
         QStringLiteral("(string(t, 'hh:mm:ss.fff') = '17:04:09.007') "), {QStringLiteral("17:04:09.007")}},
        {"char and number keys", {QStringLiteral("ks char(20)"), QStringLiteral("n long")},
         {{QStringLiteral("内科"), qint64(1)}, {QStringLiteral("内科"), qint64(2)}, {QStringLiteral("外科"), qint64(2)}},
         QStringLiteral("(ks = '内科') and(n = 2)"), {QStringLiteral("内科"), QStringLiteral("2")}},
        {"null first key keeps the others", {QStringLiteral("ylzl char(20)"), QStringLiteral("lx char(10)")},
         {{QStringLiteral("a"), QStringLiteral("门诊")}, {QVariant(), QStringLiteral("门诊")}, {QVariant(), QStringLiteral("住院")}},
         QStringLiteral("(isnull(ylzl)) and(lx = '门诊')"), {QString(), QStringLiteral("门诊")}},
        {"null last key keeps the others", {QStringLiteral("ylzl char(20)"), QStringLiteral("lx char(10)")},
         {{QStringLiteral("a"), QStringLiteral("门诊")}, {QStringLiteral("a"), QVariant()}, {QStringLiteral("b"), QVariant()}},
         QStringLiteral("(ylzl = 'a') and(isnull(lx))"), {QStringLiteral("a"), QString()}},
        {"empty text is no null", {QStringLiteral("bz2 char(20)")}, {{QVariant()}, {QStringLiteral("")}, {QStringLiteral(" ")}},
         QStringLiteral("(bz2 = '') "), {QString()}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto store = storeWithKeys(c.keys);
        for (const QVariantList &values : c.rows) {
            const long row = store->insertRow(0);
            for (int k = 0; k < values.size(); ++k)
                ASSERT_EQ(store->setItem(row, k + 1, values[k]), 1);
        }
        QList<st_colkey> keys = dataedit::keyColumns(*store);
        const QString filter = dataedit::keyFilter(keys, *store, 2);
        EXPECT_EQ(filter, c.filter);
        for (int k = 0; k < keys.size(); ++k)
            EXPECT_EQ(keys[k].s_values, c.values.value(k)) << k;
        // The text selects exactly the row it was made from.
        ASSERT_EQ(store->setFilter(filter), 1) << filter.toStdString();
        store->filter();
        ASSERT_EQ(store->rowCount(), 1) << filter.toStdString();
        EXPECT_EQ(store->getItem(1, 1), c.rows[1][0]);
        if (c.rows[1].size() > 1)
            EXPECT_EQ(store->getItem(1, 2), c.rows[1][1]);
    }
}

TEST(KeyFilter, IsEmptyWithoutACurrentRowOrWithoutKeys)
{
    auto store = storeWithKeys({QStringLiteral("jsfs char(20)")});
    QList<st_colkey> keys = dataedit::keyColumns(*store);
    EXPECT_EQ(dataedit::keyFilter(keys, *store, 0), QString());
    EXPECT_EQ(dataedit::keyFilter(keys, *store, 1), QString());
    store->insertRow(0);
    store->setItem(1, 1, QStringLiteral("现金"));
    QList<st_colkey> none;
    EXPECT_EQ(dataedit::keyFilter(none, *store, 1), QString());
    EXPECT_TRUE(keys[0].s_values.isEmpty());
    EXPECT_EQ(dataedit::keyFilter(keys, *store, 1), QStringLiteral("(jsfs = '现金') "));
}
