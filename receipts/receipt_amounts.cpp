#include "receipts/receipt_amounts.h"

#include "receipts/receipt.h"

#include "platform/dataview/format.h"

#include <charconv>
#include <cmath>

namespace receipts {

using platform::db::Transaction;

namespace {

// Null-propagating arithmetic and null-false comparisons, so the steps below read as the rules
// are written.
Real operator+(Real a, Real b) { return a && b ? Real(*a + *b) : std::nullopt; }
Real operator-(Real a, Real b) { return a && b ? Real(*a - *b) : std::nullopt; }
Real operator*(Real a, Real b) { return a && b ? Real(*a * *b) : std::nullopt; }
bool greater(Real a, Real b) { return a && b && *a > *b; }
bool less(Real a, Real b) { return a && b && *a < *b; }
bool lessOrEqual(Real a, Real b) { return a && b && *a <= *b; }

// The yes/no columns (ifzf, iftygs, ifxg) are numbers cut toward zero before they meet 1.
bool isOne(Real flag) { return flag && std::trunc(*flag) == 1.0; }

// Lookups compare names as read, blanks included; a null name matches nothing.
bool same(const QString &a, const QString &b) { return !a.isNull() && !b.isNull() && a == b; }

const ChargeItem *findChargeItem(const QVector<ChargeItem> &list, const QString &name)
{
    for (const auto &row : list)
        if (same(row.sfxm2, name))
            return &row;
    return nullptr;
}

const ItemRatio *findItemRatio(const QVector<ItemRatio> &list, const QString &ylzl, const QString &lx,
                               const QString &name)
{
    for (const auto &row : list)
        if (same(row.ylzl, ylzl) && same(row.lx, lx) && same(row.sfxm2, name))
            return &row;
    return nullptr;
}

Real roundByFormat(Real v, const QString &format)
{
    if (!v)
        return std::nullopt;
    if (format.isEmpty())
        return v;
    QString text = platform::dataview::formatValue(*v, format);
    text.remove(QLatin1Char(','));
    bool ok = false;
    const double rounded = text.toDouble(&ok);
    return ok ? Real(rounded) : v;
}

} // namespace

double decimalOf(float amount)
{
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, amount);
    double out = amount;
    std::from_chars(text, written.ptr, out);
    return out;
}

Real itemDefaultAmount(Real mrje)
{
    if (!mrje)
        return std::nullopt;
    const Real amount = roundToDecimals(decimalOf(float(*mrje)), 2);
    return amount && *amount > 0 ? amount : std::nullopt;
}

bool isBlank(const QString &text)
{
    for (const QChar c : text)
        if (c != QLatin1Char(' '))
            return false;
    return true;
}

bool namesDepartment(const QString &zyks) { return !isBlank(zyks); }

Shares uf_jehz(const AmountInputs &in)
{
    Shares out;
    if (in.items.isEmpty())
        return out;

    Real q = 0.0, b = 0.0;
    if (in.ratio) {
        q = in.ratio->qfx;
        b = in.ratio->bxbl;
    }
    // 0 and 1 are meant (nothing or everything insured); only a ratio outside them is dropped.
    if (greater(b, 1.0) || less(b, 0.0))
        b = 0.0;

    double a = 0, s = 0;
    Real z = 0.0;
    for (const ItemRow &item : in.items) {
        if (isBlank(item.sfxm2))
            continue;
        const double amount = item.je.value_or(0.0);
        a += amount;
        if (const ChargeItem *charge = findChargeItem(in.chargeItems, item.sfxm2); charge && isOne(charge->ifzf)) {
            s += amount;
            continue;
        }
        // Unlike the general ratio, a per-item ratio of exactly 0 or 1 is taken as unset.
        if (const ItemRatio *ratio = findItemRatio(in.itemRatios, in.ylzl, in.lx, item.sfxm2);
            ratio && greater(ratio->bxbl, 0.0) && less(ratio->bxbl, 1.0)) {
            z = z + Real(amount) * (Real(1.0) - ratio->bxbl);
            continue;
        }
        z = z + Real(amount) * (Real(1.0) - b);
    }
    out.total = a;
    out.selfPaid = s;

    if (namesDepartment(in.zyks) && in.department && in.department->iftygs && !isOne(in.department->iftygs)) {
        // The department's fixed subsidy replaces the ratios: the patient pays the self-paid items
        // and whatever the rest exceeds the subsidy by.
        const Real over = Real(a - s) - in.department->bt;
        out.personal = over ? Real(std::max(*over, 0.0) + s) : std::nullopt;
        return out;
    }

    const double x = a - s;
    if (lessOrEqual(q, 0.0))
        out.personal = z + Real(s);
    else if (lessOrEqual(Real(x), q))
        out.personal = a;
    else
        out.personal = Real(a) - (Real(a - s) - q) * b;
    return out;
}

