/*
 * Implements the built-in scalar functions, which work on values alone with no row or context.
 * callScalar dispatches on Fn: the null tests and string() see nulls, after which any null
 * argument makes the result null, and the remaining functions go to helpers for numbers, text and
 * dates. Text lengths and positions count characters, a surrogate pair being one, with positions
 * 1-based as the functions see them. Dates and times are read from text only in a fixed numeric
 * form and numbers only through the C locale; most unreadable values give null, while number() and
 * the whole-number conversions read unreadable text as 0.
 */
#include "platform/dataview/expression_tree.h"

#include "platform/dataview/format.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform::dataview::expr {

namespace {

// No view shows a text this long; fill() and space() beyond it give null rather than
// exhausting memory on a mistyped count.
constexpr qint64 kMaxBuiltText = 1 << 20;

QVariant integer(qint64 v) { return QVariant(qlonglong(v)); }

// An integral double as an integer where one holds it.
QVariant integral(double v)
{
    // The bounds sit just inside the qint64 range, so the cast is defined; larger, infinite or NaN
    // values stay doubles. Example: 3.0 becomes integer 3, 1e19 stays a double.
    if (std::isfinite(v) && v >= -9.2e18 && v <= 9.2e18)
        return integer(qint64(v));
    return v;
}

// Non-text values go through generalText, so text functions take numbers and dates as their text.
QString textOf(const QVariant &v) { return kindOf(v) == Kind::Text ? v.toString() : generalText(v); }

bool number(const QVariant &v, double *out) { return numberOf(v, out); }

// A count or position argument: whole, and far from overflowing anything it is added to.
qint64 countOf(double v)
{
    // NaN counts as 0; other values are cut toward zero and clamped to ±1e12: 2.9 gives 2, -3.7
    // gives -3, infinity gives 1e12.
    if (std::isnan(v))
        return 0;
    return qint64(std::clamp(std::trunc(v), -1e12, 1e12));
}

// --- text by characters ----------------------------------------------------------------------
// Lengths and positions count characters, so a character outside the BMP is one, not two.

bool isPairAt(QStringView s, qsizetype i)
{
    // A high surrogate without a following low one counts as a character of its own.
    return s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate();
}

qsizetype charCount(QStringView s)
{
    qsizetype n = 0;
    for (qsizetype i = 0; i < s.size(); i += isPairAt(s, i) ? 2 : 1)
        ++n;
    return n;
}

// UTF-16 offset of character `chars` (0-based), clamped to the end.
qsizetype unitOffset(QStringView s, qint64 chars)
{
    qsizetype i = 0;
    for (qint64 n = 0; n < chars && i < s.size(); ++n)
        i += isPairAt(s, i) ? 2 : 1;
    return i;
}

// `count` characters from character `from` (0-based); count < 0 for the rest.
QString chars(const QString &s, qint64 from, qint64 count)
{
    // A negative start counts from 0, and b is found in the text after a. Example: in "a", one
    // character outside the BMP, then "b", from 1 count 1 spans units 1 to 3, the whole pair.
    const qsizetype a = unitOffset(s, std::max<qint64>(from, 0));
    const qsizetype b = count < 0 ? s.size() : a + unitOffset(QStringView(s).mid(a), count);
    return s.mid(a, b - a);
}

QString repeated(const QString &unit, qint64 count)
{
    // unit must not be empty or the division is by zero; fill(), the one caller, checks first.
    // Enough copies are made, then cut: "ab" with count 5 builds "ababab" and keeps "ababa".
    const qint64 unitChars = charCount(unit);
    return chars(unit.repeated(qsizetype((count + unitChars - 1) / unitChars)), 0, count);
}

// --- dates from text ---------------------------------------------------------------------------

bool readNumber(QStringView s, qsizetype *i, int minDigits, int maxDigits, int *out)
{
    int digits = 0, v = 0;
    // Stops at maxDigits, at most four here, so v cannot overflow; *i advances even when too few
    // digits make it fail.
    while (*i < s.size() && digits < maxDigits && s[*i] >= u'0' && s[*i] <= u'9') {
        v = v * 10 + (s[*i].unicode() - u'0');
        ++*i;
        ++digits;
    }
    *out = v;
    return digits >= minDigits;
}

// hh:mm[:ss[.zzz]]
bool readTime(QStringView s, qsizetype *i, QTime *out)
{
    int h = 0, m = 0, sec = 0, ms = 0;
    // Hours take one or two digits, minutes and seconds exactly two.
    if (!readNumber(s, i, 1, 2, &h) || *i >= s.size() || s[*i] != u':')
        return false;
    ++*i;
    if (!readNumber(s, i, 2, 2, &m))
        return false;
    if (*i < s.size() && s[*i] == u':') {
        ++*i;
        if (!readNumber(s, i, 2, 2, &sec))
            return false;
        if (*i < s.size() && s[*i] == u'.') {
            ++*i;
            const qsizetype start = *i;
            if (!readNumber(s, i, 1, 3, &ms))
                return false;
            // The fraction is scaled to milliseconds by its digit count: ".5" gives 500, ".05"
            // gives 50, ".123" gives 123.
            for (qsizetype d = *i - start; d < 3; ++d)
                ms *= 10;
        }
    }
    *out = QTime(h, m, sec, ms);
    // QTime rejects out-of-range parts, so "25:00" or "10:61" fails.
    return out->isValid();
}

// yyyy-mm-dd (or with / or .), optionally followed by a time after a blank or T.
bool dateFromText(const QString &text, QDate *date, QTime *time)
{
    const QStringView s = QStringView(text).trimmed();
    qsizetype i = 0;
    int y = 0, m = 0, d = 0;
    // The year must have exactly four digits and the same separator must follow year and month:
    // "2024-03-05" and "2024/3/5" pass, "2024-03/05" fails.
    if (!readNumber(s, &i, 4, 4, &y) || i >= s.size())
        return false;
    const QChar sep = s[i];
    if (sep != u'-' && sep != u'/' && sep != u'.')
        return false;
    ++i;
    if (!readNumber(s, &i, 1, 2, &m) || i >= s.size() || s[i] != sep)
        return false;
    ++i;
    if (!readNumber(s, &i, 1, 2, &d))
        return false;
    *date = QDate(y, m, d);
    *time = QTime(0, 0);
    // An impossible date such as 2023-02-30 fails here; the time stays midnight unless a time part
    // follows.
    if (!date->isValid())
        return false;
    if (i == s.size())
        return true;
    // T and blanks in any mix may separate date and time, and nothing may follow the time.
    if (s[i] != u'T' && !s[i].isSpace())
        return false;
    while (i < s.size() && (s[i].isSpace() || s[i] == u'T'))
        ++i;
    return readTime(s, &i, time) && i == s.size();
}

bool timeFromText(const QString &text, QTime *time)
{
    const QStringView s = QStringView(text).trimmed();
    qsizetype i = 0;
    return readTime(s, &i, time) && i == s.size();
}

bool dateOf(const QVariant &v, QDate *out)
{
    QTime unused;
    switch (kindOf(v)) {
    case Kind::Date:
        *out = v.toDate();
        return out->isValid();
    case Kind::DateTime:
        *out = v.toDateTime().date();
        return out->isValid();
    case Kind::Text:
        // Text with a time part still gives its date; the time is dropped.
        return dateFromText(v.toString(), out, &unused);
    default:
        return false;
    }
}

bool dateTimeOf(const QVariant &v, QDateTime *out)
{
    QDate d;
    QTime t;
    switch (kindOf(v)) {
    case Kind::DateTime:
        *out = v.toDateTime();
        return out->isValid();
    case Kind::Date:
        // A plain date becomes the date-time at midnight.
        d = v.toDate();
        t = QTime(0, 0);
        break;
    case Kind::Text:
        if (!dateFromText(v.toString(), &d, &t))
            return false;
        break;
    default:
        return false;
    }
    *out = QDateTime(d, t);
    return out->isValid();
}

bool timeOf(const QVariant &v, QTime *out)
{
    switch (kindOf(v)) {
    case Kind::Time:
        *out = v.toTime();
        return out->isValid();
    case Kind::DateTime:
        *out = v.toDateTime().time();
        return out->isValid();
    case Kind::Text: {
        QDate unused;
        // A bare time is tried first; otherwise a date with a time gives that time, and a date
        // alone gives midnight.
        return timeFromText(v.toString(), out) || dateFromText(v.toString(), &unused, out);
    }
    default:
        return false;
    }
}

// --- numbers from text ---------------------------------------------------------------------------

bool numberFromText(const QString &text, double *out)
{
    bool ok = false;
    *out = QLocale::c().toDouble(QStringView(text).trimmed(), &ok);
    // The C locale reads '.' as the decimal point whatever the user's locale; infinities and NaN
    // are refused.
    return ok && std::isfinite(*out);
}

// number(), dec(), real(): a text that is no number is 0.
QVariant toNumber(const QVariant &v)
{
    double d = 0;
    switch (kindOf(v)) {
    case Kind::Int:
    case Kind::Real:
        // Numbers keep their kind, text that is no number gives real 0.0, and any other kind gives
        // null.
        return v;
    case Kind::Text:
        return numberFromText(v.toString(), &d) ? d : 0.0;
    default:
        return {};
    }
}

// long(), integer(): toward zero; a text that is no number is 0.
QVariant toWhole(const QVariant &v)
{
    double d = 0;
    switch (kindOf(v)) {
    case Kind::Int:
        return integer(v.toLongLong());
    case Kind::Real:
        return integral(std::trunc(v.toDouble()));
    case Kind::Text: {
        bool ok = false;
        // Text is read as an integer first, so whole numbers beyond a double's 53 bits stay exact;
        // otherwise it goes through a double: "3.9" gives 3, "-3.9" gives -3, "abc" gives 0.
        const qint64 i = QStringView(v.toString()).trimmed().toLongLong(&ok);
        if (ok)
            return integer(i);
        return numberFromText(v.toString(), &d) ? integral(std::trunc(d)) : integer(0);
    }
    default:
        return {};
    }
}

QVariant roundLike(Fn fn, const QVariant *args, int count)
{
    double x = 0, decimals = 0;
    // With one argument decimals stays 0; an unreadable argument gives null.
    if (!number(args[0], &x) || (count > 1 && !number(args[1], &decimals)))
        return {};
    // Whole numbers stay exact: rounding them to decimals changes nothing.
    if (kindOf(args[0]) == Kind::Int && decimals >= 0)
        return args[0];
    // An integer with negative decimals also goes this way, since the shortcut needs decimals of 0
    // or more.
    return fn == Fn::Round ? roundDecimal(x, decimals) : truncateDecimal(x, decimals);
}

QVariant modulo(const QVariant &a, const QVariant &b)
{
    if (kindOf(a) == Kind::Int && kindOf(b) == Kind::Int) {
        const qint64 x = a.toLongLong(), y = b.toLongLong();
        if (y == 0)
            return {};
        // The remainder takes the dividend's sign as C++ % does: -7 mod 3 gives -1. Any x mod -1
        // is 0 and is given directly, as x % -1 overflows for the smallest qint64.
        return integer(y == -1 ? 0 : x % y);
    }
    double x = 0, y = 0;
    // A zero divisor gives null here too; std::fmod also keeps the dividend's sign.
    if (!number(a, &x) || !number(b, &y) || y == 0)
        return {};
    return std::fmod(x, y);
}

QVariant greater(Fn fn, const QVariant &a, const QVariant &b)
{
    // Ties return a; nulls or values that cannot be compared give null.
    const int c = compareValues(a, b);
    if (c == CompareNull || c == CompareMismatch)
        return {};
    return (fn == Fn::Max ? c >= 0 : c <= 0) ? a : b;
}

QVariant textFunction(Fn fn, const QVariant *args, int count)
{
    const QString s = textOf(args[0]);
    double n = 0, m = 0;
    switch (fn) {
    case Fn::Len:
        return integer(charCount(s));
    case Fn::Left:
        if (!number(args[1], &n))
            return {};
        // A count of 0 or less gives empty text; a count past the end gives the whole text.
        return countOf(n) <= 0 ? QString() : chars(s, 0, countOf(n));
    case Fn::Right: {
        if (!number(args[1], &n))
            return {};
        const qint64 len = charCount(s), want = countOf(n);
        if (want <= 0)
            return QString();
        // Example: right("hello", 2) has len 5 and want 2, so it takes characters from index 3:
        // "lo".
        return want >= len ? s : chars(s, len - want, want);
    }
    case Fn::Mid: {
        if (!number(args[1], &n) || (count > 2 && !number(args[2], &m)))
            return {};
        const qint64 start = countOf(n);
        // Start is 1-based and below 1 gives empty text; a missing length takes the rest. Example:
        // mid("hello", 2, 3) starts at index 1 and gives "ell".
        if (start < 1 || (count > 2 && countOf(m) <= 0))
            return QString();
        return chars(s, start - 1, count > 2 ? countOf(m) : -1);
    }
    case Fn::Trim:
        return s.trimmed();
    case Fn::LeftTrim: {
        // Only leading whitespace as QChar::isSpace judges it is dropped.
        qsizetype i = 0;
        while (i < s.size() && s[i].isSpace())
            ++i;
        return s.mid(i);
    }
    case Fn::RightTrim: {
        qsizetype i = s.size();
        while (i > 0 && s[i - 1].isSpace())
            --i;
        return s.left(i);
    }
    case Fn::Upper:
        return s.toUpper();
    case Fn::Lower:
        return s.toLower();
    case Fn::Pos: {
        const QString find = textOf(args[1]);
        if (count > 2 && !number(args[2], &n))
            return {};
        // The start is 1-based and raised to at least 1; an empty search text or a start past the
        // end gives 0.
        const qint64 start = count > 2 ? std::max<qint64>(countOf(n), 1) : 1;
        if (find.isEmpty() || start > charCount(s))
            return integer(0);
        const qsizetype at = s.indexOf(find, unitOffset(s, start - 1), Qt::CaseSensitive);
        // The UTF-16 offset of the match becomes a 1-based character position: finding "b" after
        // "a" and one character outside the BMP gives at 3 and result 3.
        return integer(at < 0 ? 0 : charCount(QStringView(s).left(at)) + 1);
    }
    case Fn::Fill: {
        if (!number(args[1], &n))
            return {};
        const qint64 want = countOf(n);
        // Counts above kMaxBuiltText give null before any text is built.
        if (want > kMaxBuiltText)
            return {};
        return s.isEmpty() || want <= 0 ? QString() : repeated(s, want);
    }
    case Fn::Replace: {
        double start = 0, len = 0;
        if (!number(args[1], &start) || !number(args[2], &len))
            return {};
        // Start is 1-based and raised to 1, a negative length counts as 0, and offsets past the
        // end clamp to it, so the new text is appended. Example: replace("hello", 2, 3, "XY")
        // removes "ell" and gives "hXYo".
        const qint64 from = std::max<qint64>(countOf(start), 1) - 1;
        const qsizetype a = unitOffset(s, from);
        const qsizetype b = unitOffset(s, from + std::max<qint64>(countOf(len), 0));
        return s.left(a) + textOf(args[3]) + s.mid(b);
    }
    default:
        return {};
    }
}

QVariant dateFunction(Fn fn, const QVariant *args, int count)
{
    QDate d, d2;
    QDateTime dt;
    QTime t;
    double n = 0;
    switch (fn) {
    case Fn::Date:
        // Three numbers are cut toward zero and built into a date; an impossible one such as
        // date(2023, 2, 30) gives null. One argument converts a date, a date-time or date text.
        if (count == 3) {
            double y = 0, m = 0, day = 0;
            if (!number(args[0], &y) || !number(args[1], &m) || !number(args[2], &day))
                return {};
            d = QDate(int(countOf(y)), int(countOf(m)), int(countOf(day)));
            return d.isValid() ? QVariant(d) : QVariant();
        }
        return dateOf(args[0], &d) ? QVariant(d) : QVariant();
    case Fn::DateTime:
        if (count == 2) {
            // Joins a date and a time, each of which may be given as text.
            if (!dateOf(args[0], &d) || !timeOf(args[1], &t))
                return {};
            return QDateTime(d, t);
        }
        return dateTimeOf(args[0], &dt) ? QVariant(dt) : QVariant();
    case Fn::Year:
        return dateOf(args[0], &d) ? integer(d.year()) : QVariant();
    case Fn::Month:
        return dateOf(args[0], &d) ? integer(d.month()) : QVariant();
    case Fn::Day:
        return dateOf(args[0], &d) ? integer(d.day()) : QVariant();
    case Fn::Hour:
        return timeOf(args[0], &t) ? integer(t.hour()) : QVariant();
    case Fn::Minute:
        return timeOf(args[0], &t) ? integer(t.minute()) : QVariant();
    case Fn::Second:
        return timeOf(args[0], &t) ? integer(t.second()) : QVariant();
    // Qt numbers Monday 1 to Sunday 7, so Sunday gives 7 % 7 + 1 = 1, Monday 2 and Saturday 7.
    case Fn::DayNumber:
        // 1 is Sunday.
        return dateOf(args[0], &d) ? integer(d.dayOfWeek() % 7 + 1) : QVariant();
    case Fn::RelativeDate:
        if (!dateOf(args[0], &d) || !number(args[1], &n))
            return {};
        // Whole days only, cut toward zero: relativedate(d, 1.9) adds 1; a result outside QDate's
        // range gives null.
        d = d.addDays(countOf(n));
        return d.isValid() ? QVariant(d) : QVariant();
    case Fn::DaysAfter:
        if (!dateOf(args[0], &d) || !dateOf(args[1], &d2))
            return {};
        // Positive when the second date is later: 2024-01-01 to 2024-01-31 gives 30.
        return integer(d.daysTo(d2));
    default:
        return {};
    }
}

} // namespace

