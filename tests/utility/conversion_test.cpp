// Amounts in capital numerals: the boxes of the receipt form (uf_conversion2) and the full
// wording (uf_conversion), read from decimal digits and measured in GBK bytes.
#include "platform/text/gbk.h"
#include "utility/conversion.h"

#include <QDate>

#include <gtest/gtest.h>

#include <limits>

namespace {

enum class Fn { Boxes, Words };

struct Case {
    Fn fn;
    QVariant amount;
    int length;  // uf_conversion2 only
    const char *expected;
};

void check(const Case &c)
{
    const QString got = c.fn == Fn::Boxes ? uf_conversion2(c.amount, c.length) : uf_conversion(c.amount);
    const QString expected = QString::fromUtf8(c.expected);
    EXPECT_EQ(got.toStdString(), expected.toStdString())
        << (c.fn == Fn::Boxes ? "uf_conversion2(" : "uf_conversion(") << c.amount.toString().toStdString()
        << (c.fn == Fn::Boxes ? ", " + std::to_string(c.length) : std::string()) << ")";
    // Every numeral and unit is one two-byte GBK character.
    EXPECT_EQ(platform::text::gbkLength(got), 2 * got.size()) << got.toStdString();
}

const QVariant null;

} // namespace

TEST(CapitalNumerals, WorkedExamplesGiveTheWrittenNumerals)
{
    const Case cases[] = {
        {Fn::Boxes, 0, 16, "零零零零零零零零"},
        {Fn::Boxes, 0.05, 16, "零零零零零零零伍"},
        {Fn::Boxes, 12.3, 16, "零零零零壹贰叁零"},
        {Fn::Boxes, 1234.5, 16, "零零壹贰叁肆伍零"},
        {Fn::Boxes, 999999.99, 16, "玖玖玖玖玖玖玖玖"},
        {Fn::Boxes, 1234567.89, 16, "贰叁肆伍陆柒捌玖"},
        {Fn::Boxes, 1234.5, 12, "壹贰叁肆伍零"},
        {Fn::Words, 0, 0, ""},
        {Fn::Words, 0.05, 0, "伍分"},
        {Fn::Words, 0.5, 0, "伍角整"},
        {Fn::Words, 1.05, 0, "壹元零伍分"},
        {Fn::Words, 10.5, 0, "壹拾元零伍角整"},
        {Fn::Words, 20, 0, "贰拾元整"},
        {Fn::Words, 1001, 0, "壹仟零壹元整"},
        {Fn::Words, 105000, 0, "壹拾万零伍仟元整"},
        {Fn::Words, 100000.1, 0, "壹拾万元零壹角整"},
        {Fn::Words, 100000000, 0, "壹亿元整"},
        {Fn::Words, 100010000, 0, "壹亿零壹万元整"},
        {Fn::Words, 123456789012.34, 0, "壹仟贰佰叁拾肆亿伍仟陆佰柒拾捌万玖仟零壹拾贰元叁角肆分"},
        {Fn::Words, -12.3, 0, "负壹拾贰元叁角整"},
        {Fn::Words, 1000000000000.0, 0, ""},
    };
    for (const Case &c : cases)
        check(c);
}

