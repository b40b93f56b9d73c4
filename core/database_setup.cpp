#include "core/database_setup.h"

#include "platform/db/script.h"
#include "platform/db/transaction.h"
#include "platform/os/files.h"

#include <QFile>

namespace core {

static QString readScript(const QString &path, bool &ok)
{
    QFile f(path);
    ok = !platform::os::isDatabaseFile(path) && f.open(QIODevice::ReadOnly);
    return ok ? QString::fromUtf8(f.readAll()) : QString();
}

int createDatabase(platform::db::Transaction &tr, const QString &scriptDir, bool demo)
{
    QStringList names{QStringLiteral("schema.sql"), QStringLiteral("views.sql"), QStringLiteral("seed.sql")};
    if (demo)
        names << QStringLiteral("demo.sql");
    QString all;
    for (const QString &name : names) {
        bool ok = false;
        all += readScript(scriptDir + QLatin1Char('/') + name, ok) + QLatin1Char('\n');
        if (!ok) {
            tr.SQLCode = platform::db::Failure;
            tr.SQLErrText = QStringLiteral("无法读取%1/%2").arg(scriptDir, name);
            return -1;
        }
    }
    return platform::db::runScript(tr, all);
}

bool databaseExists(platform::db::Transaction &tr)
{
    QVariantList row;
    const bool exists = tr.selectInto(QStringLiteral("select count(*) from dw"), {}, row) == 0;
    // The probe may have failed inside the transaction (PostgreSQL then refuses further work).
    tr.rollback();
    return exists;
}

} // namespace core
