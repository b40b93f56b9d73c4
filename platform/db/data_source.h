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

// The engines whose data sources are opened through the engine's own library rather than ODBC.
enum class Engine { Other, Sqlite, PostgreSQL };

// Which engine a driver serves: by the library its name is registered with in odbcinst.ini (or
// given as a path): SQLite 3's ODBC driver (libsqlite3odbc; the older SQLite 2 driver,
// libsqliteodbc, is not SQLite 3) or PostgreSQL's (psqlodbc). A name registered nowhere is taken
// by the names Debian's driver packages register ("SQLite3", "PostgreSQL Unicode", "PostgreSQL
// ANSI"): such a data source is opened without its ODBC driver, so it must not need the driver
// installed only for its name to be known.
Engine engineOf(const QString &driver);

// The way a connection string goes, decided once: the engine of its driver (its own DRIVER=, or
// the Driver of the data source its DSN= names), or why it cannot be resolved, in a message
// naming the data source: a DSN= whose definition has no Driver in odbc.ini (the driver manager
// would say "Data source name not found", or fall back on a [Default] section), or a driver
// registered nowhere whose name is none of the known ones. A string that names neither a DSN nor
// a driver (FILEDSN=, say) is left to the driver manager.
struct Resolution
{
    Engine engine = Engine::Other;
    QString problem; // empty when resolved
};
Resolution resolve(const QString &connectString);

} // namespace platform::db::datasource
