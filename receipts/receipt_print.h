#pragma once

#include "platform/dataview/store.h"
#include "platform/print/print_job.h"
#include "platform/print/print_settings.h"
#include "receipts/receipt.h"
#include "receipts/receipt_save.h"

#include <QByteArray>
#include <QString>

#include <functional>

// Printing a stored receipt on the pre-printed form: the job, its set-up bytes and the print
// view, each step checked. Plain functions over the print view so that the window, the tests and
// the benchmark print the same way; the window adds the message boxes.

namespace receipts {

// What every receipt job is called and sends first: ESC C 24, a page of 24 lines, so that the
// form feed at the end of the page lands on the next form.
QString receiptJobName();
QByteArray receiptSetUpBytes();

// The marks of the print form print only for what the paper has a box for: the visit types
// 门诊, 急诊, 住院 and the sexes 男, 女. Anything else (none included) prints no mark, rather
// than one at the paper's edge or in the wrong box.
void keepMarksInTheirBoxes(platform::dataview::DataStore &print);

// Where this workstation prints: section [Printer] of the installation settings, read at each
// print so that a changed printer needs no restart.
platform::print::PrintSettings receiptPrintSettings();

// How a print form is filled. The entry window prints the patient's particulars (审核员, 社会保障号,
// 病历号, 医院类型, 性别) and, of the slots, those stored, blanking the rest; the browser's older
// functions printed neither, and every slot that holds a name or an amount.
struct PrintFill {
    QString unit;                  // sfdw: the unit printed at the top
    bool particulars = true;
    bool everyHeldSlot = false;
};

// An amount as the paper forms print it: thousands separated, two decimals whatever the unit's
// (displayFormat(2), "###,###,##0.00"); a null prints as nothing.
QString money(const QVariant &amount);

// The receipt's fields, dates, amounts (as money() writes them), numerals and, unless slots is
// null, its slots, onto the print form's current row. `stored` are the slots the save stores.
// False when the print form has no row.
bool fillPrintForm(platform::dataview::DataStore &print, const Receipt &receipt, const PrintFill &how);
void fillPrintSlots(platform::dataview::DataStore &print, const Receipt &receipt, const QVector<ItemSlot> &stored,
                    const PrintFill &how);
// The texts of the amounts alone: refund, arrears and total in figures and the total's numerals.
// What the view's modify says of a failed assignment; empty when all went in.
QString fillPrintAmounts(platform::dataview::DataStore &print, const Receipt &receipt);

// How a text prints in one box of the print form (a text or column of d_printsjmk), beside the
// widest texts that share its line (the receipt date beside the hospital type, 999,999.99 beside
// each item name): whole, or cut short with a mark because no setting keeps it readable in the
// room the box leaves it; and how many Chinese characters print whole there (twice as many
// letters or digits). The settings windows ask it for the names they take.
struct ReceiptFit {
    bool whole = true;
    int characters = 0;
};
ReceiptFit receiptFit(const QString &object, const QString &text);

// What the paper prints in that box for the text, in the same setting, with `beside` on the box's
// line when it is given (an item name beside its amount, as money() writes it; the patient's name
// xm beside the mark of the visit type lx, "门诊", "急诊", "住院" or another): the text whole, or
// its first characters and "…" where the paper cuts it.
struct PrintedText {
    QString text;
    bool cut = false;
};
PrintedText printedText(const QString &object, const QString &text, const QString &beside = QString());

// What the receipt form (d_sfsj) and its item grid (d_retrievesfsjsfxm) show of the names the
// receipt prints, as it prints them (the paint options' printedText for the store given): the
// unit, the patient's name, the hospital type, the settlement method, the auditor, the cashier
// and the item names; null for every other value. The settings windows warn of the same names.
using NamesAsPrinted = std::function<QString(const QString &object, long row, const QString &value)>;
NamesAsPrinted formNamesAsPrinted(const platform::dataview::DataStore &form);
NamesAsPrinted gridNamesAsPrinted(const platform::dataview::DataStore &grid);

struct PrintOutcome {
    bool printed = false;   // the print system took the whole job
    QString error;          // why not: the first step that failed
    int jobId = 0;          // the print system's number for the job, where it has one
};

// Opens the job, sends the set-up bytes, prints the view's row as one page and closes the job.
// Stops at the first step that fails; a job not closed is dropped, so nothing half-printed is
// handed over.
PrintOutcome printReceipt(platform::dataview::DataStore &print, platform::print::PrintJob &job);
PrintOutcome printReceipt(platform::dataview::DataStore &print, const platform::print::PrintSettings &settings);

} // namespace receipts
