/*
 * Pins down how cell values become display and export text. expectFormats runs each value and
 * format pair through formatValue and compares the exact UTF-8 result, while later tests call
 * exportText, roundHalfAway and roundedValue directly. The cases cover grouped amounts,
 * half-away-from-zero rounding, percent scaling, sections and literals, nulls and the general
 * form, and dates and times. Each expectation is a worked example of a formatting rule, so a
 * changed case usually means a changed rule, not just a changed test.
 */
#include "platform/dataview/format.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariant>

#include <ostream>

using namespace platform::dataview;

namespace {

// Formats and expected text hold non-ASCII characters such as ¥ and 年, so each string is decoded
// as UTF-8 explicitly.
QString u(const char *utf8) { return QString::fromUtf8(utf8); }
// n and i build a double or a 64-bit integer, so the same number can be tested as either kind;
// i(9007199254740993), for example, holds an integer no double can represent.
QVariant n(double v) { return QVariant(v); }
QVariant i(qint64 v) { return QVariant(v); }

// One expectation: the input value, the format text, and the exact UTF-8 text formatValue must
// return.
struct FormatCase {
    QVariant value;
    const char *format;
    const char *expected;
};

// Builds the failure message from the value's text, its type name and the format. The type name is
// included because n(7) and i(7) print alike but may format differently.
std::string describe(const FormatCase &c)
{
    return "value " + c.value.toString().toStdString() + " (" + c.value.typeName() + ") format \""
        + std::string(c.format) + "\"";
}

// EXPECT rather than ASSERT, so every case in a list is checked and reported even after an earlier
// one fails.
void expectFormats(const std::initializer_list<FormatCase> &cases)
{
    for (const FormatCase &c : cases)
        EXPECT_EQ(formatValue(c.value, u(c.format)).toStdString(), std::string(c.expected)) << describe(c);
}

} // namespace

TEST(DisplayFormat, AmountFormatsGroupThousandsAndKeepTheirDecimals)
{
    expectFormats({
        {n(1234567.891), "##,###,##0.00", "1,234,567.89"},
        {n(-1234.5), "##,###,##0.00", "-1,234.50"},
        {n(0), "##,###,##0.00", "0.00"},
        {n(999999.99), "##,###,##0.00", "999,999.99"},
        {n(999), "##,###,##0.00", "999.00"},
        {n(1000), "##,###,##0.00", "1,000.00"},
        {i(12345), "##,###,##0.00", "12,345.00"},
        // More digits than the format has places for: the leftmost place takes them all.
        {n(123456789012.5), "##,###,##0.00", "123,456,789,012.50"},
        {n(0.5), "###,###,##0.00", "0.50"},
        {n(1234.5), "###,###,##0.00", "1,234.50"},
        {n(-999999.99), "###,###,##0.00", "-999,999.99"},
        // No required digit before the point: a zero integer part shows nothing.
        {n(0.5), "###,###,###.00", ".50"},
        {n(0), "###,###,###.00", ".00"},
        {n(-0.5), "###,###,###.00", "-.50"},
        {n(1234.567), "###,###,###.00", "1,234.57"},
        {n(1234.5), "###,###,##0", "1,235"},
        {n(0.4), "###,###,##0", "0"},
        {n(-1234567), "###,###,##0", "-1,234,567"},
        {n(0.05), "###,###,##0.0", "0.1"},
        {n(1234.249), "###,###,##0.0", "1,234.2"},
        {n(1234567.5), "############0.00", "1234567.50"},
        {n(0), "############0.00", "0.00"},
        {n(3.5), "0.00", "3.50"},
        {n(-3.5), "0.00", "-3.50"},
        {n(7), "#0", "7"},
        {n(0), "#0", "0"},
        {n(123), "#0", "123"},
        {i(9007199254740993), "#0", "9007199254740993"},   // beyond a double's exact integers
    });
}

