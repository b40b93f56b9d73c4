/*
 * Classifies expression values by kind, and on that builds a total sort order, null-propagating
 * comparisons and arithmetic, %/_ pattern matching and decimal rounding. kindOf is the single
 * classifier the other functions consult. compareValues orders by class rank first and only then
 * within the class, exactly across integers and doubles and across dates and date-times.
 * comparison, arithmetic and negate answer an invalid QVariant, a null, for a null or unsuitable
 * operand or a non-finite result. The rounding helpers pass their digit work to roundedValue from
 * the formatting code.
 */
#include "platform/dataview/expression_tree.h"

#include "platform/dataview/format.h"
#include "platform/dataview/values.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace platform::dataview::expr {

Kind kindOf(const QVariant &v)
{
    // A typed SQL null (QVariant(QMetaType) without a value) is null too.
    if (!v.isValid() || v.isNull())
        return Kind::Null;
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return Kind::Int;
    case QMetaType::ULongLong:
        // An unsigned value above the qint64 maximum cannot be held as a qint64, so it is treated
        // as a double: 2^63 is Kind::Real.
        return v.toULongLong() > quint64(std::numeric_limits<qint64>::max()) ? Kind::Real : Kind::Int;
    case QMetaType::Double:
    case QMetaType::Float:
        return Kind::Real;
    case QMetaType::QString:
    case QMetaType::QChar:
        return Kind::Text;
    case QMetaType::QDate:
        return Kind::Date;
    case QMetaType::QDateTime:
        return Kind::DateTime;
    case QMetaType::QTime:
        return Kind::Time;
    case QMetaType::Bool:
        return Kind::Bool;
    default:
        return Kind::Other;
    }
}

bool numberOf(const QVariant &v, double *out)
{
    switch (kindOf(v)) {
    case Kind::Int:
        *out = double(v.toLongLong());
        return true;
    case Kind::Real:
        *out = v.toDouble();
        return true;
    default:
        return false;
    }
}

template <class T>
int order(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// A date is the date-time at 00:00 of its day.
static int compareDateWithDateTime(const QDate &d, const QDateTime &dt)
{
    // Different days decide by day. On the same day the date equals the date-time only at exactly
    // 00:00, and it is earlier than any later time.
    if (d != dt.date())
        return order(d, dt.date());
    return order(QTime(0, 0), dt.time());
}

namespace {

QString joinText(const QVariant &v)
{
    return kindOf(v) == Kind::Text ? v.toString() : generalText(v);
}

} // namespace

} // namespace platform::dataview::expr

