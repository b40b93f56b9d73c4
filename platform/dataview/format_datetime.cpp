/*
 * Reads date and time layouts into literal text and field runs, renders those runs for a given
 * date and time, and reads back the ISO texts the engine writes. parseDateLayout joins
 * neighbouring literal characters through appendLiteral and turns each run of one field letter, in
 * either case, into a single item with a width. A second pass then turns short month runs next to
 * hours or seconds into minutes. renderDateItems walks a slice of that list, padding numbers to
 * the run's width and using C-locale names for wider month and day runs. dateTimeFromText stands
 * apart from the layout code.
 */
#include "platform/dataview/format_detail.h"

#include <QDateTime>
#include <QLocale>

namespace platform::dataview::detail {

namespace {

// Consecutive literal pieces merge into one item, so "yyyy-mm" gives three items (Year, "-",
// Month) rather than one per character.
void appendLiteral(QList<DateItem> &items, const QString &text)
{
    if (!items.isEmpty() && items.last().part == DatePart::Literal)
        items.last().text.append(text);
    else
        items.append(DateItem{DatePart::Literal, 0, text});
}

// Expects an already lower-cased letter; any letter other than these six, such as 'a' or 'n',
// stays literal text.
DatePart partOfLetter(char16_t lower)
{
    switch (lower) {
    case u'y': return DatePart::Year;
    case u'm': return DatePart::Month;
    case u'd': return DatePart::Day;
    case u'h': return DatePart::Hour;
    case u's': return DatePart::Second;
    case u'f': return DatePart::Fraction;
    default: return DatePart::Literal;
    }
}

// The field next to item i in the given direction, skipping literal text.
DatePart neighbourField(const QList<DateItem> &items, qsizetype i, int step)
{
    // step is -1 or +1; the walk stops at either end of the list and answers Literal when no field
    // lies in that direction.
    for (qsizetype j = i + step; j >= 0 && j < items.size(); j += step) {
        if (items.at(j).part != DatePart::Literal)
            return items.at(j).part;
    }
    return DatePart::Literal;
}

QString padded(int n, int width)
{
    // rightJustified only pads and never cuts: padded(7, 2) is "07", while padded(2024, 2) stays
    // "2024".
    return QString::number(n).rightJustified(width, u'0');
}

} // namespace

QList<DateItem> parseDateLayout(const QString &format)
{
    QList<DateItem> items;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        // Quoted text is literal; an unclosed quote runs to the end of the format, so "'at" gives
        // the literal "at".
        if (c == u'"' || c == u'\'') {
            const qsizetype end = format.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? format.size() : end;
            appendLiteral(items, format.mid(i + 1, stop - i - 1));
            // i lands on the closing quote, or past the end, so the loop's ++i moves beyond it.
            i = stop;
            continue;
        }
        if (c == u'\\') {
            // A trailing backslash with nothing after it is dropped.
            if (i + 1 < format.size())
                appendLiteral(items, QString(format.at(++i)));
            continue;
        }
        const char16_t lower = c.toLower().unicode();
        const DatePart part = partOfLetter(lower);
        if (part == DatePart::Literal) {
            appendLiteral(items, QString(c));
            continue;
        }
        qsizetype run = 1;
        // The run counts the same letter in either case, so "yYyy" is one Year item of width 4.
        while (i + run < format.size() && format.at(i + run).toLower().unicode() == lower)
            ++run;
        items.append(DateItem{part, int(run), {}});
        i += run - 1;
    }
    // "mm" next to hours or seconds is minutes, as in hh:mm and mm:ss.
    for (qsizetype i = 0; i < items.size(); ++i) {
        DateItem &item = items[i];
        // Only runs of one or two letters can become minutes, so "mmm" stays a month name. "hh:mm"
        // has Hour before it and becomes Minute; in "yyyy-mm-dd" the neighbours are Year and Day,
        // so it stays Month.
        if (item.part == DatePart::Month && item.width <= 2
            && (neighbourField(items, i, -1) == DatePart::Hour || neighbourField(items, i, +1) == DatePart::Second))
            item.part = DatePart::Minute;
    }
    return items;
}

bool isDatePart(DatePart part)
{
    return part == DatePart::Year || part == DatePart::Month || part == DatePart::Day;
}

bool isTimePart(DatePart part)
{
    return part == DatePart::Hour || part == DatePart::Minute || part == DatePart::Second
        || part == DatePart::Fraction;
}

QString renderDateItems(const QList<DateItem> &items, qsizetype first, qsizetype last,
                        const QDate &date, const QTime &time)
{
    // Month and day names are English whatever the machine's locale, so print and export agree.
    const QLocale names = QLocale::c();
    QString out;
    // A negative first is treated as 0 and last is capped at the list's end, so (0, size - 1)
    // renders the whole layout.
    for (qsizetype i = std::max<qsizetype>(first, 0); i <= last && i < items.size(); ++i) {
        const DateItem &item = items.at(i);
        const int w = item.width;
        switch (item.part) {
        case DatePart::Literal:
            out += item.text;
            break;
        case DatePart::Year:
            // One or two letters give the last two digits of the year (2024 becomes "24"); three
            // or more give four digits.
            out += w <= 2 ? padded(date.year() % 100, 2) : padded(date.year(), 4);
            break;
        case DatePart::Month:
            // One or two letters give the month number; three give the short name ("Jan"), four or
            // more the long name.
            if (w <= 2)
                out += padded(date.month(), w);
            else
                out += names.monthName(date.month(), w == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
            break;
        case DatePart::Day:
            if (w <= 2)
                out += padded(date.day(), w);
            else
                out += names.dayName(date.dayOfWeek(), w == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
            break;
        case DatePart::Hour:
            // Hours and seconds pad to at most two digits, while minutes pad to the run's full
            // width.
            out += padded(time.hour(), std::min(w, 2));
            break;
        case DatePart::Minute:
            out += padded(time.minute(), w);
            break;
        case DatePart::Second:
            out += padded(time.second(), std::min(w, 2));
            break;
        case DatePart::Fraction: {
            const QString ms = padded(time.msec(), 3);
            // Milliseconds are written as three digits, then cut to w digits or padded with zeros:
            // 450 ms under "f" is "4", under "fffff" it is "45000".
            out += w <= 3 ? ms.left(w) : ms + QString(w - 3, u'0');
            break;
        }
        }
    }
    return out;
}

QVariant dateTimeFromText(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    // Texts longer than yyyy-mm-dd are tried as date-times; a blank at index 10 becomes 'T', so
    // "2024-03-05 14:30:00" reads as ISO.
    if (t.size() > 10) {
        QString iso = t;
        if (iso.at(10) == u' ')
            iso[10] = u'T';
        const QDateTime dateTime = QDateTime::fromString(iso, Qt::ISODate);
        if (dateTime.isValid())
            return dateTime;
    } else {
        const QDate date = QDate::fromString(t, Qt::ISODate);
        if (date.isValid())
            return date;
    }
    // Whatever is neither a date nor a date-time is tried as a time ("14:30:00"); if that fails
    // too, the result is an invalid QVariant.
    const QTime time = QTime::fromString(t, Qt::ISODate);
    if (time.isValid())
        return time;
    return {};
}

} // namespace platform::dataview::detail
