#pragma once

// Connecting to a test's database: shared by the test helpers and the proofs' driver and checks,
// which also build without the test framework (the cashiers benchmark uses them).

#include "platform/db/transaction.h"

#include <QString>

#include <memory>

namespace testing_support {

// A transaction connected through an ODBC connection string; null, with the driver's text in
// *error when asked for, when the connection fails.
inline std::unique_ptr<platform::db::Transaction> connectTo(const QString &connect, bool autoCommit, QString *error)
{
    auto tr = std::make_unique<platform::db::Transaction>();
    tr->DBParm = QStringLiteral("ConnectString='%1'").arg(connect);
    tr->AutoCommit = autoCommit;
    if (tr->connect() != 0) {
        if (error)
            *error = tr->SQLErrText;
        return nullptr;
    }
    return tr;
}

} // namespace testing_support
