#include "utility/conversion.h"

#include "platform/dataview/format.h"
#include "platform/text/gbk.h"

#include <QRegularExpression>

namespace {

const QString kNumerals[10] = {QStringLiteral("零"), QStringLiteral("壹"), QStringLiteral("贰"), QStringLiteral("叁"),
                               QStringLiteral("肆"), QStringLiteral("伍"), QStringLiteral("陆"), QStringLiteral("柒"),
                               QStringLiteral("捌"), QStringLiteral("玖")};

// Units by position from the right of the formatted text (1 is the fen digit, 3 the decimal point).
const QString kUnits[16] = {QString(),           QStringLiteral("分"), QStringLiteral("角"), QString(),
                            QStringLiteral("元"), QStringLiteral("拾"), QStringLiteral("佰"), QStringLiteral("仟"),
                            QStringLiteral("万"), QStringLiteral("拾"), QStringLiteral("佰"), QStringLiteral("仟"),
                            QStringLiteral("亿"), QStringLiteral("拾"), QStringLiteral("佰"), QStringLiteral("仟")};

constexpr int kLongestWording = 15;

// The amount as the mask writes it; false when the value is no finite number. The engine's own
// format does the rounding, so the numerals match what the screen and the printout show.
bool maskedAmount(const QVariant &amount, QString *text)
{
    if (!amount.isValid() || amount.isNull()) {
        *text = QStringLiteral("0.00");
        return true;
    }
    *text = platform::dataview::formatValue(amount, QStringLiteral("############0.00"));
    static const QRegularExpression shape(QStringLiteral("^-?[0-9]+\\.[0-9]{2}$"));
    return shape.match(*text).hasMatch();
}

// A part of the formatted text read as a number is 0 when it holds no digit but 0 ("", "-", "0.").
bool readsZero(QStringView part)
{
    for (const QChar c : part)
        if (c.isDigit() && c != u'0')
            return false;
    return true;
}

} // namespace

QString uf_conversion2(const QVariant &ad_number, int ad_len)
{
    QString text;
    if (!maskedAmount(ad_number, &text) || text.startsWith(u'-'))
        return {};

    QString numerals;
    for (const QChar c : text)
        if (c.isDigit())
            numerals += kNumerals[c.digitValue()];

    const int bytes = platform::text::gbkLength(numerals);
    if (ad_len > bytes) {
        numerals.prepend(kNumerals[0].repeated((ad_len - bytes + 1) / 2));
    } else if (ad_len < bytes) {
        // Whole numerals only: an odd length must not start inside a two-byte character.
        qsizetype start = numerals.size();
        int kept = 0;
        while (start > 0) {
            const int size = platform::text::gbkLength(numerals.mid(start - 1, 1));
            if (kept + size > ad_len)
                break;
            kept += size;
            --start;
        }
        numerals.remove(0, start);
    }
    return numerals;
}

QString uf_conversion(const QVariant &ad_number)
{
    QString text;
    // An amount that rounds to zero is zero: without this it would be worded as a lone "整".
    if (!maskedAmount(ad_number, &text) || readsZero(text) || text.size() > kLongestWording)
        return {};

    QString result = text.endsWith(u'0') ? QStringLiteral("整") : QString();
    bool zeroPending = false;  // a digit has been written since the last "零"
    for (qsizetype i = text.size() - 1, p = 1; i >= 0; --i, ++p) {
        const QChar c = text.at(i);
        const QStringView rest = QStringView(text).left(i);
        if (c == u'.')
            continue;
        if (c == u'-') {
            result.prepend(QStringLiteral("负"));
            continue;
        }
        if (c != u'0') {
            result.prepend(kNumerals[c.digitValue()] + kUnits[p]);
            zeroPending = true;
            continue;
        }
        if (zeroPending) {
            // No "零" between the yuan and the decimals of an amount below one yuan.
            if (!((p == 2 || p == 4) && readsZero(rest)))
                result.prepend(kNumerals[0]);
            zeroPending = false;
        }
        if ((p == 8 || p == 12) && !(rest.size() >= 3 && rest.right(3) == u"000"))
            result.prepend(kUnits[p]);
        if (p == 4 && !readsZero(rest))
            result.prepend(kUnits[4]);
    }
    return result;
}
