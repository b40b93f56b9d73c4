#include "receipt_admin/stored_print.h"

#include "platform/dataview/definition.h"
#include "platform/dataview/store.h"
#include "platform/db/transaction.h"
#include "receipts/receipt_print.h"
#include "receipts/receipt_shape.h"

#include <QStringList>

namespace receipt_admin {

using platform::dataview::DataStore;

StoredPrint loadStoredPrint(DataStore &print, platform::db::Transaction &tr, const QString &serial)
{
    StoredPrint out;
    auto read = [&](DataStore &store) {
        store.setTransaction(&tr);
        store.dbErrorHandler = [&out](const platform::dataview::DbError &e) {
            if (out.error.isEmpty())
                out.error = e.text;
            return 1;
        };
        return store.retrieve({serial});
    };
    // The computed refund, arrears and total of the receipt form, as the save takes them.
    DataStore form(QStringLiteral("d_sfsj"));
    DataStore items(QStringLiteral("d_listsjsfxmb"));
    DataStore stored(QStringLiteral("d_listsfsjxm"));
    const long rows = read(print);
    if (rows < 0 || read(form) < 0 || read(items) < 0 || read(stored) < 0)
        return out;
    if (rows == 0 || form.rowCount() == 0) {
        out.error = QStringLiteral("no stored receipt has the serial %1").arg(serial);
        return out;
    }

    // The receipt as stored, its items in the slots of their categories in the order the browser
    // shows them.
    receipts::Receipt receipt =
        receipts::readReceipt(form, nullptr, receipts::numeralsOf(form.evaluate(QStringLiteral("compute_3"), 1)));
    const std::vector<ItemLine> shown = itemLines(items, true);
    SlotPlacement placed = placeItems(shown);
    for (int i = 1; i <= receipts::kSlots; ++i)
        if (const auto &slot = placed.places[std::size_t(i - 1)])
            receipt.items[std::size_t(i - 1)] = receipts::ItemRow{slot->sfxm2, slot->je, serial};
    for (const ItemLine &line : missingFrom(itemLines(stored, false), shown))
        placed.unplaced.push_back(line);

    // Every slot is written: blanks where the receipt holds nothing.
    receipts::fillPrintSlots(print, receipt, {}, receipts::PrintFill{});
    receipts::fillPrintSlots(print, receipt, {}, receipts::PrintFill{QString(), false, true});
    const QString failed = receipts::fillPrintAmounts(print, receipt);
    if (!failed.isEmpty()) {
        out.error = failed;
        return out;
    }
    out.unplaced = placed.unplaced;
    out.ok = true;
    return out;
}

} // namespace receipt_admin
