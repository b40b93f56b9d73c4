#include "receipt_admin/receipt_find.h"

#include "platform/dataview/store.h"

#include <functional>

using platform::dataview::DataStore;

namespace receipt_admin {

namespace {

long firstRow(const DataStore &list, const QString &column, const std::function<bool(const QVariant &)> &match)
{
    const int col = list.column(column);
    if (col == 0)
        return 0;
    const long rows = list.rowCount();
    for (long row = 1; row <= rows; ++row)
        if (match(list.getItem(row, col)))
            return row;
    return 0;
}

} // namespace

long firstOfDay(const DataStore &list, const QDate &day)
{
    if (!day.isValid())
        return 0;
    return firstRow(list, QStringLiteral("rq"), [&](const QVariant &v) {
        return !v.isNull() && v.toDateTime().date() == day;
    });
}

long firstWithSerialPart(const DataStore &list, const QString &part)
{
    return firstRow(list, QStringLiteral("xlh"), [&](const QVariant &v) {
        return !v.isNull() && v.toString().contains(part, Qt::CaseInsensitive);
    });
}

long rowOfSerial(const DataStore &list, const QString &xlh)
{
    if (xlh.isEmpty())
        return 0;
    return firstRow(list, QStringLiteral("xlh"), [&](const QVariant &v) { return !v.isNull() && v.toString() == xlh; });
}

long findReceipt(const DataStore &list, const st_cxtj &criteria)
{
    return criteria.s_xlh.isEmpty() ? firstOfDay(list, criteria.d_bdate) : firstWithSerialPart(list, criteria.s_xlh);
}

} // namespace receipt_admin
