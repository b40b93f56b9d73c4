#pragma once

#include <QDate>
#include <QString>

namespace platform::dataview { class DataStore; }

// Finding a receipt in the browser's list of receipts (a store on d_listsj: columns xlh, rq).
// The criteria are compared as values: nothing typed by the user ever becomes expression text,
// so quotes, "%" and "_" in a serial are plain characters.
namespace receipt_admin {

// What the search dialog hands back.
struct st_cxtj {
    QDate d_bdate;  // 1900-01-01 when the date field held no valid date
    QString s_xlh;  // trimmed; may be empty
};

// The first row, counting from 1, dated `day` (rq carries no time of day); 0 when none. The list
// is in date order, as d_listsj reads it.
long firstOfDay(const platform::dataview::DataStore &list, const QDate &day);
// The first row whose serial contains `part` literally, upper and lower case alike; 0 when none.
long firstWithSerialPart(const platform::dataview::DataStore &list, const QString &part);
// The row of exactly this serial; 0 when none.
long rowOfSerial(const platform::dataview::DataStore &list, const QString &xlh);

// The row a search lands on: by the serial when a serial text is given, else by the date. A
// search by an empty serial would match every receipt and one by the default date would hide a
// serial fragment of another day, so the two criteria never compete.
long findReceipt(const platform::dataview::DataStore &list, const st_cxtj &criteria);

// Brings the list up to date with the stored receipts through its own transaction, short of
// reading it all again: true when it then holds every stored receipt in the list's order, false
// when the caller must read the whole list (the database cannot be asked, or receipts were
// stored with dates before the list's last day). A stored receipt keeps its serial and its date
// and only the database's initialisation removes receipts, so a list that counts as many rows
// as are stored lacks none; one that counts fewer has the receipts of its last days read again.
bool catchUp(platform::dataview::DataStore &list);

} // namespace receipt_admin
