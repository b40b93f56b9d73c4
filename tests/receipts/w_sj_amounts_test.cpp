// The money of a receipt, typed into the real window on a real database as a cashier types it.
#include "w_sj_test_support.h"

#include "tests/platform/print/escp_reader.h"

#include <QPushButton>

#include <vector>

using namespace w_sj_testing;

namespace {

using Real = std::optional<double>;
// Stands for an empty database value in the inputs and for an expected empty share in the results.
constexpr auto Null = std::nullopt;

// Slot s takes the category kCategories[(s - 1) % 4]. Slot 5, for example, maps to index 0, the
// same category as slot 1.
const char *const kCategories[] = {"医药费", "诊查费", "治疗费", "其他"};

struct Item {
    int slot;                 // its category is the slot's
    const char *name;
    // With nullptr the item is only chosen, and the default amount from mrje applies.
    const char *amount;       // typed; nullptr: only chosen (its default amount applies)
    // The cases named as having a self-paid item set this to 1.
    double ifzf = 0;
    // Written to sfxmbxbl, for the 合作医疗 / 门诊 pair, only when set.
    Real ratio = Null;        // its own row in sfxmbxbl
    double mrje = 0;
};

// One scenario: the database rows prepare() writes, the entries made, and the shares and numeral
// boxes expected.
struct Case {
    const char *name;
    // When false, no bxbl row is written at all, which is different from a row with empty values.
    bool ratioRow;
    Real qfx, bxbl;
    std::vector<Item> items;
    const char *ks = nullptr;  // department chosen on the form
    Real iftygs = Null, bt = Null;
    int xsw = 2;
    Real ybje, grje;           // yjje always follows grje
    // The eight capital numerals, one per unit from 拾万 down to 分, so 400.00 reads 零零零肆零零零零.
    const char *boxes;
};

class AmountsTest : public ReceiptWindowTest {
protected:
    // Rebuilds the rate and item tables so each case sees only its own rows. The receipt tables
    // sjsfxm and sfsj are left alone.
    void prepare(const Case &c)
    {
        for (const char *t : {"sfxmbxbl", "sfxm", "bxbl", "ks"})
            exec(QStringLiteral("delete from %1").arg(QString::fromLatin1(t)));
        for (const Item &i : c.items) {
            exec(QStringLiteral("insert into sfxm (sfxm2, sfxm, mrje, ifzf) values (?, ?, ?, ?)"),
                 {QString::fromUtf8(i.name), QString::fromUtf8(kCategories[(i.slot - 1) % 4]), i.mrje, i.ifzf});
            if (i.ratio)
                exec(QStringLiteral("insert into sfxmbxbl (ylzl, lx, sfxm2, sfxm, bxbl) values (?, ?, ?, ?, ?)"),
                     {QStringLiteral("合作医疗"), QStringLiteral("门诊"), QString::fromUtf8(i.name),
                      QString::fromUtf8(kCategories[(i.slot - 1) % 4]), *i.ratio});
        }
        // An empty optional becomes a null QVariant, so the column is written as SQL NULL.
        auto nullable = [](Real r) { return r ? QVariant(*r) : QVariant(); };
        if (c.ratioRow)
            exec(QStringLiteral("insert into bxbl (ylzl, lx, qfx, bxbl, ifxg) values (?, ?, ?, ?, 0)"),
                 {QStringLiteral("合作医疗"), QStringLiteral("门诊"), nullable(c.qfx), nullable(c.bxbl)});
        // 内科 is always present with iftygs 1 and bt 0. A case's own department is added as a
        // second row.
        exec(QStringLiteral("insert into ks (ks, iftygs, bt) values (?, ?, ?)"),
             {QStringLiteral("内科"), 1.0, 0.0});
        if (c.ks)
            exec(QStringLiteral("insert into ks (ks, iftygs, bt) values (?, ?, ?)"),
                 {QString::fromUtf8(c.ks), nullable(c.iftygs), nullable(c.bt)});
    }
};

// An amount as the paper form prints it: thousands grouped, two decimals.
QString paperMoney(double v) { return QLocale(QLocale::English).toString(v, 'f', 2); }

// An empty expectation demands an empty actual. Otherwise the actual must be present and within
// 1e-9. The ASSERT returns from this helper only, not from the test.
void expectAmount(const char *what, Real actual, Real expected)
{
    if (!expected) {
        EXPECT_FALSE(actual) << what << " should be empty, is " << actual.value_or(0);
        return;
    }
    ASSERT_TRUE(actual) << what << " is empty";
    EXPECT_NEAR(*actual, *expected, 1e-9) << what;
}

TEST_P(AmountsTest, SharesAndNumeralsFollowTheReimbursementRules)
{
    // Trace of the first case: (300 − 50 deductible) × 0.8 gives 200 insured, and the 400 total
    // minus 200 leaves the patient 200. In the second case, 100 × 0.9 + 200 × 0.7 gives 230, and
    // 350 − 230 gives 120. Under a department subsidy (bt 80) the insured share is capped at 80,
    // or at the insurable total if that is smaller.
    const Case cases[] = {
        {"deductible with a self-paid item", true, 50.0, 0.8,
         {{1, "甲药", "300"}, {2, "乙检", "100", 1}}, nullptr, Null, Null, 2, 200.0, 200.0, "零零零肆零零零零"},
        {"no deductible: per-item ratio, B and self-paid", true, 0.0, 0.7,
         {{1, "甲药", "100", 0, 0.9}, {2, "乙检", "200"}, {3, "丙治", "50", 1}}, nullptr, Null, Null, 2, 230.0, 120.0,
         "零零零叁伍零零零"},
        {"within the deductible", true, 500.0, 0.8, {{1, "甲药", "300"}}, nullptr, Null, Null, 2, 0.0, 300.0,
         "零零零叁零零零零"},
        {"department subsidy", true, 0.0, 0.5, {{1, "甲药", "70"}, {2, "乙检", "30"}}, "中医科", 0.0, 80.0, 2, 80.0, 20.0,
         "零零零壹零零零零"},
        {"department subsidy above the total", true, 0.0, 0.5, {{1, "甲药", "60"}}, "中医科", 0.0, 80.0, 2, 60.0, 0.0,
         "零零零零陆零零零"},
        {"department subsidy with a self-paid item", true, 0.0, 0.5, {{1, "甲药", "100"}, {2, "乙检", "30", 1}}, "中医科",
         0.0, 80.0, 2, 80.0, 50.0, "零零零壹叁零零零"},
        {"department on the general formula", true, 0.0, 0.5, {{1, "甲药", "100"}}, "内科二", 1.0, 80.0, 2, 50.0, 50.0,
         "零零零壹零零零零"},
        {"no decimals", true, 0.0, 0.7, {{1, "甲药", "1234"}}, nullptr, Null, Null, 0, 864.0, 370.0, "零零壹贰叁肆零零"},
        {"one decimal, default amount of the item", true, 0.0, 0.0, {{1, "甲药", nullptr, 0, Null, 12.34}}, nullptr, Null,
         Null, 1, 0.0, 12.3, "零零零零壹贰叁零"},
        {"two decimals rounded", true, 0.0, 0.3, {{1, "甲药", "33.33"}}, nullptr, Null, Null, 2, 10.0, 23.33,
         "零零零零叁叁叁叁"},
        {"B above 1 counts as 0", true, 0.0, 1.01, {{1, "甲药", "100"}}, nullptr, Null, Null, 2, 0.0, 100.0,
         "零零零壹零零零零"},
        {"B below 0 counts as 0", true, 0.0, -0.1, {{1, "甲药", "100"}}, nullptr, Null, Null, 2, 0.0, 100.0,
         "零零零壹零零零零"},
        {"B of 1 stays", true, 0.0, 1.0, {{1, "甲药", "100"}}, nullptr, Null, Null, 2, 100.0, 0.0, "零零零壹零零零零"},
        {"per-item ratio of 1 falls back to B", true, 0.0, 0.5, {{1, "甲药", "100", 0, 1.0}}, nullptr, Null, Null, 2, 50.0,
         50.0, "零零零壹零零零零"},
        {"per-item ratio of 0 falls back to B", true, 0.0, 0.5, {{1, "甲药", "100", 0, 0.0}}, nullptr, Null, Null, 2, 50.0,
         50.0, "零零零壹零零零零"},
        {"self-paid wins over its own ratio", true, 0.0, 0.5, {{1, "甲药", "100", 1, 0.9}}, nullptr, Null, Null, 2, 0.0,
         100.0, "零零零壹零零零零"},
        {"insurable amount equal to the deductible", true, 100.0, 0.5, {{1, "甲药", "100"}}, nullptr, Null, Null, 2, 0.0,
         100.0, "零零零壹零零零零"},
        {"empty deductible", true, Null, 0.5, {{1, "甲药", "100"}}, nullptr, Null, Null, 2, Null, Null,
         "零零零壹零零零零"},
        {"empty ratio", true, 0.0, Null, {{1, "甲药", "100"}}, nullptr, Null, Null, 2, Null, Null, "零零零壹零零零零"},
        {"empty ratio within the deductible", true, 200.0, Null, {{1, "甲药", "100"}}, nullptr, Null, Null, 2, 0.0, 100.0,
         "零零零壹零零零零"},
        {"empty subsidy", true, 0.0, 0.5, {{1, "甲药", "100"}}, "中医科", 0.0, Null, 2, Null, Null, "零零零壹零零零零"},
        {"no ratio row", false, Null, Null, {{1, "甲药", "100"}, {5, "丁药", "20.5"}}, nullptr, Null, Null, 2, 0.0, 120.5,
         "零零零壹贰零伍零"},
    };
    // The cases share one database, so each one is rebuilt by prepare() before the window opens.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        prepare(c);
        i_axsw = c.xsw;
        w_sj *w = open();
        // The department is chosen before any item is entered.
        if (c.ks)
            choose(w->dw_1, QStringLiteral("zyks"), QString::fromUtf8(c.ks));
        for (const Item &i : c.items)
            fillSlot(w, i.slot, QString::fromUtf8(i.name), i.amount ? QString::fromUtf8(i.amount) : QString());
        // Entering the items must not raise any message box.
        EXPECT_TRUE(responder.boxes().isEmpty()) << texts().join(QLatin1Char('|')).toStdString();
        expectAmount("ybje", formNumber(w, "ybje"), c.ybje);
        expectAmount("grje", formNumber(w, "grje"), c.grje);
        // The prepaid amount must match the patient's share.
        expectAmount("yjje", formNumber(w, "yjje"), c.grje);
        EXPECT_EQ(boxes(w), QString::fromUtf8(c.boxes));
        delete w;
    }
}

