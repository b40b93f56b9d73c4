// Creates the receipt database on an ODBC data source.
//   quillon-dbinit --connect "DSN=Quillon" [--demo] [--if-missing] [--scripts DIR]
// The data-source password is the installation's, as the program reads it: [Database] Password
// of ~/.config/quillon/quillon.ini (or of the file named by QUILLON_SETTINGS) over the workstation's
// /etc/xdg/quillon/quillon.ini. It never goes on the command line.
#include "core/database_setup.h"
#include "core/settings.h"
#include "platform/db/transaction.h"
#include "platform/os/program_files.h"
#include "platform/ui/command_line.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    platform::ui::CommandLine commandLine(
        QStringLiteral("quillon-dbinit"),
        QStringLiteral("Creates the receipt database (tables, views and the delivered rows) on an ODBC data source.\n"
                       "The data source's password, if it needs one, is [Database] Password in\n"
                       "~/.config/quillon/quillon.ini (or the file named by QUILLON_SETTINGS), over the\n"
                       "workstation's /etc/xdg/quillon/quillon.ini."));
    QCommandLineParser &parser = commandLine.parser();
    const QCommandLineOption connectOption(QStringLiteral("connect"),
                                           QStringLiteral("The ODBC connection string, e.g. \"DSN=Quillon\" (required)."),
                                           QStringLiteral("connection"));
    const QCommandLineOption demoOption(QStringLiteral("demo"), QStringLiteral("Adds the demo reference rows."));
    const QCommandLineOption ifMissingOption(QStringLiteral("if-missing"),
                                             QStringLiteral("Does nothing when the database already exists."));
    const QCommandLineOption scriptsOption(
        QStringLiteral("scripts"),
        QStringLiteral("The folder of the database scripts (default: db/ beside the program, else the installation's)."),
        QStringLiteral("folder"));
    parser.addOptions({connectOption, demoOption, ifMissingOption, scriptsOption});
    if (const auto answered = commandLine.answerInformationRequest(argc, argv))
        return *answered;

    QCoreApplication app(argc, argv);
    if (!commandLine.read(app.arguments()))
        return platform::ui::CommandLine::UsageError;
    const QString connect = parser.value(connectOption);
    if (connect.isEmpty()) {
        commandLine.reportUsageError(QStringLiteral("--connect is required"));
        return platform::ui::CommandLine::UsageError;
    }
    const bool demo = parser.isSet(demoOption);
    const QString scripts = parser.isSet(scriptsOption) ? parser.value(scriptsOption)
                                                        : platform::os::findProgramFolder(QStringLiteral("db"));
    if (scripts.isEmpty()) {
        std::fprintf(stderr, "quillon-dbinit: the database scripts are not installed (db/ in %s); name them with --scripts\n",
                     qPrintable(platform::os::programFolders().join(QStringLiteral(", "))));
        return 1;
    }

    const QString settingsProblem = core::settingsProblem();
    if (!settingsProblem.isEmpty()) {
        std::fprintf(stderr, "quillon-dbinit: %s\n", qPrintable(settingsProblem));
        return 1;
    }
    platform::db::Transaction tr;
    tr.DBParm = QStringLiteral("ConnectString='%1'").arg(connect);
    tr.setPassword(core::dataSourcePassword());
    tr.Limits = core::linkLimits();
    if (tr.connect() != 0) {
        std::fprintf(stderr, "quillon-dbinit: cannot connect to %s: %s\n",
                     qPrintable(tr.maskedConnectString()), qPrintable(tr.SQLErrText));
        return 1;
    }
    if (parser.isSet(ifMissingOption) && core::databaseExists(tr)) {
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
