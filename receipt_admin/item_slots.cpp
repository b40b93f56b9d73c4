#include "receipt_admin/item_slots.h"

#include "platform/dataview/store.h"

#include <QLocale>
#include <QStringList>

namespace receipt_admin {

std::vector<ItemLine> itemLines(const platform::dataview::DataStore &store, bool withCategory)
{
    std::vector<ItemLine> lines;
    for (long row = 1; row <= store.rowCount(); ++row) {
        ItemLine line;
        if (withCategory)
            line.sfxm = store.getItemString(row, QStringLiteral("sfxm"));
        line.sfxm2 = store.getItemString(row, QStringLiteral("sfxm2"));
        const QVariant je = store.getItem(row, QStringLiteral("je"));
        if (!je.isNull() && je.isValid())
            line.je = je.toDouble();
        lines.push_back(line);
    }
    return lines;
}

SlotPlacement placeItems(const std::vector<ItemLine> &lines)
{
    SlotPlacement out;
    std::array<int, receipts::kCategories> counters{};
    for (const ItemLine &line : lines) {
        const int c = receipts::categoryColumn(line.sfxm);
        if (c < 0 || counters[std::size_t(c)] == receipts::kSlotLines) {
            out.unplaced.push_back(line);
            continue;
        }
        const int k = ++counters[std::size_t(c)];
        out.places[std::size_t(receipts::slotOf(c, k) - 1)] = line;
    }
    return out;
}

std::vector<ItemLine> missingFrom(const std::vector<ItemLine> &stored, const std::vector<ItemLine> &shown)
{
    std::vector<ItemLine> left = stored;
    for (const ItemLine &s : shown) {
        for (auto it = left.begin(); it != left.end(); ++it) {
            if (it->sfxm2 == s.sfxm2) {
                left.erase(it);
                break;
            }
        }
    }
    return left;
}

QString unplacedText(const std::vector<ItemLine> &unplaced)
{
    if (unplaced.empty())
        return {};
    QStringList parts;
    for (const ItemLine &line : unplaced) {
        const QString amount = line.je ? QString::number(*line.je, 'f', 2) : QStringLiteral("（无金额）");
        parts << line.sfxm2 + QLatin1Char(' ') + amount;
    }
    return QStringLiteral("另有未能显示在上表中的收费项目：") + parts.join(QStringLiteral("；"));
}

} // namespace receipt_admin
