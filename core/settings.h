#pragma once

#include "platform/db/transaction.h"

#include <QString>
#include <QStringList>

// Values of the installation (platform/os InstallationSettings): never in the repository, never
// logged.
namespace core {

// Why the installation settings cannot be read as written (a file there but unreadable to this
// user, a line that is no INI line, a value that is none of its key), in a message naming the
// file, or the line that holds it, and what to do; empty when they can. No program starts on such
// settings: a password or a [Printer] skipped without a word sends the cashier to the wrong place.
QString settingsProblem();
// A warning for each key line of a known section that names no setting of it (a misspelt
// "ConnectTimout" would be taken in silence otherwise), and for each key before any section:
// the file, the line and the section's settings as the manual page lists them. The program goes
// on: such a line sets nothing.
QStringList settingsWarnings();
// How every program that reads the installation settings starts on them (quillon, quillon-dbinit,
// quillon-render): each warning and the problem, if any, go to standard error after the
// program's name ("quillon-dbinit: …"); the problem is returned, and the program does not go on
// when it is not empty (quillon shows it in a box as well).
QString checkSettingsAtStart();
// Sets on a transaction, before it connects, what the installation settings say of the data
// source, so that every program reaches the database alike: [Database] Password, the password
// (none when not set), and ConnectTimeout, KeepalivesIdle, KeepalivesInterval, KeepalivesCount,
// TcpUserTimeout and AnswerTimeout, in whole seconds (0 to 3600): how long a PostgreSQL server
// that does not answer is waited for (platform::db::LinkLimits). A key not set keeps its default;
// a value that is no such number is a settings problem, and keeps its default here. Read anew
// for each connection, as the start judged them.
void useDataSourceSettings(platform::db::Transaction &tr);
// A tool's connection to the connection string of its command line, with those settings; when it
// fails, says so on standard error after the program's name, the string with its password masked.
bool connectAsInstalled(platform::db::Transaction &tr, const QString &connectString);
// The sections and keys the programs read, as the manual page lists them (FILES).
struct KnownSection {
    QString name;
    QStringList keys;
};
QList<KnownSection> knownSettings();

// [Web] Root: the publisher's web-site root; empty when none is set (the two web pages of the
// Help menu then open nothing).
QString webSiteRoot();
// [Programs] Calculator: calculators to try, first installed wins, separated by ";".
QStringList calculatorCandidates();

// The printer is set in section [Printer] of the installation settings, not in the data folder's
// Quillon.ini. When that Quillon.ini holds a [Printer] section all the same, the line the program
// writes to its log at start, so that the settings pasted there are not silently ignored; empty
// when it holds none, or when it is the installation settings file itself.
QString unreadPrinterSectionNote(const QString &dataFolder);

} // namespace core
