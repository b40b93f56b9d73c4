#include "receipts/receipt.h"

#include <QDateTime>

namespace receipts {

using platform::dataview::DataStore;

namespace {

Real realAt(const DataStore &s, long row, const QString &column) { return realOf(s.getItem(row, column)); }
QString textAt(const DataStore &s, long row, const QString &column) { return textOf(s.getItem(row, column)); }

QDate dateOf(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return QDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    return v.toDate();
}

} // namespace

GridColumns GridColumns::of(const DataStore &grid)
{
    return GridColumns{grid.column(QStringLiteral("xlh")), grid.column(QStringLiteral("sfxm2")), grid.column(QStringLiteral("je"))};
}

std::array<ItemRow, kSlots> readSlots(const DataStore &grid)
{
    std::array<ItemRow, kSlots> items;
    const GridColumns c = GridColumns::of(grid);
    for (int i = 1; i <= kSlots && i <= grid.rowCount(); ++i)
        items[std::size_t(i - 1)] =
            ItemRow{textOf(grid.getItem(i, c.sfxm2)), realOf(grid.getItem(i, c.je)), textOf(grid.getItem(i, c.xlh))};
    return items;
}

void writeNewReceiptDefaults(DataStore &form, long row, const NewReceiptDefaults &d)
{
    form.setItem(row, QStringLiteral("ylzl"), d.cooperative ? QStringLiteral("合作医疗") : QStringLiteral("普通收费"));
    form.setItem(row, QStringLiteral("rq"), QDateTime(d.day, QTime(0, 0)));
    form.setItem(row, QStringLiteral("jsfs"), QStringLiteral("现金"));
    form.setItem(row, QStringLiteral("lx"), QStringLiteral("门诊"));
    form.setItem(row, QStringLiteral("sfy"), d.cashier);
    form.setItem(row, QStringLiteral("sfdw"), d.unit);
    form.setItem(row, QStringLiteral("yylx"), d.hospitalType);
}

QVariant textValue(const QString &text) { return text.isNull() ? QVariant() : QVariant(text); }

Receipt readReceipt(const DataStore &form, const DataStore *grid, const Numerals &numerals, long row)
{
    Receipt f;
    auto text = [&](const char *column) { return textOf(form.getItem(row, QString::fromLatin1(column))); };
    f.xlh = text("xlh");
    f.ylzl = text("ylzl");
    f.shbzh = text("shbzh");
    f.blh = text("blh");
    f.yylx = text("yylx");
    f.xb = text("xb");
    f.zyks = text("zyks");
    f.zyh = text("zyh");
    f.xm = text("xm");
    f.lx = text("lx");
    f.jsfs = text("jsfs");
    f.shy = text("shy");
    f.ys = text("ys");
    f.sfy = text("sfy");
    f.sfdw = text("sfdw");
    f.jsgs = text("jsgs");
    f.zf = text("zf");
    f.zyrq = dateOf(form.getItem(row, QStringLiteral("zyrq")));
    f.cyrq = dateOf(form.getItem(row, QStringLiteral("cyrq")));
    f.rq = dateOf(form.getItem(row, QStringLiteral("rq")));
    f.ybje = realOf(form.getItem(row, QStringLiteral("ybje")));
    f.grje = realOf(form.getItem(row, QStringLiteral("grje")));
    f.yjje = realOf(form.getItem(row, QStringLiteral("yjje")));
    f.bsje = realOf(form.getItem(row, QStringLiteral("bsje")));
    if (row >= 1 && row <= form.rowCount()) {
        f.refund = realOf(form.evaluate(QStringLiteral("compute_1"), row));
        f.arrears = realOf(form.evaluate(QStringLiteral("compute_2"), row));
        f.total = realOf(form.evaluate(QStringLiteral("compute_3"), row));
    }
    if (grid)
        f.items = readSlots(*grid);
    f.numerals = numerals;
    return f;
}

void writeReceiptRow(const Receipt &receipt, DataStore &form, long row)
{
    if (row < 1 || row > form.rowCount())
        return;
    const auto text = [&](const char *name, const QString &value) {
        const QString column = QString::fromLatin1(name);
        const QString held = textOf(form.getItem(row, column));
        if (held != value || held.isNull() != value.isNull())
            form.setItem(row, column, textValue(value));
    };
    const auto date = [&](const char *name, const QDate &value) {
        const QString column = QString::fromLatin1(name);
        const QVariant held = form.getItem(row, column);
        if (held.isNull() ? value.isValid() : dateOf(held) != value)
            form.setItem(row, column, value.isValid() ? QVariant(QDateTime(value, QTime(0, 0))) : QVariant());
    };
    const auto amount = [&](const char *name, Real value) {
        const QString column = QString::fromLatin1(name);
        if (realOf(form.getItem(row, column)) != value)
            form.setItem(row, column, variantOf(value));
    };
    text("xlh", receipt.xlh);
    text("ylzl", receipt.ylzl);
    text("zyks", receipt.zyks);
    text("zyh", receipt.zyh);
    date("rq", receipt.rq);
    text("xm", receipt.xm);
    text("lx", receipt.lx);
    date("zyrq", receipt.zyrq);
    date("cyrq", receipt.cyrq);
    amount("ybje", receipt.ybje);
    amount("grje", receipt.grje);
    text("jsfs", receipt.jsfs);
    amount("yjje", receipt.yjje);
    amount("bsje", receipt.bsje);
    text("sfdw", receipt.sfdw);
    text("shy", receipt.shy);
    text("sfy", receipt.sfy);
    text("ys", receipt.ys);
    text("jsgs", receipt.jsgs);
    text("zf", receipt.zf);
    text("shbzh", receipt.shbzh);
    text("blh", receipt.blh);
    text("yylx", receipt.yylx);
    text("xb", receipt.xb);
}

void applySerial(Receipt &receipt, const QString &oldSerial, const QString &newSerial)
{
    receipt.xlh = newSerial;
    if (!oldSerial.isEmpty() && !receipt.zyh.isNull() && receipt.zyh == oldSerial)
        receipt.zyh = newSerial;
    for (ItemRow &slot : receipt.items)
        slot.xlh = newSerial;
}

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
