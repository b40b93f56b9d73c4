#include "receipt_admin/receipt_find.h"

#include "platform/dataview/store.h"
#include "platform/db/transaction.h"
#include "receipts/receipt_save.h"

#include <QStringMatcher>

#include <functional>
#include <memory>

using platform::dataview::DataStore;

namespace receipt_admin {

namespace {

// The first row whose serial satisfies `match`. The serials are read into one string, not as a
// value per row: a search runs over a list of a million receipts.
long firstSerial(const DataStore &list, const std::function<bool(QStringView)> &match)
{
    const int col = list.column(QStringLiteral("xlh"));
    if (col == 0)
        return 0;
    const long rows = list.rowCount();
    QString xlh;
    for (long row = 1; row <= rows; ++row)
        if (list.itemText(row, col, &xlh) && match(xlh))
            return row;
    return 0;
}

QDate dateAt(const DataStore &list, int col, long row)
{
    const QVariant v = list.getItem(row, col);
    return v.isNull() ? QDate() : v.toDateTime().date();
}

// The rows with a date: the list is in date order, and receipts without a date stand before
// (SQLite) or after (PostgreSQL) the dated ones. Empty (first > last) when none has a date.
struct Dated {
    long first = 1;
    long last = 0;
};

Dated datedRows(const DataStore &list, int col)
{
    Dated d{1, list.rowCount()};
    while (d.first <= d.last && !dateAt(list, col, d.first).isValid())
        ++d.first;
    while (d.last >= d.first && !dateAt(list, col, d.last).isValid())
        --d.last;
    return d;
}

// The first dated row dated `day` or later; dated.last + 1 when none. A binary search keeps a
// list of a million receipts from being read half through.
long firstFrom(const DataStore &list, int col, const Dated &dated, const QDate &day)
{
    long first = dated.last + 1;
    for (long a = dated.first, b = dated.last; a <= b;) {
        const long mid = a + (b - a) / 2;
        if (dateAt(list, col, mid) < day) {
            a = mid + 1;
        } else {
            first = mid;
            b = mid - 1;
        }
    }
    return first;
}

long storedReceipts(platform::db::Transaction &tr)
{
    QVariantList values;
    if (tr.selectInto(QStringLiteral("select count(*) from sfsj"), {}, values) != 0 || values.isEmpty())
        return -1;
    bool ok = false;
    const long n = values[0].toLongLong(&ok);
    return ok ? n : -1;
}

// Reads again the receipts dated on or after the list's last date and puts them in place of
// the list's rows of those days, in the list's order. False when it cannot (no dated row, a
// select it cannot narrow, a failed read): the list is then as it was.
bool readLastDays(DataStore &list)
{
    const int col = list.column(QStringLiteral("rq"));
    if (col == 0 || !list.transaction())
        return false;
    const Dated dated = datedRows(list, col);
    if (dated.first > dated.last)
        return false;
    const QDate since = dateAt(list, col, dated.last);
    const long from = firstFrom(list, col, dated, since);

    // The list's own select, narrowed to those days: the same columns in the same order.
    const QString select = list.definition().select();
    const qsizetype orderBy = select.lastIndexOf(QLatin1String(" order by "), -1, Qt::CaseInsensitive);
    if (orderBy < 0 || select.left(orderBy).contains(QLatin1String(" where "), Qt::CaseInsensitive))
        return false;
    // Compared with the last moment of the day before rather than with the day itself: a date
    // stored as text without its milliseconds ("… 00:00:00") would sort before the day as the
    // program writes it ("… 00:00:00.000") and be left out.
    auto def = std::make_shared<platform::dataview::ViewDef>(list.definition());
    def->attrs.set(QStringLiteral("table.select"),
                   select.left(orderBy) + QStringLiteral(" where rq > :before") + select.mid(orderBy));
    def->arguments = {{QStringLiteral("before"), QStringLiteral("datetime")}};
    DataStore tail;
    if (tail.setDefinition(def) != 1)
        return false;
    tail.setTransaction(list.transaction());
    // A failed read here is not the user's concern: the whole list is read next, and reports.
    tail.dbErrorHandler = [](const platform::dataview::DbError &) { return 1; };
    if (tail.retrieve({QDateTime(since.addDays(-1), QTime(23, 59, 59, 999))}) < 0)
        return false;

    if (from <= dated.last)
        list.rowsDiscard(from, dated.last, platform::dataview::Buffer::Primary);
    if (tail.rowCount() > 0)
        tail.rowsMove(1, tail.rowCount(), platform::dataview::Buffer::Primary, list, from,
                      platform::dataview::Buffer::Primary);
    return true;
}

} // namespace

long firstOfDay(const DataStore &list, const QDate &day)
{
    const int col = list.column(QStringLiteral("rq"));
    if (!day.isValid() || col == 0)
        return 0;
    const Dated dated = datedRows(list, col);
    const long first = firstFrom(list, col, dated, day);
    return first <= dated.last && dateAt(list, col, first) == day ? first : 0;
}

long firstWithSerialPart(const DataStore &list, const QString &part)
{
    const QStringMatcher matcher(part, Qt::CaseInsensitive);
    return firstSerial(list, [&](QStringView xlh) { return matcher.indexIn(xlh) >= 0; });
}

long rowOfSerial(const DataStore &list, const QString &xlh)
{
    if (xlh.isEmpty())
        return 0;
    return firstSerial(list, [&](QStringView v) { return v == xlh; });
}

long findReceipt(const DataStore &list, const st_cxtj &criteria)
{
    return criteria.s_xlh.isEmpty() ? firstOfDay(list, criteria.d_bdate) : firstWithSerialPart(list, criteria.s_xlh);
}

void listenForStoredReceipts(DataStore &list)
{
    platform::db::Transaction *tr = list.transaction();
    if (tr && tr->announces())
        tr->listen(receipts::kStoredReceipts);
}

CaughtUp catchUp(DataStore &list)
{
    platform::db::Transaction *tr = list.transaction();
    if (!tr || list.filteredCount() != 0 || list.deletedCount() != 0)
        return CaughtUp::No;
    QStringList words;
    if (tr->announced(receipts::kStoredReceipts, &words)) {
        if (words.isEmpty())
            return CaughtUp::ByWord;
        const int col = list.column(QStringLiteral("rq"));
        const Dated dated = col == 0 ? Dated{} : datedRows(list, col);
        if (dated.first > dated.last)
            return CaughtUp::No;
        const QDate lastDay = dateAt(list, col, dated.last);
        for (const QString &word : std::as_const(words)) {
            QString xlh;
            QDate rq;
            if (!receipts::readStoredReceiptWord(word, &xlh, &rq) || rq < lastDay)
                return CaughtUp::No;
        }
        return readLastDays(list) ? CaughtUp::ByWord : CaughtUp::No;
    }
    // Listening again before the count: what is stored after it is heard next time.
    listenForStoredReceipts(list);
    return catchUpByCount(list) ? CaughtUp::ByCount : CaughtUp::No;
}

bool catchUpByCount(DataStore &list)
{
    platform::db::Transaction *tr = list.transaction();
    if (!tr || list.filteredCount() != 0 || list.deletedCount() != 0)
        return false;
    const long stored = storedReceipts(*tr);
    if (stored < 0)
        return false;
    if (stored == list.rowCount())
        return true;
    // Receipts stored since the list was read are mostly of the last days it holds. They are
    // counted again after they are read: anything stored meanwhile, or dated earlier, leaves the
    // two apart, and the whole list is read instead.
    return readLastDays(list) && storedReceipts(*tr) == list.rowCount();
}

} // namespace receipt_admin