TEST(DisplayFormat, RoundsHalfAwayFromZeroOnTheDecimalDigits)
{
    expectFormats({
        {n(2.675), "0.00", "2.68"},          // held as 2.67499999...
        {n(1.005), "0.00", "1.01"},          // held as 1.00499999...
        {n(0.125), "0.00", "0.13"},
        {n(-0.125), "0.00", "-0.13"},
        {n(-2.5), "#0", "-3"},
        {n(2.5), "#0", "3"},
        {n(999999.995), "###,###,##0.00", "1,000,000.00"},
        {n(9.995), "###,###,###.00", "10.00"},
        {n(0.995), "###,###,###.00", "1.00"},
        {n(0.1 + 0.2), "0.00", "0.30"},
        // A rounded zero carries no sign.
        {n(-0.004), "0.00", "0.00"},
        {n(-0.005), "0.00", "-0.01"},
        {n(-0.4), "###,###,##0", "0"},
        {n(-0.0), "0.00", "0.00"},
    });
}

// Scaling must not go through a plain double multiply: 0.285 * 100 is 28.4999... in binary and
// would round to 28, yet 29% is expected. Integers and text holding a number, such as "0.5", are
// scaled the same way.
TEST(DisplayFormat, PercentScalesByAHundredExactly)
{
    expectFormats({
        {n(0.85), "0%", "85%"},
        {n(0.285), "0%", "29%"},   // 0.285 * 100 in binary is 28.4999...
        {n(0.005), "0%", "1%"},
        {n(1), "0%", "100%"},
        {n(-0.15), "0%", "-15%"},
        {n(0), "0%", "0%"},
        {i(2), "0%", "200%"},
        {QStringLiteral("0.5"), "0%", "50%"},
    });
}

// Sections split by ';' are read as positive, negative, zero and null. The negative section brings
// its own brackets, so no minus sign is added. A value that rounds to zero at the shown decimals,
// such as 0.001 or -0.004, uses the zero section. Quoted or backslash-escaped text is copied
// literally, even %, and a bracketed tag such as [red] adds no text.
TEST(DisplayFormat, SectionsLiteralsAndTags)
{
    expectFormats({
        {n(-1.5), "0.00;(0.00)", "(1.50)"},
        {n(1.5), "0.00;(0.00)", "1.50"},
        {n(-0.004), "0.00;(0.00)", "0.00"},               // shows as zero: not a negative
        {n(0), "0.00;(0.00);'nil'", "nil"},
        {n(0.001), "0.00;(0.00);'nil'", "nil"},
        {QVariant(), "0.00;(0.00);'nil';'none'", "none"},
        {QVariant(), "0.00;(0.00)", ""},
        {n(5), "0;;", "5"},
        {n(0), "0;;", ""},                                // an empty zero section hides zeros
        {n(1234.5), "\"¥\"#,##0.00", "¥1,234.50"},
        {n(1234.5), "#,##0.00' 元'", "1,234.50 元"},
        {n(-8), "'共'0'件'", "-共8件"},
        {n(12.5), "0.00\\%", "12.50%"},                   // an escaped % is only text
        {n(12.5), "0.00\"%\"", "12.50%"},
        {n(1234.5), "[red]#,##0.00", "1,234.50"},
        {n(42), "'Total';'Refund'", "Total"},
        {n(0.5), "#.##", ".5"},
        {n(2), "#.##", "2."},
        {n(1.2), "0.0#", "1.2"},
        {n(1.234), "0.0#", "1.23"},
        {n(5), "000", "005"},
    });
}

