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
    const int col = list.column(QStringLiteral("rq"));
    if (!day.isValid() || col == 0)
        return 0;
    auto dateAt = [&](long row) {
        const QVariant v = list.getItem(row, col);
        return v.isNull() ? QDate() : v.toDateTime().date();
    };
    // The list is in date order; receipts without a date stand before (SQLite) or after
    // (PostgreSQL) the dated ones. A binary search over the dated block keeps the opening of a
    // list of a million receipts from reading half of them.
    long lo = 1;
    long hi = list.rowCount();
    while (lo <= hi && !dateAt(lo).isValid())
        ++lo;
    while (hi >= lo && !dateAt(hi).isValid())
        --hi;
    long first = hi + 1;
    for (long a = lo, b = hi; a <= b;) {
        const long mid = a + (b - a) / 2;
        if (dateAt(mid) < day) {
            a = mid + 1;
        } else {
            first = mid;
            b = mid - 1;
        }
    }
    return first <= hi && dateAt(first) == day ? first : 0;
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
