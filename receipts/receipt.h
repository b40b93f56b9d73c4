#pragma once

#include "platform/dataview/store.h"
#include "receipts/receipt_amounts.h"
#include "receipts/receipt_shape.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <array>

// A receipt as the cashier sees it, apart from the views that show it: the form's fields, the
// twelve slots of the item grid, the amounts with the form's computed refund, arrears and total,
// and the total in capital numerals. The entry window reads it once from its form and grid
// wherever a rule needs the receipt (the recomputation, the checks, the print form), so that each
// rule reads the same figures the screen shows.

namespace receipts {

// Where the grid keeps a slot's serial, item name and amount, found by name once per view.
struct GridColumns {
    int xlh = 0;
    int sfxm2 = 0;
    int je = 0;
    static GridColumns of(const platform::dataview::DataStore &grid);
};

struct Receipt {
    QString xlh, ylzl, shbzh, blh, yylx, xb, zyks, zyh, xm, lx, jsfs, shy, ys, sfy; // null for none
    QString sfdw, jsgs, zf;              // the unit, the settlement mark and the void flag
    QDate zyrq, cyrq, rq;                // invalid for none
    std::array<ItemRow, kSlots> items;   // a slot the grid does not hold stays empty
    Real ybje, grje, yjje, bsje;
    Real refund;                         // compute_1: what goes back to the patient
    Real arrears;                        // compute_2: what the patient still owes
    Real total;                          // compute_3: the two shares together
    Numerals numerals;                   // the boxes t_je1 ... t_je8
};

// The slots of an item grid as the receipt holds them: the grid's rows 1 ... 12, each with its
// serial, item name and amount; a slot the grid does not hold stays empty.
std::array<ItemRow, kSlots> readSlots(const platform::dataview::DataStore &grid);

// The receipt on the form's row `row` and the grid (none: no slots), with the numerals the window
// shows for it.
Receipt readReceipt(const platform::dataview::DataStore &form, const platform::dataview::DataStore *grid,
                    const Numerals &numerals = {}, long row = 1);

// Writes the receipt into the form's row `row`, the row the form's update sends: every stored
// column takes the receipt's value. A column that holds that value already is left as it is, so
// that a stored row sends only what changed and a date keeps the time it was stored with.
void writeReceiptRow(const Receipt &receipt, platform::dataview::DataStore &form, long row);

// Stamps a new serial wherever the receipt carries the old one: its own, every slot's, and the
// inpatient number while it is the old serial.
void applySerial(Receipt &receipt, const QString &oldSerial, const QString &newSerial);

// What a new receipt starts with besides its serial, from the unit's settings and the user.
struct NewReceiptDefaults {
    bool cooperative = false; // the unit's default charge category is 合作医疗 (else 普通收费)
    QDate day;                // the day it is written, as its serial is
    QString cashier;          // sfy
    QString unit;             // sfdw
    QString hospitalType;     // yylx
};

// Writes the defaults into the form's row `row`: charge category, date, settlement 现金, visit
// type 门诊, cashier, unit and hospital type.
void writeNewReceiptDefaults(platform::dataview::DataStore &form, long row, const NewReceiptDefaults &defaults);

// A text of the receipt as a store takes it: a null text stays null.
QVariant textValue(const QString &text);

// The views a recomputation reads besides the receipt: the charge items (d_listsfxm) and the
// per-item ratios (d_listsfxmbxbl) as read when the window opened, and the two lookups read again
// at every run, so that a change in the settings applies at once: the general ratio of the
// receipt's category and visit type (d_retrievebxbl) and its department (d_retrieveks).
struct ReferenceViews {
    const platform::dataview::DataStore &chargeItems;
    const platform::dataview::DataStore &itemRatios;
    platform::dataview::DataStore &ratio;
    platform::dataview::DataStore &department;
};

// Everything a recomputation of `receipt` reads: the one way the window, the benchmark and the
// proofs' driver gather it.
AmountInputs amountInputs(const Receipt &receipt, const ReferenceViews &views, int decimals);

// The two lookups, through their views: none when the view finds no row (a failed read finds
// none; the view's own error handling has spoken).
std::optional<GeneralRatio> lookUpGeneralRatio(platform::dataview::DataStore &lookup, const QString &ylzl, const QString &lx);
std::optional<Department> lookUpDepartment(platform::dataview::DataStore &lookup, const QString &ks);

} // namespace receipts
