// Creates the receipt database on an ODBC data source.
//   quillon-dbinit --connect "DSN=Quillon" [--demo] [--if-missing] [--scripts DIR]
// The data-source password is the installation's, as the program reads it: [Database] Password
// of ~/.config/quillon/quillon.ini (or of the file named by QUILLON_SETTINGS) over the workstation's
// /etc/xdg/quillon/quillon.ini. It never goes on the command line.
#include "core/database_setup.h"
#include "core/settings.h"
#include "platform/db/transaction.h"
#include "platform/os/files.h"
#include "platform/os/program_files.h"
#include "platform/ui/command_line.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>

namespace {

// A SQLite database an earlier build made for its maker alone (-rw-r--r-- under a umask of 022)
// is given the rights a database made now gets: every cashier of the folder's group saves to it.
// Says what it did; 1 when a file is left as it was, with who can change it.
int shareWithTheGroup(const QStringList &files)
{
    int status = 0;
    for (const QString &file : files) {
        const platform::os::GroupShare share = platform::os::shareWithFolderGroup(file);
        switch (share.outcome) {
        case platform::os::GroupShare::NotShared:
        case platform::os::GroupShare::Shared:
            break;
        case platform::os::GroupShare::Given:
            std::printf("quillon-dbinit: %s is now readable and writable by the group %s, mode 660, as every cashier "
                        "of the group saves to it (it was group %s, mode %03o)\n",
                        qPrintable(file), qPrintable(share.group), qPrintable(share.formerGroup), share.mode);
            break;
        case platform::os::GroupShare::Refused:
            std::fprintf(stderr,
                         "quillon-dbinit: %s (owner %s, group %s, mode %03o) is not readable and writable by the group %s, "
                         "so other cashiers cannot save to it, and this user may not change that (%s): its owner or root "
                         "can, by running quillon-dbinit --if-missing as this did\n",
                         qPrintable(file), qPrintable(share.owner), qPrintable(share.formerGroup), share.mode,
                         qPrintable(share.group), std::strerror(share.error));
            status = 1;
            break;
        }
    }
    return status;
}

} // namespace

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
                                             QStringLiteral("Creates nothing when the database already exists. A SQLite database "
                                                            "in a folder whose files keep its group (set-group-ID, as "
                                                            "/var/lib/quillon) is then given the rights it is made with, "
                                                            "readable and writable by that group (mode 660), and says so."));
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

    if (!core::checkSettingsAtStart().isEmpty())
        return 1;
    platform::db::Transaction tr;
    if (!core::connectAsInstalled(tr, connect))
        return 1;
    if (parser.isSet(ifMissingOption) && core::databaseExists(tr)) {
        std::printf("quillon-dbinit: the database already exists\n");
        const QStringList files = tr.databaseFiles();
        tr.disconnect();
        return shareWithTheGroup(files);
    }
    if (core::createDatabase(tr, scripts, demo) != 0) {
        std::fprintf(stderr, "quillon-dbinit: %s\n", qPrintable(tr.SQLErrText));
        return 1;
    }
    std::printf("quillon-dbinit: database created%s\n", demo ? " with the demo rows" : "");
    return 0;
}
