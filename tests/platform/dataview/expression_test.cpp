#include "platform/dataview/expression.h"
#include "tests/platform/dataview/chunk_copies.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <QTime>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

using platform::dataview::EvalContext;
using platform::dataview::Expression;

namespace {

QString u(const char *utf8) { return QString::fromUtf8(utf8); }

// Rows an expression can be evaluated against: named columns, computed fields by name, groups of
// level 1, a current row, one function of its own ("twice") and, when asked, numbers held as
// arrays for the whole-column path.
class Rows : public EvalContext {
public:
    QStringList names;
    std::vector<std::vector<QVariant>> cells;
    int current = -1;
    QHash<QString, QString> computed;        // lower-case name -> expression text
    std::vector<std::pair<int, int>> groups;  // level 1, first and last row
    bool arrays = true;                       // offer numericColumn()

    int columnIndex(const QString &name) const override
    {
        for (int i = 0; i < names.size(); ++i) {
            if (names[i].compare(name, Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    }
    int columnCount() const override { return int(names.size()); }
    QVariant value(int row, int column) const override { return cells.at(std::size_t(row)).at(std::size_t(column)); }
    int rowCount() const override { return int(cells.size()); }
    int currentRow() const override { return current; }
    QString computedExpression(const QString &name) const override { return computed.value(name.toLower()); }

    std::pair<int, int> groupRange(int level, int row) const override
    {
        if (level == 1) {
            for (const auto &g : groups) {
                if (row >= g.first && row <= g.second)
                    return g;
            }
        }
        return {0, rowCount() - 1};
    }

    bool callFunction(const QString &name, const QVariantList &args, int row, QVariant &result) const override
    {
        Q_UNUSED(row);
        if (name.compare(QLatin1String("twice"), Qt::CaseInsensitive) != 0 || args.size() != 1)
            return false;
        result = args[0].isNull() ? QVariant() : QVariant(args[0].toDouble() * 2);
        return true;
    }

    bool numericColumn(int column, const double **values, const std::uint8_t **valid) const override
    {
        if (!arrays)
            return false;
        if (m_numbers.empty()) {
            m_numbers.resize(std::size_t(columnCount()));
            m_valid.resize(std::size_t(columnCount()));
            m_numeric.assign(std::size_t(columnCount()), 1);
            for (int c = 0; c < columnCount(); ++c) {
                for (const auto &row : cells) {
                    const QVariant &v = row[std::size_t(c)];
                    const bool isNull = !v.isValid() || v.isNull();
                    const bool isNumber = v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong;
                    if (!isNull && !isNumber)
                        m_numeric[std::size_t(c)] = 0;
                    m_numbers[std::size_t(c)].push_back(isNull ? 0.0 : v.toDouble());
                    m_valid[std::size_t(c)].push_back(isNull ? 0 : 1);
                }
            }
        }
        if (!m_numeric[std::size_t(column)])
            return false;
        *values = m_numbers[std::size_t(column)].data();
        *valid = m_valid[std::size_t(column)].data();
        return true;
    }

private:
    mutable std::vector<std::vector<double>> m_numbers;
    mutable std::vector<std::vector<std::uint8_t>> m_valid;
    mutable std::vector<char> m_numeric;
};

QVariant num(double v) { return v; }
QVariant whole(qint64 v) { return QVariant(qlonglong(v)); }
QVariant text(const char *utf8) { return u(utf8); }
QVariant day(int y, int m, int d) { return QDate(y, m, d); }
const QVariant null;

// A receipt list: two departments (ks) as groups, amounts with nulls, names with quotes and
// Chinese. Row 1 holds a typed SQL null in grje; row 2 pays exactly what it owes.
Rows receipts()
{
    Rows r;
    r.names = QStringList{u("xm"), u("ylzl"), u("zf"), u("ybje"), u("grje"), u("yjje"), u("bsje"), u("rq"), u("n"), u("ks")};
    const QVariant sqlNull = QVariant(QMetaType(QMetaType::Double));
    r.cells = {
        {text("张三"), text("普通收费"), text("是"), num(100.5), num(20.25), num(150), num(0), day(2024, 3, 1), whole(3), text("内科")},
        {text("O'Brien"), text("急诊"), text("否"), num(80), sqlNull, num(50), num(10), null, whole(7), text("内科")},
        {text("李四 \"老\""), text("普通收费"), text("是"), null, num(60), num(30), num(30), day(2023, 12, 31), whole(-2), text("外科")},
        {null, text(""), null, num(0), num(0), null, num(5), day(2024, 2, 29), null, text("外科")},
        {text("张小明"), text("急诊"), text("否"), num(12.25), num(7.75), num(10), num(2.5), day(2024, 1, 15), whole(3), text("外科")},
        {text("王五"), text("普通收费"), text("否"), num(10), num(50.5), num(20), num(0), day(2024, 3, 1), whole(12), text("外科")},
    };
    r.groups = {{0, 1}, {2, 5}};
    r.current = 2;
    r.computed.insert(u("total"), u("ybje + grje"));
    r.computed.insert(u("refund"), u("if(yjje + bsje > grje, (yjje + bsje) - grje, 0)"));
    r.computed.insert(u("arrears"), u("if(yjje + bsje < grje, grje - (yjje + bsje), 0)"));
    r.computed.insert(u("doubled"), u("TOTAL * 2"));
    r.computed.insert(u("ping"), u("pong + 1"));
    r.computed.insert(u("pong"), u("ping + 1"));
    r.computed.insert(u("self"), u("self"));
    r.computed.insert(u("uses_cycle"), u("if(isnull(ping), 'cut', 'kept')"));
    r.computed.insert(u("broken"), u("ybje +"));
    return r;
}

bool isNullValue(const QVariant &v) { return !v.isValid() || v.isNull(); }

bool isNumber(const QVariant &v)
{
    return !isNullValue(v) && (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong);
}

QString show(const QVariant &v)
{
    if (isNullValue(v))
        return QStringLiteral("null");
    return QStringLiteral("%1(%2)").arg(QString::fromLatin1(v.typeName()), v.toString());
}

// Same kind and value; numbers compare by value whether whole or not.
testing::AssertionResult sameValue(const QVariant &actual, const QVariant &expected)
{
    bool same = false;
    if (isNullValue(expected))
        same = isNullValue(actual);
    else if (isNumber(expected))
        same = isNumber(actual) && actual.toDouble() == expected.toDouble();
    else
        same = !isNullValue(actual) && actual.typeId() == expected.typeId() && actual == expected;
    if (same)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "got " << show(actual).toStdString() << ", expected "
                                       << show(expected).toStdString();
}

struct Case {
    const char *expression;
    int row;
    QVariant expected;
};

void expectValues(const Rows &rows, const std::vector<Case> &cases)
{
    for (const Case &c : cases) {
        QString error;
        const Expression e = Expression::parse(u(c.expression), &error);
        ASSERT_TRUE(e.isValid()) << c.expression << ": " << error.toStdString();
        QString bindError;
        EXPECT_TRUE(e.bind(rows, &bindError)) << c.expression << ": " << bindError.toStdString();
        EXPECT_TRUE(sameValue(e.evaluate(rows, c.row), c.expected)) << c.expression << " at row " << c.row;
    }
}

// What evaluateNumbers promises for a row: the row's value as a number, true and false as 1 and 0.
void expectColumnMatchesRows(const Rows &rows, const QString &text)
{
    const Expression e = Expression::parse(text);
    ASSERT_TRUE(e.isValid()) << text.toStdString() << ": " << e.error().toStdString();
    std::vector<double> values;
    std::vector<std::uint8_t> valid;
    ASSERT_TRUE(e.evaluateNumbers(rows, values, valid)) << text.toStdString();
    ASSERT_EQ(values.size(), std::size_t(rows.rowCount()));
    ASSERT_EQ(valid.size(), std::size_t(rows.rowCount()));
    for (int r = 0; r < rows.rowCount(); ++r) {
        const QVariant v = e.evaluate(rows, r);
        const bool expectValid = isNumber(v) || v.typeId() == QMetaType::Bool;
        ASSERT_EQ(bool(valid[std::size_t(r)]), expectValid)
            << text.toStdString() << " at row " << r << ": per row " << show(v).toStdString();
        if (expectValid) {
            ASSERT_EQ(values[std::size_t(r)], v.toDouble()) << text.toStdString() << " at row " << r;
        }
    }
}

} // namespace

TEST(Expression, OperatorsFollowPrecedenceAndKinds)
{
    const Rows rows = receipts();
    expectValues(rows, {
        {"1 + 2 * 3", 0, whole(7)},
        {"(1 + 2) * 3", 0, whole(9)},
        {"10 - 4 - 3", 0, whole(3)},
        {"7 / 2", 0, num(3.5)},
        {"2 ^ 3 ^ 2", 0, num(64)},
        {"-2 ^ 2", 0, num(4)},
        {"- -3", 0, whole(3)},
        {".5 + 1.", 0, num(1.5)},
        {"1.5e2", 0, num(150)},
        {"9223372036854775807 + 1", 0, num(9223372036854775808.0)},
        {"7 / 0", 0, null},
        {"(-8) ^ 0.5", 0, null},
        {"1e308 * 10", 0, null},
        {"1e308 + 1e308", 0, null},
        {"-1e308 - 1e308", 0, null},
        {"1 / 1e-310", 0, null},
        {"0 < 1 / 1e-310 - 1 / 1e-310", 0, null},
        {"1 = 1.0", 0, true},
        {"2 > 10", 0, false},
        {"'2' > '10'", 0, true},
        {"'A' = 'a'", 0, false},
        // One ordering for every pair of values (values.h): numbers before texts.
        {"1 = '1'", 0, false},
        {"1 <> '1'", 0, true},
        {"1 < '1'", 0, true},
        {"1 != 2", 0, true},
        {"true = false", 0, false},
        {"false < true", 0, true},
        {"not 1 = 2", 0, true},
        {"NOT (1 = 1)", 0, false},
        {"true or false and false", 0, true},
        {"(true or false) and false", 0, false},
        {"3 between 1 and 5 and 1 = 1", 0, true},
        {"3 not between 1 and 2", 0, true},
        {"2 in (1, 2, 3)", 0, true},
        {"'b' not in ('a', 'c')", 0, true},
        {"'ab' + 'cd'", 0, text("abcd")},
        {"'No.' + 12", 0, text("No.12")},
        {"1.5 + '元'", 0, text("1.5元")},
        {"'日期 ' + date(2024, 3, 1)", 0, text("日期 2024-03-01")},
        {"True", 0, true},
        {"IF(1 < 2, 'y', 'n')", 0, text("y")},
        {"if(1, 'y', 'n')", 0, text("n")},
    });
}

TEST(Expression, TextLiteralsUseTildeEscapes)
{
    const Rows rows = receipts();
    expectValues(rows, {
        {"'O~'Brien'", 0, text("O'Brien")},
        {"\"say ~\"hi~\"\"", 0, text("say \"hi\"")},
        {"'a~tb~nc~r~~'", 0, text("a\tb\nc\r~")},
        {"'它说\"好\"'", 0, text("它说\"好\"")},
        {"\"it's\"", 0, text("it's")},
        {"''", 0, text("")},
        {"len('')", 0, whole(0)},
    });
}

TEST(Expression, NullsPropagateThroughArithmeticAndComparisonButNotLogic)
{
    const Rows rows = receipts();
    // Row 1 has a null grje (a typed SQL null); row 3 a null xm.
    expectValues(rows, {
        {"grje + 1", 1, null},
        {"-grje", 1, null},
        {"grje * 0", 1, null},
        {"grje = 0", 1, null},
        {"grje <> 0", 1, null},
        {"xm + '先生'", 3, null},
        {"xm like '张%'", 3, null},
        {"grje in (1, 2)", 1, null},
        {"grje between 1 and 2", 1, null},
        {"grje > 0 or true", 1, true},
        {"grje > 0 and true", 1, false},
        {"not (grje > 0)", 1, null},
        {"if(grje > 0, 'a', 'b')", 1, text("b")},
        {"isnull(grje)", 1, true},
        {"isnull(grje)", 0, false},
        {"len(xm)", 3, null},
        {"mod(n, 0)", 0, null},
        {"max(grje, 1)", 1, null},
    });
}

TEST(Expression, NamesResolveToColumnsNumbersAndComputedFields)
{
    const Rows rows = receipts();
    expectValues(rows, {
        {"YBJE", 0, num(100.5)},
        {"#4", 0, num(100.5)},
        {"#1 = xm", 0, true},
        {"total", 0, num(120.75)},
        {"doubled", 0, num(241.5)},
        {"Total - ybje", 4, num(7.75)},
        {"twice(ybje)", 0, num(201)},
        {"twice(grje)", 1, null},
        {"ybje", 6, null},         // no such row: columns read as null
        {"getrow()", -1, whole(0)},
        {"rowcount()", -1, whole(6)},
    });
}

TEST(Expression, UnknownNamesAndFunctionsAreBindErrors)
{
    const Rows rows = receipts();
    const struct {
        const char *expression;
        const char *mentions;
    } cases[] = {
        {"nosuch + 1", "nosuch"},
        {"#11", "#11"},
        {"frobnicate(ybje)", "frobnicate"},
        {"twice(1, 2)", "twice"},    // the context serves twice() with one argument only
        {"broken * 2", "broken"},    // a computed field whose text does not parse
        {"if(ybje > 0, 1, missing)", "missing"},
        // computed fields in a loop, and one that only uses them
        {"ping", "refers to itself"},
        {"pong + 1", "refers to itself"},
        {"self", "\"self\" refers to itself"},
        {"uses_cycle", "refers to itself"},
    };
    for (const auto &c : cases) {
        const Expression e = Expression::parse(u(c.expression));
        ASSERT_TRUE(e.isValid()) << c.expression;
        QString error;
        EXPECT_FALSE(e.bind(rows, &error)) << c.expression;
        EXPECT_TRUE(error.contains(u(c.mentions))) << c.expression << ": " << error.toStdString();
        EXPECT_TRUE(isNullValue(e.evaluate(rows, 0))) << c.expression;
        EXPECT_FALSE(e.evaluateBool(rows, 0)) << c.expression;
        std::vector<double> values{1.0};
        std::vector<std::uint8_t> valid{1};
        EXPECT_FALSE(e.evaluateNumbers(rows, values, valid)) << c.expression;
        EXPECT_TRUE(values.empty() && valid.empty()) << c.expression;
    }
}

TEST(Expression, UnparsableTextsGiveInvalidExpressionsWithAMessage)
{
    const Rows rows = receipts();
    const char *const texts[] = {
        "", "   ", "(", ")", "a +", "'open", "\"open", "'ends with tilde~'", "sum(x for)", "sum(x for all",
        "sum(ybje for group)", "sum(ybje for group 0)", "sum(ybje for page)", "len(xm for all)",
        "max(ybje, grje for all)", "1 2", "ybje grje", "if(1, 2)", "mid('a')", "date(2024, 1)", "getrow(1)",
        "foo(", "foo(1,", "#", "#0", "#x", "1 +* 2", "a like", "x in ()", "x in 1", "x between 1", "x between 1 or 2",
        "case(x)", "case(x when 1)", "case(x when 1 then 2", "and", "not", "1 and", "@", "1..2", "ybje = = 1",
        "(1))", "'a' 'b'", "in (1)", "true false",
    };
    for (const char *t : texts) {
        QString error;
        const Expression e = Expression::parse(u(t), &error);
        EXPECT_FALSE(e.isValid()) << t;
        EXPECT_FALSE(error.isEmpty()) << t;
        EXPECT_EQ(e.error(), error) << t;
        EXPECT_TRUE(isNullValue(e.evaluate(rows, 0))) << t;
        std::vector<double> values;
        std::vector<std::uint8_t> valid;
        EXPECT_FALSE(e.evaluateNumbers(rows, values, valid)) << t;
    }
    EXPECT_FALSE(Expression().isValid());
    EXPECT_TRUE(isNullValue(Expression().evaluate(rows, 0)));
}

TEST(Expression, ParseErrorsSayWhere)
{
    QString error;
    Expression::parse(u("ybje + * 2"), &error);
    EXPECT_TRUE(error.contains(u("*")) && error.contains(u("8"))) << error.toStdString();
    Expression::parse(u("xm = 'abc"), &error);
    EXPECT_TRUE(error.contains(u("6"))) << error.toStdString();
}

TEST(Expression, ReceiptAmountsForEveryRow)
{
    const Rows rows = receipts();
    // yjje + bsje against grje: more (0, 4), less (5), equal (2), and nulls (1, 3).
    const struct {
        int row;
        QVariant refund, arrears, total;
    } cases[] = {
        {0, num(129.75), num(0), num(120.75)},
        {1, num(0), num(0), null},
        {2, num(0), num(0), null},
        {3, num(0), num(0), num(0)},
        {4, num(4.75), num(0), num(20)},
        {5, num(0), num(30.5), num(60.5)},
    };
    const Expression refund = Expression::parse(u("if(yjje + bsje > grje, (yjje + bsje) - grje, 0)"));
    const Expression arrears = Expression::parse(u("if(yjje + bsje < grje, grje - (yjje + bsje), 0)"));
    const Expression total = Expression::parse(u("ybje + grje"));
    for (const auto &c : cases) {
        EXPECT_TRUE(sameValue(refund.evaluate(rows, c.row), c.refund)) << "refund, row " << c.row;
        EXPECT_TRUE(sameValue(arrears.evaluate(rows, c.row), c.arrears)) << "arrears, row " << c.row;
        EXPECT_TRUE(sameValue(total.evaluate(rows, c.row), c.total)) << "total, row " << c.row;
    }
}

TEST(Expression, ConditionsKeepOnlyRowsThatAreTrue)
{
    const Rows rows = receipts();
    const struct {
        const char *expression;
        std::vector<bool> kept;
    } cases[] = {
        {"ylzl = '普通收费'", {true, false, true, false, false, true}},
        {"zf = '是'", {true, false, true, false, false, false}},
        {"xm like '张%'", {true, false, false, false, true, false}},
        {"xm like '张_'", {true, false, false, false, false, false}},
        {"xm like '%\"%'", {false, false, true, false, false, false}},
        {"xm not like '张%'", {false, true, true, false, false, true}},
        {"xm = 'O~'Brien'", {false, true, false, false, false, false}},
        {"grje > 10", {true, false, true, false, false, true}},
        {"ylzl in ('急诊', '') and bsje > 2", {false, true, false, true, true, false}},
        {"ybje", {false, false, false, false, false, false}},  // a number is not true
    };
    for (const auto &c : cases) {
        const Expression e = Expression::parse(u(c.expression));
        ASSERT_TRUE(e.isValid()) << c.expression << ": " << e.error().toStdString();
        std::vector<bool> kept;
        for (int r = 0; r < rows.rowCount(); ++r)
            kept.push_back(e.evaluateBool(rows, r));
        EXPECT_EQ(kept, c.kept) << c.expression;
    }
}

TEST(Expression, LikeMatchesWholeTextCaseSensitively)
{
    const Rows rows = receipts();
    expectValues(rows, {
        {"'abc' like 'abc'", 0, true},
        {"'abc' like 'ab'", 0, false},
        {"'abc' like 'ABC'", 0, false},
        {"'abc' like 'a%'", 0, true},
        {"'abc' like '%c'", 0, true},
        {"'abc' like '%b%'", 0, true},
        {"'abc' like 'a_c'", 0, true},
        {"'ac' like 'a_c'", 0, false},
        {"'' like '%'", 0, true},
        {"'aXbXc' like 'a%b%c'", 0, true},
        {"'aXbX' like 'a%b%c'", 0, false},
        {"'张三丰' like '张__'", 0, true},
        {"'\xF0\xA0\x80\x80x' like '_x'", 0, true},  // one character outside the BMP
        {"12 like '1%'", 0, false},
    });
}

TEST(Expression, BuiltInFunctions)
{
    const Rows rows = receipts();
    expectValues(rows, {
        {"mod(7, 3)", 0, whole(1)},
        {"mod(-7, 3)", 0, whole(-1)},
        {"mod(7, -3)", 0, whole(1)},
        {"mod(7.5, 2)", 0, num(1.5)},
        {"abs(-3)", 0, whole(3)},
        {"abs(-2.5)", 0, num(2.5)},
        {"round(2.675, 2)", 0, num(2.68)},
        {"round(-2.5, 0)", 0, num(-3)},
        {"round(2.5)", 0, num(3)},
        {"round(1.005, 2)", 0, num(1.01)},
        {"round(-1.005, 2)", 0, num(-1.01)},
        {"round(1250, -2)", 0, num(1300)},
        {"round(7, 2)", 0, whole(7)},
        {"truncate(2.379, 2)", 0, num(2.37)},
        {"truncate(-2.379, 1)", 0, num(-2.3)},
        {"truncate(2.3, 1)", 0, num(2.3)},
        {"truncate(1299, -2)", 0, num(1200)},
        {"int(3.9)", 0, whole(3)},
        {"int(-3.2)", 0, whole(-4)},
        {"ceiling(3.1)", 0, whole(4)},
        {"sign(-5)", 0, whole(-1)},
        {"sign(0)", 0, whole(0)},
        {"sqrt(16)", 0, num(4)},
        {"sqrt(-1)", 0, null},
        {"max(3, 5)", 0, whole(5)},
        {"min('b', 'a')", 0, text("a")},
        {"max(1, 'a')", 0, text("a")},
        {"rgb(255, 255, 255)", 0, whole(16777215)},
        {"RGB(1, 2, 3)", 0, whole(1 + 2 * 256 + 3 * 65536)},
        {"rgb('1', 2, 3)", 0, null},
        {"len('张三abc')", 0, whole(5)},
        {"len('\xF0\xA0\x80\x80')", 0, whole(1)},
        {"len(12.5)", 0, whole(4)},
        {"left('张三丰', 2)", 0, text("张三")},
        {"left('abc', 0)", 0, text("")},
        {"left('abc', 9)", 0, text("abc")},
        {"right('abcdef', 2)", 0, text("ef")},
        {"right('abc', -1)", 0, text("")},
        {"mid('abcdef', 2, 3)", 0, text("bcd")},
        {"mid('abcdef', 4)", 0, text("def")},
        {"mid('abc', 0)", 0, text("")},
        {"mid('abc', 5)", 0, text("")},
        {"mid('a\xF0\xA0\x80\x80z', 2, 1)", 0, text("\xF0\xA0\x80\x80")},
        {"trim('  a b  ')", 0, text("a b")},
        {"lefttrim('  a ')", 0, text("a ")},
        {"righttrim('  a ')", 0, text("  a")},
        {"upper('abc')", 0, text("ABC")},
        {"lower('ABC')", 0, text("abc")},
        {"pos('abcabc', 'c')", 0, whole(3)},
        {"pos('abcabc', 'c', 4)", 0, whole(6)},
        {"pos('abc', 'x')", 0, whole(0)},
        {"pos('abc', 'C')", 0, whole(0)},
        {"pos('张三丰', '丰')", 0, whole(3)},
        {"pos('abc', '')", 0, whole(0)},
        {"fill('ab', 5)", 0, text("ababa")},
        {"fill('*', 0)", 0, text("")},
        {"space(3)", 0, text("   ")},
        {"space(1e12)", 0, null},
        {"replace('abcdef', 2, 3, 'XY')", 0, text("aXYef")},
        {"replace('abc', 9, 1, 'Z')", 0, text("abcZ")},
        {"string(12.5)", 0, text("12.5")},
        {"string(1 + 2)", 0, text("3")},
        {"string(7 / 2)", 0, text("3.5")},
        {"string(1234.5, '#,##0.00')", 0, text("1,234.50")},
        {"string(rq, 'yyyy-mm-dd')", 0, text("2024-03-01")},
        {"string(grje)", 1, text("")},
        {"string(grje, '0.00;-0.00;0.00;未交')", 1, text("未交")},  // a null goes to the format's null section
        {"number('12.5')", 0, num(12.5)},
        {"number(' 7 ')", 0, num(7)},
        {"number('abc')", 0, num(0)},
        {"dec('1.25')", 0, num(1.25)},
        {"long('42')", 0, whole(42)},
        {"integer('3.9')", 0, whole(3)},
        {"integer(-3.9)", 0, whole(-3)},
        {"long('x')", 0, whole(0)},
        {"isnumber('12.5')", 0, true},
        {"isnumber('1x')", 0, false},
        {"isnumber(3)", 0, true},
        {"isnull(1)", 0, false},
        {"case(n when 3 then 'three' when 5 to 9 then 'some' else 'other')", 0, text("three")},
        {"case(n when 3 then 'three' when 5 to 9 then 'some' else 'other')", 1, text("some")},
        {"case(n when 3 then 'three' when 5 to 9 then 'some' else 'other')", 2, text("other")},
        {"case(ylzl when '急诊', '门诊' then 1 else 0)", 1, whole(1)},
        {"case(ylzl when '急诊' then 1)", 0, null},
        {"case(n when 3 then 1 else 0)", 3, whole(0)},
    });
}

TEST(Expression, DateFunctions)
{
    const Rows rows = receipts();
    expectValues(rows, {
        {"date('2024-03-01')", 0, day(2024, 3, 1)},
        {"date('2024/3/1')", 0, day(2024, 3, 1)},
        {"date('2024-03-01 08:30:00')", 0, day(2024, 3, 1)},
        {"date(2024, 2, 29)", 0, day(2024, 2, 29)},
        {"date(2023, 2, 29)", 0, null},
        {"date('2024-13-01')", 0, null},
        {"date('soon')", 0, null},
        {"date(datetime(rq, '23:59'))", 0, day(2024, 3, 1)},
        {"datetime(rq, '08:30')", 0, QDateTime(QDate(2024, 3, 1), QTime(8, 30))},
        {"datetime('2024-03-01 08:30:15')", 0, QDateTime(QDate(2024, 3, 1), QTime(8, 30, 15))},
        {"datetime(rq)", 0, QDateTime(QDate(2024, 3, 1), QTime(0, 0))},
        {"year(rq)", 0, whole(2024)},
        {"month(rq)", 2, whole(12)},
        {"day(rq)", 3, whole(29)},
        {"year(rq)", 1, null},
        {"hour(datetime(rq, '08:30:15'))", 0, whole(8)},
        {"minute(datetime(rq, '08:30:15'))", 0, whole(30)},
        {"second('08:30:15')", 0, whole(15)},
        {"daynumber(date('2024-03-03'))", 0, whole(1)},  // a Sunday
        {"daynumber(date('2024-03-02'))", 0, whole(7)},
        {"relativedate(date('2024-02-28'), 2)", 0, day(2024, 3, 1)},
        {"relativedate(rq, -1)", 0, day(2024, 2, 29)},
        {"daysafter(date('2024-01-01'), rq)", 0, whole(60)},
        {"daysafter(rq, date('2024-01-01'))", 0, whole(-60)},
        {"isdate('2024-02-29')", 0, true},
        {"isdate('2023-02-29')", 0, false},
        {"isdate(rq)", 1, false},
        {"rq = date('2024-03-01')", 0, true},
        {"rq = datetime(date('2024-03-01'), '00:00')", 0, true},
        {"rq = datetime(date('2024-03-01'), '00:01')", 0, false},
        {"rq < datetime(date('2024-03-01'), '00:01')", 0, true},
        {"rq > date('2024-01-01')", 0, true},
        {"rq = '2024-03-01'", 0, false},
        {"daysafter(date(now()), today()) >= 0", 0, true},
    });
}

TEST(Expression, AggregatesOverAllRowsAndOverGroups)
{
    const Rows rows = receipts();
    // ybje: 100.5, 80, null, 0, 12.25, 10; groups are rows 0-1 and 2-5.
    expectValues(rows, {
        {"sum(ybje for all)", 0, num(202.75)},
        {"sum(ybje)", 3, num(202.75)},
        {"SUM(ybje FOR ALL)", -1, num(202.75)},
        {"count(ybje for all)", 0, whole(5)},
        {"count(xm for all)", 0, whole(5)},
        {"count(grje for all)", 0, whole(5)},
        {"avg(ybje for all)", 0, num(202.75 / 5)},
        {"max(ybje for all)", 0, num(100.5)},
        {"min(ybje for all)", 0, num(0)},
        {"max(rq for all)", 0, day(2024, 3, 1)},
        {"min(xm for all)", 0, text("O'Brien")},
        {"sum(n for all)", 0, whole(23)},
        {"sum(ybje + grje for group 1)", 0, num(120.75)},
        {"sum(ybje + grje for group 1)", 1, num(120.75)},
        {"sum(ybje + grje for group 1)", 4, num(0 + 20 + 60.5)},
        {"count(ylzl for group 1)", 5, whole(4)},
        {"max(n for group 1)", 2, whole(12)},
        {"sum(ybje for group 1)", -1, whole(0)},
        {"ybje / sum(ybje for all) * 100", 4, num(12.25 / 202.75 * 100)},
        {"getrow() = 1 and sum(getrow() for all) = 21", 0, true},
        {"count(ylzl for all distinct)", 0, whole(3)},
        {"sum(n for all distinct)", 0, whole(3 + 7 - 2 + 12)},
        {"sum(bsje for group 1 distinct)", 2, num(37.5)},
        {"sum(twice(ybje) for all)", 0, num(405.5)},
        {"sum(total for all)", 0, num(120.75 + 0 + 20 + 60.5)},
    });

    Rows empty = receipts();
    empty.cells.clear();
    empty.groups.clear();
    expectValues(empty, {
        {"sum(ybje for all)", -1, whole(0)},
        {"count(ybje for all)", -1, whole(0)},
        {"avg(ybje for all)", -1, null},
        {"max(ybje for all)", -1, null},
        {"min(xm for all)", -1, null},
    });
}

TEST(Expression, RowNumbersAreOneBasedAndCurrentRowIsZeroWithoutOne)
{
    Rows rows = receipts();  // current row is 2 (0-based)
    expectValues(rows, {
        {"getrow()", 0, whole(1)},
        {"getrow()", 5, whole(6)},
        {"currentrow()", 0, whole(3)},
        {"currentrow() = getrow()", 2, true},
        {"currentrow() = getrow()", 3, false},
        {"if(currentrow() = getrow(), 16777215, RGB(255,255,255))", 2, whole(16777215)},
        {"if(currentrow() = getrow(), 16777215, RGB(255,255,255))", 0, whole(16777215)},
        {"if(currentrow() = getrow(), RGB(0, 0, 255), RGB(255, 255, 255))", 2, whole(16711680)},
        {"if(currentrow() = getrow(), RGB(0, 0, 255), RGB(255, 255, 255))", 1, whole(16777215)},
    });
    rows.current = -1;
    expectValues(rows, {{"currentrow()", 0, whole(0)}});
}

TEST(Expression, BindingFollowsTheContextItIsEvaluatedIn)
{
    const Rows first = receipts();
    Rows reordered = receipts();
    // The same rows with the columns in another order.
    std::reverse(reordered.names.begin(), reordered.names.end());
    for (auto &row : reordered.cells)
        std::reverse(row.begin(), row.end());
    const Expression e = Expression::parse(u("ybje + grje"));
    EXPECT_TRUE(sameValue(e.evaluate(first, 0), num(120.75)));
    EXPECT_TRUE(sameValue(e.evaluate(reordered, 0), num(120.75)));
    EXPECT_TRUE(sameValue(e.evaluate(first, 4), num(20)));

    // A computed field's new text is seen once the binding is dropped.
    Rows changing = receipts();
    const Expression uses = Expression::parse(u("total"));
    EXPECT_TRUE(sameValue(uses.evaluate(changing, 0), num(120.75)));
    changing.computed.insert(u("total"), u("ybje"));
    uses.forgetBinding();
    EXPECT_TRUE(sameValue(uses.evaluate(changing, 0), num(100.5)));

    // Copies evaluate on their own.
    const Expression copy = e;
    EXPECT_TRUE(sameValue(copy.evaluate(reordered, 5), num(60.5)));
    EXPECT_EQ(copy.text(), u("ybje + grje"));
}

// Whole-column values, worked out on each build of the loop, against the row evaluator's.
using WholeColumn = chunk_copies::OnEachCopy;
INSTANTIATE_TEST_SUITE_P(Copies, WholeColumn, chunk_copies::kCopies, chunk_copies::copyName);

TEST_P(WholeColumn, EqualsRowByRow)
{
    const char *const texts[] = {
        "ybje + grje",
        "if(yjje + bsje > grje, (yjje + bsje) - grje, 0)",
        "if(yjje + bsje < grje, grje - (yjje + bsje), 0)",
        "refund - arrears",
        "doubled + 1",
        "ybje * 2 - grje / 4",
        "-ybje",
        "ybje / (grje - 60)",
        "ybje / grje",
        "n / (n - 3)",
        "ybje ^ 2",
        "(0 - n) ^ 0.5",
        "if(ybje > grje, ybje, grje)",
        "if(isnull(grje), -1, grje)",
        "mod(n, 3)",
        "mod(ybje, n - 3)",
        "abs(n) + sign(n)",
        "int(ybje / 3) + ceiling(grje / 3)",
        "sqrt(n)",
        "round(ybje / 3, 2)",
        "truncate(ybje / 3, n)",
        "max(ybje, grje) - min(ybje, grje)",
        "rgb(n, n, 0)",
        "#4 + #5",
        "sum(ybje for all)",
        "sum(ybje + grje for group 1)",
        "avg(grje for group 1)",
        "max(n for group 1)",
        "min(ybje for group 1)",
        "count(xm for group 1)",
        "count(xm for all)",
        "sum(n for group 1 distinct)",
        "ybje / sum(ybje for all)",
        "getrow() * 10",
        "currentrow() = getrow()",
        "if(currentrow() = getrow(), 16777215, RGB(255,255,255))",
        "if(currentrow() = getrow(), RGB(0, 0, 255), RGB(255, 255, 255))",
        "len(xm) + ybje",
        "ylzl = '普通收费'",
        "if(xm like '张%', 1, 0)",
        "not (ybje > 50)",
        "not (ybje > 50) = (grje > 10)",
        "ybje > 50 and grje > 10",
        "ybje > 50 or isnull(grje)",
        "ybje between 10 and 100",
        "ybje not between 10 and 100",
        "case(n when 3 then 1.5 else 2)",
        "twice(ybje) + 1",
        "xm",
        "rq",
        "'text'",
        "true",
        "5",
        "1 / 0",
        // Overflow to infinity and on to NaN, which the two ways once ordered differently.
        "0 < ybje * 1e308 - ybje * 1e308",
        "ybje * 1e308 > 0",
        "ybje / 1e-310 <> 0",
    };
    Rows rows = receipts();
    for (const char *t : texts)
        expectColumnMatchesRows(rows, u(t));
    // The same without arrays: every part goes row by row.
    rows.arrays = false;
    for (const char *t : texts)
        expectColumnMatchesRows(rows, u(t));
}

TEST_P(WholeColumn, EqualsRowByRowAcrossManyRowsAndGroups)
{
    // Enough rows to cross the blocks the arrays are worked in, with groups that straddle them.
    Rows rows;
    rows.names = QStringList{u("a"), u("b"), u("k")};
    std::mt19937 random(20240301);
    std::uniform_int_distribution<int> pick(0, 999);
    int groupStart = 0;
    for (int r = 0; r < 2500; ++r) {
        const int x = pick(random), y = pick(random);
        rows.cells.push_back({x % 7 == 0 ? QVariant() : QVariant(x / 8.0), y % 11 == 0 ? QVariant() : QVariant(qlonglong(y - 500)),
                              QVariant(qlonglong(x % 5))});
        if (pick(random) < 10 || r == 2499) {
            rows.groups.push_back({groupStart, r});
            groupStart = r + 1;
        }
    }
    rows.current = 1500;
    const char *const texts[] = {
        "a + b",
        "if(a + k > b, a + k - b, 0)",
        "sum(a for group 1)",
        "a - avg(a for group 1)",
        "count(b for group 1) + max(b for group 1)",
        "if(getrow() = currentrow(), 1, 0)",
        "mod(b, k)",
        "string(a) + 'x'",
        "a > b and not (k = 2)",
    };
    for (const char *t : texts)
        expectColumnMatchesRows(rows, u(t));
}

TEST_P(WholeColumn, EqualsRowByRowPastTwoToTheFiftyThree)
{
    // Whole numbers around 2^53, where a double no longer holds every one of them: the row
    // evaluator's 64-bit arithmetic decides, and the whole-column values must be its values.
    Rows rows;
    rows.names = QStringList{u("n"), u("m"), u("x")};
    const qint64 big = qint64(1) << 53;
    rows.cells = {
        {whole(big + 1), whole(1), num(0.5)},
        {whole(big - 1), whole(2), num(1.5)},
        {whole(-big - 3), whole(3), null},
        {whole(7), whole(big), num(2)},
        {whole(5), whole(6), num(3)},
    };
    for (int r = 0; r < 3000; ++r)  // more chunks than one, most of them small numbers
        rows.cells.push_back({whole(r), whole(r % 7), num(r / 4.0)});
    rows.computed.insert(u("up"), u("n + m"));
    const char *const texts[] = {
        "n + 1",
        "n - 1",
        "n + m + 1",
        "n * 3",
        "m * m",
        "m * m + 1",
        "(n + 1) - n",
        "n = 9007199254740992",
        "n > 9007199254740992",
        "n + 1 > n",
        "if(n > 0, n + 2, n - 2)",
        // A choice holds its branches' values: a branch past 2^53 decides, a constant as well.
        "if(m > 3, n, 0)",
        "if(m > 3, 9007199254740993, m)",
        "sum(if(m > 3, n + m, 0) for all)",
        "abs(n) - 1",
        "max(n, m) + 1",
        "mod(n, 10)",
        "up - n",
        "up + x",
        "sum(n for all)",
        "sum(n + m for all)",
        "n * 1024 * 1024",
    };
    for (const char *t : texts)
        expectColumnMatchesRows(rows, u(t));
    rows.arrays = false;
    for (const char *t : texts)
        expectColumnMatchesRows(rows, u(t));
}

namespace {

// Rows that count how often a column is read, so a test can see how often a field was worked out.
class CountingRows : public Rows {
public:
    mutable long reads = 0;
    std::uint64_t gen = 0;
    QVariant value(int row, int column) const override
    {
        ++reads;
        return Rows::value(row, column);
    }
    std::uint64_t generation() const override { return gen; }
};

// Fields f0 .. f{count-1}, each using the next one twice, the last one reading column a.
void addDoublingFields(Rows &rows, int count)
{
    for (int i = 0; i + 1 < count; ++i)
        rows.computed.insert(QStringLiteral("f%1").arg(i), QStringLiteral("f%1 + f%1").arg(i + 1));
    rows.computed.insert(QStringLiteral("f%1").arg(count - 1), u("a"));
}

// A chain c0 <- c1 <- ... of `count` fields, each one more than the next, the last one column a.
void addChain(Rows &rows, int count)
{
    for (int i = 0; i + 1 < count; ++i)
        rows.computed.insert(QStringLiteral("c%1").arg(i), QStringLiteral("c%1 + 1").arg(i + 1));
    rows.computed.insert(QStringLiteral("c%1").arg(count - 1), u("a"));
}

} // namespace

TEST(Expression, EachComputedFieldIsWorkedOutOncePerRow)
{
    for (const bool generations : {false, true}) {
        SCOPED_TRACE(generations ? "a context with generations" : "a context without");
        CountingRows rows;
        rows.gen = generations ? 1 : 0;
        rows.names = QStringList{u("a")};
        rows.cells = {{whole(1)}, {whole(3)}, {null}};
        addDoublingFields(rows, 24);  // 2^23 paths down to a: a walk per use would never end
        const Expression e = Expression::parse(u("f0 + f1"));
        ASSERT_TRUE(e.bind(rows));
        EXPECT_TRUE(sameValue(e.evaluate(rows, 0), whole(qint64(3) << 22)));
        EXPECT_EQ(rows.reads, 1);
        EXPECT_TRUE(sameValue(e.evaluate(rows, 1), whole(qint64(9) << 22)));
        EXPECT_TRUE(sameValue(e.evaluate(rows, 2), null));
        EXPECT_EQ(rows.reads, 3);

        // The same row again: kept while the rows stay the same generation, read anew without one.
        EXPECT_TRUE(sameValue(e.evaluate(rows, 2), null));
        EXPECT_EQ(rows.reads, generations ? 3 : 4);

        // Changed values under a new generation are seen at once.
        rows.cells[2][0] = whole(5);
        if (generations)
            ++rows.gen;
        EXPECT_TRUE(sameValue(e.evaluate(rows, 2), whole(qint64(15) << 22)));

        // The whole-column path works each field out once per plan, too.
        std::vector<double> values;
        std::vector<std::uint8_t> valid;
        ASSERT_TRUE(e.evaluateNumbers(rows, values, valid));
        EXPECT_EQ(values, (std::vector<double>{double(qint64(3) << 22), double(qint64(9) << 22), double(qint64(15) << 22)}));
    }
}

TEST(Expression, ComputedFieldsNestedBeyondTheLimitAreBindErrors)
{
    const struct {
        int chain;       // fields in the chain below the expression
        bool binds;
    } cases[] = {
        {10, true},
        {Expression::kMaxDepth / 2 - 10, true},  // "c + 1" is two levels deep
        {Expression::kMaxDepth / 2 + 10, false},
        {2000, false},
        {20000, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.chain);
        Rows rows;
        rows.names = QStringList{u("a")};
        rows.cells = {{whole(1)}, {null}};
        addChain(rows, c.chain);
        const Expression e = Expression::parse(u("c0"));
        QString error;
        EXPECT_EQ(e.bind(rows, &error), c.binds) << error.toStdString();
        std::vector<double> values;
        std::vector<std::uint8_t> valid;
        EXPECT_EQ(e.evaluateNumbers(rows, values, valid), c.binds);
        if (c.binds) {
            EXPECT_TRUE(sameValue(e.evaluate(rows, 0), whole(c.chain)));
            EXPECT_TRUE(sameValue(e.evaluate(rows, 1), null));
            EXPECT_EQ(values, (std::vector<double>{double(c.chain), 0.0}));
        } else {
            EXPECT_TRUE(error.contains(QString::number(Expression::kMaxDepth))) << error.toStdString();
            EXPECT_TRUE(sameValue(e.evaluate(rows, 0), null));
        }
    }
}

TEST(Expression, LongLoopsOfComputedFieldsAreBindErrorsFoundWithoutFollowingThem)
{
    // A ring of 5,000 fields, a field beside it that names one of them, and a chain of 5,000 fields
    // ending in a field that names itself: each refused at binding, in one walk over the fields.
    Rows rows = receipts();
    const int ring = 5000;
    for (int i = 0; i < ring; ++i) {
        rows.computed.insert(QStringLiteral("r%1").arg(i), QStringLiteral("r%1 + 1").arg((i + 1) % ring));
        rows.computed.insert(QStringLiteral("c%1").arg(i), QStringLiteral("c%1 * 2").arg(i + 1));
    }
    rows.computed.insert(QStringLiteral("c%1").arg(ring), QStringLiteral("c%1").arg(ring));
    rows.computed.insert(u("outside"), u("if(isnull(r17), ybje, 0)"));
    for (const char *text : {"r0", "r4999 + 1", "outside", "c0", "ybje + c4000"}) {
        const Expression e = Expression::parse(u(text));
        ASSERT_TRUE(e.isValid()) << text;
        QString error;
        EXPECT_FALSE(e.bind(rows, &error)) << text;
        EXPECT_TRUE(error.contains(u("refers to itself"))) << text << ": " << error.toStdString();
        EXPECT_TRUE(isNullValue(e.evaluate(rows, 0))) << text;
    }
    // A field that uses none of them still binds.
    expectValues(rows, {{"total", 0, num(120.75)}});
}

TEST(Expression, NoTextCrashesTheParserOrTheEvaluator)
{
    const Rows rows = receipts();
    // Deep nesting is refused, not followed down the stack.
    for (const QString &deep : {QString(100000, u'(') + u("1") + QString(100000, u')'), QString(100000, u'-') + u("1"),
                                u("not ").repeated(100000) + u("true"), u("if(") + QString(50000, u'(')}) {
        const Expression e = Expression::parse(deep);
        if (e.isValid())
            e.evaluate(rows, 0);
    }
    QString chain = u("1");
    for (int i = 0; i < 20000; ++i)
        chain += u(" + 1");
    EXPECT_FALSE(Expression::parse(chain).isValid());

    const char *const fragments[] = {
        "ybje", "grje", "xm", "rq", "n", "total", "ping", "#1", "#4", "#99", "nosuch", "1", "0", "2.5", ".5", "'a'",
        "'张'", "\"b\"", "'~'", "~", "(", ")", ",", "+", "-", "*", "/", "^", "=", "<>", "<", ">=", " and ", " or ",
        " not ", " like ", " in ", " between ", " for ", " all ", " group ", " distinct ", " when ", " then ",
        " else ", " to ", "if(", "sum(", "count(", "max(", "mid(", "case(", "round(", "twice(", "date(",
        "string(", "getrow()", "currentrow()", "true", "@", "#", "'", "\"",
    };
    std::mt19937 random(7);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(fragments) - 1);
    std::uniform_int_distribution<int> length(1, 14);
    std::uniform_int_distribution<int> anyChar(1, 0x9FFF);
    int valid = 0;
    for (int i = 0; i < 20000; ++i) {
        QString t;
        const int n = length(random);
        for (int p = 0; p < n; ++p)
            t += i % 4 == 0 ? QString(QChar(char16_t(anyChar(random)))) : u(fragments[pick(random)]);
        const Expression e = Expression::parse(t);
        if (!e.isValid()) {
            EXPECT_FALSE(e.error().isEmpty()) << t.toStdString();
            continue;
        }
        ++valid;
        for (int r = -1; r <= rows.rowCount(); ++r) {
            e.evaluate(rows, r);
            e.evaluateBool(rows, r);
        }
        std::vector<double> values;
        std::vector<std::uint8_t> validRows;
        e.evaluateNumbers(rows, values, validRows);
    }
    EXPECT_GT(valid, 100);  // the generator reaches the evaluator, not just the parser
}
