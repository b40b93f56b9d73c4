/*
 * Tests the edit-mask layer used while a value is typed. parseMask turns mask text into a
 * MaskSpec, maskAccepts decides whether partly typed text may stand, maskValue turns finished text
 * into the stored value, and maskText renders a stored value into the editor. Every later call
 * takes the MaskSpec that parseMask produced, so each case parses first. The round-trip test ties
 * the three together: text from maskText must pass maskAccepts and give back the same value
 * through maskValue. Spin-range parsing and stepping are checked at the end.
 */
#include "platform/dataview/mask.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariant>

#include <string>

using namespace platform::dataview;

namespace {

// Masks and typed text include non-ASCII characters, hence the explicit UTF-8 decoding.
QString u(const char *utf8) { return QString::fromUtf8(utf8); }

// Prints the type name along with the text, so a double 2 and an integer 2, or a QDate and a
// string, compare as different; an invalid variant prints as null.
std::string show(const QVariant &v)
{
    return v.isValid() ? std::string(v.typeName()) + " " + v.toString().toStdString() : "null";
}

} // namespace

// In these cases a mask made only of # and 0 places, grouping commas and a point is Numeric.
// integerDigits counts every place before the point (###,### gives 6) and decimals counts those
// after it. Masks using date or time codes are Date, and anything else, including "(###) ###-####"
// and the empty mask, is Text.
TEST(EditMask, MasksAreReadAsNumbersDatesOrText)
{
    struct Case { const char *mask; MaskSpec::Kind kind; int integerDigits; int decimals; bool grouping; };
    const Case cases[] = {
        {"###,###.00", MaskSpec::Kind::Numeric, 6, 2, true},
        {"###,###.0", MaskSpec::Kind::Numeric, 6, 1, true},
        {"#0", MaskSpec::Kind::Numeric, 2, 0, false},
        {"yyyy-mm-dd", MaskSpec::Kind::Date, 0, 0, false},
        {"hh:mm", MaskSpec::Kind::Date, 0, 0, false},
        {"(###) ###-####", MaskSpec::Kind::Text, 0, 0, false},
        {"", MaskSpec::Kind::Text, 0, 0, false},
    };
    for (const Case &c : cases) {
        const MaskSpec spec = parseMask(u(c.mask));
        EXPECT_EQ(spec.kind, c.kind) << c.mask;
        EXPECT_EQ(spec.integerDigits, c.integerDigits) << c.mask;
        EXPECT_EQ(spec.decimals, c.decimals) << c.mask;
        EXPECT_EQ(spec.grouping, c.grouping) << c.mask;
    }
    // A combined mask reports both a date part and a time part, which is why maskValue returns a
    // QDateTime for it.
    const MaskSpec dateTime = parseMask(u("yyyy-mm-dd hh:mm"));
    EXPECT_TRUE(dateTime.hasDate);
    EXPECT_TRUE(dateTime.hasTime);
}

// maskAccepts judges text while it is still being typed. Partial input such as '', '.', '12.' or
// '2024-0' must pass, and anything that could never complete the mask must fail. Numeric masks
// accept no sign at all, so even a stored negative shown by the editor is refused. Date masks
// check only that digits and separators fit their places, with spaces standing for untyped places;
// whether the date is real is left to maskValue.
TEST(EditMask, TypingIsRefusedBeyondTheMask)
{
    struct Case { const char *mask; const char *typed; bool accepted; };
    const Case cases[] = {
        {"###,###.00", "", true},
        {"###,###.00", "-", false},            // no sign: amounts are never typed below zero
        {"###,###.00", ".", true},
        {"###,###.00", "123456", true},
        {"###,###.00", "1234567", false},      // a seventh integer digit
        {"###,###.00", "123,456.78", true},
        {"###,###.00", "1,234.50", true},
        {"###,###.00", "12.", true},
        {"###,###.00", "1.234", false},        // a third decimal
        {"###,###.00", "-12.5", false},
        {"###,###.00", "-1,234.57", false},    // a stored negative, as the editor shows it
        {"###,###.00", "12a", false},
        {"###,###.00", "1e5", false},
        {"###,###.00", "1.2.3", false},
        {"###,###.00", "--1", false},
        {"###,###.00", "1-2", false},
        {"###,###.00", "1 2", false},
        {"###,###.0", "123456.7", true},
        {"###,###.0", "123456.78", false},
        {"###,###.0", "1234567", false},
        {"#0", "12", true},
        {"#0", "123", false},
        {"#0", "1.5", false},
        {"#0", "1,5", false},                  // no separators in a mask without them
        {"#0", "-5", false},
        {"#0", "x", false},
        {"yyyy-mm-dd", "", true},
        {"yyyy-mm-dd", "2", true},
        {"yyyy-mm-dd", "2024-0", true},
        {"yyyy-mm-dd", "2024-05-01", true},
        {"yyyy-mm-dd", "2024-13-40", true},    // digits fit; the date is judged when finished
        {"yyyy-mm-dd", "2024-05-011", false},
        {"yyyy-mm-dd", "2024/05", false},
        {"yyyy-mm-dd", "20a4", false},
        {"yyyy-mm-dd", "    -  -  ", true},
        {"(###) ###-####", "(010) 123", true},
        {"(###) ###-####", "(01a", false},
        {"!!aa", "ab1c", true},
        {"!!aa", "ab1-", false},
        {"", "anything at all", true},
    };
    // Each mask is parsed afresh per case, so no spec state carries over between cases.
    for (const Case &c : cases)
        EXPECT_EQ(maskAccepts(parseMask(u(c.mask)), u(c.typed)), c.accepted) << c.mask << " / " << c.typed;
}

