#include "reference/administrators.h"

#include "platform/db/transaction.h"

namespace reference {

namespace {

const QVariantList kGranted{QStringLiteral("是")};

} // namespace

int takeUsers(platform::db::Transaction &tr)
{
    return tr.lockRowsInKeyOrder(QStringLiteral("yh"), QStringLiteral("yhid")) == 0 ? 0 : -1;
}

long administratorsLeft(platform::db::Transaction &tr)
{
    // Without the rows taken first, the rows that still grant the right are written, unchanged,
    // before they are counted: of two transactions doing so one waits for the other (or the
    // database gives one of them up) and counts what the other left.
    if (!tr.locksRows() && tr.execute(QStringLiteral("update yh set gly = gly where gly = ?"), kGranted) != 0)
        return -1;
    QVariantList count;
    if (tr.selectInto(QStringLiteral("select count(*) from yh where gly = ?"), kGranted, count) != 0)
        return -1;
    return long(count.value(0).toLongLong());
}

} // namespace reference
