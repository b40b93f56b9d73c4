// Amounts in Chinese capital numerals: an amount typed or read as text, or any double.
#include "fuzz_support.h"

#include "platform/text/gbk.h"
#include "utility/conversion.h"

namespace {

// The full wording may use only characters from wording. The boxed form may use only characters
// from numerals.
void convert(const QVariant &amount, int len)
{
    static const QString numerals = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
    static const QString wording = numerals + QStringLiteral("拾佰仟万亿元角分整负");
    const QString full = uf_conversion(amount);
    for (const QChar c : full)
        fuzz::check(wording.contains(c), "uf_conversion wrote a stray character", full);
    const QString boxes = uf_conversion2(amount, len);
    for (const QChar c : boxes)
        fuzz::check(numerals.contains(c), "uf_conversion2 wrote a stray character", boxes);
    // The boxed form may come to len + 1 GBK bytes; an empty result, or a len of zero or less, is
    // not measured.
    if (!boxes.isEmpty() && len > 0)
        fuzz::check(platform::text::gbkLength(boxes) <= len + 1, "uf_conversion2 overflows its boxes", boxes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::Input in(data, size);
    // A byte of 0 to 255 minus 4 gives len from -4 to 251, so zero and negative box counts are
    // tried too.
    const int len = int(in.byte()) - 4;
    const double number = in.number();
    const QByteArray text = in.rest();
    convert(number, len);
    // The same amount is also tried as a whole number, for example 3.7 becomes 3. NaN fails number
    // == number, and values beyond about ±9.2e18 would not fit qint64; both become 0.
    convert(qint64(number == number && number > -9.2e18 && number < 9.2e18 ? qint64(number) : 0), len);
    for (const QString &t : fuzz::decodings(text))
        convert(t, len);
    convert(QVariant(), len);
    return 0;
}