// Empty input, a date left as blanks, or 0000-00-00 yields a null value with ok true. Numeric
// masks always give doubles, even for "#0". Two-digit years map 24 to 2024 and 99 to 1999. Each
// '!' place upper-cases a letter, and the empty mask returns the text as a string.
TEST(EditMask, FinishedTextGivesTheStoredValueOrIsRefused)
{
    struct Case { const char *mask; const char *text; QVariant value; bool ok; };
    const Case cases[] = {
        {"###,###.00", "1,234.50", 1234.5, true},
        {"###,###.00", "1234.5", 1234.5, true},
        {"###,###.00", "-12.5", QVariant(), false},
        {"###,###.00", "-0", QVariant(), false},
        {"###,###.00", ".5", 0.5, true},
        {"###,###.00", " 12 ", 12.0, true},
        {"###,###.00", "", QVariant(), true},
        {"###,###.00", "-", QVariant(), false},
        {"###,###.00", ".", QVariant(), false},
        {"###,###.00", "abc", QVariant(), false},
        {"###,###.00", "1234567", QVariant(), false},
        {"###,###.00", "1.234", QVariant(), false},
        {"#0", "2", 2.0, true},
        {"yyyy-mm-dd", "2024-05-01", QDate(2024, 5, 1), true},
        {"yyyy-mm-dd", "2024-02-29", QDate(2024, 2, 29), true},
        {"yyyy-mm-dd", "2023-02-29", QVariant(), false},
        {"yyyy-mm-dd", "2024-13-40", QVariant(), false},
        {"yyyy-mm-dd", "2024-00-10", QVariant(), false},
        {"yyyy-mm-dd", "2024-05", QVariant(), false},
        {"yyyy-mm-dd", "2024-05-1 ", QVariant(), false},
        {"yyyy-mm-dd", "2024/05/01", QVariant(), false},
        {"yyyy-mm-dd", "0000-00-00", QVariant(), true},
        {"yyyy-mm-dd", "    -  -  ", QVariant(), true},
        {"yyyy-mm-dd", "", QVariant(), true},
        {"yy/mm/dd", "24/05/01", QDate(2024, 5, 1), true},
        {"yy/mm/dd", "99/12/31", QDate(1999, 12, 31), true},
        {"yyyy'年'mm'月'dd'日'", "2024年05月01日", QDate(2024, 5, 1), true},
        {"yyyy-mm-dd hh:mm", "2024-05-01 13:45", QDateTime(QDate(2024, 5, 1), QTime(13, 45)), true},
        {"hh:mm:ss", "13:45:09", QTime(13, 45, 9), true},
        {"hh:mm:ss", "25:00:00", QVariant(), false},
        {"hh:mm:ss", "12:60:00", QVariant(), false},
        {"!!-##", "ab-12", u("AB-12"), true},
        {"!!-##", "ab-1x", QVariant(), false},
        {"", "free text", u("free text"), true},
        {"", "", QVariant(), true},
    };
    for (const Case &c : cases) {
        // ok starts as the opposite of the expected result, so a call that never writes through
        // the pointer fails the check.
        bool ok = !c.ok;
        const QVariant value = maskValue(parseMask(u(c.mask)), u(c.text), &ok);
        EXPECT_EQ(ok, c.ok) << c.mask << " / " << c.text;
        EXPECT_EQ(show(value), show(c.value)) << c.mask << " / " << c.text;
    }
    // Callers that only want the value need not ask.
    EXPECT_EQ(maskValue(parseMask(u("#0")), u("7")), QVariant(7.0));
}

