/*
 * Turns values into display text, either plain text for each kind or text laid out by number and
 * date formats. A format string is parsed once per thread into a ParsedFormat: general, a date
 * layout handled by parseDateLayout and renderDateItems, or up to four ';'-separated number
 * sections for positive, negative, zero and null values. Numbers first become exact decimal
 * digits, the shortest that read back as the same double, and are rounded half away from zero on
 * those digits. renderNumberSection then lays the rounded digits over the section's placeholders
 * and literals.
 */
#include "platform/dataview/format.h"
#include "platform/dataview/format_detail.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace platform::dataview {

namespace detail {

namespace {

// A finite number as exact decimal digits: value = 0.<digits> x 10^point, sign apart.
struct DecimalDigits {
    bool negative = false;
    QString digits;   // no leading zeros; empty for zero
    int point = 0;    // how many of `digits` stand before the decimal point (may be < 0 or > size)
};

// Char types and Bool are not integers here, so formatting leaves them to generalText, which shows
// them as text or true/false.
bool isIntegerType(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

// Dropping zeros in front moves the point left by as many places, keeping the value: '0012' with
// point 4 becomes '12' with point 2.
void stripLeadingZeros(DecimalDigits &d)
{
    qsizetype lead = 0;
    while (lead < d.digits.size() && d.digits.at(lead) == u'0')
        ++lead;
    d.digits.remove(0, lead);
    d.point -= int(lead);
}

// The shortest digits that read back as the same double: what a person typed or a database
// stored, so 2.675 is the digits 2675 and not the binary 2.67499999... it is held as.
bool decimalOf(double v, DecimalDigits *out)
{
    if (!std::isfinite(v))
        return false;
    // Negative zero counts as zero, so it never shows a minus.
    out->negative = std::signbit(v) && v != 0.0;
    if (v == 0.0) {
        out->digits.clear();
        out->point = 0;
        return true;
    }
    char buffer[64];
    // Shortest round-trip scientific form: 2.675 prints as 2.675e+00, giving digits 2675 and point
    // 1; 1e-7 prints as 1e-07, giving digits 1 and point -6.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(v), std::chars_format::scientific);
    const std::string_view text(buffer, std::size_t(result.ptr - buffer));
    const std::size_t e = text.find('e');
    out->digits.clear();
    for (char c : text.substr(0, e))
        if (c != '.')
            out->digits.append(QLatin1Char(c));
    int exponent = 0;
    // from_chars takes no leading '+', so the exponent's plus sign is skipped by hand.
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(), exponent);
    out->point = exponent + 1;
    stripLeadingZeros(*out);
    return true;
}

bool decimalOf(const QVariant &v, DecimalDigits *out)
{
    if (isIntegerType(v)) {
        if (v.typeId() == QMetaType::ULongLong || v.typeId() == QMetaType::ULong || v.typeId() == QMetaType::UInt) {
            out->negative = false;
            out->digits = QString::number(v.toULongLong());
        } else {
            const qint64 n = v.toLongLong();
            out->negative = n < 0;
            // The magnitude through unsigned arithmetic, so the most negative qint64 has one too.
            const quint64 magnitude = n < 0 ? quint64(0) - quint64(n) : quint64(n);
            out->digits = QString::number(magnitude);
        }
        // Whole numbers have all their digits before the point; zero's lone '0' strips to empty
        // digits, which is the zero form.
        out->point = int(out->digits.size());
        stripLeadingZeros(*out);
        return true;
    }
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return decimalOf(v.toDouble(), out);
    return false;
}

// Lays the digits out as integer and fraction strings padded with zeros, then rounds half away
// from zero on the first dropped digit. For 2.675 to 2 decimals: integer 2, fraction 675, and the
// dropped 5 rounds 267 up to 268, giving 2.68. For 9.96 to 1 decimal, the carry turns 99 into 100,
// giving 10.0.
FixedDecimal roundDecimal(const DecimalDigits &d, int decimals)
{
    decimals = std::max(decimals, 0);
    const qsizetype size = d.digits.size();
    QString intPart;
    QString fracPart;
    if (size == 0) {
        // zero
    } else if (d.point <= 0) {
        fracPart = QString(-d.point, u'0') + d.digits;
    } else if (d.point >= size) {
        intPart = d.digits + QString(d.point - size, u'0');
    } else {
        intPart = d.digits.left(d.point);
        fracPart = d.digits.mid(d.point);
    }

    bool roundUp = false;
    if (fracPart.size() > decimals) {
        roundUp = fracPart.at(decimals) >= u'5';
        fracPart.truncate(decimals);
    }
    // The fraction now has exactly `decimals` digits, which renderNumberSection counts on.
    fracPart.append(QString(decimals - fracPart.size(), u'0'));

    QString all = intPart + fracPart;
    if (roundUp) {
        qsizetype i = all.size() - 1;
        while (i >= 0 && all.at(i) == u'9') {
            all[i] = u'0';
            --i;
        }
        if (i >= 0)
            all[i] = QChar(all.at(i).unicode() + 1);
        else
            all.prepend(u'1');
    }

    FixedDecimal out;
    out.fracDigits = all.right(decimals);
    out.intDigits = all.left(all.size() - decimals);
    qsizetype lead = 0;
    while (lead < out.intDigits.size() && out.intDigits.at(lead) == u'0')
        ++lead;
    out.intDigits.remove(0, lead);
    out.zero = out.intDigits.isEmpty() && std::all_of(out.fracDigits.cbegin(), out.fracDigits.cend(),
                                                      [](QChar c) { return c == u'0'; });
    // A value that rounds to zero loses its sign: -0.004 to 2 decimals is 0.00, not -0.00.
    out.negative = d.negative && !out.zero;
    return out;
}

} // namespace

bool isNumber(const QVariant &value)
{
    return isIntegerType(value) || value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
}

bool toFixedDecimal(const QVariant &number, int decimals, int shift, FixedDecimal *out)
{
    DecimalDigits d;
    if (!decimalOf(number, &d))
        return false;
    // shift moves the point, scaling by a power of ten: a percent section passes 2, so 0.125
    // becomes 12.5.
    if (!d.digits.isEmpty())
        d.point += shift;
    *out = roundDecimal(d, decimals);
    return true;
}

QVariant numberFromText(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    bool ok = false;
    const qint64 whole = t.toLongLong(&ok);
    if (ok)
        return whole;
    // QString::toDouble reads the C locale and would also take "inf" and "nan"; only finite
    // numbers written with digits count here.
    const double d = t.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return {};
    return d;
}

QString plainText(const FixedDecimal &n, bool grouping)
{
    // Empty integer digits show as 0; digits 1234567 and 50 with grouping give 1,234,567.50.
    QString out = n.intDigits.isEmpty() ? QStringLiteral("0") : n.intDigits;
    if (grouping)
        out = groupThousands(out);
    if (!n.fracDigits.isEmpty())
        out += u'.' + n.fracDigits;
    return n.negative ? u'-' + out : out;
}

bool isNullValue(const QVariant &value)
{
    // Besides invalid and null variants, an invalid date, date-time or time counts as null.
    if (!value.isValid() || value.isNull())
        return true;
    switch (value.typeId()) {
    case QMetaType::QDate:
        return !value.toDate().isValid();
    case QMetaType::QDateTime:
        return !value.toDateTime().isValid();
    case QMetaType::QTime:
        return !value.toTime().isValid();
    default:
        return false;
    }
}

// Takes digits only, no sign: a comma goes before each digit whose count from the right is a
// multiple of three, so 1234567 gives 1,234,567.
QString groupThousands(const QString &digits)
{
    QString out;
    out.reserve(digits.size() + digits.size() / 3);
    for (qsizetype i = 0; i < digits.size(); ++i) {
        const qsizetype fromRight = digits.size() - i;
        if (i > 0 && fromRight % 3 == 0)
            out.append(u',');
        out.append(digits.at(i));
    }
    return out;
}

} // namespace detail

