// Edit masks: the mask text of a definition, and what a person types under it.
#include "fuzz_support.h"

#include "platform/dataview/mask.h"
#include "platform/dataview/values.h"

#include <cmath>

using namespace platform::dataview;

// Reads its input in a fixed order (a direction byte, a number, the mask bytes, then all remaining
// bytes as typed text), so one input always drives the same path.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::Input in(data, size);
    // Maps the byte to -1, 0 or 1 for clampStep; a byte of 5 gives 5 % 3 = 2, so a direction of 1.
    const int direction = int(in.byte() % 3) - 1;
    const double number = in.number();
    const QByteArray maskBytes = in.piece();
    const QByteArray typedBytes = in.rest();

    // Each decoding of the mask bytes is parsed once and then checked against every decoding of
    // the typed bytes.
    for (const QString &maskText_ : fuzz::decodings(maskBytes)) {
        const MaskSpec spec = parseMask(maskText_);
        for (const QString &typed : fuzz::decodings(typedBytes)) {
            // Typing character by character, as the editor asks.
            for (qsizetype i = 0; i <= typed.size() && i < 64; ++i)
                maskAccepts(spec, typed.left(i));
            const bool accepted = maskAccepts(spec, typed);
            bool ok = false;
            const QVariant value = maskValue(spec, typed, &ok);
            // A numeric value shown under its mask and read back is the same value.
            if (accepted && ok && !value.isNull() && spec.kind == MaskSpec::Kind::Numeric) {
                const QString shown = maskText(spec, value);
                bool again = false;
                const QVariant back = maskValue(spec, shown, &again);
                fuzz::check(again && compareValues(back, value) == 0, "numeric mask does not round-trip",
                            maskText_ + QStringLiteral(" | ") + typed + QStringLiteral(" -> ") + shown);
            }
            if (ok)
                maskText(spec, value);
        }
        // Also formats the raw number and a null value without going through typing.
        maskText(spec, number);
        maskText(spec, QVariant());
    }

    // The same mask bytes are read again as a spin range.
    for (const QString &text : fuzz::decodings(maskBytes)) {
        SpinRange range;
        if (parseSpinRange(text, &range) && std::isfinite(number)) {
            const double stepped = clampStep(number, direction, range);
            // An infinite bound, or an infinite result, leaves the range unchecked; only fully
            // finite cases must stay within min and max.
            if (std::isfinite(range.min) && std::isfinite(range.max) && std::isfinite(stepped))
                fuzz::check(stepped >= range.min && stepped <= range.max, "clampStep left the range", text);
        }
    }
    return 0;
}
