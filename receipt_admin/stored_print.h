#pragma once

#include "receipt_admin/item_slots.h"

#include <QString>

#include <vector>

namespace platform::dataview { class DataStore; }
namespace platform::db { class Transaction; }

// The print form of a stored receipt, filled from the database as the receipt window fills it
// when it stores the receipt, so that a stored receipt's print job can be made again.
namespace receipt_admin {

struct StoredPrint {
    bool ok = false;
    QString error;                    // why the receipt could not be read
    std::vector<ItemLine> unplaced;   // item lines the twelve slots cannot show
};

// Retrieves the receipt `serial` into the print view `print` (d_printsjmk), bound to `tr`, and
// writes its texts: refund, arrears and total in figures, the total's capital numerals, and the
// item slots. Which slot an item was entered in is not stored: the items go into the slots of
// their fee category in the order the browser shows them, and what has no slot is reported.
StoredPrint loadStoredPrint(platform::dataview::DataStore &print, platform::db::Transaction &tr, const QString &serial);

} // namespace receipt_admin