using namespace detail;

namespace {

// ---- number formats -------------------------------------------------------------------------

struct NumberItem {
    // Items keep the section's order, so literals, digit places, the point and % render where they
    // were written.
    enum Kind { Literal, Digit, Point, Percent } kind = Literal;
    QChar digit;       // '#' or '0'
    QString text;      // literal text
};

struct NumberSection {
    QList<NumberItem> items;
    int integerPlaces = 0;
    int decimalPlaces = 0;
    int requiredIntegerDigits = 0;   // places from the first '0' before the point to the point
    bool grouping = false;
    bool percent = false;
};

struct ParsedFormat {
    // Number formats hold up to four sections: positive, negative, zero and null. Date formats use
    // dateItems, with hasDate and hasTime noting which fields appear.
    enum Kind { General, Number, Date } kind = General;
    QList<NumberSection> sections;
    QList<DateItem> dateItems;
    bool hasDate = false;
    bool hasTime = false;
};

// Splits on ';' outside quotes, escapes and bracketed tags.
QStringList splitSections(const QString &format)
{
    QStringList out;
    QString current;
    QChar quote;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        // Inside quotes every character is kept, ';' too. A backslash keeps the next character,
        // and the kept quotes and escapes are read again by parseNumberSection.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            current.append(c);
        } else if (c == u'"' || c == u'\'') {
            quote = c;
            current.append(c);
        } else if (c == u'\\' && i + 1 < format.size()) {
            current.append(c);
            current.append(format.at(++i));
        } else if (c == u';') {
            out.append(current);
            current.clear();
        } else {
            current.append(c);
        }
    }
    out.append(current);
    return out;
}

