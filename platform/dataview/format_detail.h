#pragma once

// Pieces of the display-format reading that the edit masks share; not for callers outside
// platform/dataview.

#include <QDate>
#include <QList>
#include <QString>
#include <QTime>
#include <QVariant>

namespace platform::dataview::detail {

// A number's magnitude rounded half away from zero to a count of decimals, as decimal digits.
struct FixedDecimal {
    bool negative = false;  // never set for a value that rounded to zero
    QString intDigits;      // no leading zeros; empty when the integer part is zero
    QString fracDigits;     // exactly the decimals asked for
    bool zero = true;       // every digit is zero
};

// True for the QVariant types the engine holds numbers in (doubles and the integer types).
bool isNumber(const QVariant &value);

// `number` (a double or an integer type) rounded to `decimals`; `shift` moves the decimal point
// right first (2 for percent) so that the scaling is exact. False for a non-number, infinity or NaN.
bool toFixedDecimal(const QVariant &number, int decimals, int shift, FixedDecimal *out);

// The number written in `text` (surrounding blanks allowed): qint64 when it is a whole number
// that fits, else a double; an invalid QVariant when the text is no finite number.
QVariant numberFromText(const QString &text);

// "1234567" -> "1,234,567".
QString groupThousands(const QString &digits);

// The rounded number as plain text: a minus when negative, at least one integer digit,
// optionally grouped, and the point only when there are decimals ("-1,234.50", "0.50", "12").
QString plainText(const FixedDecimal &n, bool grouping);

// Null in every form the engine meets: an invalid QVariant, the typed nulls of Qt's SQL layer,
// and invalid dates and times.
bool isNullValue(const QVariant &value);

// Date and time layouts: a format such as "yyyy'年'mm'月'dd'日'" read into literal text and fields.
enum class DatePart { Literal, Year, Month, Day, Hour, Minute, Second, Fraction };

struct DateItem {
    DatePart part = DatePart::Literal;
    int width = 0;      // letters in the run: "yyyy" 4, "m" 1
    QString text;       // literal text
};

QList<DateItem> parseDateLayout(const QString &format);
bool isDatePart(DatePart part);   // year, month, day
bool isTimePart(DatePart part);   // hour, minute, second, fraction

// The items rendered with a date and time; a field the value lacks reads as zero.
QString renderDateItems(const QList<DateItem> &items, qsizetype first, qsizetype last,
                        const QDate &date, const QTime &time);

// A date, date-time or time written as text in the forms the engine writes (ISO, with a blank or
// a 'T' between date and time); an invalid QVariant otherwise.
QVariant dateTimeFromText(const QString &text);

} // namespace platform::dataview::detail
