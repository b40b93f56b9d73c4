#pragma once

// What the transaction asks of libpq when the data source's driver is PostgreSQL's ODBC driver:
// the server is reached through PostgreSQL's own client library, with the data source's server,
// port, database and user, and answers in the forms the ODBC way speaks (the same column types
// and values, SQLSTATEs as the server gives them), rows streamed as the server sends them rather
// than held whole. Only the transaction and the way include this.

#include "platform/db/driver.h"

#include <QString>

namespace platform::db::pq {

struct Settings {
    QString host;        // Servername (or Server)
    QString port;        // Port
    QString database;    // Database
    QString user;        // Username (or UID)
    QString password;    // PWD in the connection string (the installation's), else the definition's Password
    QString sslMode;     // SSLmode, as libpq names its values
    LinkLimits limits;   // the installation's, not the data source's
};

// The settings of a connection string whose driver is PostgreSQL's ODBC driver, named directly
// (DRIVER=) or through a data source (DSN=, read with the ODBC installer; attributes in the
// string win over the definition's). False for any other driver.
bool settingsFor(const QString &connectString, Settings *out);

} // namespace platform::db::pq

namespace platform::db {
std::unique_ptr<Connection> openPq(const pq::Settings &settings, bool autoCommit, Diagnosis *why);
}