void appendLiteral(QList<NumberItem> &items, const QString &text)
{
    // Adjacent literals merge into one item.
    if (!items.isEmpty() && items.last().kind == NumberItem::Literal)
        items.last().text.append(text);
    else
        items.append(NumberItem{NumberItem::Literal, QChar(), text});
}

NumberSection parseNumberSection(const QString &text)
{
    NumberSection s;
    bool afterPoint = false;
    bool seenZero = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'"' || c == u'\'') {
            // An unclosed quote runs to the end of the section.
            const qsizetype end = text.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? text.size() : end;
            appendLiteral(s.items, text.mid(i + 1, stop - i - 1));
            i = stop;
        } else if (c == u'\\') {
            if (i + 1 < text.size())
                appendLiteral(s.items, QString(text.at(++i)));
        } else if (c == u'[') {
            // A bracketed tag (a colour) says nothing about the characters shown.
            const qsizetype end = text.indexOf(u']', i + 1);
            i = end < 0 ? text.size() : end;
        } else if (c == u'#' || c == u'0') {
            s.items.append(NumberItem{NumberItem::Digit, c, {}});
            if (afterPoint) {
                ++s.decimalPlaces;
            } else {
                ++s.integerPlaces;
                if (c == u'0')
                    seenZero = true;
                if (seenZero)
                    ++s.requiredIntegerDigits;
            }
        } else if (c == u'.' && !afterPoint) {
            afterPoint = true;
            s.items.append(NumberItem{NumberItem::Point, QChar(), {}});
        } else if (c == u',') {
            // A ',' before the point turns on grouping and is not shown; after the point it is
            // dropped.
            if (!afterPoint)
                s.grouping = true;
        } else if (c == u'%') {
            s.percent = true;
            s.items.append(NumberItem{NumberItem::Percent, QChar(), {}});
        } else {
            appendLiteral(s.items, QString(c));
        }
    }
    return s;
}

// Whether the format lays out a date or time rather than a number: date letters outside
// quotes and no digit placeholders.
bool looksLikeDateFormat(const QString &format)
{
    bool dateLetter = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == u'"' || c == u'\'') {
            const qsizetype end = format.indexOf(c, i + 1);
            i = end < 0 ? format.size() : end;
        } else if (c == u'\\') {
            ++i;
        } else if (c == u'[') {
            const qsizetype end = format.indexOf(u']', i + 1);
            i = end < 0 ? format.size() : end;
        } else if (c == u'#' || c == u'0') {
            // Any digit placeholder outside quotes, escapes and tags makes this a number format,
            // even with date letters around it.
            return false;
        } else {
            const char16_t l = c.toLower().unicode();
            if (l == u'y' || l == u'm' || l == u'd' || l == u'h' || l == u's')
                dateLetter = true;
        }
    }
    return dateLetter;
}

