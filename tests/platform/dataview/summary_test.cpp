// Aggregates over all rows (the totals of summary bands): worked out once per change of the rows,
// through the whole-column path where the argument is numeric, with the values and kinds the
// row-by-row evaluation gives.
#include "platform/dataview/expression.h"
#include "tests/platform/dataview/chunk_copies.h"

#include <gtest/gtest.h>

#include <vector>

using namespace platform::dataview;

namespace {

// Two columns, a (numbers) and t (text), counting how often the rows are read.
class CountingRows : public EvalContext {
public:
    std::vector<QVariant> a, t;
    std::uint64_t gen = 1;          // 0: the context keeps no generation
    mutable int reads = 0;          // value() calls and numericColumn() fills

    int columnIndex(const QString &name) const override
    {
        if (name.compare(QLatin1String("a"), Qt::CaseInsensitive) == 0)
            return 0;
        return name.compare(QLatin1String("t"), Qt::CaseInsensitive) == 0 ? 1 : -1;
    }
    int columnCount() const override { return 2; }
    int rowCount() const override { return int(a.size()); }
    int currentRow() const override { return -1; }
    std::uint64_t generation() const override { return gen; }
    QVariant value(int row, int column) const override
    {
        ++reads;
        return column == 0 ? a.at(std::size_t(row)) : t.at(std::size_t(row));
    }
    bool numericColumn(int column, const double **values, const std::uint8_t **valid) const override
    {
        if (column != 0 || !allNumbers())
            return false;
        ++reads;
        m_values.assign(a.size(), 0);
        m_valid.assign(a.size(), 0);
        for (std::size_t i = 0; i < a.size(); ++i) {
            m_valid[i] = !a[i].isNull();
            m_values[i] = a[i].toDouble();
        }
        *values = m_values.data();
        *valid = m_valid.data();
        return true;
    }

    void add(const QVariant &number, const QVariant &text)
    {
        a.push_back(number);
        t.push_back(text);
        ++gen;
    }

private:
    bool allNumbers() const
    {
        for (const QVariant &v : a)
            if (!v.isNull() && v.typeId() != QMetaType::Double && v.typeId() != QMetaType::LongLong)
                return false;
        return true;
    }
    mutable std::vector<double> m_values;
    mutable std::vector<std::uint8_t> m_valid;
};

QVariant eval(const CountingRows &rows, const char *text, int row = 0)
{
    return Expression::parse(QString::fromLatin1(text)).evaluate(rows, row);
}

// Each test runs on each build of the whole-column loop.
using AllRowsAggregates = chunk_copies::OnEachCopy;
INSTANTIATE_TEST_SUITE_P(Copies, AllRowsAggregates, chunk_copies::kCopies, chunk_copies::copyName);

} // namespace

TEST_P(AllRowsAggregates, GiveTheRowEvaluationsValuesAndKinds)
{
    CountingRows whole;   // whole numbers, as a long column holds them
    for (qlonglong v : {3, 5, 7})
        whole.add(QVariant(v), QStringLiteral("x"));
    whole.add(QVariant(), QVariant());
    CountingRows real;    // amounts
    for (double v : {1.5, 2.25, -0.75})
        real.add(v, QVariant());
    real.add(QVariant(), QStringLiteral("y"));
    const CountingRows none;

    struct Case {
        const CountingRows &rows;
        const char *expression;
        QVariant expected;
    } cases[] = {
        {whole, "sum(a for all)", QVariant(qlonglong(15))},
        {whole, "max(a for all)", QVariant(qlonglong(7))},
        {whole, "avg(a for all)", QVariant(5.0)},
        {whole, "count(a for all)", QVariant(qlonglong(3))},
        {whole, "count(t for all)", QVariant(qlonglong(3))},   // text: nulls are not counted
        {whole, "sum(a * 2 for all)", QVariant(qlonglong(30))},
        {real, "sum(a for all)", QVariant(3.0)},
        {real, "sum(if(a > 0, a, 0) for all)", QVariant(3.75)},
        {real, "sum(if(a > 100, a, 0) for all)", QVariant(qlonglong(0))},  // every term the whole 0
        {real, "min(a for all)", QVariant(-0.75)},
        {real, "count(t for all)", QVariant(qlonglong(1))},
        {real, "sum(a for all) / count(a for all)", QVariant(1.0)},
        {none, "sum(a for all)", QVariant(qlonglong(0))},      // no rows: 0, not null
        {none, "count(t for all)", QVariant(qlonglong(0))},
        {none, "avg(a for all)", QVariant()},
    };
    for (const Case &c : cases) {
        const QVariant got = eval(c.rows, c.expression, c.rows.rowCount() > 0 ? 0 : -1);
        EXPECT_EQ(got.typeId(), c.expected.typeId()) << c.expression;
        EXPECT_EQ(got, c.expected) << c.expression;
    }
}

