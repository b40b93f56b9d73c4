#pragma once

// Reading an ODBC data source's definition as the driver manager does, for the ways that open a
// data source without ODBC (SQLite's library, libpq).

#include <QHash>
#include <QString>

namespace platform::db::datasource {

// The attributes of an ODBC connection string, keys lower-cased; a value may be brace-quoted
// with "}}" for a "}" inside. The first of a repeated key counts.
QHash<QString, QString> attributesOf(const QString &connectString);

// A key of a section of odbc.ini or odbcinst.ini, read with the ODBC installer (the user's and
// the system's lists, as the driver manager reads them); empty when it is not there.
QString profile(const QString &section, const char *key, const char *file);

// The library of a driver named by its registered name (or given as a path).
QString driverLibrary(const QString &driver);

} // namespace platform::db::datasource