ParsedFormat parseFormat(const QString &format)
{
    ParsedFormat f;
    const QString trimmed = format.trimmed();
    if (trimmed.isEmpty() || trimmed.compare(QLatin1String("[general]"), Qt::CaseInsensitive) == 0)
        return f;
    if (looksLikeDateFormat(format)) {
        f.kind = ParsedFormat::Date;
        f.dateItems = parseDateLayout(format);
        for (const DateItem &item : std::as_const(f.dateItems)) {
            f.hasDate = f.hasDate || isDatePart(item.part);
            f.hasTime = f.hasTime || isTimePart(item.part);
        }
        return f;
    }
    f.kind = ParsedFormat::Number;
    const QStringList sections = splitSections(format);
    // Sections past the fourth are ignored. A format with no ';' still has one section, so
    // sections is never empty.
    for (qsizetype i = 0; i < sections.size() && i < 4; ++i)
        f.sections.append(parseNumberSection(sections.at(i)));
    return f;
}

// Formats are few and reused for every cell painted, so each is read once per thread.
ParsedFormat cachedFormat(const QString &format)
{
    thread_local QHash<QString, ParsedFormat> cache;
    const auto found = cache.constFind(format);
    if (found != cache.constEnd())
        return found.value();
    // Instead of evicting single entries, a cache past 512 entries is emptied whole.
    if (cache.size() > 512)
        cache.clear();
    const ParsedFormat parsed = parseFormat(format);
    cache.insert(format, parsed);
    return parsed;
}

QString renderNumberSection(const NumberSection &s, const FixedDecimal &n)
{
    // Zero-padding starts from the first '0' placeholder: 7 under '000' shows as 007.
    QString intDigits = n.intDigits;
    if (intDigits.size() < s.requiredIntegerDigits)
        intDigits.prepend(QString(s.requiredIntegerDigits - intDigits.size(), u'0'));

    // Decimal places written '#' drop their trailing zeros.
    qsizetype shownDecimals = n.fracDigits.size();
    {
        QList<QChar> decimalKinds;
        bool afterPoint = false;
        for (const NumberItem &item : s.items) {
            if (item.kind == NumberItem::Point)
                afterPoint = true;
            else if (item.kind == NumberItem::Digit && afterPoint)
                decimalKinds.append(item.digit);
        }
        // fracDigits has as many digits as the section has decimal places, because formatNumber
        // rounds with this very section, so decimalKinds covers every index. '0.0#' shows 1.5 as
        // 1.5 and 1.25 as 1.25.
        while (shownDecimals > 0 && decimalKinds.at(shownDecimals - 1) == u'#'
               && n.fracDigits.at(shownDecimals - 1) == u'0')
            --shownDecimals;
    }

    const qsizetype digitCount = intDigits.size();
    QString out;
    // Writes the digit that has fromRight digits to its right and, with grouping, a comma after it
    // when fromRight is a nonzero multiple of three.
    auto emitIntegerDigit = [&](qsizetype fromRight) {
        out.append(intDigits.at(digitCount - 1 - fromRight));
        if (s.grouping && fromRight > 0 && fromRight % 3 == 0)
            out.append(u',');
    };

    int integerPlace = 0;   // left to right
    int decimalPlace = 0;
    bool afterPoint = false;
    bool integerWritten = s.integerPlaces > 0;
    for (const NumberItem &item : s.items) {
        switch (item.kind) {
        case NumberItem::Literal:
            out.append(item.text);
            break;
        case NumberItem::Percent:
            out.append(u'%');
            break;
        case NumberItem::Point:
            // A format without integer places still shows a non-zero integer part.
            if (!integerWritten) {
                // '.00' with 12.5 gives 12.50, while 0.5 gives .50, because a zero integer part
                // has no digits.
                for (qsizetype k = digitCount - 1; k >= 0; --k)
                    emitIntegerDigit(k);
                integerWritten = true;
            }
            afterPoint = true;
            out.append(u'.');
            break;
        case NumberItem::Digit:
            if (afterPoint) {
                if (decimalPlace < shownDecimals)
                    out.append(n.fracDigits.at(decimalPlace));
                ++decimalPlace;
            } else {
                // With '#,##0' and 1234567, the leftmost place (fromRight 3) writes '1,234,' and
                // the other places write 5, 6 and 7, giving 1,234,567; with 5, only the last place
                // writes.
                const qsizetype fromRight = s.integerPlaces - 1 - integerPlace;
                if (integerPlace == 0) {
                    // The leftmost place takes every digit the format has no place for.
                    for (qsizetype k = digitCount - 1; k >= fromRight; --k)
                        emitIntegerDigit(k);
                } else if (fromRight < digitCount) {
                    emitIntegerDigit(fromRight);
                }
                ++integerPlace;
            }
            break;
        }
    }
    return out;
}

