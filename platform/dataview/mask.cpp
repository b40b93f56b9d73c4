/*
 * Decides what an edit mask lets a person type, what value a finished text stores, and which text
 * a stored value starts the editor with. parseMask sorts a mask once into the numeric, date or
 * text kind, and maskAccepts, maskValue and maskText each switch on that kind. Date and text masks
 * become lists of character places, with dates going through parseDateLayout so they use the same
 * letters as display formats, and the text is checked one character per place. Numeric masks are
 * checked by counting the digits before and after the point. Spin ranges and stepping come last
 * and share only the rounding helpers.
 */
#include "platform/dataview/mask.h"
#include "platform/dataview/format.h"
#include "platform/dataview/format_detail.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace platform::dataview {

using namespace detail;

namespace {

// ---- positional masks (dates and text) -------------------------------------------------------

// One character place of a positional mask.
struct Place {
    // Fixed needs its exact character; Digit and LetterOrDigit also take a blank; Any and Upper
    // take any character.
    enum Kind { Fixed, Digit, LetterOrDigit, Any, Upper } kind = Fixed;
    QChar fixed;
};

// A field of a date mask: where its digits stand in the text.
struct DateField {
    DatePart part;
    qsizetype start;
    int width;
};

struct DateLayout {
    QList<Place> places;
    QList<DateField> fields;
};

DateLayout dateLayout(const QString &mask)
{
    DateLayout layout;
    for (const DateItem &item : parseDateLayout(mask)) {
        if (item.part == DatePart::Literal) {
            for (QChar c : item.text)
                layout.places.append(Place{Place::Fixed, c});
        } else {
            // start is the index in places where the field's digits begin, so dateValue can cut
            // them straight out of the text.
            layout.fields.append(DateField{item.part, layout.places.size(), item.width});
            // Each letter becomes one digit place, so even "mmm" is three digits here rather than
            // a month name.
            for (int k = 0; k < item.width; ++k)
                layout.places.append(Place{Place::Digit, QChar()});
        }
    }
    return layout;
}

QList<Place> textPlaces(const QString &mask)
{
    QList<Place> places;
    for (QChar c : mask) {
        switch (c.unicode()) {
        // '#' is a digit, 'a'/'A' a letter or digit, 'x'/'X' anything, and '!' anything shown
        // upper case; every other character, including '0', is fixed.
        case u'#': places.append(Place{Place::Digit, QChar()}); break;
        case u'a': case u'A': places.append(Place{Place::LetterOrDigit, QChar()}); break;
        case u'x': case u'X': places.append(Place{Place::Any, QChar()}); break;
        case u'!': places.append(Place{Place::Upper, QChar()}); break;
        default: places.append(Place{Place::Fixed, c}); break;
        }
    }
    return places;
}

bool fitsPlace(const Place &place, QChar c)
{
    switch (place.kind) {
    case Place::Fixed: return c == place.fixed;
    // A blank is allowed so that a partly typed positional text still fits.
    case Place::Digit: return c.isDigit() || c == u' ';
    case Place::LetterOrDigit: return c.isLetterOrNumber() || c == u' ';
    case Place::Any:
    case Place::Upper: return true;
    }
    return false;
}

bool fitsPlaces(const QList<Place> &places, const QString &text)
{
    // A shorter text fits, since the places it has not reached are not checked; a longer text
    // never fits.
    if (text.size() > places.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!fitsPlace(places.at(i), text.at(i)))
            return false;
    }
    return true;
}

QString upperWherePlaced(const QList<Place> &places, QString text)
{
    // Stops at whichever is shorter, the text or the places; only '!' places are changed.
    for (qsizetype i = 0; i < text.size() && i < places.size(); ++i) {
        if (places.at(i).kind == Place::Upper)
            text[i] = text.at(i).toUpper();
    }
    return text;
}

