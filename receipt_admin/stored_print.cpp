#include "receipt_admin/stored_print.h"

#include "platform/dataview/definition.h"
#include "platform/dataview/format.h"
#include "platform/dataview/store.h"
#include "platform/db/transaction.h"
#include "receipts/receipt_print.h"
#include "receipts/receipt_shape.h"

#include <QStringList>

namespace receipt_admin {

using platform::dataview::DataStore;
using receipts::money;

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

    QStringList texts;
    auto setText = [&texts](const QString &object, const QString &text) {
        texts << QStringLiteral("%1.Text=%2").arg(object, platform::dataview::quoteValue(text));
    };
    setText(QStringLiteral("t_tkje"), money(form.evaluate(QStringLiteral("compute_1"), 1)));
    setText(QStringLiteral("t_qkje"), money(form.evaluate(QStringLiteral("compute_2"), 1)));
    const QVariant total = form.evaluate(QStringLiteral("compute_3"), 1);
    setText(QStringLiteral("t_hzje"), money(total));
    texts << receipts::numeralsAssignment(receipts::numeralsOf(total));

    const std::vector<ItemLine> shown = itemLines(items, true);
    SlotPlacement placed = placeItems(shown);
    for (int i = 1; i <= receipts::kSlots; ++i) {
        const auto &slot = placed.places[std::size_t(i - 1)];
        setText(receipts::slotNameBox(i), slot ? slot->sfxm2 : QStringLiteral(" "));
        setText(receipts::slotAmountBox(i), slot && slot->je ? money(*slot->je) : QStringLiteral(" "));
    }
    for (const ItemLine &line : missingFrom(itemLines(stored, false), shown))
        placed.unplaced.push_back(line);
    const QString failed = print.modify(texts.join(QLatin1Char(' ')));
    if (!failed.isEmpty()) {
        out.error = failed;
        return out;
    }
    out.unplaced = placed.unplaced;
    out.ok = true;
    return out;
}

} // namespace receipt_admin
