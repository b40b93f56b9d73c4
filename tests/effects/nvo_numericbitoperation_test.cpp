/*
 * Tests nvo_numericbitoperation on 32-bit values that may be null. Bits are numbered 1 to 32 from
 * the lowest, so bit 32 is the sign bit. A null input makes every result null. Binary text
 * converts in both directions for non-negative values. Text that is not binary is turned into -1.
 */
#include "effects/nvo_numericbitoperation.h"

#include "tests/controls/controls_test_support.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using Long = nvo_numericbitoperation::Long;
const Long null = std::nullopt;
// The value with only bit 32 set, the smallest 32-bit integer.
constexpr qint32 minLong = qint32(0x80000000u);

} // namespace

TEST(BitOperations, GetBitReadsBitsOneToThirtyTwoAndNothingElse)
{
    const nvo_numericbitoperation bits;
    struct Case {
        Long value;
        std::optional<quint16> bit;
        std::optional<bool> expected;
    };
    const Case cases[] = {
        {5, 1, true}, {5, 2, false}, {5, 3, true}, {5, 32, false},
        {0, 1, false}, {0, 32, false},
        {-1, 1, true}, {-1, 32, true},
        {minLong, 32, true}, {minLong, 1, false}, {2147483647, 32, false},
        {null, 1, std::nullopt}, {5, std::nullopt, std::nullopt},
        // No such bit in a 32-bit word: no answer, rather than a fault.
        {5, 0, std::nullopt}, {-1, 33, std::nullopt}, {-1, 65535, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.value.value_or(-999) << " bit " << c.bit.value_or(0));
        EXPECT_EQ(bits.of_getbit(c.value, c.bit), c.expected);
    }
}

TEST(BitOperations, AndOrXorNotCoverAllThirtyTwoBits)
{
    const nvo_numericbitoperation bits;
    struct Case {
        Long a, b;
        Long andResult, orResult, xorResult;
    };
    const Case cases[] = {
        {12, 10, 8, 14, 6},
        {-1, 0x00C00000, 0x00C00000, -1, qint32(0xFF3FFFFFu)},
        {minLong, 1, 0, minLong + 1, minLong + 1},
        {0, 0, 0, 0, 0},
        {-1, -1, -1, -1, 0},
        {null, 1, null, null, null},
        {1, null, null, null, null},
        {null, null, null, null, null},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.a.value_or(-999) << ", " << c.b.value_or(-999));
        EXPECT_EQ(bits.of_bitwiseand(c.a, c.b), c.andResult);
        EXPECT_EQ(bits.of_bitwiseor(c.a, c.b), c.orResult);
        EXPECT_EQ(bits.of_bitwisexor(c.a, c.b), c.xorResult);
    }

    const std::pair<Long, Long> complements[] = {
        {0, -1}, {-1, 0}, {0x00C00000, -12582913}, {0x00080000, -524289}, {1, -2}, {minLong, 2147483647}, {null, null},
    };
    for (const auto &[value, expected] : complements)
        EXPECT_EQ(bits.of_bitwisenot(value), expected) << value.value_or(-999);
}

TEST(BitOperations, BinaryTextRoundTripsNonNegativeValues)
{
    const nvo_numericbitoperation bits;
    const std::pair<Long, std::optional<QString>> toBinary[] = {
        {0, QStringLiteral("0")},
        {1, QStringLiteral("1")},
        {5, QStringLiteral("101")},
        {0x00080000, QStringLiteral("1") + QString(19, QLatin1Char('0'))},
        {2147483647, QString(31, QLatin1Char('1'))},
        {-5, std::nullopt},
        {-1, std::nullopt},
        {null, std::nullopt},
    };
    for (const auto &[value, expected] : toBinary)
        EXPECT_EQ(bits.of_binary(value), expected) << value.value_or(-999);

    const std::pair<std::optional<QString>, Long> toDecimal[] = {
        {QStringLiteral("101"), 5},
        {QStringLiteral("00101"), 5},
        {QStringLiteral("0"), 0},
        {QString(), null},
        {std::nullopt, null},
        {QStringLiteral("12"), -1},
        {QStringLiteral(" 1"), -1},
        {QStringLiteral("-1"), -1},
        {QStringLiteral("1") + QString(31, QLatin1Char('0')), minLong},
        {QString(32, QLatin1Char('1')), -1},
        {QString(31, QLatin1Char('1')), 2147483647},
    };
    for (const auto &[text, expected] : toDecimal)
        EXPECT_EQ(bits.of_decimal(text), expected) << text.value_or(QStringLiteral("<null>")).toStdString();

    // For each non-negative value, converting to binary and back gives the value again.
    for (const qint32 value : {0, 1, 2, 7, 0x00C00000, 123456789, 2147483647})
        EXPECT_EQ(bits.of_decimal(bits.of_binary(value)), value);
}