// The worked examples of the computation at every number of decimals the unit may use, entered
// through the window, printed with 打印 and read back from the database and the paper. Amounts
// are held as typed or as the item's default, to the cent (1234.56 stays 1234.56 on a unit of
// no decimals, 12.345 of an older database is 12.35 on every unit); only the results are rounded
// to the unit, and at two decimals the total is the sum of the rows.
TEST_P(AmountsTest, WorkedExamplesHoldAtEveryNumberOfDecimalsOnScreenInTheDatabaseAndOnPaper)
{
    // A case together with the amounts its item rows must hold once stored.
    struct Example {
        Case c;
        std::vector<double> storedItems;  // the item rows' amounts, in slot order
    };
    struct Expected {
        int xsw;
        double ybje, grje;
        const char *boxes;
    };
    struct Row {
        Example example;
        std::vector<Expected> at;  // one per number of decimals
    };
    // Builds the same expectation for 0, 1 and 2 decimals.
    auto same = [](double ybje, double grje, const char *b) {
        return std::vector<Expected>{{0, ybje, grje, b}, {1, ybje, grje, b}, {2, ybje, grje, b}};
    };
    const Row rows[] = {
        {{{"deductible", true, 50.0, 0.8, {{1, "甲药", "300"}, {2, "乙检", "100", 1}}}, {300, 100}},
         same(200, 200, "零零零肆零零零零")},
        {{{"per-item ratio", true, 0.0, 0.7, {{1, "甲药", "100", 0, 0.9}, {2, "乙检", "200"}, {3, "丙治", "50", 1}}},
          {100, 200, 50}},
         same(230, 120, "零零零叁伍零零零")},
        {{{"within the deductible", true, 500.0, 0.8, {{1, "甲药", "300"}}}, {300}}, same(0, 300, "零零零叁零零零零")},
        {{{"department subsidy", true, 0.0, 0.5, {{1, "甲药", "70"}, {2, "乙检", "30"}}, "中医科", 0.0, 80.0}, {70, 30}},
         same(80, 20, "零零零壹零零零零")},
        {{{"department subsidy above the total", true, 0.0, 0.5, {{1, "甲药", "60"}}, "中医科", 0.0, 80.0}, {60}},
         same(60, 0, "零零零零陆零零零")},
        {{{"department subsidy and a self-paid item", true, 0.0, 0.5, {{1, "甲药", "100"}, {2, "乙检", "30", 1}}, "中医科",
           0.0, 80.0},
          {100, 30}},
         same(80, 50, "零零零壹叁零零零")},
        // A default amount of 1234.56 and B = 0.7: Z = 370.368.
        {{{"rounding", true, 0.0, 0.7, {{1, "甲药", nullptr, 0, Null, 1234.56}}}, {1234.56}},
         {{0, 865, 370, "零零壹贰叁伍零零"}, {1, 864.2, 370.4, "零零壹贰叁肆陆零"}, {2, 864.19, 370.37, "零零壹贰叁肆伍陆"}}},
        // Two defaults of 12.5 on a unit of no decimals charge 25, not twice 13.
        {{{"two halves", true, 0.0, 0.7, {{1, "甲药", nullptr, 0, Null, 12.5}, {2, "乙检", nullptr, 0, Null, 12.5}}},
          {12.5, 12.5}},
         {{0, 17, 8, "零零零零贰伍零零"}, {1, 17.5, 7.5, "零零零零贰伍零零"}, {2, 17.5, 7.5, "零零零零贰伍零零"}}},
        // Two defaults of 12.345: rows of 12.35 and a total of 24.70, the patient's 7.41.
        {{{"defaults beyond the cent", true, 0.0, 0.7,
           {{1, "甲药", nullptr, 0, Null, 12.345}, {2, "乙检", nullptr, 0, Null, 12.345}}},
          {12.35, 12.35}},
         {{0, 18, 7, "零零零零贰伍零零"}, {1, 17.3, 7.4, "零零零零贰肆柒零"}, {2, 17.29, 7.41, "零零零零贰肆柒零"}}},
    };
    // Every example runs at each of its numbers of decimals, each run on emptied receipt tables.
    for (const Row &row : rows) {
        for (const Expected &e : row.at) {
            const Case &c = row.example.c;
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(e.xsw) + " decimals");
            exec(QStringLiteral("delete from sjsfxm"));
            exec(QStringLiteral("delete from sfsj"));
            prepare(c);
            i_axsw = e.xsw;
            w_sj *w = openForPatient();
            const qsizetype shown = responder.boxes().size();
            if (c.ks)
                choose(w->dw_1, QStringLiteral("zyks"), QString::fromUtf8(c.ks));
            for (const Item &i : c.items)
                fillSlot(w, i.slot, QString::fromUtf8(i.name), i.amount ? QString::fromUtf8(i.amount) : QString());
            EXPECT_EQ(texts().mid(shown), QStringList());
            expectAmount("ybje", formNumber(w, "ybje"), e.ybje);
            expectAmount("grje", formNumber(w, "grje"), e.grje);
            expectAmount("yjje", formNumber(w, "yjje"), e.grje);
            EXPECT_EQ(boxes(w), QString::fromUtf8(e.boxes));

            // Clicking print must ask for confirmation and then report completion. Nothing else
            // may be shown since the window opened.
            QTest::mouseClick(w->cb_2, Qt::LeftButton);
            settle();
            ASSERT_EQ(texts().mid(shown),
                      (QStringList{QStringLiteral("您确定要打印票据吗？"), QStringLiteral("已完成打印操作！")}));
            const auto form = stored(QStringLiteral("select ybje, grje, yjje from sfsj"));
            ASSERT_EQ(form.size(), 1);
            EXPECT_DOUBLE_EQ(form[0][0].toDouble(), e.ybje);
            EXPECT_DOUBLE_EQ(form[0][1].toDouble(), e.grje);
            EXPECT_DOUBLE_EQ(form[0][2].toDouble(), e.grje);
            std::vector<double> items;
            // Rows come sorted by amount descending, then by name, and the expected list is sorted
            // the same way. The check therefore ignores slot order, and equal amounts such as
            // 12.35 and 12.35 compare alike.
            for (const QVariantList &r : stored(QStringLiteral("select je from sjsfxm order by je desc, sfxm2")))
                items.push_back(r[0].toDouble());
            std::vector<double> expectedItems = row.example.storedItems;
            std::sort(expectedItems.begin(), expectedItems.end(), std::greater<>());
            EXPECT_EQ(items, expectedItems);

            QFile job(printDir.filePath(QStringLiteral("receipt.prn")));
            ASSERT_TRUE(job.open(QIODevice::ReadOnly));
            // The reader is given the print job from its fourth byte on.
            const escp_reading::Reading paper = escp_reading::read(job.readAll().mid(3));
            QStringList shares;
            // Collects the texts printed at down(424). Both shares must appear there as paperMoney
            // writes them, for example 864.19 → 864.19.
            for (const escp_reading::Printed &p : escp_reading::at(paper, escp_reading::down(424)))
                shares << p.text;
            const QString ybje = paperMoney(e.ybje), grje = paperMoney(e.grje);
            EXPECT_TRUE(shares.contains(ybje)) << shares.join(QLatin1Char('|')).toStdString();
            EXPECT_TRUE(shares.contains(grje)) << shares.join(QLatin1Char('|')).toStdString();
            const auto total = escp_reading::at(paper, escp_reading::down(1012));
            ASSERT_FALSE(total.isEmpty());
            // The last text at down(1012) must be the sum of the shares. At two decimals, 864.19 +
            // 370.37 prints as 1,234.56.
            EXPECT_EQ(total.last().text, paperMoney(e.ybje + e.grje));
            // Each stored item amount must be printed somewhere on the page.
            for (const double amount : row.example.storedItems)
                EXPECT_FALSE(escp_reading::find(paper, paperMoney(amount)).isEmpty()) << amount;
            delete w;
        }
    }
}

// One instantiation per database engine, each named by the engine's string.
INSTANTIATE_TEST_SUITE_P(Engines, AmountsTest, ::testing::ValuesIn(testing_support::databaseEngines()),
                         [](const auto &info) { return info.param.toStdString(); });

} // namespace