// A null value prints empty under every format, whether it is an invalid variant, a typed null
// double or an invalid QDate. An empty format or [general], in any letter case, gives the value's
// own text. The 0.1 + 0.2 case shows that this general form keeps every digit needed to identify
// the double, unlike exportText.
TEST(DisplayFormat, NullsGeneralFormAndMismatchedValues)
{
    // One fixed date and date-time, shared by the general-form cases and the cases where value and
    // format are of different kinds.
    const QDate date(2024, 5, 1);
    const QDateTime dateTime(date, QTime(13, 45, 9));
    expectFormats({
        {QVariant(), "", ""},
        {QVariant(), "[general]", ""},
        {QVariant(), "##,###,##0.00", ""},
        {QVariant(), "yyyy-mm-dd", ""},
        {QVariant(QMetaType::fromType<double>()), "0.00", ""},   // a typed null from the database
        {QVariant(QDate()), "yyyy-mm-dd", ""},
        {n(123.45), "[general]", "123.45"},
        {n(123.45), "", "123.45"},
        {n(123.45), "[GENERAL]", "123.45"},
        {n(100), "[general]", "100"},
        {n(-0.5), "[general]", "-0.5"},
        {n(-0.0), "[general]", "0"},
        {n(0.1 + 0.2), "[general]", "0.30000000000000004"},
        {n(1e20), "[general]", "100000000000000000000"},
        {n(0.000001), "[general]", "0.000001"},
        {i(42), "[general]", "42"},
        {i(-9223372036854775807LL - 1), "[general]", "-9223372036854775808"},
        {QVariant(int(-7)), "[general]", "-7"},
        {QStringLiteral("abc"), "[general]", "abc"},
        {QVariant(true), "[general]", "true"},
        {QVariant(false), "", "false"},
        {date, "[general]", "2024-05-01"},
        {dateTime, "[general]", "2024-05-01 13:45:09"},
        {QTime(13, 45, 9), "[general]", "13:45:09"},
        // Text under a number format: numbers in it are formatted, other text shown as it is.
        {QStringLiteral("1234.5"), "##,###,##0.00", "1,234.50"},
        {QStringLiteral(" 12 "), "0.00", "12.00"},
        {QStringLiteral("abc"), "##,###,##0.00", "abc"},
        {QStringLiteral(""), "0.00", ""},
        {QStringLiteral("inf"), "0.00", "inf"},
        // Values of another kind than the format: their general form.
        {n(123.5), "yyyy-mm-dd", "123.5"},
        {date, "##,###,##0.00", "2024-05-01"},
        {QVariant(true), "0.00", "true"},
    });
    // 1e-7 is checked by parsing the text back, so any notation passes as long as it reads as the
    // same double.
    const QString tiny = formatValue(n(1e-7), QStringLiteral("[general]"));
    EXPECT_EQ(tiny.toDouble(), 1e-7) << tiny.toStdString();
}

// Doubles are written as the shortest decimal that still matches them at fifteen significant
// digits. So 100.27 + 1000.1 gives 1100.37 rather than its binary remainder, and 1.0 / 3 stops at
// fifteen threes. 64-bit integers keep every digit, and text is passed through unchanged.
TEST(ExportText, NumbersGoOutAsTheShortestDecimalOfTheirFifteenSignificantDigits)
{
    const std::pair<QVariant, const char *> cases[] = {
        {n(100.27 + 1000.1), "1100.37"},            // a sum's binary rest
        {n(0.1 + 0.2), "0.3"},
        {n(2.675), "2.675"},
        {n(-0.5), "-0.5"},
        {n(100), "100"},
        {n(1.0 / 3), "0.333333333333333"},
        {n(123456789012.34), "123456789012.34"},
        {n(1e20), "100000000000000000000"},
        {n(0.000001), "0.000001"},
        {i(9223372036854775807LL), "9223372036854775807"},  // whole numbers keep every digit
        {QVariant(QMetaType::fromType<double>()), ""},
        {QStringLiteral("0.1000000000000000055"), "0.1000000000000000055"},  // text stays text
        {QDate(2024, 5, 1), "2024-05-01"},
    };
    // Each case's expected text also serves as its failure message.
    for (const auto &[value, text] : cases)
        EXPECT_EQ(exportText(value), QString::fromUtf8(text)) << text;
}

