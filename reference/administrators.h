#pragma once

// The rule of the users table: at least one user keeps the administrator's right. Two
// workstations saving users at once must neither both take the right from the last two
// administrators nor wait on each other for ever; these are the steps every save in the users
// window runs in its transaction, in this order: takeUsers before its first write,
// administratorsLeft after its last.

namespace platform::db {
class Transaction;
}

namespace reference {

// Where the engine locks rows (PostgreSQL), takes every row of yh for this transaction, one after
// another in the order of the key: a second workstation's save waits here, holding nothing, until
// the first has ended, and then reads what the first left. SQLite writes one transaction at a time
// and has no such lock: nothing is sent there. 0, or -1 with the driver's text in the transaction.
int takeUsers(platform::db::Transaction &tr);

// How many users would keep the right once this transaction commits, or -1 with the driver's
// text in the transaction.
long administratorsLeft(platform::db::Transaction &tr);

} // namespace reference