QString roundingFormat(int decimals)
{
    switch (decimals) {
    case 0: return QStringLiteral("##,###,##0");
    case 1: return QStringLiteral("##,###,##0.0");
    case 2: return QStringLiteral("##,###,##0.00");
    default: return QString();
    }
}

QString displayFormat(int decimals)
{
    switch (decimals) {
    case 0: return QStringLiteral("###,###,##0");
    case 1: return QStringLiteral("###,###,##0.0");
    case 2: return QStringLiteral("###,###,##0.00");
    default: return QString();
    }
}

Real realOf(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? Real(d) : std::nullopt;
}

QString textOf(const QVariant &v) { return v.isNull() ? QString() : v.toString(); }

QVariant variantOf(Real r) { return r ? QVariant(*r) : QVariant(); }

QString itemEditMask(int decimals)
{
    switch (decimals) {
    case 0: return QStringLiteral("###,###");
    case 1: return QStringLiteral("###,###.0");
    case 2: return QStringLiteral("###,###.00");
    default: return QString();
    }
}

Real roundToDecimals(Real v, int decimals) { return roundByFormat(v, roundingFormat(decimals)); }

RoundedAmounts uf_setje(double r_hj, Real r_gr, int decimals)
{
    RoundedAmounts out;
    out.total = roundToDecimals(r_hj, decimals).value_or(r_hj);
    out.grje = roundToDecimals(r_gr, decimals);
    // The difference of two rounded amounts is itself such an amount; rounding it again only
    // takes off the binary noise (12.3 - 6.2 is 6.1000000000000005), so 6.1 is stored.
    out.ybje = roundToDecimals(Real(out.total) - out.grje, decimals);
    out.yjje = out.grje;

    out.boxes = numeralsOf(out.total);
    return out;
}

ReceiptAmounts computeReceiptAmounts(const AmountInputs &in)
{
    ReceiptAmounts out;
    out.sharesEditable = in.ratio && isOne(in.ratio->ifxg);
    out.shares = uf_jehz(in);
    out.rounded = uf_setje(out.shares.total, out.shares.personal, in.decimals);
    return out;
}

bool totalFitsForm(double total) { return total < 1000000.0; }

namespace {

// A lookup view of its own, bound to `tr`, whose failed read is kept quiet and noted in *error.
struct QuietLookup {
    platform::dataview::DataStore store;
    QuietLookup(Transaction &tr, const QString &view, QString *error) : store(view)
    {
        store.setTransaction(&tr);
        store.dbErrorHandler = [error](const platform::dataview::DbError &e) {
            if (error)
                *error = e.text;
            return 1;
        };
    }
};

} // namespace

std::optional<GeneralRatio> readGeneralRatio(Transaction &tr, const QString &ylzl, const QString &lx, QString *error)
{
    QuietLookup lookup(tr, QStringLiteral("d_retrievebxbl"), error);
    return lookUpGeneralRatio(lookup.store, ylzl, lx);
}

std::optional<Department> readDepartment(Transaction &tr, const QString &ks, QString *error)
{
    QuietLookup lookup(tr, QStringLiteral("d_retrieveks"), error);
    return lookUpDepartment(lookup.store, ks);
}

} // namespace receipts
