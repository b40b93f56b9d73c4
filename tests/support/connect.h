#pragma once

// Connecting to a test's database: shared by the test helpers and the proofs' driver and checks,
// which also build without the test framework (the cashiers benchmark uses them).

#include "platform/db/transaction.h"

#include <QRegularExpression>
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

// The server port an ODBC connection string names (Port=...); 0 when it names none.
inline int serverPort(const QString &connect)
{
    return QRegularExpression(QStringLiteral("Port=(\\d+)"), QRegularExpression::CaseInsensitiveOption)
        .match(connect)
        .captured(1)
        .toInt();
}

// Connects `tr` anew to the database of `connect` by way of `port` (a test proxy's), with link
// limits short enough for a test to meet them in seconds. 0, or -1 with the driver's text in
// tr.SQLErrText.
inline int connectByWayOf(platform::db::Transaction &tr, const QString &connect, int port)
{
    QString through = connect;
    through.replace(QRegularExpression(QStringLiteral("Port=\\d+"), QRegularExpression::CaseInsensitiveOption),
                    QStringLiteral("Port=%1").arg(port));
    if (tr.isConnected())
        tr.disconnect();
    tr.Limits.connectTimeout = 2;
    tr.Limits.answerTimeout = 2;
    tr.DBParm = QStringLiteral("ConnectString='%1'").arg(through);
    return tr.connect();
}

} // namespace testing_support
