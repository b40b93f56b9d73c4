// Creates the receipt database on an ODBC data source.
//   quillon-dbinit --connect "DSN=Quillon" [--demo] [--if-missing]
// The data-source password, if any, comes from the environment variable QUILLON_DB_PASSWORD.
#include "core/database_setup.h"
#include "platform/db/transaction.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString connect;
    bool demo = false, ifMissing = false;
    QString scripts = QStringLiteral(QUILLON_DB_SCRIPTS);
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--connect") && i + 1 < args.size())
            connect = args[++i];
        else if (args[i] == QLatin1String("--scripts") && i + 1 < args.size())
            scripts = args[++i];
        else if (args[i] == QLatin1String("--demo"))
            demo = true;
        else if (args[i] == QLatin1String("--if-missing"))
            ifMissing = true;
        else {
            std::fprintf(stderr, "usage: quillon-dbinit --connect CONNECTSTRING [--demo] [--if-missing] [--scripts DIR]\n");
            return 2;
        }
    }
    if (connect.isEmpty()) {
        std::fprintf(stderr, "quillon-dbinit: --connect is required\n");
        return 2;
    }
    platform::db::Transaction tr;
    tr.DBParm = QStringLiteral("ConnectString='%1'").arg(connect);
    tr.setPassword(qEnvironmentVariable("QUILLON_DB_PASSWORD"));
    if (tr.connect() != 0) {
        std::fprintf(stderr, "quillon-dbinit: cannot connect to %s: %s\n",
                     qPrintable(tr.maskedConnectString()), qPrintable(tr.SQLErrText));
        return 1;
    }
    if (ifMissing && core::databaseExists(tr)) {
        std::printf("quillon-dbinit: the database already exists\n");
        return 0;
    }
    if (core::createDatabase(tr, scripts, demo) != 0) {
        std::fprintf(stderr, "quillon-dbinit: %s\n", qPrintable(tr.SQLErrText));
        return 1;
    }
    std::printf("quillon-dbinit: database created%s\n", demo ? " with the demo rows" : "");
    return 0;
}