// Here mm means month, except directly after hh or directly before ss, where it means minutes;
// upper-case codes act as lower case. A value prints only the parts it holds. A date under a
// time-only format, or a time under a date-only format, falls back to its general form. A mixed
// format fills the missing time with 00:00 for a date, or drops the date codes for a time. Date
// text such as "2024-05-01" is parsed first, while unparseable text like "soon" is shown
// unchanged.
TEST(DisplayFormat, DatesAndTimes)
{
    const QDate date(2024, 5, 1);
    const QDateTime dateTime(date, QTime(13, 45, 9));
    const QDateTime midnight(date, QTime(0, 0));
    const QTime time(13, 45, 9, 250);
    expectFormats({
        {date, "yyyy-mm-dd", "2024-05-01"},
        {date, "yyyy'年'mm'月'dd'日'", "2024年05月01日"},
        {date, "yy/mm/dd", "24/05/01"},
        {date, "yyyy\"      \"mm\"     \"dd", "2024      05     01"},
        {date, "yymmdd", "240501"},
        {date, "yyyy.mm.dd", "2024.05.01"},
        {QDate(2009, 12, 31), "yy/mm/dd", "09/12/31"},
        {QDate(2024, 1, 9), "m/d/yyyy", "1/9/2024"},
        {QDate(2024, 1, 9), "d mmmm yyyy", "9 January 2024"},
        {QDate(2024, 1, 9), "ddd dd-mmm-yy", "Tue 09-Jan-24"},
        {dateTime, "yyyy-mm-dd", "2024-05-01"},
        {midnight, "yyyy-mm-dd", "2024-05-01"},
        {midnight, "yyyy'年'mm'月'dd'日'", "2024年05月01日"},
        {dateTime, "hh:mm:ss", "13:45:09"},
        {dateTime, "yyyy-mm-dd hh:mm:ss", "2024-05-01 13:45:09"},
        {dateTime, "mm:ss", "45:09"},                   // minutes: before seconds
        {dateTime, "hh'时'mm'分'", "13时45分"},         // minutes: after hours
        {dateTime, "YYYY-MM-DD", "2024-05-01"},
        {time, "hh:mm:ss", "13:45:09"},
        {time, "hh:mm:ss.fff", "13:45:09.250"},
        // Only what the value holds: a date has no time, a time no date.
        {date, "hh:mm:ss", "2024-05-01"},
        {date, "yyyy-mm-dd hh:mm", "2024-05-01 00:00"},
        {time, "yyyy-mm-dd", "13:45:09"},
        {time, "yyyy-mm-dd hh:mm", "13:45"},
        {time, "yyyy'年'mm'月'dd'日' hh'时'mm'分'", "13时45分"},
        // Dates written as text, as the database sometimes hands them over.
        {QStringLiteral("2024-05-01"), "yyyy'年'mm'月'dd'日'", "2024年05月01日"},
        {QStringLiteral("2024-05-01 13:45:09"), "yy/mm/dd hh:mm", "24/05/01 13:45"},
        {QStringLiteral("soon"), "yyyy-mm-dd", "soon"},
    });
}

// roundHalfAway returns the rounded decimal text, and roundedValue returns the double equal to
// that text; both must agree for every case. 1.4999999999999998 shows that only a true half rounds
// up. A negative decimals count behaves as zero, and 1e22 must print in full with no exponent.
TEST(DecimalRounding, RoundsTheDigitsAPersonReadsHalfAwayFromZero)
{
    struct Case { double value; int decimals; const char *text; double rounded; };
    const Case cases[] = {
        {2.675, 2, "2.68", 2.68},
        {1.005, 2, "1.01", 1.01},
        {-1.005, 2, "-1.01", -1.01},
        {0.125, 2, "0.13", 0.13},
        {-2.5, 0, "-3", -3},
        {0.1 + 0.2, 2, "0.30", 0.3},
        {999999.995, 2, "1000000.00", 1000000},
        {-0.004, 2, "0.00", 0},
        {1.4999999999999998, 0, "1", 1},   // just below a half stays below
        {123.456, 0, "123", 123},
        {5, 3, "5.000", 5},
        {1e22, 2, "10000000000000000000000.00", 1e22},
        {12.3456, -1, "12", 12},           // no decimals below zero
    };
    for (const Case &c : cases) {
        EXPECT_EQ(roundHalfAway(c.value, c.decimals).toStdString(), std::string(c.text)) << c.value;
        EXPECT_EQ(roundedValue(c.value, c.decimals), c.rounded) << c.value;
    }
    // EXPECT_EQ treats -0.0 and 0.0 as equal, so signbit checks that a negative value rounded to
    // zero comes back as positive zero.
    EXPECT_FALSE(std::signbit(roundedValue(-0.004, 2)));
}
