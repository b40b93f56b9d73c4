#pragma once

// What the proofs share: a scratch database, the driver program's logs, the checks of what is
// stored, and the run of many cashiers at once. The kill and cashier tests and the cashier
// benchmark all use it; the driver program itself is proof_driver.cpp.

#include "platform/db/transaction.h"
#include "tests/support/connect.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace proof {

// The day every proof writes its receipts on, and the serial prefix of its workstations.
inline QDate proofDay() { return QDate(2026, 3, 5); }
inline QString proofPrefix() { return QStringLiteral("MZ"); }

using testing_support::connectTo;

// A fresh database with the system's tables and the demo reference rows: a SQLite file in a
// temporary folder, or a database of its own on the PostgreSQL server `pgServer` (an ODBC
// connection string without Database=), dropped at the end.
class ScratchDatabase {
public:
    ScratchDatabase(const QString &engine, const QString &pgServer = QString());
    ~ScratchDatabase();
    bool ok() const { return m_ok; }
    QString error() const { return m_error; }
    QString connectString() const { return m_connect; }
    QString folder() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QString m_server, m_name, m_connect, m_error;
    bool m_ok = false;
};

// One line of a driver's log: its word and fields (the line split at blanks). A last line that
// a kill cut short has no line end and is left out.
using LogLine = QStringList;
QList<LogLine> readLog(const QString &path);

// What the cashier drivers' logs say.
struct SaveLog {
    QHash<QString, LogLine> stored;   // "ok" lines by serial: serial, kind, attempts, items, total
    QStringList duplicates;           // serials logged as stored twice (two receipts told one serial)
    QSet<QString> typed;              // serials typed by hand that were stored
    QStringList shown;                // messages a cashier would have seen ("shown" lines)
    long refusedTyped = 0;            // typed serials the check or the save refused as taken
    long renumbered = 0;              // receipts stored under another serial than first tried
    long started = 0;                 // saves begun
};
void addSaveLog(SaveLog &log, const QList<LogLine> &lines);

// What the void driver's log says: the last state of each serial it completed, and serials
// whose last void began and never reported back (a kill in between: either flag is right).
struct VoidLog {
    QHash<QString, QString> flag;   // serial -> zf after the last completed void
    QSet<QString> open;             // serial -> void begun, not completed
    QStringList shown;              // error messages the browser showed
    long completed = 0;
    long searches = 0;
    QStringList searchMisses;       // searched serials the browser did not show
};
void addVoidLog(VoidLog &log, const QList<LogLine> &lines);

// Every column of every stored receipt but the void flag, and every item line: what voiding
// must leave as it is.
QStringList receiptSnapshot(platform::db::Transaction &tr);

// The checks of the stored receipts against themselves and against the logs. Each fault is
// one line of text; none means the proof holds.
struct Findings {
    QStringList faults;
    long receipts = 0;
    long items = 0;
    long missing = 0;     // receipts reported stored that the database does not hold
    long unlogged = 0;    // stored receipts no log names (a kill between COMMIT and the log)
    long holes = 0;       // free sequence numbers below the day's highest program-given serial
    long typedCounted = 0; // typed serials that the day's count of the prefix includes
};
// `maxUnlogged`: how many stored receipts may be missing from the logs (one per kill at most).
Findings checkStore(platform::db::Transaction &tr, const SaveLog &saves, const VoidLog &voids, long maxUnlogged);

// Runs the driver program with the arguments; returns its exit code, or -1 when it did not
// start or finish in time (its output then goes to *output).
QString driverPath();

// Eight (or `cashiers`) cashier drivers saving `receipts` receipts each on one database, while a
// ninth process voids and searches until they are done.
struct CashierRun {
    int cashiers = 8;
    int receipts = 50;
    int typedEvery = 9;    // every n-th receipt of a cashier carries a serial typed by hand
    int sharedEvery = 13;  // every n-th carries a typed serial that all cashiers type alike
    QString connect;
    QString folder;        // for the logs
    // Results
    double seconds = 0;    // from the start of the cashiers until the last one ended
    SaveLog saves;
    VoidLog voids;
    QStringList failures;  // drivers that did not end well
};
void runCashiers(CashierRun &run);

} // namespace proof
