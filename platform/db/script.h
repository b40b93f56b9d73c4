#pragma once

#include <QString>
#include <QStringList>

namespace platform::db {

class Transaction;

// Splits an SQL script into statements: ";" at the end of a line closes one, "--" lines are
// comments. Quoted text may hold ";" and "--".
QStringList splitScript(const QString &script);

// Runs each statement of a script in order and commits; on the first failure it rolls back and
// returns -1 with the driver's text in the transaction.
int runScript(Transaction &tr, const QString &script);

} // namespace platform::db
