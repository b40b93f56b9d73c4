#pragma once

#include "receipts/receipt_shape.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace platform::dataview { class DataStore; }

// Where the browser puts a stored receipt's item lines in the twelve slots of the item grid
// (d_retrievesfsjsfxm, four slots side by side on three lines, one column per fee category).
namespace receipt_admin {

struct ItemLine {
    QString sfxm;               // fee category of the charge item now; null when it has none
    QString sfxm2;              // item name
    std::optional<double> je;   // amount
};

struct SlotPlacement {
    std::array<std::optional<ItemLine>, receipts::kSlots> places;  // slot i + 1 = grid row i + 1
    // What the twelve slots cannot show, in the order given: a fourth item of a category, an
    // item without one of the four categories.
    std::vector<ItemLine> unplaced;
};

// The item lines of a view's rows (sfxm2, je, and sfxm when the view has the categories).
std::vector<ItemLine> itemLines(const platform::dataview::DataStore &store, bool withCategory);

// The k-th item (k = 1, 2, 3) of a category goes to its k-th line of the grid (receipts::slotOf),
// in the order given (d_listsjsfxmb's: category, then item name).
SlotPlacement placeItems(const std::vector<ItemLine> &lines);

// The stored item lines (name, amount) that `shown` does not account for: lines whose charge item
// no longer exists leave no row in the view with categories. Each shown line uses up one stored
// line of its name.
std::vector<ItemLine> missingFrom(const std::vector<ItemLine> &stored, const std::vector<ItemLine> &shown);

// The line under the grid naming what is not shown; empty when everything is.
QString unplacedText(const std::vector<ItemLine> &unplaced);

} // namespace receipt_admin
