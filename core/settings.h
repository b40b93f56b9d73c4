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

} // namespace core
