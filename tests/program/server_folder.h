#pragma once

#include "tests/program/desktop.h"

#include <QString>

namespace desktop {

// Points the data folder's data source at the PostgreSQL database of `connectString` (a test
// server's), reached at `port` - the server's own, or a proxy's in front of it. Why the folder's
// driver list could not be written; empty when it was.
QString pointAtServer(const DataFolder &folder, const QString &connectString, int port);

} // namespace desktop