TEST(CapitalNumerals, BoxesPadTruncateAndRoundByTheMask)
{
    const Case cases[] = {
        {Fn::Boxes, null, 16, "零零零零零零零零"},
        {Fn::Boxes, 12.306, 16, "零零零零壹贰叁壹"},  // rounded before the digits are read
        {Fn::Boxes, 12.31, 16, "零零零零壹贰叁壹"},
        {Fn::Boxes, 12.3, 15, "零零零零壹贰叁零"},     // odd shortfall: one more numeral, 16 bytes
        {Fn::Boxes, 12.3, 8, "壹贰叁零"},
        {Fn::Boxes, 1234.5, 5, "伍零"},                // odd and short: whole numerals only
        {Fn::Boxes, 1234.5, 1, ""},
        {Fn::Boxes, 1234.5, 0, ""},
        {Fn::Boxes, 1234.5, -4, ""},
        {Fn::Boxes, 0, 3, "零"},
        // Decimal rounding, half away from zero, not the binary double's digits.
        {Fn::Boxes, 1.005, 16, "零零零零零壹零壹"},
        {Fn::Boxes, 2.675, 16, "零零零零零贰陆捌"},
        {Fn::Boxes, 0.125, 16, "零零零零零零壹叁"},
        {Fn::Boxes, 0.1 + 0.2, 16, "零零零零零零叁零"},
        {Fn::Boxes, 999999.995, 16, "零零零零零零零零"},  // 1,000,000.00 loses its leading 1
        {Fn::Boxes, -0.004, 16, "零零零零零零零零"},      // rounds to zero, no sign left
        {Fn::Boxes, qlonglong(1234), 16, "零零壹贰叁肆零零"},
        {Fn::Boxes, QStringLiteral("1234.5"), 16, "零零壹贰叁肆伍零"},
    };
    for (const Case &c : cases)
        check(c);
}

TEST(CapitalNumerals, WordingPlacesUnitsZerosAndLimits)
{
    const Case cases[] = {
        {Fn::Words, null, 0, ""},
        {Fn::Words, 12.30, 0, "壹拾贰元叁角整"},
        {Fn::Words, 12.34, 0, "壹拾贰元叁角肆分"},
        {Fn::Words, 100000, 0, "壹拾万元整"},
        {Fn::Words, 1000000, 0, "壹佰万元整"},
        {Fn::Words, 1000001, 0, "壹佰万零壹元整"},
        {Fn::Words, 10005000, 0, "壹仟万零伍仟元整"},
        {Fn::Words, 100000005, 0, "壹亿零伍元整"},
        {Fn::Words, 100000000000.0, 0, "壹仟亿元整"},
        {Fn::Words, 999999999999.99, 0, "玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分"},
        {Fn::Words, -99999999999.99, 0, "负玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分"},
        {Fn::Words, -100000000000.0, 0, ""},
        {Fn::Words, 999999999999.995, 0, ""},  // rounds up past the largest amount written
        {Fn::Words, -0.05, 0, "负伍分"},
        {Fn::Words, 0.125, 0, "壹角叁分"},
        {Fn::Words, -0.125, 0, "负壹角叁分"},
        {Fn::Words, 1.005, 0, "壹元零壹分"},
        // Exact decimal text: the third decimal 5 rounds up even where the nearest double is below it.
        {Fn::Words, QStringLiteral("123456789012.345"), 0, "壹仟贰佰叁拾肆亿伍仟陆佰柒拾捌万玖仟零壹拾贰元叁角伍分"},
        {Fn::Words, qlonglong(20), 0, "贰拾元整"},
    };
    for (const Case &c : cases)
        check(c);
}

// Faults mended: no numerals that would misstate an amount, and no string for what is no amount.
TEST(CapitalNumerals, NoNumeralsForNegativeBoxesZeroWordingOrNonNumbers)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {Fn::Boxes, -12.3, 16, ""},   // the digits alone would print 12.30
        {Fn::Boxes, -0.01, 16, ""},
        {Fn::Words, 0.004, 0, ""},    // rounds to 0.00: no lone "整"
        {Fn::Words, -0.004, 0, ""},
        {Fn::Boxes, inf, 16, ""},
        {Fn::Boxes, nan, 16, ""},
        {Fn::Words, -inf, 0, ""},
        {Fn::Words, nan, 0, ""},
        {Fn::Boxes, QStringLiteral("12元"), 16, ""},
        {Fn::Words, QStringLiteral("abc"), 0, ""},
        {Fn::Boxes, QDate(2013, 5, 5), 16, ""},
    };
    for (const Case &c : cases)
        check(c);
}
