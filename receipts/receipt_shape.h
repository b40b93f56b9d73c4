#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>

// The shape of a receipt that every window, view helper and print of it shares: the twelve item
// slots, four fee categories across and three lines down, and the eight boxes that spell the
// total in capital numerals. Nothing else names them.

namespace platform::dataview {
class DataStore;
class DataView;
} // namespace platform::dataview

namespace receipts {

// The slots of the item grid, numbered from 1 left to right, line by line.
constexpr int kSlots = 12;
constexpr int kSlotLines = 3;

// The fee categories in the order of the grid's columns: slot i holds an item of category
// feeCategories()[categoryOfSlot(i)].
const QStringList &feeCategories();
constexpr int kCategories = 4;

// The category column (0 ... 3) of slot `slot` (1 ... 12).
constexpr int categoryOfSlot(int slot) { return (slot - 1) % kCategories; }
// The slot of the `line`-th item (1 ... 3) of category column `column` (0 ... 3).
constexpr int slotOf(int column, int line) { return (line - 1) * kCategories + column + 1; }
// The category column of a fee category's name; -1 for any other text.
int categoryColumn(const QString &category);

// The print form's text objects of a slot: the item name and the amount.
QString slotNameBox(int slot);
QString slotAmountBox(int slot);

// The boxes of the total in capital numerals, on the form and on the print form alike: t_je1
// (hundred-thousands) ... t_je8 (hundredths), one numeral each.
constexpr int kNumeralBoxes = 8;
using Numerals = std::array<QString, kNumeralBoxes>;
QString numeralBox(int box); // box from 1

// The numerals of a total for the boxes: none (empty boxes) for a null, a negative or a total
// that is no number.
Numerals numeralsOf(const QVariant &total);

// The modify text that writes the numerals into the boxes of a form or print form.
QString numeralsAssignment(const Numerals &numerals);

// The numerals the boxes of a view show now.
Numerals numeralsShown(const platform::dataview::DataStore &view);

} // namespace receipts
