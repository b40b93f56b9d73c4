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

// Listens, through the list's transaction, for receipts stored by any workstation from now on
// (receipts::kStoredReceipts), where the database announces them; before the list is read, so
// that nothing stored after the read goes unheard.
void listenForStoredReceipts(platform::dataview::DataStore &list);

// How catchUp brought the list up to date.
enum class CaughtUp {
    No,        // it could not: the caller reads the whole list
    ByWord,    // by what was announced since the last time: nothing, or the receipts of the list's last days read again
    ByCount,   // by counting the stored receipts, and reading those of the list's last days again
};

// Brings the list up to date with the stored receipts through its own transaction, short of
// reading it all again. A stored receipt keeps its serial and its date and only the database's
// initialisation removes receipts. Where the database announces what is stored and the list has
// listened since it was read, the announcements tell what is new: receipts of the list's last
// day or later are read again with those days, at no cost when nothing was stored; a receipt
// dated earlier, or the clearing of all, leave it to the caller (No). Elsewhere the stored
// receipts are counted: a list that counts as many rows lacks none, one that counts fewer has the
// receipts of its last days read again and is counted again (No when the two still differ); the
// listening is begun again then, for the next time.
CaughtUp catchUp(platform::dataview::DataStore &list);

// The count's way alone (see catchUp): for a search that found nothing in a list brought up to
// date by word, so that a receipt another program stored without a word is found as well.
bool catchUpByCount(platform::dataview::DataStore &list);

} // namespace receipt_admin
