#pragma once

#include "platform/db/transaction.h"

#include <QString>
#include <QStringList>

// Values of the installation (platform/os InstallationSettings): never in the repository, never
// logged.
namespace core {

// Why the installation settings cannot be read as written (a file there but unreadable to this
// user, a line that is no INI line), in a message naming the file, or its line, and what to do;
// empty when they can. The program does not start, nor quillon-dbinit run, on such settings: a
// password or a [Printer] skipped without a word sends the cashier to the wrong place.
QString settingsProblem();
// [Database] Password: the data source's password; empty when none is set.
QString dataSourcePassword();
// [Database] ConnectTimeout, KeepalivesIdle, KeepalivesInterval, KeepalivesCount, TcpUserTimeout
// and AnswerTimeout, in whole seconds (0 to 3600): how long a PostgreSQL server that does not
// answer is waited for (platform::db::LinkLimits). A key not set keeps its default; a value that
// is no such number is a settings problem, and keeps its default here.
platform::db::LinkLimits linkLimits();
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
