#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// Bit arithmetic on 32-bit words (window-style and animation flags) and conversion between a
// non-negative word and its binary digits. A missing operand (std::nullopt, the null of the
// scripts) gives a missing result, and nothing else is computed. Bits are numbered 1 (weight 1)
// to 32 (the sign bit).
class nvo_numericbitoperation {
public:
    using Long = std::optional<qint32>;
    using Bit = std::optional<quint16>;

    // Whether bit ai_bit of al_decimal is set; null also for a bit number outside 1..32, which
    // names no bit of the word.
    std::optional<bool> of_getbit(Long al_decimal, Bit ai_bit) const;
    // Binary digits, most significant first, without leading zeros; null for a negative value.
    std::optional<QString> of_binary(Long al_decimal) const;
    // The word of a binary-digit text (a 32-digit text with a leading 1 is negative); null for
    // a null or empty text, -1 when a character is neither "0" nor "1". Digits beyond the 32nd
    // from the right fall off the word.
    Long of_decimal(const std::optional<QString> &as_binary) const;
    Long of_bitwiseand(Long al_value1, Long al_value2) const;
    Long of_bitwiseor(Long al_value1, Long al_value2) const;
    Long of_bitwisexor(Long al_value1, Long al_value2) const;
    Long of_bitwisenot(Long al_value) const;
};
