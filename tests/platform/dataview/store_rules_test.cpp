// The store's rules that need no database: one ordering of values for sort, find, filter and the
// operators; one filter and one sort in force whoever set them; the update's plan read as text.
#include "platform/dataview/expression.h"
#include "platform/dataview/store.h"
#include "platform/dataview/values.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace platform::dataview;

namespace {

// Same fixture folder; the store tests add it before loading t_ks or t_cross.
const QString fixtures = QStringLiteral(QUILLON_SOURCE_DIR "/tests/platform/dataview/fixtures");

// Text for failure messages only: "null" for an invalid or null variant, otherwise the type name
// and the value, e.g. "qlonglong(2)" for qint64(2).
QString show(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QStringLiteral("null");
    return QStringLiteral("%1(%2)").arg(QString::fromLatin1(v.typeName()), v.toString());
}

// Two values as columns a and b of one row, for the operators.
class Pair : public EvalContext {
public:
    // Stands for one row whose columns a and b hold the two values, so an expression such as "a <
    // b" compares them directly.
    Pair(QVariant a, QVariant b) : m_a(std::move(a)), m_b(std::move(b)) {}
    // Any other column name gives -1.
    int columnIndex(const QString &name) const override
    {
        return name == QLatin1String("a") ? 0 : (name == QLatin1String("b") ? 1 : -1);
    }
    int columnCount() const override { return 2; }
    // The row argument is ignored: there is only one row.
    QVariant value(int, int column) const override { return column == 0 ? m_a : m_b; }
    int rowCount() const override { return 1; }
    // Row 0 is both the only row and the current one, matching the evaluate(p, 0) calls below.
    int currentRow() const override { return 0; }

private:
    QVariant m_a, m_b;
};

// 27 values spanning nulls, bools, integers, doubles, dates, date-times, a time and texts, built
// once as a function-local static; the order test walks all 27 x 27 x 27 = 19683 triples of them.
const QList<QVariant> &values()
{
    // 9223372036854775807 and 9223372036854775808.0 both become the double 2^63, so only an exact
    // comparison keeps them apart.
    static const QList<QVariant> all{
        QVariant(), QVariant(QMetaType(QMetaType::QString)), QVariant(false), QVariant(true),
        QVariant(qint64(-3)), QVariant(0.0), QVariant(qint64(1)), QVariant(1.0), QVariant(1.5), QVariant(qint64(2)),
        QVariant(qint64(9)), QVariant(qint64(10)), QVariant(9223372036854775807LL), QVariant(9223372036854775808.0),
        QVariant(QDate(2024, 1, 1)), QVariant(QDateTime(QDate(2024, 1, 1), QTime(0, 0))),
        QVariant(QDateTime(QDate(2024, 1, 1), QTime(8, 30))), QVariant(QDate(2024, 1, 2)),
        QVariant(QTime(8, 0)), QVariant(QString()), QVariant(QStringLiteral("")), QVariant(QStringLiteral("1")),
        QVariant(QStringLiteral("10")), QVariant(QStringLiteral("9")), QVariant(QStringLiteral("A")),
        QVariant(QStringLiteral("a")), QVariant(QStringLiteral("内科")),
    };
    return all;
}

} // namespace