// The functions in the first switch handle null themselves; every other function gives null as
// soon as any of its count arguments is null.
QVariant callScalar(Fn fn, const QVariant *args, int count)
{
    switch (fn) {
    case Fn::IsNull:
        return kindOf(args[0]) == Kind::Null;
    case Fn::IsNumber: {
        double unused = 0;
        const Kind k = kindOf(args[0]);
        // True for numeric kinds and for text the C locale reads as a finite number.
        return isNumberKind(k) || (k == Kind::Text && numberFromText(args[0].toString(), &unused));
    }
    case Fn::IsDate: {
        const Kind k = kindOf(args[0]);
        QDate unused;
        // Text counts as a date only when it parses in the numeric year-first form.
        return k == Kind::Date || k == Kind::DateTime || (k == Kind::Text && dateOf(args[0], &unused));
    }
    case Fn::String:
        // A null goes to the format, whose null section may have a text for it.
        if (count > 1 && kindOf(args[1]) == Kind::Null)
            return {};
        // Without a format argument formatValue gets an empty format; a null format gives null.
        return formatValue(args[0], count > 1 ? textOf(args[1]) : QString());
    default:
        break;
    }
    for (int i = 0; i < count; ++i) {
        if (kindOf(args[i]) == Kind::Null)
            return {};
    }

    double x = 0;
    switch (fn) {
    case Fn::Rgb:
        for (int i = 0; i < 3; ++i) {
            if (!isNumberKind(kindOf(args[i])))
                return {};
        }
        // Computed through arithmetic so integer inputs keep an integer result: rgb(255, 128, 0)
        // is 255 + 128*256 + 0 = 33023; text arguments give null.
        return arithmetic(Op::Add, arithmetic(Op::Add, args[0], arithmetic(Op::Mul, args[1], integer(256))),
                          arithmetic(Op::Mul, args[2], integer(65536)));
    case Fn::Mod:
        return modulo(args[0], args[1]);
    case Fn::Abs:
        // Integers stay integers through negate; other numbers become a double.
        if (kindOf(args[0]) == Kind::Int)
            return args[0].toLongLong() < 0 ? negate(args[0]) : args[0];
        return number(args[0], &x) ? QVariant(std::fabs(x)) : QVariant();
    case Fn::Round:
    case Fn::Truncate:
        return roundLike(fn, args, count);
    case Fn::Int:
    case Fn::Ceiling:
        if (kindOf(args[0]) == Kind::Int)
            return args[0];
        if (!number(args[0], &x))
            return {};
        // int() floors and ceiling() rounds up: int(-2.5) gives -3 and ceiling(2.1) gives 3, as
        // integers where they fit.
        return integral(fn == Fn::Int ? std::floor(x) : std::ceil(x));
    case Fn::Sign:
        if (!number(args[0], &x))
            return {};
        // The result is always an integer -1, 0 or 1.
        return integer(x > 0 ? 1 : (x < 0 ? -1 : 0));
    case Fn::Sqrt:
        // A negative number has no square root here and gives null.
        if (!number(args[0], &x) || x < 0)
            return {};
        return std::sqrt(x);
    case Fn::Max:
    case Fn::Min:
        return greater(fn, args[0], args[1]);
    case Fn::Len:
    case Fn::Left:
    case Fn::Right:
    case Fn::Mid:
    case Fn::Trim:
    case Fn::LeftTrim:
    case Fn::RightTrim:
    case Fn::Upper:
    case Fn::Lower:
    case Fn::Pos:
    case Fn::Fill:
    case Fn::Replace:
        return textFunction(fn, args, count);
    case Fn::Space: {
        if (!number(args[0], &x))
            return {};
        const qint64 n = countOf(x);
        if (n > kMaxBuiltText)
            return {};
        // n blanks, empty for n of 0 or less, and null above kMaxBuiltText.
        return n <= 0 ? QString() : QString(qsizetype(n), u' ');
    }
    case Fn::Number:
    case Fn::Dec:
    case Fn::Real:
        return toNumber(args[0]);
    case Fn::Long:
    case Fn::Integer:
        return toWhole(args[0]);
    case Fn::Date:
    case Fn::DateTime:
    case Fn::Year:
    case Fn::Month:
    case Fn::Day:
    case Fn::Hour:
    case Fn::Minute:
    case Fn::Second:
    case Fn::DayNumber:
    case Fn::RelativeDate:
    case Fn::DaysAfter:
        return dateFunction(fn, args, count);
    default:
        return {};
    }
}

} // namespace platform::dataview::expr