TEST_P(AllRowsAggregates, AreWorkedOutOncePerGenerationOfTheRows)
{
    CountingRows rows;
    for (int i = 0; i < 1000; ++i)
        rows.add(double(i % 10), i % 3 ? QVariant(QStringLiteral("x")) : QVariant());
    const Expression share = Expression::parse(QStringLiteral("a / sum(a for all)"));
    const Expression counted = Expression::parse(QStringLiteral("count(t for all)"));
    rows.reads = 0;
    double total = 0;
    for (int r = 0; r < rows.rowCount(); ++r)
        total += share.evaluate(rows, r).toDouble();
    EXPECT_NEAR(total, 1.0, 1e-9);
    // Every row read its own a once; the sum was made once from the column (and one look at a
    // value tells whether the sum stays whole).
    EXPECT_LE(rows.reads, rows.rowCount() + 2);

    EXPECT_EQ(counted.evaluate(rows, 0), QVariant(qlonglong(666)));
    const int afterCount = rows.reads;
    EXPECT_EQ(counted.evaluate(rows, 5), QVariant(qlonglong(666)));
    EXPECT_EQ(rows.reads, afterCount);  // kept

    // A change of the rows moves the generation on: the totals follow.
    rows.a[0] = 100.0;
    rows.t[0] = QStringLiteral("now set");
    ++rows.gen;
    EXPECT_DOUBLE_EQ(share.evaluate(rows, 0).toDouble(), 100.0 / (4500 + 100));
    EXPECT_EQ(counted.evaluate(rows, 0), QVariant(qlonglong(667)));

    // A context that keeps no generation is worked out afresh each time, and still right.
    rows.gen = 0;
    rows.a[1] = 50.0;
    EXPECT_DOUBLE_EQ(share.evaluate(rows, 1).toDouble(), 50.0 / (4600 + 49));
}

TEST_P(AllRowsAggregates, WorkedOutTogetherGiveWhatEachGivesAlone)
{
    CountingRows whole;
    for (qlonglong v : {3, 5, 7})
        whole.add(QVariant(v), QStringLiteral("xy"));
    whole.add(QVariant(), QVariant());
    CountingRows real;
    for (double v : {1.5, 2.25, -0.75, 4.0, 0.1, 0.2})
        real.add(v, QStringLiteral("abc"));
    real.add(QVariant(), QStringLiteral("y"));

    // Sums, counts, averages and extremes of columns, arithmetic and choices; one with a text
    // function (read row by row), ones that another pass must work out first (an aggregate inside,
    // distinct) and a count of a plain column: more than four, so they are added up in groups.
    const char *texts[] = {
        "sum(a for all)", "max(a for all)", "min(a for all)", "avg(a for all)", "count(a * 2 for all)",
        "sum(a * 2 for all)", "sum(if(a > 2, a, 0) for all)", "sum(if(a > 100, a, 0) for all)",
        "sum(len(t) for all)", "sum(a - avg(a for all) for all)", "sum(a for all distinct)", "count(t for all)",
        "getrow() + sum(a for all) / count(a for all)",
    };
    for (CountingRows *rows : {&whole, &real}) {
        for (int round = 0; round < 2; ++round) {
            std::vector<Expression> alone, together;
            std::vector<const Expression *> band;
            for (const char *text : texts) {
                alone.push_back(Expression::parse(QString::fromLatin1(text)));
                together.push_back(Expression::parse(QString::fromLatin1(text)));
            }
            for (const Expression &e : together)
                band.push_back(&e);
            Expression::prepareAggregates(*rows, band);
            const int afterPrepare = rows->reads;
            for (std::size_t i = 0; i < std::size(texts); ++i) {
                const QVariant want = alone[i].evaluate(*rows, 1);
                const int before = rows->reads;
                const QVariant got = together[i].evaluate(*rows, 1);
                EXPECT_EQ(got.typeId(), want.typeId()) << texts[i];
                EXPECT_EQ(got, want) << texts[i];
                // What went into the one pass is kept: evaluating it reads no rows again.
                if (i < 9)
                    EXPECT_EQ(rows->reads, before) << texts[i];
            }
            EXPECT_GT(afterPrepare, 0);
            // A change of the rows: the next preparation works the totals out afresh.
            rows->a[0] = QVariant(qlonglong(40));
            ++rows->gen;
        }
    }
}