TEST(OneOrdering, PairsCompareAsTheRuleSays)
{
    // Each case holds a, b and the sign compareValues must give; the loop also checks that the
    // swapped pair gives the opposite sign. "10" precedes "9" because '1' precedes '9' by code
    // point, and true falls below qint64(0), so a bool is not compared as 1 against numbers.
    const struct { QVariant a, b; int expected; } cases[] = {
        {QVariant(), QVariant(qint64(-5)), -1},                                     // nulls first
        {QVariant(), QVariant(QMetaType(QMetaType::Double)), 0},                     // a typed null is null
        {QVariant(qint64(2)), QVariant(qint64(10)), -1},
        {QVariant(qint64(1)), QVariant(1.0), 0},
        {QVariant(9223372036854775807LL), QVariant(9223372036854775808.0), -1},     // exact, past 2^53
        {QVariant(qint64(10)), QVariant(QStringLiteral("1")), -1},                   // numbers before texts
        {QVariant(QStringLiteral("10")), QVariant(qint64(9)), 1},
        {QVariant(QStringLiteral("10")), QVariant(QStringLiteral("9")), -1},         // texts by code point
        {QVariant(QStringLiteral("A")), QVariant(QStringLiteral("a")), -1},
        {QVariant(QDate(2024, 1, 1)), QVariant(QDateTime(QDate(2024, 1, 1), QTime(0, 0))), 0},
        {QVariant(QDate(2024, 1, 2)), QVariant(QDateTime(QDate(2024, 1, 1), QTime(23, 0))), 1},
        {QVariant(QDate(2030, 1, 1)), QVariant(QStringLiteral("2020-01-01")), -1},   // dates before texts
        {QVariant(true), QVariant(qint64(0)), -1},
    };
    for (const auto &c : cases) {
        // The message names both values through show, since a failure inside a table of cases
        // would otherwise not say which case it was.
        EXPECT_EQ(compareValues(c.a, c.b), c.expected) << show(c.a).toStdString() << " vs " << show(c.b).toStdString();
        EXPECT_EQ(compareValues(c.b, c.a), -c.expected) << show(c.b).toStdString() << " vs " << show(c.a).toStdString();
    }
}

TEST(OneOrdering, EveryValueIsInOneStrictWeakOrder)
{
    // A sort of anything is defined only when no three values contradict each other.
    const QList<QVariant> &v = values();
    for (const QVariant &a : v) {
        // Every value equals itself, the nulls included.
        EXPECT_EQ(compareValues(a, a), 0) << show(a).toStdString();
        for (const QVariant &b : v) {
            // Swapping the arguments must flip the sign, so no pair is less than the other in both
            // directions.
            ASSERT_EQ(compareValues(a, b), -compareValues(b, a)) << show(a).toStdString() << " " << show(b).toStdString();
            for (const QVariant &c : v) {
                const int ab = compareValues(a, b), bc = compareValues(b, c), ac = compareValues(a, c);
                // If a <= b and b <= c then a <= c; e.g. qint64(1) = 1.0 and 1.0 < 1.5 require
                // qint64(1) < 1.5.
                if (ab <= 0 && bc <= 0)
                    ASSERT_LE(ac, 0) << show(a).toStdString() << " " << show(b).toStdString() << " " << show(c).toStdString();
                // Equality must carry over too: QDate(2024, 1, 1) equals the date-time at
                // midnight, so any value equal to one must equal the other.
                if (ab == 0 && bc == 0)
                    ASSERT_EQ(ac, 0) << show(a).toStdString() << " " << show(b).toStdString() << " " << show(c).toStdString();
            }
        }
    }
}

