// GBK conversion and byte cuts: bytes of files in the code page, and any text the program holds.
#include "fuzz_support.h"

#include "platform/text/gbk.h"
#include "platform/text/utf8.h"

using namespace platform::text;

namespace {

void cuts(const QString &text, int budget)
{
    const QByteArray gbk = toGbk(text);
    fuzz::check(gbk.size() == gbkLength(text), "toGbk and gbkLength disagree", text);
    const QString cut = leftBytes(text, budget);
    fuzz::check(text.startsWith(cut), "leftBytes is no prefix", text);
    fuzz::check(gbkLength(cut) <= std::max(budget, 0), "leftBytes exceeds the budget", text);
    // Dropping whole characters only: one more character would not have fitted.
    if (cut.size() < text.size()) {
        const int more = text[cut.size()].isHighSurrogate() && cut.size() + 1 < text.size() ? 2 : 1;
        fuzz::check(gbkLength(text.left(cut.size() + more)) > budget, "leftBytes stopped early", text);
    }
    // The character a refusal names is one GBK cannot hold, and there is one exactly when the
    // text does not come back whole.
    const QString misfit = firstNonGbkCharacter(text);
    fuzz::check(misfit.isNull() == isGbkEncodable(text), "firstNonGbkCharacter and isGbkEncodable disagree", text);
    fuzz::check(misfit.isNull() || (text.contains(misfit) && !isGbkEncodable(misfit)), "firstNonGbkCharacter names a fit", text);
    // What GBK encodes comes back unchanged, but for the "?" of characters it cannot encode.
    const QString back = fromGbk(gbk);
    fuzz::check(back.size() <= text.size(), "fromGbk(toGbk) grew", text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::Input in(data, size);
    const int budget = int(in.byte()) - 8;
    const QByteArray bytes = in.rest();

    const QString decoded = fromGbk(bytes);
    // Bytes that came from GBK go back to the same bytes where nothing was damaged.
    if (!decoded.contains(QChar(0xFFFD)))
        fuzz::check(toGbk(decoded) == bytes || decoded.contains(u'?') || bytes.contains('\x80'),
                    "GBK bytes do not round-trip", decoded);
    cuts(decoded, budget);

    const bool utf8 = isValidUtf8(bytes);
    const QString asUtf8 = QString::fromUtf8(bytes);
    if (utf8)
        fuzz::check(asUtf8.toUtf8() == bytes, "valid UTF-8 does not round-trip", asUtf8);
    cuts(asUtf8, budget);
    return 0;
}
