#include "receipts/receipt_shape.h"

#include "platform/dataview/definition.h"
#include "platform/dataview/store.h"
#include "utility/conversion.h"

namespace receipts {

const QStringList &feeCategories()
{
    static const QStringList categories{QStringLiteral("医药费"), QStringLiteral("诊查费"), QStringLiteral("治疗费"),
                                        QStringLiteral("其他")};
    return categories;
}

int categoryColumn(const QString &category) { return int(feeCategories().indexOf(category)); }

QString slotNameBox(int slot) { return QStringLiteral("t_sfxm2%1").arg(slot); }

QString slotAmountBox(int slot) { return QStringLiteral("t_xmje%1").arg(slot); }

QString numeralBox(int box) { return QStringLiteral("t_je%1").arg(box); }

Numerals numeralsOf(const QVariant &total)
{
    // Sixteen bytes: eight two-byte numerals, padded with 零 in front.
    const QString spelled = uf_conversion2(total, 2 * kNumeralBoxes);
    Numerals out;
    for (int i = 0; i < kNumeralBoxes; ++i)
        out[std::size_t(i)] = spelled.mid(i, 1);
    return out;
}

QString numeralsAssignment(const Numerals &numerals)
{
    QStringList assignments;
    for (int i = 1; i <= kNumeralBoxes; ++i)
        assignments << QStringLiteral("%1.Text=%2").arg(numeralBox(i), platform::dataview::quoteValue(numerals[std::size_t(i - 1)]));
    return assignments.join(QLatin1Char(' '));
}

Numerals numeralsShown(const platform::dataview::DataStore &view)
{
    Numerals out;
    for (int i = 1; i <= kNumeralBoxes; ++i)
        out[std::size_t(i - 1)] = view.describe(numeralBox(i) + QStringLiteral(".Text"));
    return out;
}

} // namespace receipts
