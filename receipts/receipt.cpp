#include "receipts/receipt.h"

namespace receipts {

using platform::dataview::DataStore;

namespace {

Real realAt(const DataStore &s, long row, const QString &column) { return realOf(s.getItem(row, column)); }
QString textAt(const DataStore &s, long row, const QString &column) { return textOf(s.getItem(row, column)); }

} // namespace

std::optional<GeneralRatio> lookUpGeneralRatio(DataStore &lookup, const QString &ylzl, const QString &lx)
{
    lookup.retrieve({ylzl, lx});
    if (lookup.rowCount() < 1)
        return std::nullopt;
    return GeneralRatio{realAt(lookup, 1, QStringLiteral("qfx")), realAt(lookup, 1, QStringLiteral("bxbl")),
                        realAt(lookup, 1, QStringLiteral("ifxg"))};
}

std::optional<Department> lookUpDepartment(DataStore &lookup, const QString &ks)
{
    lookup.retrieve({ks});
    if (lookup.rowCount() < 1)
        return std::nullopt;
    return Department{realAt(lookup, 1, QStringLiteral("iftygs")), realAt(lookup, 1, QStringLiteral("bt"))};
}

AmountInputs amountInputs(const Receipt &receipt, const ReferenceViews &views, int decimals)
{
    AmountInputs in;
    in.ylzl = receipt.ylzl;
    in.lx = receipt.lx;
    in.decimals = decimals;
    in.ratio = lookUpGeneralRatio(views.ratio, in.ylzl, in.lx);
    for (const ItemRow &slot : receipt.items)
        in.items.append(slot);
    const DataStore &charges = views.chargeItems;
    for (long r = 1; r <= charges.rowCount(); ++r)
        in.chargeItems.append({textAt(charges, r, QStringLiteral("sfxm2")), realAt(charges, r, QStringLiteral("ifzf"))});
    const DataStore &ratios = views.itemRatios;
    for (long r = 1; r <= ratios.rowCount(); ++r)
        in.itemRatios.append({textAt(ratios, r, QStringLiteral("ylzl")), textAt(ratios, r, QStringLiteral("lx")),
                              textAt(ratios, r, QStringLiteral("sfxm2")), realAt(ratios, r, QStringLiteral("bxbl"))});
    in.zyks = receipt.zyks;
    if (namesDepartment(in.zyks))
        in.department = lookUpDepartment(views.department, in.zyks);
    return in;
}

} // namespace receipts
