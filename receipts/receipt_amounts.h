#pragma once

#include "platform/db/transaction.h"
#include "receipts/receipt_shape.h"

#include <QString>
#include <QVariant>
#include <QVector>

#include <array>
#include <optional>

// The money of a receipt: total, the patient's own share and the insurance share, from the item
// rows and the reference tables, rounded to the unit's decimals, with the total in capital
// numerals for the eight boxes of the paper form.
//
// Values read from the database or a view may be null (std::nullopt here). As the receipt rules
// have always worked: arithmetic with a null gives null, and a comparison with a null is not
// satisfied, so the branch for a false condition is taken. Amounts are computed in double; the
// rounding goes through the same display format the screen uses, so the stored share is the
// number the cashier sees.

namespace receipts {

using Real = std::optional<double>;

// One slot of the item grid: item name (sfxm2), amount (je) and the receipt's serial the slot
// carries (xlh, empty while it carries none).
struct ItemRow {
    QString sfxm2; // null, empty or blanks: the slot is unused
    Real je;
    QString xlh;
};

// A row of the charge-item list (sfxm): 1 in ifzf means the patient pays the item in full.
struct ChargeItem {
    QString sfxm2;
    Real ifzf;
};

// A row of the per-item ratio list (sfxmbxbl).
struct ItemRatio {
    QString ylzl;
    QString lx;
    QString sfxm2;
    Real bxbl;
};

// The general ratio row (bxbl) of a charge category and visit type.
struct GeneralRatio {
    Real qfx;  // deductible
    Real bxbl; // part the insurance bears, meant as 0 ... 1
    Real ifxg; // 1: the two shares may be typed by hand
};

// The department row (ks).
struct Department {
    Real iftygs; // 1: the general formula; anything else: the fixed subsidy bt
    Real bt;
};

// Everything one recomputation reads.
struct AmountInputs {
    QString ylzl; // charge category of the receipt
    QString lx;   // visit type of the receipt
    QVector<ItemRow> items;
    QVector<ChargeItem> chargeItems; // read once when the window opens
    QVector<ItemRatio> itemRatios;   // read once when the window opens
    std::optional<GeneralRatio> ratio;   // none when the pair has no row
    QString zyks;                        // department named on the form
    std::optional<Department> department; // the row of zyks; read only when namesDepartment(zyks)
    int decimals = 2;                    // i_axsw
};

// The unrounded result of uf_jehz.
struct Shares {
    double total = 0;    // A: every named item row
    double selfPaid = 0; // S: items the patient pays in full
    Real personal = 0;   // Z: the patient's own share
};

// What uf_setje writes into the form.
struct RoundedAmounts {
    double total = 0; // the rounded total the boxes spell
    Real ybje;        // insurance share: total - grje
    Real grje;        // personal share
    Real yjje;        // prepaid: starts equal to grje
    Numerals boxes;   // the total in the boxes t_je1 ... t_je8
};

// A whole recomputation (ue_jsje without its window).
struct ReceiptAmounts {
    Shares shares;
    RoundedAmounts rounded;
    bool sharesEditable = false; // ybje and grje typed by hand: the ratio row's ifxg is 1
};

// Null, empty or made of blanks only.
bool isBlank(const QString &text);

// Whether the department row counts: the form names a department (not blank).
bool namesDepartment(const QString &zyks);

// Total and personal share of the item rows under the reimbursement rules.
Shares uf_jehz(const AmountInputs &in);

// The total and the personal share rounded to `decimals` (0, 1 or 2) by the rounding format, the
// insurance share as their difference, and the capital boxes of the total. With decimals outside
// 0 ... 2 there is no format and the amounts stay as computed. A negative total (only negative
// item amounts give one, and the save refuses those) leaves the boxes empty: they have no sign.
RoundedAmounts uf_setje(double r_hj, Real r_gr, int decimals);

ReceiptAmounts computeReceiptAmounts(const AmountInputs &in);

// The format that rounds the shares (uf_setje) and the one that shows them and the item amounts
// (uf_setxsw); empty for a number of decimals other than 0, 1 or 2.
QString roundingFormat(int decimals);
QString displayFormat(int decimals);

// What the receipt rules read of a view's item or a database value: a number, or null for a
// null value or one that does not read as a number; a text, empty for null.
Real realOf(const QVariant &v);
QString textOf(const QVariant &v);
// A number as a view's item takes it: none is null.
QVariant variantOf(Real r);

// What an item amount takes while it is typed: six places before the point, as the paper form
// prints them, and the unit's decimals; empty for a number of decimals other than 0, 1 or 2.
QString itemEditMask(int decimals);

// An amount rounded to `decimals` places as the screen shows it: formatted with the rounding
// format of that many decimals and read back with the thousands separators ignored. The one
// rounding of the receipt's money: the shares, the form's amounts and the stored item amounts.
// Decimals other than 0, 1 or 2, or a text that does not read back as a number, leave it as it
// is; a null stays null.
Real roundToDecimals(Real v, int decimals);

// A 4-byte amount (a charge item's default, mrje) as the decimal it was written as: 1234.56 reads
// back as 1234.56005859375 in a float, and is held as 1234.56, the shortest decimal that gives
// the same float.
double decimalOf(float amount);

// The amount an item row takes from its charge item's default (mrje, read as a 4-byte float):
// the decimal it was written as, to the cent, whatever the unit's decimals. A row is stored and
// printed to the cent, so a default written with more places (收费项目设置 refuses them; an
// older database may hold them) would make a total that is not the sum of the rows the slip
// prints. None when there is no default or it comes to nothing: the row keeps its amount.
Real itemDefaultAmount(Real mrje);

// The paper form has eight places, up to hundred-thousands: a rounded total of 1,000,000 or
// more would print without its highest digits, so the save refuses it. The sign is the item
// rules' concern.
bool totalFitsForm(double total);

// The general ratio row and the department row on a lookup view of their own (see
// lookUpGeneralRatio in receipt.h). A failed read counts as no row; its driver text goes to
// *error when asked for.
std::optional<GeneralRatio> readGeneralRatio(platform::db::Transaction &tr, const QString &ylzl, const QString &lx,
                                             QString *error = nullptr);
std::optional<Department> readDepartment(platform::db::Transaction &tr, const QString &ks, QString *error = nullptr);

} // namespace receipts