TEST(OneOrdering, TheOperatorsAgreeWithTheOrderingAndNullsMakeThemNull)
{
    // Each expression is parsed once and then evaluated against every pair through a Pair at row
    // 0.
    const Expression lt = Expression::parse(QStringLiteral("a < b")), eq = Expression::parse(QStringLiteral("a = b")),
                     ge = Expression::parse(QStringLiteral("a >= b")), in = Expression::parse(QStringLiteral("a in (b)")),
                     between = Expression::parse(QStringLiteral("a between b and b"));
    for (const QVariant &a : values()) {
        for (const QVariant &b : values()) {
            const Pair p(a, b);
            const QString what = show(a) + QStringLiteral(" vs ") + show(b);
            // A null on either side must make < and = null; >=, in and between are checked only
            // for pairs without a null.
            const bool hasNull = !a.isValid() || a.isNull() || !b.isValid() || b.isNull();
            if (hasNull) {
                EXPECT_TRUE(lt.evaluate(p, 0).isNull()) << what.toStdString();
                EXPECT_TRUE(eq.evaluate(p, 0).isNull()) << what.toStdString();
                continue;
            }
            // With no null each operator must give a bool matching the one ordering; "in (b)" with
            // a single b and "between b and b" both reduce to equality, e.g. qint64(1) in (1.0) is
            // true.
            const int c = compareValues(a, b);
            EXPECT_EQ(lt.evaluate(p, 0), QVariant(c < 0)) << what.toStdString();
            EXPECT_EQ(eq.evaluate(p, 0), QVariant(c == 0)) << what.toStdString();
            EXPECT_EQ(ge.evaluate(p, 0), QVariant(c >= 0)) << what.toStdString();
            EXPECT_EQ(in.evaluate(p, 0), QVariant(c == 0)) << what.toStdString();
            EXPECT_EQ(between.evaluate(p, 0), QVariant(c == 0)) << what.toStdString();
        }
    }
}

TEST(OneOrdering, SortFindAndFilterOfTheStoreAgreeWithTheOperators)
{
    addViewSearchPath(fixtures);
    DataStore s;
    // t_ks has a text column ks and a number column bt, among the columns its select lists in the
    // retrieve test below.
    ASSERT_EQ(s.setDataObject(QStringLiteral("t_ks")), 1);
    // A text column against a number column: every row a pair of the table above.
    const struct { const char *ks; QVariant bt; } rows[] = {
        {"10", 9.0}, {"9", 10.0}, {"1", 1.0}, {"", 0.0}, {"a", QVariant()}, {"内科", -2.5}, {"A", 2.0},
    };
    for (const auto &r : rows) {
        // insertRow(0) appends and returns the new row's number, which the two setItem calls then
        // fill.
        const long row = s.insertRow(0);
        s.setItem(row, QStringLiteral("ks"), QString::fromUtf8(r.ks));
        s.setItem(row, QStringLiteral("bt"), r.bt);
    }
    // Eighth row: bt 3.0 with ks never set, so its text stays null.
    s.setItem(s.insertRow(0), QStringLiteral("bt"), 3.0);  // a null text

    // Sort by the text, then the number: as the one ordering sorts the values themselves.
    ASSERT_EQ(s.setSort(QStringLiteral("ks A, bt D")), 1);
    ASSERT_EQ(s.sort(), 1);
    for (long r = 2; r <= s.rowCount(); ++r) {
        const int byText = compareValues(s.getItem(r - 1, QStringLiteral("ks")), s.getItem(r, QStringLiteral("ks")));
        EXPECT_TRUE(byText < 0 || (byText == 0 && compareValues(s.getItem(r - 1, QStringLiteral("bt")),
                                                                s.getItem(r, QStringLiteral("bt"))) >= 0))
            << "rows " << r - 1 << " and " << r;
    }
    // Since nulls sort first, the one row with a null text must be row 1.
    EXPECT_TRUE(s.getItem(1, QStringLiteral("ks")).isNull()) << "nulls first";

    // Each row's text against its number, by the operator, by find and by filter.
    long expectLess = 0;
    for (long r = 1; r <= s.rowCount(); ++r) {
        const QVariant a = s.getItem(r, QStringLiteral("ks")), b = s.getItem(r, QStringLiteral("bt"));
        const QVariant less = s.evaluate(QStringLiteral("ks < bt"), r);
        // The null-text row and the row holding "a" with a null bt both give a null result.
        if (a.isNull() || b.isNull()) {
            EXPECT_TRUE(less.isNull()) << r;
            continue;
        }
        EXPECT_EQ(less, QVariant(compareValues(a, b) < 0)) << r;
        expectLess += compareValues(a, b) < 0;
    }
    // Row 1's null text makes the comparison null rather than true, so find passes it; every later
    // row with a number orders that number before its text, so the first match is row 2.
    EXPECT_EQ(s.find(QStringLiteral("bt < ks"), 1, s.rowCount()), 2) << "row 1 holds a null text";
    // No text ever equals a number, so find gives 0 for no match.
    EXPECT_EQ(s.find(QStringLiteral("ks = bt"), 1, s.rowCount()), 0);
    ASSERT_EQ(s.setFilter(QStringLiteral("ks < bt")), 1);
    ASSERT_EQ(s.filter(), 1);
    // The filter keeps only rows where ks < bt is true, not null: expectLess rows, here 0.
    EXPECT_EQ(s.rowCount(), expectLess);
    ASSERT_EQ(s.setFilter(QStringLiteral("ks > bt")), 1);
    ASSERT_EQ(s.filter(), 1);
    // filter() starts again from all eight rows, not from the zero the previous filter left; the
    // six rows with both values pass and the two with a null drop out.
    EXPECT_EQ(s.rowCount(), 6) << "every row with both values";
}

