#include "receipt_admin/item_slots.h"
#include "receipt_admin/receipt_find.h"

#include "platform/dataview/store.h"

#include <gtest/gtest.h>

using namespace receipt_admin;
using platform::dataview::DataStore;

namespace {

// A list as d_listsj holds it: serial and date, in list order.
std::unique_ptr<DataStore> listOf(const QList<std::pair<QString, QDate>> &rows)
{
    auto list = std::make_unique<DataStore>(QStringLiteral("d_listsj"));
    for (const auto &[xlh, rq] : rows) {
        const long r = list->insertRow(0);
        list->setItem(r, QStringLiteral("xlh"), xlh);
        list->setItem(r, QStringLiteral("rq"), rq.isValid() ? QVariant(QDateTime(rq, QTime(0, 0))) : QVariant());
    }
    return list;
}

TEST(ReceiptFind, SerialTextWinsOverTheDateAndIsMatchedLiterally)
{
    const QDate d1(2026, 3, 1), d2(2026, 3, 2);
    const auto list = listOf({{QStringLiteral("x\"y%z_w"), QDate()},
                              {QStringLiteral("A2603010001"), d1},
                              {QStringLiteral("A2603010002"), d1},
                              {QStringLiteral("A2603020001"), d2},
                              {QStringLiteral("b2603020002"), d2}});
    struct Case {
        const char *name;
        st_cxtj criteria;
        long row;
    };
    const Case cases[] = {
        {"date only", {d2, {}}, 4},
        {"date without receipts", {QDate(1900, 1, 1), {}}, 0},
        {"fragment beats the date", {d2, QStringLiteral("10002")}, 3},
        {"case does not matter", {d1, QStringLiteral("B26")}, 5},
        {"quote", {d1, QStringLiteral("\"")}, 1},
        {"percent", {d1, QStringLiteral("%")}, 1},
        {"underscore is no wildcard", {d1, QStringLiteral("A_6")}, 0},
        {"percent is no wildcard", {d1, QStringLiteral("A%1")}, 0},
        {"no match", {d1, QStringLiteral("999")}, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(findReceipt(*list, c.criteria), c.row) << c.name;
    EXPECT_EQ(rowOfSerial(*list, QStringLiteral("A2603020001")), 4);
    EXPECT_EQ(rowOfSerial(*list, QStringLiteral("A260302000")), 0);
    EXPECT_EQ(rowOfSerial(*list, QString()), 0);
    EXPECT_EQ(firstOfDay(*listOf({}), d1), 0);
}

TEST(ReceiptFind, FirstOfADayInAListInDateOrder)
{
    // Undated receipts at either end, as the two engines place them.
    QList<std::pair<QString, QDate>> rows{{QStringLiteral("n1"), QDate()}};
    const QDate first(2026, 1, 1);
    for (int day = 0; day < 40; day += 3)
        for (int k = 0; k < 1 + day % 4; ++k)
            rows.append({QStringLiteral("r%1-%2").arg(day).arg(k), first.addDays(day)});
    rows.append({QStringLiteral("n2"), QDate()});
    const auto list = listOf(rows);
    for (int day = -1; day < 42; ++day) {
        long expected = 0;
        for (long r = 1; r <= long(rows.size()); ++r)
            if (rows[int(r - 1)].second == first.addDays(day)) {
                expected = r;
                break;
            }
        EXPECT_EQ(firstOfDay(*list, first.addDays(day)), expected) << day;
    }
    EXPECT_EQ(firstOfDay(*listOf({{QStringLiteral("n"), QDate()}}), first), 0);
}

ItemLine line(const char *category, const char *name, double je)
{
    return {category ? QString::fromUtf8(category) : QString(), QString::fromUtf8(name), je};
}

TEST(ItemSlots, KthItemOfCategoryCGoesToRowKMinus1Times4PlusC)
{
    const auto placed = placeItems({line("医药费", "a", 1), line("医药费", "b", 2), line("其他", "c", 3),
                                    line("治疗费", "d", 4), line("医药费", "e", 5), line("医药费", "f", 6),
                                    line("诊查费", "g", 7), line(nullptr, "h", 8), line("材料", "i", 9)});
    const std::map<int, QString> expected{{1, "a"}, {5, "b"}, {9, "e"}, {4, "c"}, {3, "d"}, {2, "g"}};
    for (int row = 1; row <= 12; ++row) {
        const auto &slot = placed.places[std::size_t(row - 1)];
        const auto it = expected.find(row);
        if (it == expected.end()) {
            EXPECT_FALSE(slot.has_value()) << row;
        } else {
            ASSERT_TRUE(slot.has_value()) << row;
            EXPECT_EQ(slot->sfxm2, it->second) << row;
        }
    }
    ASSERT_EQ(placed.unplaced.size(), 3u);
    EXPECT_EQ(placed.unplaced[0].sfxm2, QStringLiteral("f"));
    EXPECT_EQ(placed.unplaced[1].sfxm2, QStringLiteral("h"));
    EXPECT_EQ(placed.unplaced[2].sfxm2, QStringLiteral("i"));
}

TEST(ItemSlots, StoredLinesWithoutACategoryRowAreMissingAndNamed)
{
    const std::vector<ItemLine> stored{line(nullptr, "西药费", 1), line(nullptr, "旧项目", 2.5), line(nullptr, "挂号费", 1)};
    const std::vector<ItemLine> shown{line("医药费", "西药费", 1), line("诊查费", "挂号费", 1)};
    const auto missing = missingFrom(stored, shown);
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing[0].sfxm2, QStringLiteral("旧项目"));
    EXPECT_TRUE(missingFrom(stored, {line("医药费", "西药费", 1), line("其他", "旧项目", 2.5), line("诊查费", "挂号费", 1)}).empty());
    EXPECT_EQ(unplacedText({}), QString());
    EXPECT_EQ(unplacedText({line(nullptr, "旧项目", 2.5), ItemLine{{}, QStringLiteral("无价"), std::nullopt}}),
              QStringLiteral("另有未能显示在上表中的收费项目：旧项目 2.50；无价 （无金额）"));
}

} // namespace
