#include "receipts/receipt_amounts.h"

#include "platform/text/gbk.h"
#include "tests/support/database.h"

#include <gtest/gtest.h>

#include <limits>

using namespace receipts;

namespace {

const Real none = std::nullopt;
const QString hzyl = QStringLiteral("合作医疗");
const QString mz = QStringLiteral("门诊");
const QString zy = QStringLiteral("住院");

// Item names of the lookups below.
const QString xiyao = QStringLiteral("西药费");   // per-item ratio 0.9 (门诊), 0.2 (住院)
const QString zhiliao = QStringLiteral("治疗费"); // in no list: an ordinary item without ratio
const QString zifei = QStringLiteral("自费药");   // self-paid, with a per-item ratio 0.5 as well
const QString jiancha = QStringLiteral("检查费"); // per-item ratio exactly 1
const QString chuangwei = QStringLiteral("床位费"); // ifzf empty; per-item ratio exactly 0
const QString cailiao = QStringLiteral("材料费"); // per-item ratio empty
const QString guahao = QStringLiteral("挂号费");  // ifzf 1.5, cut to 1: self-paid

AmountInputs receipt(std::optional<GeneralRatio> ratio, QVector<ItemRow> items)
{
    AmountInputs in;
    in.ylzl = hzyl;
    in.lx = mz;
    in.items = std::move(items);
    in.chargeItems = {{xiyao, 0.0}, {jiancha, 0.0}, {zifei, 1.0}, {chuangwei, none}, {guahao, 1.5}};
    in.itemRatios = {
        {hzyl, mz, xiyao, 0.9},  {hzyl, zy, xiyao, 0.2}, {hzyl, mz, zifei, 0.5},
        {hzyl, mz, jiancha, 1.0}, {hzyl, mz, chuangwei, 0.0}, {hzyl, mz, cailiao, none},
    };
    in.ratio = ratio;
    in.decimals = 2;
    return in;
}

GeneralRatio ratio(Real qfx, Real bxbl, Real ifxg = 0.0) { return GeneralRatio{qfx, bxbl, ifxg}; }

AmountInputs inDepartment(AmountInputs in, const QString &zyks, std::optional<Department> row)
{
    in.zyks = zyks;
    in.department = row;
    return in;
}

AmountInputs withDecimals(AmountInputs in, int decimals)
{
    in.decimals = decimals;
    return in;
}

AmountInputs withVisit(AmountInputs in, const QString &lx)
{
    in.lx = lx;
    return in;
}

const QString neike = QStringLiteral("内科");

struct AmountCase {
    const char *behaviour;
    AmountInputs in;
    double a;     // total before rounding
    Real z;       // personal share before rounding
    double total; // rounded
    Real ybje;
    Real grje;    // yjje always equals it
    QString boxes;
    bool editable = false;
};

std::vector<AmountCase> amountCases()
{
    return {
        // The worked examples.
        {"deductible: self-paid, deductible and (1 - B) of the rest",
         receipt(ratio(50.0, 0.8), {{zhiliao, 300.0}, {zifei, 100.0}}), 400, 200.0, 400, 200.0, 200.0,
         QStringLiteral("零零零肆零零零零")},
        {"no deductible: per-item ratios, B for the rest, self-paid in full",
         receipt(ratio(0.0, 0.7), {{xiyao, 100.0}, {zhiliao, 200.0}, {zifei, 50.0}}), 350, 120.0, 350, 230.0, 120.0,
         QStringLiteral("零零零叁伍零零零")},
        {"within the deductible the patient pays everything", receipt(ratio(500.0, 0.8), {{zhiliao, 300.0}}), 300,
         300.0, 300, 0.0, 300.0, QStringLiteral("零零零叁零零零零")},
        {"department subsidy covers part",
         inDepartment(receipt(ratio(0.0, 0.5), {{zhiliao, 70.0}, {jiancha, 30.0}}), neike, Department{0.0, 80.0}),
         100, 20.0, 100, 80.0, 20.0, QStringLiteral("零零零壹零零零零")},
        {"department subsidy covers all",
         inDepartment(receipt(ratio(0.0, 0.5), {{zhiliao, 60.0}}), neike, Department{0.0, 80.0}), 60, 0.0, 60, 60.0,
         0.0, QStringLiteral("零零零零陆零零零")},
        {"department subsidy, self-paid items on top",
         inDepartment(receipt(ratio(0.0, 0.5), {{zhiliao, 100.0}, {zifei, 30.0}}), neike, Department{0.0, 80.0}),
         130, 50.0, 130, 80.0, 50.0, QStringLiteral("零零零壹叁零零零")},
        {"no decimals: total and share rounded, insurance their difference (B of 1 kept)",
         withDecimals(receipt(ratio(0.0, 1.0), {{zhiliao, 864.19}, {zifei, 370.37}}), 0), 1234.56, 370.37, 1235,
         865.0, 370.0, QStringLiteral("零零壹贰叁伍零零")},

        // The general ratio B.
        {"B above 1 counts as 0", receipt(ratio(0.0, 1.01), {{zhiliao, 100.0}}), 100, 100.0, 100, 0.0, 100.0,
         QStringLiteral("零零零壹零零零零")},
        {"B below 0 counts as 0", receipt(ratio(0.0, -0.1), {{zhiliao, 100.0}}), 100, 100.0, 100, 0.0, 100.0,
         QStringLiteral("零零零壹零零零零")},
        {"B of 0 kept", receipt(ratio(0.0, 0.0), {{zhiliao, 100.0}}), 100, 100.0, 100, 0.0, 100.0,
         QStringLiteral("零零零壹零零零零")},
        {"no ratio row: Q and B 0, per-item ratios still apply", receipt(std::nullopt, {{zhiliao, 100.0}, {xiyao, 100.0}}),
         200, 110.0, 200, 90.0, 110.0, QStringLiteral("零零零贰零零零零")},

        // Per-item ratios.
        {"per-item ratio of exactly 1 falls back to B", receipt(ratio(0.0, 0.5), {{jiancha, 100.0}}), 100, 50.0, 100,
         50.0, 50.0, QStringLiteral("零零零壹零零零零")},
        {"per-item ratio of exactly 0 falls back to B (empty ifzf is not self-paid)",
         receipt(ratio(0.0, 0.5), {{chuangwei, 100.0}}), 100, 50.0, 100, 50.0, 50.0, QStringLiteral("零零零壹零零零零")},
        {"empty per-item ratio falls back to B", receipt(ratio(0.0, 0.5), {{cailiao, 100.0}}), 100, 50.0, 100, 50.0,
         50.0, QStringLiteral("零零零壹零零零零")},
        {"per-item ratio of the receipt's visit type", withVisit(receipt(ratio(0.0, 0.5), {{xiyao, 100.0}}), zy), 100,
         80.0, 100, 20.0, 80.0, QStringLiteral("零零零壹零零零零")},
        {"no per-item ratio for the visit type: B", withVisit(receipt(ratio(0.0, 0.5), {{xiyao, 100.0}}), QStringLiteral("急诊")),
         100, 50.0, 100, 50.0, 50.0, QStringLiteral("零零零壹零零零零")},
        {"item names compared as read, a trailing blank included",
         receipt(ratio(0.0, 0.5), {{xiyao + QLatin1Char(' '), 100.0}}), 100, 50.0, 100, 50.0, 50.0,
         QStringLiteral("零零零壹零零零零")},
        {"a negative deductible uses the per-item ratios", receipt(ratio(-5.0, 0.5), {{xiyao, 100.0}}), 100, 10.0, 100,
         90.0, 10.0, QStringLiteral("零零零壹零零零零")},
        {"a positive deductible ignores the per-item ratios", receipt(ratio(10.0, 0.5), {{xiyao, 100.0}}), 100, 55.0,
         100, 45.0, 55.0, QStringLiteral("零零零壹零零零零")},

        // Self-paid items.
        {"self-paid item with a per-item ratio is paid in full", receipt(ratio(0.0, 0.5), {{zifei, 100.0}}), 100,
         100.0, 100, 0.0, 100.0, QStringLiteral("零零零壹零零零零")},
        {"self-paid item under a positive deductible is part of S",
         receipt(ratio(50.0, 0.8), {{zifei, 100.0}, {zhiliao, 200.0}}), 300, 180.0, 300, 120.0, 180.0,
         QStringLiteral("零零零叁零零零零")},
        {"ifzf is cut to a whole number", receipt(ratio(0.0, 0.5), {{guahao, 20.0}}), 20, 20.0, 20, 0.0, 20.0,
         QStringLiteral("零零零零贰零零零")},

        // The deductible's boundary.
        {"X equal to Q: the patient pays everything", receipt(ratio(100.0, 0.8), {{zhiliao, 100.0}}), 100, 100.0, 100,
         0.0, 100.0, QStringLiteral("零零零壹零零零零")},
        {"X just above Q", receipt(ratio(100.0, 0.8), {{zhiliao, 100.5}}), 100.5, 100.1, 100.5, 0.4, 100.1,
         QStringLiteral("零零零壹零零伍零")},

        // Empty values of the ratio row.
        {"empty deductible: empty shares, boxes still spell the total", receipt(ratio(none, 0.8), {{zhiliao, 100.0}}),
         100, none, 100, none, none, QStringLiteral("零零零壹零零零零")},
        {"empty B within the deductible: Z = A", receipt(ratio(200.0, none), {{zhiliao, 100.0}}), 100, 100.0, 100, 0.0,
         100.0, QStringLiteral("零零零壹零零零零")},
        {"empty B above the deductible: empty shares", receipt(ratio(50.0, none), {{zhiliao, 100.0}}), 100, none, 100,
         none, none, QStringLiteral("零零零壹零零零零")},
        {"empty B, no deductible, every ordinary item with its own ratio",
         receipt(ratio(0.0, none), {{xiyao, 100.0}, {zifei, 10.0}}), 110, 20.0, 110, 90.0, 20.0,
         QStringLiteral("零零零壹壹零零零")},
        {"empty B, no deductible, an item left to B", receipt(ratio(0.0, none), {{xiyao, 100.0}, {zhiliao, 10.0}}), 110,
         none, 110, none, none, QStringLiteral("零零零壹壹零零零")},
        {"ifxg 1 lets the shares be typed", receipt(ratio(0.0, 0.5, 1.0), {{zhiliao, 100.0}}), 100, 50.0, 100, 50.0,
         50.0, QStringLiteral("零零零壹零零零零"), true},
        {"ifxg empty keeps them display-only", receipt(ratio(0.0, 0.5, none), {{zhiliao, 100.0}}), 100, 50.0, 100, 50.0,
         50.0, QStringLiteral("零零零壹零零零零")},

        // Grid rows.
        {"a name without amount counts 0 and is still classified (B empty makes Z empty)",
         receipt(ratio(0.0, none), {{xiyao, 100.0}, {zhiliao, none}}), 100, none, 100, none, none,
         QStringLiteral("零零零壹零零零零")},
        {"amounts without a name are left out, blanks-only names too",
         receipt(ratio(0.0, 0.5), {{QString(), 500.0}, {QString(), none}, {QLatin1String(""), 500.0},
                                   {QStringLiteral("   "), 500.0}, {zhiliao, 100.0}}),
         100, 50.0, 100, 50.0, 50.0, QStringLiteral("零零零壹零零零零")},
        {"no grid rows: all 0, every box 零", receipt(ratio(50.0, 0.8), {}), 0, 0.0, 0, 0.0, 0.0,
         QStringLiteral("零零零零零零零零")},
        {"an empty grid returns before the department rule",
         inDepartment(receipt(ratio(0.0, 0.5), {}), neike, Department{0.0, 80.0}), 0, 0.0, 0, 0.0, 0.0,
         QStringLiteral("零零零零零零零零")},
        {"only unnamed rows: all 0", receipt(ratio(50.0, 0.8), {{QStringLiteral(" "), 9.0}}), 0, 0.0, 0, 0.0, 0.0,
         QStringLiteral("零零零零零零零零")},

        // Department rule variants (general formula of B = 0.5 unless the subsidy applies).
        {"blank department name: general formula",
         inDepartment(receipt(ratio(0.0, 0.5), {{zhiliao, 100.0}}), QStringLiteral("  "), Department{0.0, 80.0}), 100,
         50.0, 100, 50.0, 50.0, QStringLiteral("零零零壹零零零零")},
        {"department not in the table: general formula",
         inDepartment(receipt(ratio(0.0, 0.5), {{zhiliao, 100.0}}), neike, std::nullopt), 100, 50.0, 100, 50.0, 50.0,
         QStringLiteral("零零零壹零零零零")},
        {"department following the general formula",
         inDepartment(receipt(ratio(0.0, 0.5), {{zhiliao, 100.0}}), neike, Department{1.0, 80.0}), 100, 50.0, 100,
         50.0, 50.0, QStringLiteral("零零零壹零零零零")},
        {"department with an empty iftygs: general formula",
         inDepartment(receipt(ratio(0.0, 0.5), {{zhiliao, 100.0}}), neike, Department{none, 80.0}), 100, 50.0, 100,
         50.0, 50.0, QStringLiteral("零零零壹零零零零")},
        {"iftygs cut to a whole number: 1.5 follows the general formula",
         inDepartment(receipt(ratio(0.0, 0.5), {{zhiliao, 100.0}}), neike, Department{1.5, 80.0}), 100, 50.0, 100,
         50.0, 50.0, QStringLiteral("零零零壹零零零零")},
        {"iftygs other than 1 (2) takes the subsidy",
         inDepartment(receipt(ratio(0.0, 0.5), {{zhiliao, 100.0}}), neike, Department{2.0, 30.0}), 100, 70.0, 100,
         30.0, 70.0, QStringLiteral("零零零壹零零零零")},
        {"subsidy also without a ratio row and with an empty deductible",
         inDepartment(receipt(ratio(none, none), {{zhiliao, 100.0}}), neike, Department{0.0, 30.0}), 100, 70.0, 100,
         30.0, 70.0, QStringLiteral("零零零壹零零零零")},
        {"empty subsidy: empty shares",
         inDepartment(receipt(ratio(0.0, 0.5), {{zhiliao, 100.0}}), neike, Department{0.0, none}), 100, none, 100,
         none, none, QStringLiteral("零零零壹零零零零")},

        // Rounding by the unit's decimals.
        {"one decimal", withDecimals(receipt(ratio(0.0, 0.5), {{zhiliao, 12.34}}), 1), 12.34, 6.17, 12.3, 6.1, 6.2,
         QStringLiteral("零零零零壹贰叁零")},
        {"two decimals round half away from zero on the decimal digits",
         receipt(ratio(0.0, 0.0), {{zhiliao, 2.675}}), 2.675, 2.675, 2.68, 0.0, 2.68, QStringLiteral("零零零零零贰陆捌")},
        {"no decimals, a half rounds up", withDecimals(receipt(ratio(0.0, 0.5), {{zhiliao, 25.0}}), 0), 25, 12.5, 25,
         12.0, 13.0, QStringLiteral("零零零零贰伍零零")},
        {"0.8 stays 0.8", receipt(ratio(0.0, 0.0), {{zhiliao, 0.5}, {xiyao, 0.3}}), 0.8, 0.53, 0.8, 0.27, 0.53,
         QStringLiteral("零零零零零零捌零")},
        {"decimals other than 0 to 2: no rounding", withDecimals(receipt(ratio(0.0, 0.0), {{zhiliao, 12.345}}), 3),
         12.345, 12.345, 12.345, 0.0, 12.345, QStringLiteral("零零零零壹贰叁伍")},

        // Beyond the form.
        {"a total of a million or more loses its highest digits in the boxes",
         receipt(ratio(0.0, 0.0), {{zhiliao, 1234567.89}}), 1234567.89, 1234567.89, 1234567.89, 0.0, 1234567.89,
         QStringLiteral("贰叁肆伍陆柒捌玖")},
        {"a negative total leaves the boxes empty", receipt(ratio(0.0, 0.0), {{zhiliao, -5.0}}), -5, -5.0, -5, 0.0,
         -5.0, QStringLiteral("")},
    };
}

std::string show(Real v) { return v ? std::to_string(*v) : std::string("null"); }

TEST(ReceiptAmounts, SharesRoundingAndCapitalBoxes)
{
    for (const AmountCase &c : amountCases()) {
        SCOPED_TRACE(c.behaviour);
        const ReceiptAmounts got = computeReceiptAmounts(c.in);
        EXPECT_DOUBLE_EQ(got.shares.total, c.a);
        EXPECT_EQ(got.shares.personal.has_value(), c.z.has_value()) << show(got.shares.personal);
        if (got.shares.personal && c.z)
            EXPECT_NEAR(*got.shares.personal, *c.z, 1e-9);

        // The rounded amounts are the doubles nearest their decimals: compared exactly.
        EXPECT_EQ(got.rounded.total, c.total);
        EXPECT_EQ(got.rounded.ybje, c.ybje) << show(got.rounded.ybje);
        EXPECT_EQ(got.rounded.grje, c.grje) << show(got.rounded.grje);
        EXPECT_EQ(got.rounded.yjje, c.grje) << show(got.rounded.yjje);
        EXPECT_EQ(got.sharesEditable, c.editable);

        QString boxes;
        for (const QString &box : got.rounded.boxes) {
            boxes += box;
            if (!c.boxes.isEmpty())
                EXPECT_EQ(platform::text::gbkLength(box), 2) << box.toStdString();
        }
        EXPECT_EQ(boxes, c.boxes);
    }
}

TEST(ReceiptAmounts, NewReceiptSetsZeroAndEveryBoxToZeroNumeral)
{
    for (int decimals : {0, 1, 2}) {
        const RoundedAmounts got = uf_setje(0, 0.0, decimals);
        EXPECT_EQ(got.total, 0.0);
        EXPECT_EQ(got.ybje, Real(0.0));
        EXPECT_EQ(got.grje, Real(0.0));
        EXPECT_EQ(got.yjje, Real(0.0));
        for (const QString &box : got.boxes)
            EXPECT_EQ(box, QStringLiteral("零"));
    }
}

TEST(ReceiptAmounts, FormatsFollowTheUnitsDecimals)
{
    struct Case {
        int decimals;
        QString rounding, display, itemMask;
    } cases[] = {
        {0, QStringLiteral("##,###,##0"), QStringLiteral("###,###,##0"), QStringLiteral("###,###")},
        {1, QStringLiteral("##,###,##0.0"), QStringLiteral("###,###,##0.0"), QStringLiteral("###,###.0")},
        {2, QStringLiteral("##,###,##0.00"), QStringLiteral("###,###,##0.00"), QStringLiteral("###,###.00")},
        {3, QString(), QString(), QString()},
        {-1, QString(), QString(), QString()},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(roundingFormat(c.decimals), c.rounding) << c.decimals;
        EXPECT_EQ(displayFormat(c.decimals), c.display) << c.decimals;
        EXPECT_EQ(itemEditMask(c.decimals), c.itemMask) << c.decimals;
    }
}

TEST(ReceiptAmounts, OnlyTotalsBelowAMillionFitThePaperForm)
{
    EXPECT_TRUE(totalFitsForm(0));
    EXPECT_TRUE(totalFitsForm(999999.99));
    EXPECT_FALSE(totalFitsForm(1000000));
    EXPECT_FALSE(totalFitsForm(1234567.89));
    // A total that only reaches a million by rounding is refused as the rounded total it is.
    EXPECT_FALSE(totalFitsForm(uf_setje(999999.995, 0.0, 2).total));
    EXPECT_FALSE(totalFitsForm(std::numeric_limits<double>::quiet_NaN()));
}

TEST(ReceiptAmounts, BlankNamesAreEmptyOrSpacesOnly)
{
    EXPECT_TRUE(isBlank(QString()));
    EXPECT_TRUE(isBlank(QLatin1String("")));
    EXPECT_TRUE(isBlank(QStringLiteral("    ")));
    EXPECT_FALSE(isBlank(QStringLiteral(" 内科 ")));
    EXPECT_FALSE(namesDepartment(QStringLiteral("  ")));
    EXPECT_TRUE(namesDepartment(QStringLiteral("内科")));
}

// ---------------------------------------------------------------------------------------------
// The two rows read at every recomputation, on every engine

class AmountLookupTest : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        db = std::make_unique<testing_support::TestDatabase>(GetParam());
        ASSERT_TRUE(db->ok()) << db->error().toStdString();
        ASSERT_TRUE(db->createSchema(false)) << db->error().toStdString();
    }
    std::unique_ptr<testing_support::TestDatabase> db;
};

