#include "reference/administrators.h"

#include "platform/db/transaction.h"

namespace reference {

namespace {

const QVariantList kGranted{QStringLiteral("是")};

bool onServer(const platform::db::Transaction &tr) { return tr.dbmsName() == QLatin1String("PostgreSQL"); }

} // namespace

int takeUsers(platform::db::Transaction &tr)
{
    if (!onServer(tr))
        return 0;
    return tr.execute(QStringLiteral("select yhid from yh order by yhid for update")) == 0 ? 0 : -1;
}

long administratorsLeft(platform::db::Transaction &tr)
{
    // Without the rows taken first, the rows that still grant the right are written, unchanged,
    // before they are counted: of two transactions doing so one waits for the other (or the
    // database gives one of them up) and counts what the other left.
    if (!onServer(tr) && tr.execute(QStringLiteral("update yh set gly = gly where gly = ?"), kGranted) != 0)
        return -1;
    QVariantList count;
    if (tr.selectInto(QStringLiteral("select count(*) from yh where gly = ?"), kGranted, count) != 0)
        return -1;
    return long(count.value(0).toLongLong());
}

} // namespace reference
