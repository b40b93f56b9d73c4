#pragma once

#include <QString>
#include <QStringList>

// Values of the installation (platform/os InstallationSettings): never in the repository, never
// logged.
namespace core {

// [Database] Password: the data source's password; empty when none is set.
QString dataSourcePassword();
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