TEST_P(AmountLookupTest, RatioAndDepartmentRowsWithTheirEmptyValues)
{
    auto &tr = db->tr();
    ASSERT_EQ(tr.execute(QStringLiteral("insert into bxbl (ylzl, lx, qfx, bxbl, ifxg) values (?, ?, ?, ?, ?)"),
                         {hzyl, zy, 200.0, 0.6, 1}),
              0)
        << tr.SQLErrText.toStdString();
    ASSERT_EQ(tr.execute(QStringLiteral("insert into bxbl (ylzl, lx, qfx, bxbl, ifxg) values (?, ?, ?, ?, ?)"),
                         {hzyl, mz, QVariant(), QVariant(), QVariant()}),
              0);
    ASSERT_EQ(tr.execute(QStringLiteral("insert into ks (ks, iftygs, bt) values (?, ?, ?)"),
                         {QStringLiteral("中医科"), 0.0, 0.8}),
              0);
    ASSERT_EQ(tr.execute(QStringLiteral("insert into ks (ks, iftygs, bt) values (?, ?, ?)"),
                         {neike, QVariant(), QVariant()}),
              0);
    ASSERT_EQ(tr.commit(), 0);

    const auto full = readGeneralRatio(tr, hzyl, zy);
    ASSERT_TRUE(full.has_value());
    EXPECT_EQ(full->qfx, Real(200.0));
    EXPECT_EQ(full->bxbl, Real(0.6));
    EXPECT_EQ(full->ifxg, Real(1.0));
    const auto empty = readGeneralRatio(tr, hzyl, mz);
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(empty->qfx, none);
    EXPECT_EQ(empty->bxbl, none);
    EXPECT_EQ(empty->ifxg, none);
    EXPECT_FALSE(readGeneralRatio(tr, QStringLiteral("普通收费"), mz).has_value());

    const auto subsidy = readDepartment(tr, QStringLiteral("中医科"));
    ASSERT_TRUE(subsidy.has_value());
    EXPECT_EQ(subsidy->iftygs, Real(0.0));
    EXPECT_EQ(subsidy->bt, Real(0.8));
    const auto blank = readDepartment(tr, neike);
    ASSERT_TRUE(blank.has_value());
    EXPECT_EQ(blank->iftygs, none);
    EXPECT_EQ(blank->bt, none);
    EXPECT_FALSE(readDepartment(tr, QStringLiteral("外科")).has_value());

    // A failed read is no row, with the driver's text for whoever wants it.
    tr.rollback();
    ASSERT_EQ(tr.execute(QStringLiteral("drop table ks")), 0) << tr.SQLErrText.toStdString();
    QString error;
    EXPECT_FALSE(readDepartment(tr, neike, &error).has_value());
    EXPECT_FALSE(error.isEmpty());
    tr.rollback();
}

INSTANTIATE_TEST_SUITE_P(Engines, AmountLookupTest, ::testing::ValuesIn(testing_support::databaseEngines()),
                         [](const auto &info) { return info.param.toStdString(); });

} // namespace
