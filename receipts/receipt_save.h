#pragma once

#include "platform/dataview/store.h"
#include "platform/db/transaction.h"
#include "receipts/receipt.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <QVector>

#include <functional>
#include <initializer_list>
#include <optional>

// Storing a receipt: the checks of the form in their fixed order, the item rows built from the
// twelve grid slots, and the write of the receipt row with its items in one transaction. These
// are plain functions over stores so that the window, the tests and the benchmark run the same
// code; the window adds only the message boxes and the focus.

namespace receipts {

// A date the toolkit gives for a text that is no date; counts as no date at all.
bool isMissingDate(const QDate &date);

// One refusal of the checks: the message, its title, and the form column that gets the focus
// ("" the form itself, "*grid" the item grid, null: the focus stays where it was).
struct CheckFailure {
    QString title;
    QString text;
    QString focus;
};

// A Yes/No question of the checks; true goes on.
using Ask = std::function<bool(const QString &text)>;

// Steps 2 to 10 of the save, in their order; the first failure ends them. The two questions go
// to `ask`: a No refuses with an empty text (nothing more to show) and the focus the step names.
std::optional<CheckFailure> checkReceipt(const Receipt &f, const Ask &ask);

// One grid slot that is stored: its slot number (1 ... 12) and values.
struct ItemSlot {
    int slot = 0;
    QString xlh, sfxm2;
    double je = 0;
};

// The slots of the receipt that are stored, in slot order: a serial, an item name that is not
// blank and an amount above 0. The amount is taken to the cent, as the paper prints it.
QVector<ItemSlot> storedSlots(const Receipt &receipt);

// The first item name that two stored slots share, or a null string.
QString firstDuplicate(const QVector<ItemSlot> &filled);

// Empties the item rows and appends one per slot; false when a row cannot be appended.
bool fillItemRows(platform::dataview::DataStore &items, const QVector<ItemSlot> &filled);

// Stamps a new serial in the stores that show a receipt, as applySerial does in the receipt
// itself: the form's xlh, the xlh of every grid row, the print form's, and the inpatient number of
// the form and the print form while it holds the old serial.
void applySerial(platform::dataview::DataStore &form, platform::dataview::DataStore *grid, const QString &oldSerial,
                 const QString &newSerial, platform::dataview::DataStore *print = nullptr);

// The item grid's drop-down of charge items, read again with the fee category of the copy that
// takes the focus (the grid is four across: 医药费, 诊查费, 治疗费, 其他).
void loadCategoryItems(platform::dataview::DataStore &grid, platform::db::Transaction &tr, long row, int column);

// The inpatient-number rule of a visit type: an inpatient receipt with a blank number takes its
// serial; any other visit type empties it. Acts on the form's current row, if any.
void applyVisitType(platform::dataview::DataStore &form, const QString &lx);

enum class WriteOutcome {
    Stored,          // committed
    SerialTaken,     // a serial typed by hand is stored already: nothing written
    NoFreeSerial,    // renumbering found no serial (the driver's or the program's reason in error)
    Failed,          // a write or the commit failed: rolled back
};

struct WriteResult {
    WriteOutcome outcome = WriteOutcome::Failed;
    QString serial;     // the serial the receipt was stored under (or last tried)
    QString error;
    int attempts = 0;
    bool serialsExhausted = false; // refused as a duplicate kMaxSerialTries times without the day moving on
    bool commitRefused = false;    // both writes went out, the COMMIT did not: nothing is stored
    // The COMMIT went out and the server could not be asked what became of it: the receipt may be
    // stored. `unresolved` names it to the server (null where the database cannot be asked).
    bool outcomeUnknown = false;
    platform::db::CommitMark unresolved;
    bool renumbered() const { return attempts > 1; }
};

// How many times the save tries a serial that the database refuses as a duplicate although no
// stored receipt shows it, before it gives up. Serials that other workstations stored first do
// not count: they are tried past for as long as the day has free serials.
constexpr int kMaxSerialTries = 20;

// Word to the other workstations on the same server, with the COMMIT that stores a receipt (or
// that clears them all), so that a receipt browser that keeps the list of every stored receipt
// knows what to read again without counting the table (Transaction::announceAtCommit). The word
// of a receipt is its serial and its date; that of the clearing is empty.
inline const QString kStoredReceipts = QStringLiteral("quillon_receipts");
void announceStoredReceipt(platform::db::Transaction &tr, const QString &xlh, const QDate &rq);
void announceReceiptsCleared(platform::db::Transaction &tr);
// A word heard on kStoredReceipts: the receipt's serial and date; false for the clearing's word and
// for a word it cannot read.
bool readStoredReceiptWord(const QString &word, QString *xlh, QDate *rq);

// The form's amounts (ybje, grje, yjje, bsje) as their fields show them, rounded by each field's
// display format, whatever reached the form with more decimals: what the save reads, prints and
// stores is the figure on the screen. True when an amount changed.
bool roundFormAmounts(platform::dataview::DataStore &form);

// How a write of a receipt ends, the one way for the save, the void and the browser's older save:
// when every statement went out (`written`), COMMIT, after which the rows of `saved` count as
// stored; otherwise, or when the COMMIT is refused, ROLLBACK, and the rows stay unsaved so that a
// later write sends them all again. `error` keeps the driver's text of what failed. A COMMIT whose
// answer the link lost is what the server says it was (Transaction::commit); when the server cannot
// be asked, the outcome is unknown, and the rows stay unsaved too.
struct WriteEnd {
    bool stored = false;
    bool commitRefused = false; // the statements went out, the COMMIT did not: nothing is stored
    bool outcomeUnknown = false; // the COMMIT went out, and whether it was taken is not known
    platform::db::CommitMark unresolved; // what to ask the server about it later
    QString error;
};
WriteEnd endWrite(platform::db::Transaction &tr, bool written,
                  std::initializer_list<platform::dataview::DataStore *> saved);

// Voids the receipt on the form's row `row` (zf "是"), or makes it valid again (zf "否"), and
// stores that in its own transaction. On failure the form keeps the flag as changed, so the
// next attempt starts from the flag the form holds.
WriteEnd voidReceipt(platform::db::Transaction &tr, platform::dataview::DataStore &form, long row, bool voided);

// Step 16: the receipt written into the form's new row (writeReceiptRow), then the item rows
// built from its slots (storedSlots), then COMMIT, on `tr` (the stores are bound to it). The
// receipt's amounts (ybje, grje, yjje, bsje) are first taken to what the form's fields show,
// rounded by each field's display format. When the receipt row is refused as a duplicate key and
// the serial was allocated by the program, the transaction is rolled back, the next free serial
// of the receipt's date is taken by the allocation rules (prefix `prefix`) and stamped into the
// receipt and into the stores that show it (the grid and the print form given, applySerial), and
// the write runs again, until it is stored or no serial is free (kMaxSerialTries bounds only the
// refusals that the day's stored receipts do not explain). A typed serial is never changed.
// After any rollback the rows still count as unsaved, so a later call writes them all again;
// after the commit their status is reset. `receipt` ends as it was stored (or last tried).
WriteResult writeReceipt(platform::db::Transaction &tr, Receipt &receipt, platform::dataview::DataStore &form,
                         platform::dataview::DataStore &items, const QString &prefix, bool serialAllocated,
                         platform::dataview::DataStore *grid = nullptr, platform::dataview::DataStore *print = nullptr);

} // namespace receipts
