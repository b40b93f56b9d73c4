#include "dataedit/key_filter.h"

#include "platform/dataview/format.h"
#include "platform/dataview/store.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cmath>

using platform::dataview::DataStore;
using platform::dataview::generalText;

namespace dataedit {

QList<st_colkey> keyColumns(const DataStore &view)
{
    QList<st_colkey> keys;
    bool ok = false;
    const long count = view.describe(QStringLiteral("DataWindow.Column.Count")).toLong(&ok);
    if (!ok || count < 1)
        return keys;
    for (long n = 1; n <= count; ++n) {
        const QString name = view.describe(QStringLiteral("#%1.Name").arg(n));
        if (view.describe(name + QStringLiteral(".Key")) != QLatin1String("yes"))
            continue;
        st_colkey key;
        key.s_key = name;
        key.s_keytype = view.describe(name + QStringLiteral(".ColType"));
        keys.append(key);
    }
    return keys;
}

QString filterLiteral(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size() + 2);
    for (const QChar c : text) {
        if (c == u'~' || c == u'\'')
            escaped += u'~';
        escaped += c;
    }
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

namespace {

enum class Kind { Text, Date, DateTime, Number, Time, Other };

Kind kindOfType(const QString &type)
{
    const QString name = type.left(3) == QLatin1String("cha")   ? QStringLiteral("char")
                         : type.left(3) == QLatin1String("dec") ? QStringLiteral("decimal")
                                                                 : type;
    if (name == QLatin1String("char"))
        return Kind::Text;
    if (name == QLatin1String("date"))
        return Kind::Date;
    if (name == QLatin1String("datetime"))
        return Kind::DateTime;
    static const QStringList numbers{QStringLiteral("decimal"), QStringLiteral("int"),   QStringLiteral("long"),
                                     QStringLiteral("number"),  QStringLiteral("ulong"), QStringLiteral("real")};
    if (numbers.contains(name))
        return Kind::Number;
    // A timestamp key takes part by its time of day only.
    if (name == QLatin1String("time") || name == QLatin1String("timestamp"))
        return Kind::Time;
    return Kind::Other;
}

// A key of a type the table above does not name is judged by the value it holds.
Kind kindOfValue(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QString: return Kind::Text;
    case QMetaType::QDate: return Kind::Date;
    case QMetaType::QDateTime: return Kind::DateTime;
    case QMetaType::QTime: return Kind::Time;
    default: return Kind::Number;
    }
}

// A number as the filter reads it back to the same value. Whole numbers are read as 64-bit
// integers, so a long past 2^53 keeps all its digits and a double past 2^53 is written as the
// integer it is exactly (its general form pads with zeros an integer it is not).
QString numberLiteral(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return QString::number(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
        return QString::number(value.toULongLong());
    default: break;
    }
    const double d = value.toDouble();
    constexpr double twoTo53 = 9007199254740992.0;
    constexpr double twoTo63 = 9223372036854775808.0;
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) >= twoTo53 && std::fabs(d) < twoTo63)
        return QString::number(qint64(d));
    return generalText(QVariant(d));
}

// The term of one key without its parentheses, and the key's value text.
QString term(const st_colkey &key, const QVariant &value, QString *valueText)
{
    Kind kind = kindOfType(key.s_keytype);
    if (value.isNull() || !value.isValid()) {
        valueText->clear();
        return QStringLiteral("isnull(%1)").arg(key.s_key);
    }
    if (kind == Kind::Other)
        kind = kindOfValue(value);
    switch (kind) {
    case Kind::Text:
        *valueText = value.toString();
        return key.s_key + QStringLiteral(" = ") + filterLiteral(*valueText);
    case Kind::Date:
        *valueText = value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        return key.s_key + QStringLiteral(" = date('%1')").arg(*valueText);
    // Milliseconds are written whenever there are any: a key cut to the second would select no
    // row, or another row of the same second.
    case Kind::DateTime: {
        const QDateTime dt = value.toDateTime();
        *valueText = dt.toString(dt.time().msec() ? QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")
                                                  : QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        return key.s_key + QStringLiteral(" = datetime('%1')").arg(*valueText);
    }
    case Kind::Time: {
        const QTime t = value.typeId() == QMetaType::QDateTime ? value.toDateTime().time() : value.toTime();
        const bool ms = t.msec() != 0;
        *valueText = t.toString(ms ? QStringLiteral("hh:mm:ss.zzz") : QStringLiteral("hh:mm:ss"));
        return QStringLiteral("string(%1, '%2') = '%3'")
            .arg(key.s_key, ms ? QStringLiteral("hh:mm:ss.fff") : QStringLiteral("hh:mm:ss"), *valueText);
    }
    case Kind::Number:
    case Kind::Other:
        break;
    }
    *valueText = numberLiteral(value);
    return key.s_key + QStringLiteral(" = ") + *valueText;
}

} // namespace

QString keyFilter(QList<st_colkey> &keys, const DataStore &view, long row)
{
    if (row < 1 || row > view.rowCount() || keys.isEmpty())
        return {};
    QString ls_filter;
    for (st_colkey &key : keys) {
        const QString ls_term = term(key, view.getItem(row, key.s_key), &key.s_values);
        if (ls_filter.trimmed().isEmpty())
            ls_filter = QLatin1Char('(') + ls_term + QStringLiteral(") ");
        else
            ls_filter += QStringLiteral("and(") + ls_term + QLatin1Char(')');
    }
    return ls_filter;
}

} // namespace dataedit
