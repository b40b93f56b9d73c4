#include "effects/nvo_numericbitoperation.h"

std::optional<bool> nvo_numericbitoperation::of_getbit(Long al_decimal, Bit ai_bit) const
{
    if (!al_decimal || !ai_bit || *ai_bit < 1 || *ai_bit > 32)
        return std::nullopt;
    return ((static_cast<quint32>(*al_decimal) >> (*ai_bit - 1)) & 1u) != 0;
}

std::optional<QString> nvo_numericbitoperation::of_binary(Long al_decimal) const
{
    if (!al_decimal || *al_decimal < 0)
        return std::nullopt;
    return QString::number(*al_decimal, 2);
}

nvo_numericbitoperation::Long nvo_numericbitoperation::of_decimal(const std::optional<QString> &as_binary) const
{
    if (!as_binary || as_binary->isEmpty())
        return std::nullopt;
    quint32 word = 0;
    for (const QChar c : *as_binary) {
        if (c != QLatin1Char('0') && c != QLatin1Char('1'))
            return -1;
        word = (word << 1) | (c == QLatin1Char('1') ? 1u : 0u);
    }
    return static_cast<qint32>(word);
}

nvo_numericbitoperation::Long nvo_numericbitoperation::of_bitwiseand(Long al_value1, Long al_value2) const
{
    if (!al_value1 || !al_value2)
        return std::nullopt;
    return *al_value1 & *al_value2;
}

nvo_numericbitoperation::Long nvo_numericbitoperation::of_bitwiseor(Long al_value1, Long al_value2) const
{
    if (!al_value1 || !al_value2)
        return std::nullopt;
    return *al_value1 | *al_value2;
}

nvo_numericbitoperation::Long nvo_numericbitoperation::of_bitwisexor(Long al_value1, Long al_value2) const
{
    if (!al_value1 || !al_value2)
        return std::nullopt;
    return *al_value1 ^ *al_value2;
}

nvo_numericbitoperation::Long nvo_numericbitoperation::of_bitwisenot(Long al_value) const
{
    if (!al_value)
        return std::nullopt;
    return ~*al_value;
}