QVariant dateValue(const MaskSpec &spec, const QString &text, bool *ok)
{
    *ok = true;
    // A blank text is null with *ok true; *ok is then set false so that every early return below
    // reports failure.
    if (text.trimmed().isEmpty())
        return {};
    const DateLayout layout = dateLayout(spec.mask);
    *ok = false;
    // A finished date must fill every place exactly, unlike maskAccepts, which also takes a
    // prefix.
    if (text.size() != layout.places.size() || !fitsPlaces(layout.places, text))
        return {};

    // Every place blank or zero is how an emptied date editor reads: no date.
    bool empty = true;
    bool blank = false;
    // Fixed places are skipped. "0000-00-00" and "    -  -  " count as empty. "2024-  -05" has a
    // blank but is not empty, so it fails with *ok false.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (layout.places.at(i).kind == Place::Fixed)
            continue;
        blank = blank || text.at(i) == u' ';
        empty = empty && (text.at(i) == u' ' || text.at(i) == u'0');
    }
    if (empty) {
        *ok = true;
        return {};
    }
    if (blank)
        return {};

    // A mask without a year takes the current year; a missing month or day is 1, and missing time
    // parts are 0.
    int year = QDate::currentDate().year();
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int msec = 0;
    for (const DateField &field : layout.fields) {
        // Blanks were ruled out above, so each field holds only digits.
        const int n = QStringView(text).mid(field.start, field.width).toInt();
        switch (field.part) {
        case DatePart::Year:
            // Two-digit years: 00-49 this century, 50-99 the last.
            year = field.width <= 2 ? (n < 50 ? 2000 + n : 1900 + n) : n;
            break;
        case DatePart::Month: month = n; break;
        case DatePart::Day: day = n; break;
        case DatePart::Hour: hour = n; break;
        case DatePart::Minute: minute = n; break;
        case DatePart::Second: second = n; break;
        case DatePart::Fraction:
            // At most three fraction digits are read, padded on the right to milliseconds: "5"
            // becomes "500", which is 500 ms.
            msec = QStringView(text).mid(field.start, std::min(field.width, 3)).toString()
                       .leftJustified(3, u'0').toInt();
            break;
        case DatePart::Literal: break;
        }
    }
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, msec);
    // Only the parts the mask holds are validated. "2024-13-40" gives an invalid QDate, so the
    // result is null with *ok false.
    if ((spec.hasDate && !date.isValid()) || (spec.hasTime && !time.isValid()))
        return {};
    *ok = true;
    // The value's type follows the mask: both parts give a QDateTime, time only a QTime, and
    // otherwise a QDate.
    if (spec.hasDate && spec.hasTime)
        return QDateTime(date, time);
    if (spec.hasTime)
        return time;
    return date;
}

// ---- numeric masks ----------------------------------------------------------------------------

bool numericAccepts(const MaskSpec &spec, const QString &text)
{
    // Counts the digits before and after the point. A point is allowed once, and only when the
    // mask has decimals; commas are allowed only before the point and only in a grouping mask; any
    // sign or letter is refused. "12." passes under "###.00".
    int integerDigits = 0;
    int decimals = 0;
    bool point = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.unicode() >= u'0' && c.unicode() <= u'9') {
            if (point)
                ++decimals;
            else
                ++integerDigits;
        } else if (c == u'.' && !point && spec.decimals > 0) {
            point = true;
        } else if (c == u',' && !point && spec.grouping) {
            // Separators are the editor's to place; where they stand does not matter.
        } else {
            return false;
        }
    }
    // Under "###,###.00", "1234567" has seven integer digits and is refused, and "1.234" has three
    // decimals and is refused.
    return integerDigits <= spec.integerDigits && decimals <= spec.decimals;
}