bool hasDigitPlaces(const NumberSection &s)
{
    return s.integerPlaces > 0 || s.decimalPlaces > 0;
}

QString formatNumber(const QVariant &number, const QList<NumberSection> &sections)
{
    // Rounding follows each section's own decimals, and a percent section scales by 100 first.
    const auto fixedFor = [&](const NumberSection &s, FixedDecimal *out) {
        return toFixedDecimal(number, s.decimalPlaces, s.percent ? 2 : 0, out);
    };

    FixedDecimal n;
    qsizetype chosen = 0;
    if (!fixedFor(sections.at(0), &n))
        return generalText(number);
    // The sign is read after rounding with the first section, so -0.004 under '0.00;(0.00)' is
    // already zero and never reaches the negative section.
    if (n.negative && sections.size() >= 2) {
        chosen = 1;
        fixedFor(sections.at(1), &n);
    }
    if (n.zero) {
        // What shows as zero is zero: the zero section, and never a sign.
        chosen = sections.size() >= 3 ? 2 : 0;
        fixedFor(sections.at(chosen), &n);
        n.negative = false;
        n.zero = true;
    }
    const NumberSection &s = sections.at(chosen);
    QString text = renderNumberSection(s, n);
    // The negative section writes its own sign; the others take a minus in front.
    if (n.negative && chosen == 0 && hasDigitPlaces(s))
        text.prepend(u'-');
    return text;
}

QString formatDateTime(const QVariant &value, const ParsedFormat &f)
{
    QDate date;
    QTime time(0, 0);
    switch (value.typeId()) {
    case QMetaType::QDate:
        // A date under a layout with no date fields, or a time under one with no time fields,
        // falls back to general text.
        if (!f.hasDate)
            return generalText(value);
        date = value.toDate();
        break;
    case QMetaType::QTime:
        if (!f.hasTime)
            return generalText(value);
        time = value.toTime();
        if (f.hasDate) {
            // A time alone under a date-and-time layout: the stretch from the first time field
            // to the last, with any text that closes the layout.
            qsizetype first = -1;
            qsizetype last = -1;
            for (qsizetype i = 0; i < f.dateItems.size(); ++i) {
                if (isTimePart(f.dateItems.at(i).part)) {
                    if (first < 0)
                        first = i;
                    last = i;
                }
            }
            // hasTime guarantees a time field, so first and last are set. The span stretches over
            // trailing literals only when they run to the layout's end; if a date field follows,
            // it stops at the last time field.
            qsizetype end = last;
            while (end + 1 < f.dateItems.size() && f.dateItems.at(end + 1).part == DatePart::Literal)
                ++end;
            if (end + 1 < f.dateItems.size())
                end = last;
            return renderDateItems(f.dateItems, first, end, date, time);
        }
        break;
    default: {
        // A date-time goes through toDateTime, while a date alone keeps the 00:00 time set above.
        const QDateTime dt = value.toDateTime();
        date = dt.date();
        time = dt.time();
        break;
    }
    }
    return renderDateItems(f.dateItems, 0, f.dateItems.size() - 1, date, time);
}

QString nullSectionText(const QList<NumberSection> &sections)
{
    // A null shows only the fourth section's literal text; digit places and % there are ignored,
    // and with fewer than four sections it shows nothing.
    if (sections.size() < 4)
        return {};
    QString out;
    for (const NumberItem &item : sections.at(3).items) {
        if (item.kind == NumberItem::Literal)
            out.append(item.text);
    }
    return out;
}

} // namespace

