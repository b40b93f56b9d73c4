#pragma once

#include <QString>

namespace platform::db { class Transaction; }

namespace core {

// Creates the tables, the two views and the delivered rows on a connected, empty database,
// and with `demo` also the demo reference rows; commits. Returns 0, or -1 with the driver's
// text in the transaction (nothing of a failed run stays).
int createDatabase(platform::db::Transaction &tr, const QString &scriptDir, bool demo);

// True when the database already holds the unit-settings table.
bool databaseExists(platform::db::Transaction &tr);

} // namespace core