namespace platform::dataview {

namespace {

// The classes of values in the order they sort.
int rankOf(expr::Kind k)
{
    using expr::Kind;
    switch (k) {
    case Kind::Null: return 0;
    case Kind::Bool: return 1;
    // Int with Real and Date with DateTime share a rank, so they compare by value instead of by
    // kind.
    case Kind::Int: case Kind::Real: return 2;
    case Kind::Date: case Kind::DateTime: return 3;
    case Kind::Time: return 4;
    case Kind::Text: return 5;
    case Kind::Other: return 6;
    }
    return 6;
}

// A whole number against a double, exactly (doubles lose digits past 2^53); NaN after every number.
int compareIntReal(qint64 x, double y)
{
    if (std::isnan(y))
        return -1;
    // At 2^63 and above y exceeds every qint64, and below -2^63 every qint64 exceeds y; in
    // between, floor(y) converts to qint64 without overflow.
    if (y >= 9223372036854775808.0)
        return -1;
    if (y < -9223372036854775808.0)
        return 1;
    // Integer parts decide exactly, then a fraction breaks the tie: x=3, y=3.5 gives iy=3 and then
    // -1; x=2^53+1 against 2^53 gives 1, where converting x to double would call them equal.
    const double fy = std::floor(y);
    const qint64 iy = qint64(fy);
    if (x != iy)
        return x < iy ? -1 : 1;
    return fy < y ? -1 : 0;
}

int compareReals(double x, double y)
{
    const bool nx = std::isnan(x), ny = std::isnan(y);
    if (nx || ny)
        return nx == ny ? 0 : (nx ? 1 : -1);
    return expr::order(x, y);
}

} // namespace

int compareValues(const QVariant &a, const QVariant &b)
{
    using expr::Kind;
    const Kind ka = expr::kindOf(a), kb = expr::kindOf(b);
    const int ra = rankOf(ka), rb = rankOf(kb);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    switch (ka) {
    case Kind::Null:
        return 0;
    case Kind::Bool:
        return expr::order(int(a.toBool()), int(b.toBool()));
    case Kind::Int:
    case Kind::Real:
        if (ka == Kind::Int && kb == Kind::Int)
            return expr::order(a.toLongLong(), b.toLongLong());
        if (ka == Kind::Int)
            return compareIntReal(a.toLongLong(), b.toDouble());
        if (kb == Kind::Int)
            return -compareIntReal(b.toLongLong(), a.toDouble());
        return compareReals(a.toDouble(), b.toDouble());
    case Kind::Date:
    case Kind::DateTime:
        if (ka == Kind::Date && kb == Kind::Date)
            return expr::order(a.toDate(), b.toDate());
        if (ka == Kind::DateTime && kb == Kind::DateTime)
            return expr::order(a.toDateTime(), b.toDateTime());
        if (ka == Kind::Date)
            return expr::compareDateWithDateTime(a.toDate(), b.toDateTime());
        return -expr::compareDateWithDateTime(b.toDate(), a.toDateTime());
    case Kind::Time:
        return expr::order(a.toTime(), b.toTime());
    case Kind::Text: {
        const int c = QStringView(a.toString()).compare(QStringView(b.toString()), Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case Kind::Other: {
        const int c = a.toString().compare(b.toString(), Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    }
    return 0;
}

} // namespace platform::dataview

namespace platform::dataview::expr {

QVariant comparison(Op op, const QVariant &a, const QVariant &b)
{
    if (kindOf(a) == Kind::Null || kindOf(b) == Kind::Null)
        return {};
    const int c = platform::dataview::compareValues(a, b);
    switch (op) {
    case Op::Eq:
        return c == 0;
    case Op::Ne:
        return c != 0;
    case Op::Lt:
        return c < 0;
    case Op::Gt:
        return c > 0;
    case Op::Le:
        return c <= 0;
    case Op::Ge:
        return c >= 0;
    default:
        return {};
    }
}

QVariant arithmetic(Op op, const QVariant &a, const QVariant &b)
{
    const Kind ka = kindOf(a), kb = kindOf(b);
    if (ka == Kind::Null || kb == Kind::Null)
        return {};
    // Add with text on either side concatenates: 1.5 + 'x' gives '1.5x', and a date joins as
    // yyyy-MM-dd.
    if (op == Op::Add && (ka == Kind::Text || kb == Kind::Text))
        return QVariant(joinText(a) + joinText(b));
    if (!isNumberKind(ka) || !isNumberKind(kb))
        return {};
    // Two integers add, subtract and multiply exactly in qint64 and fall back to doubles only on
    // overflow, so 2^62 * 4 becomes a Real near 1.8e19; division and power are always double, so 7
    // / 2 gives 3.5.
    if (ka == Kind::Int && kb == Kind::Int && (op == Op::Add || op == Op::Sub || op == Op::Mul)) {
        const qint64 x = a.toLongLong(), y = b.toLongLong();
        qint64 r = 0;
        bool overflow = false;
        if (op == Op::Add)
            overflow = __builtin_add_overflow(x, y, &r);
        else if (op == Op::Sub)
            overflow = __builtin_sub_overflow(x, y, &r);
        else
            overflow = __builtin_mul_overflow(x, y, &r);
        if (!overflow)
            return QVariant(qlonglong(r));
    }
    double x = 0, y = 0;
    numberOf(a, &x);
    numberOf(b, &y);
    double r = 0;
    switch (op) {
    case Op::Add:
        r = x + y;
        break;
    case Op::Sub:
        r = x - y;
        break;
    case Op::Mul:
        r = x * y;
        break;
    case Op::Div: // by zero: infinity or NaN, so no number below
        r = x / y;
        break;
    case Op::Pow:
        r = std::pow(x, y);
        break;
    default:
        return {};
    }
    // An overflow is no number: infinity, and the NaN it leads to, would order against numbers
    // one way here and another way in the column-wise evaluator.
    if (!std::isfinite(r))
        return {};
    return r;
}

QVariant negate(const QVariant &v)
{
    switch (kindOf(v)) {
    case Kind::Int: {
        const qint64 x = v.toLongLong();
        // -(-2^63) has no qint64, so that one value becomes the double 2^63.
        if (x == std::numeric_limits<qint64>::min())
            return -double(x);
        return QVariant(qlonglong(-x));
    }
    case Kind::Real:
        return -v.toDouble();
    default:
        return {};
    }
}

namespace {

// % is any run of characters, _ exactly one; everything else matches itself, case and all.
// Backtracks only to the last %, so no pattern can take more than text × pattern steps.
template <class C>
bool matchPattern(const C *s, std::size_t n, const C *p, std::size_t m)
{
    // starP and starS record the last % and where in the text it was tried; on a mismatch that %
    // swallows one more character and matching resumes after it: for 'a%c' against 'abxc', % takes
    // nothing, then b, then bx, before c matches.
    constexpr std::size_t none = std::size_t(-1);
    std::size_t si = 0, pi = 0, starP = none, starS = 0;
    while (si < n) {
        if (pi < m && p[pi] == C('%')) {
            starP = pi++;
            starS = si;
        } else if (pi < m && (p[pi] == C('_') || p[pi] == s[si])) {
            ++pi;
            ++si;
        } else if (starP != none) {
            pi = starP + 1;
            si = ++starS;
        } else {
            return false;
        }
    }
    // With the text used up only trailing % may remain, so 'ab%' matches 'ab' and an empty pattern
    // matches only empty text.
    while (pi < m && p[pi] == C('%'))
        ++pi;
    return pi == m;
}

bool hasSurrogates(QStringView s)
{
    for (QChar c : s) {
        if (c.isSurrogate())
            return true;
    }
    return false;
}

} // namespace

bool likeMatch(const QString &text, const QString &pattern)
{
    // "_" is one character, so a character outside the BMP must not count as two.
    if (hasSurrogates(text) || hasSurrogates(pattern)) {
        const QList<uint> s = text.toUcs4(), p = pattern.toUcs4();
        return matchPattern(s.constData(), std::size_t(s.size()), p.constData(), std::size_t(p.size()));
    }
    return matchPattern(reinterpret_cast<const char16_t *>(text.utf16()), std::size_t(text.size()),
                        reinterpret_cast<const char16_t *>(pattern.utf16()), std::size_t(pattern.size()));
}

namespace {

int decimalsOf(double decimals)
{
    if (!std::isfinite(decimals))
        return 0;
    // Truncates toward zero and clamps to ±300, keeping 10^-d finite: 2.9 gives 2, -1.5 gives -1.
    return int(std::clamp(std::trunc(decimals), -300.0, 300.0));
}

} // namespace

double roundDecimal(double v, double decimals)
{
    if (!std::isfinite(v))
        return v;
    const int d = decimalsOf(decimals);
    if (d >= 0)
        return roundedValue(v, d);
    // To tens, hundreds ...: the shifted value carries the same decimal digits.
    const double scale = std::pow(10.0, -d);
    // 1250 with -2 becomes 12.5, rounds half away from zero to 13, and scales back to 1300; + 0.0
    // turns a negative zero into zero.
    return roundedValue(v / scale, 0) * scale + 0.0;
}

double truncateDecimal(double v, double decimals)
{
    if (!std::isfinite(v))
        return v;
    const int d = decimalsOf(decimals);
    // The shortest decimal that reads back as v is what a person sees, so 2.3 truncated to one
    // decimal stays 2.3 although the double is a little below it.
    char buf[400];
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    if (r.ec != std::errc())
        return v;
    char *end = r.ptr;
    char *point = std::find(buf, end, '.');
    // Keep d decimals, or cut at the point for d == 0; a whole value prints with no point and
    // stays as it is.
    if (d >= 0) {
        if (point != end)
            end = d == 0 ? point : std::min(end, point + 1 + d);
    } else {
        // Negative d drops the fraction and zeroes the last -d integer digits but never the sign:
        // -1234.5 with -2 gives -1200, and with -10 it gives 0.
        end = point;
        char *firstDigit = buf[0] == '-' ? buf + 1 : buf;
        for (char *c = std::max(firstDigit, point + d); c < point; ++c)
            *c = '0';
    }
    double out = 0;
    if (std::from_chars(buf, end, out).ec != std::errc())
        return v;
    return out + 0.0;  // no negative zero
}

} // namespace platform::dataview::expr