QString exportText(const QVariant &value)
{
    // Doubles are cut to 15 significant digits and read back, so 0.1 + 0.2 exports as 0.3 rather
    // than 0.30000000000000004; other values use generalText unchanged.
    if (isNullValue(value) || (value.typeId() != QMetaType::Double && value.typeId() != QMetaType::Float))
        return generalText(value);
    const double v = value.toDouble();
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 15);
    double kept = v;
    // If writing or reading back fails, the full value is exported.
    if (written.ec != std::errc() || std::from_chars(buffer, written.ptr, kept).ec != std::errc())
        return generalText(value);
    return generalText(kept);
}

QString generalText(const QVariant &value)
{
    if (isNullValue(value))
        return {};
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("hh:mm:ss"));
    case QMetaType::Double:
    case QMetaType::Float: {
        const double v = value.toDouble();
        DecimalDigits d;
        if (!decimalOf(v, &d))
            return QString::number(v);
        if (d.digits.isEmpty())
            return QStringLiteral("0");
        // Plain decimals for the magnitudes people write; an exponent only far out.
        if (d.point < -5 || d.point > 21)
            return QString::number(v, 'g', QLocale::FloatingPointShortest);
        // The decimals cover every digit past the point, so nothing rounds: digits 12345 with
        // point 4 give 1234.5. From 1e-6 to below 1e21 the value shows in plain decimals, while
        // 1e-7 and 1e21 take an exponent.
        return plainText(roundDecimal(d, std::max(0, int(d.digits.size()) - d.point)), false);
    }
    default:
        // Integer types print in full through decimal digits, so a quint64 above the qint64 range
        // stays exact; Char types and the rest use toString.
        if (isNumber(value)) {
            FixedDecimal n;
            toFixedDecimal(value, 0, 0, &n);
            return plainText(n, false);
        }
        return value.toString();
    }
}

QString formatValue(const QVariant &value, const QString &format)
{
    const ParsedFormat f = cachedFormat(format);
    // A null under a number format shows the fourth section's literals; under any other format it
    // is empty.
    if (isNullValue(value))
        return f.kind == ParsedFormat::Number ? nullSectionText(f.sections) : QString();

    switch (f.kind) {
    case ParsedFormat::General:
        return generalText(value);
    case ParsedFormat::Number:
        if (isNumber(value))
            return formatNumber(value, f.sections);
        // Text that reads as a number is formatted as one; other text shows unchanged.
        if (value.typeId() == QMetaType::QString) {
            const QVariant number = numberFromText(value.toString());
            return number.isValid() ? formatNumber(number, f.sections) : value.toString();
        }
        return generalText(value);
    case ParsedFormat::Date:
        switch (value.typeId()) {
        case QMetaType::QDate:
        case QMetaType::QDateTime:
        case QMetaType::QTime:
            return formatDateTime(value, f);
        case QMetaType::QString: {
            // Text for which dateTimeFromText gives a valid value is formatted through the layout;
            // other text shows unchanged.
            const QVariant when = dateTimeFromText(value.toString());
            return when.isValid() ? formatDateTime(when, f) : value.toString();
        }
        default:
            return generalText(value);
        }
    }
    return generalText(value);
}

// Returns the first section's decimal places, or -1 when the format is not a number format.
int numberFormatDecimals(const QString &format)
{
    const ParsedFormat f = cachedFormat(format);
    if (f.kind != ParsedFormat::Number || f.sections.isEmpty())
        return -1;
    return f.sections.first().decimalPlaces;
}

// Rounds half away from zero on the shortest decimal digits: 2.675 to 2 gives 2.68, and -2.5 to 0
// gives -3. A negative count means 0, and non-finite input falls back to QString::number.
QString roundHalfAway(double v, int decimals)
{
    decimals = std::max(decimals, 0);
    FixedDecimal n;
    if (!toFixedDecimal(v, decimals, 0, &n))
        return QString::number(v);
    return plainText(n, false);
}

double roundedValue(double v, int decimals)
{
    if (!std::isfinite(v))
        return v;
    return roundHalfAway(v, decimals).toDouble();
}

} // namespace platform::dataview