// maskText rounds half away from zero to the mask's decimals. It keeps a sign even though typing
// refuses one, so -1234.567 shows as -1,234.57, and a value too wide for the mask is still shown
// whole. A value that rounds to zero loses its sign, a date-time under a date mask shows only the
// date, and null or invalid values give empty text.
TEST(EditMask, EditorTextShowsTheValueUnderTheMask)
{
    struct Case { const char *mask; QVariant value; const char *text; };
    const Case cases[] = {
        {"###,###.00", 1234.5, "1,234.50"},
        {"###,###.00", 0.5, "0.50"},
        {"###,###.00", 0.0, "0.00"},
        {"###,###.00", -1234.567, "-1,234.57"},
        {"###,###.00", 2.675, "2.68"},
        {"###,###.00", -0.004, "0.00"},
        {"###,###.00", 1234567.0, "1,234,567.00"},   // too wide for the mask, still shown whole
        {"###,###.00", qint64(12), "12.00"},
        {"###,###.00", u("99.5"), "99.50"},
        {"###,###.00", QVariant(), ""},
        {"###,###.0", 2.25, "2.3"},
        {"#0", 2.0, "2"},
        {"#0", qint64(1), "1"},
        {".00", 0.5, ".50"},
        {".00", -0.25, "-.25"},
        {"yyyy-mm-dd", QDate(2024, 5, 1), "2024-05-01"},
        {"yyyy-mm-dd", QDateTime(QDate(2024, 5, 1), QTime(0, 0)), "2024-05-01"},
        {"yyyy-mm-dd", QDate(), ""},
        {"yyyy-mm-dd", QVariant(), ""},
        {"hh:mm", QTime(8, 5), "08:05"},
        {"!!-##", u("ab-12"), "AB-12"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(maskText(parseMask(u(c.mask)), c.value).toStdString(), std::string(c.text)) << c.mask << " / " << show(c.value);
}

// Guards the contract between the three calls: for each in-range value, the editor text must be
// accepted as typed and must parse back to the identical value and type. The .00 cases check that
// an empty integer part survives the round trip.
TEST(EditMask, ValuesSurviveARoundTripThroughTheEditor)
{
    struct Case { const char *mask; QVariant value; };
    const Case cases[] = {
        {"###,###.00", 1234.5},
        {"###,###.00", 999999.99},
        {"###,###.00", 0.0},
        {"###,###.0", 123456.7},
        {"#0", 2.0},
        {".00", 0.5},
        {".00", 0.0},
        {"yyyy-mm-dd", QDate(2024, 2, 29)},
        {"yyyy-mm-dd", QDate(1999, 12, 31)},
        {"yyyy-mm-dd hh:mm", QDateTime(QDate(2024, 5, 1), QTime(13, 45))},
    };
    for (const Case &c : cases) {
        const MaskSpec spec = parseMask(u(c.mask));
        const QString text = maskText(spec, c.value);
        EXPECT_TRUE(maskAccepts(spec, text)) << c.mask << " / " << text.toStdString();
        bool ok = false;
        EXPECT_EQ(show(maskValue(spec, text, &ok)), show(c.value)) << c.mask << " / " << text.toStdString();
        EXPECT_TRUE(ok);
    }
}

// Range text must be min~max, with optional spaces, exactly one tilde, two numbers, and min not
// above max. On success step is always 1. On failure the out-parameter is left untouched, which
// the -99 sentinel detects.
TEST(SpinRange, RangeTextIsMinTildeMax)
{
    struct Case { const char *text; bool ok; double min; double max; };
    const Case cases[] = {
        {"0~2", true, 0, 2},
        {"-5~5", true, -5, 5},
        {" 1 ~ 3 ", true, 1, 3},
        {"0.5~1.5", true, 0.5, 1.5},
        {"2~2", true, 2, 2},
        {"2~0", false, 0, 0},
        {"a~2", false, 0, 0},
        {"0~", false, 0, 0},
        {"3", false, 0, 0},
        {"0~1~2", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Case &c : cases) {
        SpinRange range{-99, -99, -99};
        EXPECT_EQ(parseSpinRange(u(c.text), &range), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(range.min, c.min) << c.text;
            EXPECT_EQ(range.max, c.max) << c.text;
            EXPECT_EQ(range.step, 1) << c.text;
        } else {
            EXPECT_EQ(range.min, -99) << c.text;   // untouched
        }
    }
}

TEST(SpinRange, SteppingNeverLeavesTheRange)
{
    SpinRange range;
    ASSERT_TRUE(parseSpinRange(u("0~2"), &range));
    struct Case { double value; int direction; double expected; };
    const Case cases[] = {
        {0, -1, 0},     // bottom end holds
        {0, +1, 1},
        {1, +1, 2},
        {2, +1, 2},     // top end holds
        {2, -1, 1},
        {5, -1, 2},     // from outside: the nearer end
        {-3, +1, 0},
        {1.5, +1, 2},
        {1, 0, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(clampStep(c.value, c.direction, range), c.expected) << c.value << " " << c.direction;

    // Ten steps of 0.1 must land exactly on 1.0 and then exactly back on 0.0. Accumulated binary
    // error from repeated adding must never leave the value just short of an end.
    const SpinRange tenths{0, 1, 0.1};
    double v = 0;
    for (int k = 0; k < 10; ++k)
        v = clampStep(v, +1, tenths);
    EXPECT_EQ(v, 1.0);
    // At the top end, a further step up holds at exactly 1.0.
    EXPECT_EQ(clampStep(v, +1, tenths), 1.0);
    for (int k = 0; k < 10; ++k)
        v = clampStep(v, -1, tenths);
    EXPECT_EQ(v, 0.0);
}