QVariant numericValue(const MaskSpec &spec, const QString &text, bool *ok)
{
    const QString t = text.trimmed();
    *ok = true;
    if (t.isEmpty())
        return {};
    *ok = false;
    if (!numericAccepts(spec, t))
        return {};
    QString plain = t;
    plain.remove(u',');
    // A text of only "." or "," passes numericAccepts but holds no digit, so it is refused here
    // instead of being read as zero.
    if (!std::any_of(plain.cbegin(), plain.cend(), [](QChar c) { return c.isDigit(); }))
        return {};
    bool parsed = false;
    // Commas are removed first, so "1,234.5" reads as 1234.5.
    const double v = plain.toDouble(&parsed);
    if (!parsed)
        return {};
    *ok = true;
    return v;
}

QString numericText(const MaskSpec &spec, const QVariant &value)
{
    QVariant number = value;
    // A number stored as text is first read as a number so it shows rounded under the mask; text
    // that is no number falls to its general form.
    if (value.typeId() == QMetaType::QString)
        number = numberFromText(value.toString());
    FixedDecimal n;
    if (!isNumber(number) || !toFixedDecimal(number, spec.decimals, 0, &n))
        return generalText(value);
    // toFixedDecimal rounds to the mask's decimals: 0.5 under "###.00" becomes "0.50".
    QString text = plainText(n, spec.grouping);
    // A mask without integer places shows a fraction as ".50": the "0" before the point would
    // be a digit the mask has no place for, and the text would not read back under it.
    if (spec.integerDigits == 0) {
        // The index skips a leading minus, so "-0.50" becomes "-.50" and "0.50" becomes ".50".
        const qsizetype zero = text.startsWith(u'-') ? 1 : 0;
        if (text.mid(zero, 2) == QLatin1String("0."))
            text.remove(zero, 1);
    }
    return text;
}

int decimalsWritten(double v)
{
    // Counts the decimals of the shortest written form (0.1 gives 1, 3 gives 0); an exponent form
    // gives -1, which turns off the rounding in clampStep.
    const QString text = generalText(v);
    if (text.contains(u'e'))
        return -1;
    const qsizetype point = text.indexOf(u'.');
    return point < 0 ? 0 : int(text.size() - point - 1);
}

} // namespace

QString numericMaskRule(const MaskSpec &spec)
{
    // Fills the integer digit count, and the decimals when there are any, into the message; a mask
    // without decimals gets the whole-number wording.
    if (spec.decimals == 0)
        return QStringLiteral("只能输入不带符号、不超过%1位的整数").arg(spec.integerDigits);
    return QStringLiteral("只能输入不带符号、整数不超过%1位、小数不超过%2位的数值").arg(spec.integerDigits).arg(spec.decimals);
}

MaskSpec parseMask(const QString &mask)
{
    MaskSpec spec;
    spec.mask = mask;
    // Numeric only if every character is one of the four and at least one is a digit place; "," or
    // "." alone falls through to the later checks.
    const bool numeric = !mask.isEmpty()
        && std::all_of(mask.cbegin(), mask.cend(), [](QChar c) {
               return c == u'#' || c == u'0' || c == u',' || c == u'.';
           })
        && (mask.contains(u'#') || mask.contains(u'0'));
    if (numeric) {
        spec.kind = MaskSpec::Kind::Numeric;
        bool point = false;
        for (QChar c : mask) {
            if (c == u'.') {
                point = true;
            } else if (c == u',') {
                // Only a comma before the point turns grouping on. Example: "###,###.00" gives
                // integerDigits 6, decimals 2 and grouping true; a '0' counts the same as '#'.
                spec.grouping = spec.grouping || !point;
            } else if (point) {
                ++spec.decimals;
            } else {
                ++spec.integerDigits;
            }
        }
        return spec;
    }
    // A mask holding '#' is never a date mask, so "ad-##" stays text even though it has a 'd'.
    // Without '#', any date or time field, as in "yyyy-mm-dd", makes it a date mask.
    if (!mask.contains(u'#')) {
        for (const DateItem &item : parseDateLayout(mask)) {
            spec.hasDate = spec.hasDate || isDatePart(item.part);
            spec.hasTime = spec.hasTime || isTimePart(item.part);
        }
        if (spec.hasDate || spec.hasTime) {
            spec.kind = MaskSpec::Kind::Date;
            return spec;
        }
    }
    spec.kind = MaskSpec::Kind::Text;
    return spec;
}

