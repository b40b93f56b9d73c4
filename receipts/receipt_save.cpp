#include "receipts/receipt_save.h"

#include "platform/dataview/format.h"
#include "receipts/receipt_amounts.h"
#include "receipts/serial.h"

#include <utility>

namespace receipts {

using platform::dataview::DataStore;
using platform::db::Transaction;

namespace {

const QString kPrompt = QStringLiteral("操作提示");

bool later(const QDate &a, const QDate &b) { return a.isValid() && b.isValid() && a > b; }

// The decimals of the field that shows a column (its first copy): uf_setxsw sets the shares' to
// the unit's; -1 when no field shows the column or its format is no number format.
int shownDecimals(const DataStore &s, const QString &column)
{
    const auto &def = s.definition();
    const int c = def.columnIndex(column);
    if (c < 0 || def.columns[c].field < 0)
        return -1;
    return platform::dataview::numberFormatDecimals(def.objects[def.columns[c].field].attrs.get(QStringLiteral("format")));
}

// An amount as its field shows it: the figure on the screen is the one stored and printed.
std::optional<double> asShown(const DataStore &s, const QString &column, std::optional<double> v)
{
    const int decimals = shownDecimals(s, column);
    return decimals < 0 ? v : roundToDecimals(v, decimals);
}

// The receipt's amounts as the form's fields show them; true when one changed.
bool roundAsShown(Receipt &receipt, const DataStore &form)
{
    bool changed = false;
    const std::pair<const char *, Real *> amounts[] = {
        {"ybje", &receipt.ybje}, {"grje", &receipt.grje}, {"yjje", &receipt.yjje}, {"bsje", &receipt.bsje}};
    for (const auto &[column, value] : amounts) {
        const Real shown = asShown(form, QString::fromLatin1(column), *value);
        if (shown != *value) {
            *value = shown;
            changed = true;
        }
    }
    return changed;
}

} // namespace

bool roundFormAmounts(DataStore &form)
{
    if (form.rowCount() < 1)
        return false;
    Receipt receipt = readReceipt(form, nullptr);
    if (!roundAsShown(receipt, form))
        return false;
    writeReceiptRow(receipt, form, 1);
    return true;
}

bool isMissingDate(const QDate &date) { return !date.isValid() || date == QDate(1900, 1, 1); }

std::optional<CheckFailure> checkReceipt(const Receipt &f, const Ask &ask)
{
    auto refuse = [](const QString &text, const QString &focus) {
        return std::optional<CheckFailure>(CheckFailure{kPrompt, text, focus});
    };
    if (isBlank(f.xlh))
        return refuse(QStringLiteral("收费单据的系列号无效！"), QString());
    if (isBlank(f.xm))
        return refuse(QStringLiteral("请输入姓名！"), QStringLiteral("xm"));
    if (f.ylzl == QStringLiteral("合作医疗") && isBlank(f.shbzh)
        && !ask(QStringLiteral("您选择的是合作医疗模式，票据的社会保障号为空，您确定吗？")))
        return refuse(QString(), QStringLiteral("shbzh"));
    if (isBlank(f.xb))
        return refuse(QStringLiteral("请选择性别！"), QStringLiteral("xb"));
    if (f.lx == QStringLiteral("住院")) {
        if (isBlank(f.zyks))
            return refuse(QStringLiteral("请选择住院科室！"), QStringLiteral("zyks"));
        if (isBlank(f.zyh))
            return refuse(QStringLiteral("请选输入住院号！"), QStringLiteral("zyh"));
        if (isMissingDate(f.zyrq))
            return refuse(QStringLiteral("住院日期无效，请输入住院日期！"), QStringLiteral("zyrq"));
        if (isMissingDate(f.cyrq))
            return refuse(QStringLiteral("出院日期无效，请输入出院日期！"), QStringLiteral("cyrq"));
        if (later(f.zyrq, f.rq))
            return refuse(QStringLiteral("住院日期大于当前日期，请重新输入住院日期！"), QStringLiteral("zyrq"));
        if (later(f.cyrq, f.rq))
            return refuse(QStringLiteral("出院日期大于当前日期，请重新输入出院日期！"), QStringLiteral("cyrq"));
        if (later(f.zyrq, f.cyrq))
            return refuse(QStringLiteral("出院日期小于住院日期，请重新输入出院日期！"), QStringLiteral("cyrq"));
    }
    if (isBlank(f.jsfs))
        return refuse(QStringLiteral("请输入结算方式！"), QStringLiteral("jsfs"));
    if (isBlank(f.ys))
        return refuse(QStringLiteral("请选择医生！"), QStringLiteral("ys"));
    if (!f.total || *f.total <= 0)
        return refuse(QStringLiteral("收费单据金额无效！"), QStringLiteral(""));
    // The paper form has eight places: a larger total would print without its highest digits.
    if (!totalFitsForm(*f.total))
        return refuse(QStringLiteral("收费单据金额超出票据可打印的范围（最大999,999.99元），请分开开具收据！"),
                      QStringLiteral(""));
    if (f.arrears && *f.arrears > 0 && !ask(QStringLiteral("收费单据存在欠款，是否继续打印？")))
        return refuse(QString(), QStringLiteral(""));
    return std::nullopt;
}

QVector<ItemSlot> storedSlots(const Receipt &receipt)
{
    QVector<ItemSlot> out;
    for (int i = 1; i <= kSlots; ++i) {
        const ItemRow &slot = receipt.items[std::size_t(i - 1)];
        // An item is stored as the paper prints it, to the cent, whatever the unit's decimals
        // show on the screen.
        const std::optional<double> je = roundToDecimals(slot.je, 2);
        if (slot.xlh.isEmpty() || isBlank(slot.sfxm2) || !je || *je <= 0)
            continue;
        out.append(ItemSlot{i, slot.xlh, slot.sfxm2, *je});
    }
    return out;
}

QString firstDuplicate(const QVector<ItemSlot> &filled)
{
    for (int r = 0; r + 1 < filled.size(); ++r)
        for (int s = r + 1; s < filled.size(); ++s)
            if (filled[s].sfxm2 == filled[r].sfxm2)
                return filled[r].sfxm2;
    return QString();
}

bool fillItemRows(DataStore &items, const QVector<ItemSlot> &filled)
{
    items.reset();
    for (const ItemSlot &s : filled) {
        const long row = items.insertRow(0);
        if (row <= 0)
            return false;
        items.setItem(row, QStringLiteral("xlh"), s.xlh);
        items.setItem(row, QStringLiteral("sfxm2"), s.sfxm2);
        items.setItem(row, QStringLiteral("je"), s.je);
    }
    return true;
}

void applySerial(DataStore &form, DataStore *grid, const QString &oldSerial, const QString &newSerial, DataStore *print)
{
    // The form and the print form carry the serial, and the inpatient number while it is the
    // serial; the grid's slots carry it on every row.
    for (DataStore *s : {&form, print}) {
        const long row = s == print ? (s ? s->getRow() : 0) : 1;
        if (!s || row < 1 || row > s->rowCount())
            continue;
        s->setItem(row, QStringLiteral("xlh"), newSerial);
        const QVariant zyh = s->getItem(row, QStringLiteral("zyh"));
        if (!oldSerial.isEmpty() && !zyh.isNull() && zyh.toString() == oldSerial)
            s->setItem(row, QStringLiteral("zyh"), newSerial);
    }
    if (grid)
        for (long r = 1, c = grid->column(QStringLiteral("xlh")); r <= grid->rowCount(); ++r)
            grid->setItem(r, int(c), newSerial);
}

void loadCategoryItems(DataStore &grid, platform::db::Transaction &tr, long row, int column)
{
    if (row < 1 || grid.columnName(column) != QLatin1String("sfxm2"))
        return;
    DataStore *child = grid.child(QStringLiteral("sfxm2"));
    if (!child)
        return;
    child->setTransaction(&tr);
    child->retrieve({feeCategories().at(categoryOfSlot(int(row)))});
}

void applyVisitType(DataStore &form, const QString &lx)
{
    const long row = form.getRow();
    if (row < 1)
        return;
    const QVariant zyh = form.getItem(row, QStringLiteral("zyh"));
    if (lx == QStringLiteral("住院")) {
        if (zyh.isNull() || isBlank(zyh.toString()))
            form.setItem(row, QStringLiteral("zyh"), form.getItemString(row, QStringLiteral("xlh")));
    } else {
        form.setItem(row, QStringLiteral("zyh"), QString(QLatin1String("")));
    }
}

WriteEnd endWrite(Transaction &tr, bool written, std::initializer_list<DataStore *> saved)
{
    WriteEnd end;
    if (!written) {
        end.error = tr.SQLErrText;
        tr.rollback();
        return end;
    }
    if (tr.commit() != 0) {
        // The refused COMMIT has rolled the work back already; the ROLLBACK leaves the connection
        // in a known state whatever the driver did.
        end.error = tr.SQLErrText;
        end.outcomeUnknown = tr.SQLState == QLatin1String("08007");
        end.unresolved = tr.unresolvedCommit();
        end.commitRefused = !end.outcomeUnknown;
        tr.rollback();
        return end;
    }
    for (DataStore *s : saved)
        s->resetUpdate();
    end.stored = true;
    return end;
}

WriteEnd voidReceipt(Transaction &tr, DataStore &form, long row, bool voided)
{
    Receipt receipt = readReceipt(form, nullptr, {}, row);
    receipt.zf = voided ? QStringLiteral("是") : QStringLiteral("否");
    writeReceiptRow(receipt, form, row);
    const bool written = form.update(true, false) == 1;
    return endWrite(tr, written, {&form});
}

WriteResult writeReceipt(Transaction &tr, Receipt &receipt, DataStore &form, DataStore &items, const QString &prefix,
                         bool serialAllocated, DataStore *grid, DataStore *print)
{
    WriteResult result;
    int stalled = 0;
    // The amounts as the form's fields show them: the figure on the screen is the one stored.
    roundAsShown(receipt, form);
    for (;;) {
        ++result.attempts;
        result.serial = receipt.xlh;
        writeReceiptRow(receipt, form, 1);
        if (form.update(true, false) != 1) {
            const bool duplicate = tr.isUniqueViolation();
            result.error = endWrite(tr, false, {}).error;
            if (!duplicate)
                return result;
            if (!serialAllocated) {
                result.outcome = WriteOutcome::SerialTaken;
                return result;
            }
            const SerialResult next = serialForRetry(tr, prefix, result.serial, receipt.rq);
            if (!next) {
                result.outcome = WriteOutcome::NoFreeSerial;
                result.error = next.errorText;
                return result;
            }
            // A serial another workstation stored moves the day on, and the next one is tried
            // however busy the day is: on a busy server a workstation may lose many races in a
            // row, and each one is a receipt stored. Only a serial the database refuses while
            // the probe finds it free would loop for ever; that is what the tries bound.
            if (next.xlh == result.serial && ++stalled >= kMaxSerialTries) {
                result.serialsExhausted = true;
                return result;
            }
            applySerial(receipt, result.serial, next.xlh);
            applySerial(form, grid, result.serial, next.xlh, print);
            continue;
        }
        const bool written = fillItemRows(items, storedSlots(receipt)) && items.update(true, false) == 1;
        if (written)
            announceStoredReceipt(tr, receipt.xlh, receipt.rq);
        const WriteEnd end = endWrite(tr, written, {&form, &items});
        result.error = end.error;
        // A refused COMMIT reaches no handler: the caller says it.
        result.commitRefused = end.commitRefused;
        result.outcomeUnknown = end.outcomeUnknown;
        result.unresolved = end.unresolved;
        if (end.stored)
            result.outcome = WriteOutcome::Stored;
        return result;
    }
}

void announceStoredReceipt(Transaction &tr, const QString &xlh, const QDate &rq)
{
    tr.announceAtCommit(kStoredReceipts, xlh + QLatin1Char('\t') + rq.toString(Qt::ISODate));
}

void announceReceiptsCleared(Transaction &tr) { tr.announceAtCommit(kStoredReceipts, QString()); }

bool readStoredReceiptWord(const QString &word, QString *xlh, QDate *rq)
{
    const qsizetype tab = word.lastIndexOf(QLatin1Char('\t'));
    if (tab <= 0)
        return false;
    *xlh = word.left(tab);
    *rq = QDate::fromString(word.mid(tab + 1), Qt::ISODate);
    return rq->isValid();
}

} // namespace receipts
