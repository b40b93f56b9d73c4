#include "platform/text/gbk.h"

#include <QtGlobal>

#include <array>
#include <cerrno>
#include <cstring>
#include <iconv.h>

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcGbk, "quillon.gbk")

namespace platform::text {
namespace {

#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr const char *kUtf16 = "UTF-16LE";
#else
constexpr const char *kUtf16 = "UTF-16BE";
#endif

// One iconv handle per direction and thread: iconv_open costs far more than a conversion, and a
// handle must not be shared between threads.
class Converter
{
public:
    Converter(const char *to, const char *from)
        : m_cd(iconv_open(to, from))
    {
        if (!valid())
            qCWarning(lcGbk, "GBK conversion is unavailable (iconv_open %s -> %s failed); glibc's gconv "
                     "modules are missing", from, to);
    }
    ~Converter()
    {
        if (valid())
            iconv_close(m_cd);
    }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    // Without a handle every input unit is reported as unconvertible, so the callers degrade to
    // "?" and U+FFFD instead of failing.
    size_t convert(const char **in, size_t *inLeft, char **out, size_t *outLeft)
    {
        if (!valid()) {
            errno = EILSEQ;
            return size_t(-1);
        }
        return iconv(m_cd, const_cast<char **>(in), inLeft, out, outLeft);
    }

    void reset()
    {
        if (valid())
            iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
    }

private:
    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    iconv_t m_cd;
};

Converter &encoder()
{
    thread_local Converter converter("GBK", kUtf16);
    return converter;
}

Converter &decoder()
{
    thread_local Converter converter(kUtf16, "GBK");
    return converter;
}

// Encodes units into out, which must hold 2 bytes per unit: GBK needs at most 2 bytes for a
// BMP character, and whatever it cannot encode (a whole surrogate pair included) becomes one
// "?". Returns the number of bytes written.
qsizetype encodeInto(const char16_t *units, qsizetype count, char *out)
{
    Converter &converter = encoder();
    converter.reset();
    const char *in = reinterpret_cast<const char *>(units);
    size_t inLeft = size_t(count) * 2;
    char *o = out;
    size_t outLeft = inLeft;
    while (inLeft > 0) {
        if (converter.convert(&in, &inLeft, &o, &outLeft) != size_t(-1))
            break;
        if (errno == E2BIG) {
            Q_ASSERT_X(false, "encodeInto", "GBK output larger than 2 bytes per unit");
            break;
        }
        // EILSEQ: a character outside GBK or a lone surrogate; EINVAL: a high surrogate ends
        // the text.
        const auto *unit = reinterpret_cast<const char16_t *>(in);
        const bool pair = inLeft >= 4 && QChar::isHighSurrogate(unit[0])
                && QChar::isLowSurrogate(unit[1]);
        const size_t skip = pair ? 4 : 2;
        in += skip;
        inLeft -= skip;
        *o++ = '?';
        --outLeft;
        converter.reset();
    }
    return o - out;
}

// The GBK length of every BMP code unit, taken from the encoder itself so that the lengths can
// never disagree with toGbk. Built once; lookups then cost no conversion at all.
const std::array<quint8, 0x10000> &bmpLengths()
{
    static const std::array<quint8, 0x10000> table = [] {
        std::array<quint8, 0x10000> lengths{};
        char buffer[2];
        for (uint u = 0; u < 0x10000; ++u) {
            const char16_t unit = char16_t(u);
            lengths[u] = quint8(encodeInto(&unit, 1, buffer));
        }
        return lengths;
    }();
    return table;
}

// GBK length of the character starting at units[0]; *width gets its number of UTF-16 units.
int characterLength(const char16_t *units, qsizetype left, int *width)
{
    if (left >= 2 && QChar::isHighSurrogate(units[0]) && QChar::isLowSurrogate(units[1])) {
        *width = 2;
        char buffer[4];
        return int(encodeInto(units, 2, buffer));
    }
    *width = 1;
    return bmpLengths()[units[0]];
}

} // namespace

int gbkLength(const QString &text)
{
    const char16_t *units = QStringView(text).utf16();
    const qsizetype count = text.size();
    qsizetype total = 0;
    for (qsizetype i = 0; i < count;) {
        int width = 1;
        total += characterLength(units + i, count - i, &width);
        i += width;
    }
    return int(total);
}

QByteArray toGbk(const QString &text)
{
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    bytes.truncate(encodeInto(QStringView(text).utf16(), text.size(), bytes.data()));
    return bytes;
}

QString fromGbk(const QByteArray &bytes)
{
    // A GBK character is one or two bytes and always in the BMP: one UTF-16 unit per byte is
    // enough, and so is one U+FFFD per invalid byte.
    QString text(bytes.size(), Qt::Uninitialized);
    Converter &converter = decoder();
    converter.reset();
    const char *in = bytes.constData();
    size_t inLeft = size_t(bytes.size());
    char *out = reinterpret_cast<char *>(text.data());
    size_t outLeft = size_t(text.size()) * 2;
    while (inLeft > 0) {
        if (converter.convert(&in, &inLeft, &out, &outLeft) != size_t(-1))
            break;
        if (errno == E2BIG) {
            Q_ASSERT_X(false, "fromGbk", "GBK decoded to more than one unit per byte");
            break;
        }
        // A lead byte with a non-ASCII trail is one bad character; with an ASCII trail only the
        // lead is bad and the ASCII byte is read again on its own.
        const auto lead = uchar(in[0]);
        const bool pair = errno == EILSEQ && inLeft >= 2 && lead >= 0x81 && lead <= 0xFE
                && uchar(in[1]) >= 0x80 && uchar(in[1]) != 0xFF;
        const size_t skip = pair ? 2 : 1;
        in += skip;
        inLeft -= skip;
        const char16_t replacement = QChar::ReplacementCharacter;
        std::memcpy(out, &replacement, 2);
        out += 2;
        outLeft -= 2;
        converter.reset();
    }
    text.truncate((out - reinterpret_cast<char *>(text.data())) / 2);
    return text;
}

QString leftBytes(const QString &text, int maxBytes)
{
    const char16_t *units = QStringView(text).utf16();
    const qsizetype count = text.size();
    qsizetype used = 0;
    qsizetype end = 0;
    while (end < count) {
        int width = 1;
        const int bytes = characterLength(units + end, count - end, &width);
        if (used + bytes > maxBytes)
            break;
        used += bytes;
        end += width;
    }
    return text.left(end);
}

bool isGbkEncodable(const QString &text)
{
    return fromGbk(toGbk(text)) == text;
}

QString firstNonGbkCharacter(const QString &text)
{
    if (isGbkEncodable(text))
        return {};
    // GBK keeps no state between characters: the text fails where one of its characters does.
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype width = i + 1 < text.size() && text.at(i).isHighSurrogate() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
        const QString character = text.mid(i, width);
        if (!isGbkEncodable(character))
            return character;
        i += width;
    }
    return {};
}

} // namespace platform::text