bool maskAccepts(const MaskSpec &spec, const QString &typedText)
{
    switch (spec.kind) {
    case MaskSpec::Kind::Numeric:
        return numericAccepts(spec, typedText);
    case MaskSpec::Kind::Date:
        // While typing, dates are checked only place by place and a prefix passes; month and day
        // ranges are left to maskValue.
        return fitsPlaces(dateLayout(spec.mask).places, typedText);
    case MaskSpec::Kind::Text:
        // An empty text mask accepts any text.
        return spec.mask.isEmpty() || fitsPlaces(textPlaces(spec.mask), typedText);
    }
    return false;
}

QVariant maskValue(const MaskSpec &spec, const QString &text, bool *ok)
{
    bool fits = true;
    QVariant value;
    switch (spec.kind) {
    case MaskSpec::Kind::Numeric:
        value = numericValue(spec, text, &fits);
        break;
    case MaskSpec::Kind::Date:
        value = dateValue(spec, text, &fits);
        break;
    case MaskSpec::Kind::Text:
        // An empty text is null with ok true. A fitting text is stored with its fixed characters
        // and with '!' places upper-cased.
        if (!text.isEmpty()) {
            fits = maskAccepts(spec, text);
            if (fits)
                value = spec.mask.isEmpty() ? text : upperWherePlaced(textPlaces(spec.mask), text);
        }
        break;
    }
    // ok may be null when the caller only wants the value.
    if (ok)
        *ok = fits;
    return value;
}

QString maskText(const MaskSpec &spec, const QVariant &value)
{
    // Null is handled first, so none of the kinds ever sees a null value.
    if (isNullValue(value))
        return {};
    switch (spec.kind) {
    case MaskSpec::Kind::Numeric:
        return numericText(spec, value);
    case MaskSpec::Kind::Date:
        // A date mask is also a display format, and the editor shows what the grid shows.
        return formatValue(value, spec.mask);
    case MaskSpec::Kind::Text:
        // The general form is taken as it is and only upper-cased at '!' places; it is not checked
        // against the mask.
        return spec.mask.isEmpty() ? generalText(value) : upperWherePlaced(textPlaces(spec.mask), generalText(value));
    }
    return {};
}

bool parseSpinRange(const QString &text, SpinRange *range)
{
    // Splitting on '~' must give exactly two parts: "1~2~3" and "5" both fail. The parts are
    // trimmed, so "0 ~ 2" is accepted.
    const QStringList parts = text.split(u'~');
    if (parts.size() != 2)
        return false;
    bool minOk = false;
    bool maxOk = false;
    const double min = parts.at(0).trimmed().toDouble(&minOk);
    const double max = parts.at(1).trimmed().toDouble(&maxOk);
    // Infinity, NaN and min > max are refused; min == max is allowed. The step is always 1.
    if (!minOk || !maxOk || !std::isfinite(min) || !std::isfinite(max) || min > max)
        return false;
    *range = SpinRange{min, max, 1};
    return true;
}

double clampStep(double value, int direction, const SpinRange &range)
{
    double next = value;
    // Direction 0 does not step; it only rounds and clamps, which brings a value outside the range
    // to the nearer end.
    if (direction != 0)
        next += direction > 0 ? range.step : -range.step;
    const int stepDecimals = decimalsWritten(range.step);
    const int valueDecimals = decimalsWritten(value);
    // Rounding to the larger decimal count removes binary drift: 0.3 stepped down by 0.1 gives
    // 0.19999999999999998, and rounding to 1 decimal gives 0.2.
    if (stepDecimals >= 0 && valueDecimals >= 0)
        next = roundedValue(next, std::max(stepDecimals, valueDecimals));
    // Clamping comes after rounding, so min and max always hold the result.
    return std::max(range.min, std::min(next, range.max));
}

} // namespace platform::dataview