// ---------------------------------------------------------------------------------------------

TEST(OneFilterAndSort, TheLastSetWinsByWhicheverRoute)
{
    addViewSearchPath(fixtures);
    using Step = std::function<void(DataStore &)>;
    // Each helper turns one call into a Step that also checks its result: 1 from setFilter and
    // setSort, an empty error text from modify, a non-empty one from refused.
    auto setFilter = [](const char *f) { return Step([f](DataStore &s) { EXPECT_EQ(s.setFilter(QString::fromUtf8(f)), 1); }); };
    auto setSort = [](const char *f) { return Step([f](DataStore &s) { EXPECT_EQ(s.setSort(QString::fromUtf8(f)), 1); }); };
    auto modify = [](const char *m) { return Step([m](DataStore &s) { EXPECT_EQ(s.modify(QString::fromUtf8(m)), QString()) << m; }); };
    auto refused = [](const char *m) { return Step([m](DataStore &s) { EXPECT_NE(s.modify(QString::fromUtf8(m)), QString()) << m; }); };
    // filter and sort are what describe must return afterwards, "?" where that property was never
    // set; shown is the row count after filter() on three rows with bt 1, 2 and 3, so "bt > 1"
    // keeps 2 and "bt = 2" keeps 1.
    const struct { const char *what; std::vector<Step> steps; const char *filter; const char *sort; long shown; } cases[] = {
        {"setFilter alone", {setFilter("bt > 1")}, "bt > 1", "?", 2},
        {"setFilter, then an unrelated modify", {setFilter("bt > 1"), modify("DataWindow.Color=255 ks_t.Text='K'")}, "bt > 1", "?", 2},
        {"setFilter, then modify of the filter", {setFilter("bt > 1"), modify("DataWindow.Filter='bt < 3'")}, "bt < 3", "?", 2},
        {"modify, then setFilter", {modify("DataWindow.Table.Filter='bt < 3'"), setFilter("bt = 2")}, "bt = 2", "?", 1},
        {"a refused filter changes nothing", {setFilter("bt > 1"), refused("DataWindow.Filter='bt >' ks_t.Text='x'")}, "bt > 1", "?", 2},
        {"no filter any more", {setFilter("bt > 1"), setFilter("")}, "", "?", 3},
        {"setSort, then modify of the sort", {setSort("bt A"), modify("DataWindow.Sort='ks D'")}, "?", "ks D", 3},
        {"modify of the sort, then setSort", {modify("DataWindow.Table.Sort='ks D'"), setSort("bt D"), modify("DataWindow.Color=1")}, "?", "bt D", 3},
        {"a sort naming no column is refused", {setSort("bt A"), refused("DataWindow.Sort='nosuch A'")}, "?", "bt A", 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh store so no filter or sort carries over from the case before.
        DataStore s;
        ASSERT_EQ(s.setDataObject(QStringLiteral("t_ks")), 1);
        // Fields follow the column order ks, iftygs, bt, so the third field of each line is bt.
        ASSERT_EQ(s.importText(QStringLiteral("内科\t1\t1\r\n外科\t1\t2\r\n儿科\t0\t3\r\n")), 3);
        for (const Step &step : c.steps)
            step(s);
        EXPECT_EQ(s.describe(QStringLiteral("DataWindow.Table.Filter")), QString::fromUtf8(c.filter));
        // DataWindow.Filter and DataWindow.Table.Filter name the one filter in force, so both must
        // read the same.
        EXPECT_EQ(s.describe(QStringLiteral("DataWindow.Filter")), QString::fromUtf8(c.filter));
        EXPECT_EQ(s.describe(QStringLiteral("DataWindow.Table.Sort")), QString::fromUtf8(c.sort));
        ASSERT_EQ(s.filter(), 1);
        EXPECT_EQ(s.rowCount(), c.shown);
    }
    // The sort in force is the one sort() applies.
    DataStore s;
    ASSERT_EQ(s.setDataObject(QStringLiteral("t_ks")), 1);
    ASSERT_EQ(s.importText(QStringLiteral("b\t1\t1\r\na\t1\t2\r\nc\t0\t3\r\n")), 3);
    // The result of setSort is left unchecked here; the modify after it must replace that sort.
    s.setSort(QStringLiteral("ks A"));
    ASSERT_EQ(s.modify(QStringLiteral("DataWindow.Sort='bt D'")), QString());
    ASSERT_EQ(s.sort(), 1);
    // With "bt D" in force c, whose bt is 3, comes first; under "ks A" row 1 would hold a.
    EXPECT_EQ(s.getItemString(1, QStringLiteral("ks")), QStringLiteral("c"));
}

// ---------------------------------------------------------------------------------------------

TEST(RetrieveStatement, IsTheSelectWithAMarkerForEachArgumentAndItsValueInPlace)
{
    addViewSearchPath(fixtures);
    DataStore ks;
    ASSERT_EQ(ks.setDataObject(QStringLiteral("t_ks")), 1);
    QString sql;
    QVariantList params;
    // The select names its argument twice, so the one value "门诊%" is bound once for each marker.
    ASSERT_TRUE(ks.retrieveStatement({QStringLiteral("门诊%")}, &sql, &params));
    EXPECT_EQ(sql, QStringLiteral("select ks, iftygs, bt, bz from ks where bz like ? or ? = '%'"));
    EXPECT_EQ(params, (QVariantList{QStringLiteral("门诊%"), QStringLiteral("门诊%")})) << "a name used twice binds twice";

    // A crosstab's is the select its cells are read with.
    DataStore cross;
    ASSERT_EQ(cross.setDataObject(QStringLiteral("t_cross")), 1);
    sql.clear();
    params.clear();
    ASSERT_TRUE(cross.retrieveStatement({QStringLiteral("否")}, &sql, &params));
    EXPECT_EQ(sql, QStringLiteral("select xlh, xm, sfxm2, je from sfsjsfxmchoose where zf = ?"));
    EXPECT_EQ(params, QVariantList{QStringLiteral("否")});

    // A name the view does not declare makes no statement.
    ASSERT_EQ(ks.modify(QStringLiteral("DataWindow.Table.Select='select ks from ks where bz = :nosuch'")), QString());
    // sql and params are not cleared before this call; only the false return is checked.
    EXPECT_FALSE(ks.retrieveStatement({QStringLiteral("x")}, &sql, &params));
}

TEST(UpdatePlan, StatementsComeFromTheBuffersInOrder)
{
    addViewSearchPath(fixtures);
    DataStore s;
    ASSERT_EQ(s.setDataObject(QStringLiteral("t_ks")), 1);
    // Three rows as if retrieved.
    ASSERT_EQ(s.importText(QStringLiteral("内科\t1\t0\t门诊部\r\n外科\t1\t12.5\t\r\n儿科\t0\t\t\r\n")), 3);
    // resetUpdate marks the imported rows unchanged, as if just retrieved, so the plan starts
    // empty.
    ASSERT_EQ(s.resetUpdate(), 1);
    EXPECT_TRUE(s.updatePlan().statements.empty()) << "nothing changed, nothing to send";

    // The key column changes: the update sets the new value but finds the row by the old one, 内科.
    ASSERT_EQ(s.setItem(1, QStringLiteral("ks"), QStringLiteral("内一科")), 1);   // a changed key
    ASSERT_EQ(s.setItem(1, QStringLiteral("bt"), 2.5), 1);
    ASSERT_EQ(s.deleteRow(2), 1);                                                 // 外科 goes
    // After 外科 left, two rows remain, so the appended row is row 3, the row its insert statement
    // names.
    const long fresh = s.insertRow(0);                                            // a new row with nulls
    ASSERT_EQ(s.setItem(fresh, QStringLiteral("ks"), QStringLiteral("眼科")), 1);
    ASSERT_EQ(s.setItem(fresh, QStringLiteral("iftygs"), 1), 1);
    const long unsent = s.insertRow(0);                                           // a new row moved to the delete buffer
    ASSERT_EQ(s.setItem(unsent, QStringLiteral("ks"), QStringLiteral("牙科")), 1);
    // Moves the still unsent new row into the delete buffer; a row never written gets no delete
    // statement.
    ASSERT_EQ(s.rowsMove(unsent, unsent, Buffer::Primary, s, 1, Buffer::Delete), 1);
    // A new row given no value gets no insert.
    const long untouched = s.insertRow(0);                                        // new, never given a value
    ASSERT_GT(untouched, 0);

    const UpdatePlan plan = s.updatePlan();
    ASSERT_TRUE(plan.error.isEmpty()) << plan.error.toStdString();
    struct Expected { QString sql; QVariantList params; Buffer buffer; long row; bool mustTouch; };
    // Here the delete comes first, then the update, then the insert; the insert lists only the
    // columns given values, ks and iftygs, and the update only the changed ks and bt.
    const Expected expected[] = {
        {QStringLiteral("delete from ks where ks = ?"), {QStringLiteral("外科")}, Buffer::Delete, 2, true},
        {QStringLiteral("update ks set ks = ?, bt = ? where ks = ?"), {QStringLiteral("内一科"), 2.5, QStringLiteral("内科")}, Buffer::Primary, 1, true},
        {QStringLiteral("insert into ks (ks, iftygs) values (?, ?)"), {QStringLiteral("眼科"), 1.0}, Buffer::Primary, 3, false},
    };
    ASSERT_EQ(plan.statements.size(), std::size(expected));
    for (std::size_t i = 0; i < plan.statements.size(); ++i) {
        SCOPED_TRACE(i);
        const UpdateStatement &st = plan.statements[i];
        EXPECT_EQ(st.sql, expected[i].sql);
        EXPECT_EQ(st.params, expected[i].params);
        EXPECT_EQ(st.buffer, expected[i].buffer);
        EXPECT_EQ(st.row, expected[i].row);
        EXPECT_EQ(st.mustTouch, expected[i].mustTouch);
    }
    // 外科 and the moved new row make two rows in the delete buffer, though only one delete is
    // planned.
    EXPECT_EQ(s.deletedCount(), 2) << "the new row sits in the delete buffer, unsent";

    // A view that cannot be written says why, and sends nothing.
    DataStore report;
    // t_cross is the crosstab from the retrieve test; its plan carries an error and no statements.
    ASSERT_EQ(report.setDataObject(QStringLiteral("t_cross")), 1);
    EXPECT_FALSE(report.updatePlan().error.isEmpty());
    EXPECT_TRUE(report.updatePlan().statements.empty());
}
