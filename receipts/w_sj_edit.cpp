// The receipt window's edit events and the recomputation of the amounts.
#include "receipts/w_sj.h"

#include "platform/dataview/definition.h"
#include "platform/text/gbk.h"
#include "platform/ui/dialogs.h"
#include "receipts/receipt_amounts.h"
#include "receipts/receipt_save.h"
#include "receipts/serial.h"
#include "utility/globals.h"

#include <QDateTime>

#include <cmath>

using namespace platform::ui;
using platform::dataview::DataStore;
using platform::dataview::quoteValue;
using receipts::Real;
using receipts::realOf;
using receipts::variantOf;

// --- the form ------------------------------------------------------------------------------------

int w_sj::dw_1_itemchanged(long, int column, const QString &data)
{
    const QString name = dw_1->store().columnName(column);
    // A NUL (only a paste brings one) ends the text for one database driver and is refused by
    // the other: the value is refused here, as any other the column cannot hold.
    if (name != QLatin1String("xlh") && data.contains(QChar(0)))
        return 1;
    if (name == QLatin1String("ylzl") || name == QLatin1String("zyks")) {
        post<&w_sj::ue_jsje>();
    } else if (name == QLatin1String("lx")) {
        post<&w_sj::ue_jsje>();
        post<&w_sj::ue_changezy>(data);
    } else if (name == QLatin1String("xlh")) {
        // A refused serial goes the item-error way, which puts the serial back and lets the
        // cashier move on (the form's item-error handler knows it from m_serialRefused).
        if (checkTypedSerial(data) == 2) {
            m_serialRefused = true;
            return 1;
        }
    } else if (name == QLatin1String("rq")) {
        post<&w_sj::ue_rqchanged>();
    } else if (name == QLatin1String("ybje") || name == QLatin1String("grje")) {
        // A share typed by hand changes the total: the numerals follow it.
        post<&w_sj::ue_typedtotal>();
    }
    return 0;
}

int w_sj::checkTypedSerial(const QString &data)
{
    if (const auto refused = receipts::checkTypedSerial(sqlca, data)) {
        if (refused->stop)
            messageBox(QStringLiteral("错误提示"), refused->text, StopSign);
        else
            messageBox(QStringLiteral("错误提示"), refused->text);
        return 2;
    }
    const QString t = data.trimmed();
    setSerialEverywhere(dw_1->store().getItemString(1, QStringLiteral("xlh")), t);
    m_serialAllocated = false;
    post<&w_sj::ue_setxlh>(t);
    return 0;
}

void w_sj::setSerialEverywhere(const QString &oldSerial, const QString &newSerial)
{
    receipts::applySerial(dw_1->store(), &dw_2->store(), oldSerial, newSerial);
}

void w_sj::ue_changezy(const QString &lx) { receipts::applyVisitType(dw_1->store(), lx); }

void w_sj::ue_rqchanged()
{
    auto &form = dw_1->store();
    const long row = form.getRow();
    if (row < 1) {
        messageBox(QStringLiteral("错误提示0009"), QStringLiteral("获取收据内容出错！"));
        return;
    }
    const QString old = form.getItemString(row, QStringLiteral("xlh"));
    const QDate rq = form.getItemDate(row, QStringLiteral("rq"));
    if (!rq.isValid()) {
        // No date, no serial: the save refuses the receipt until a date is given.
        setSerialEverywhere(old, QString());
        return;
    }
    const receipts::SerialResult next = receipts::serialAfterDateChange(sqlca, as_jqqz, rq);
    if (!next)
        return;
    setSerialEverywhere(old, next.xlh);
    m_serialAllocated = true;
}

// --- the grid ------------------------------------------------------------------------------------

int w_sj::dw_2_itemchanged(long row, int column, const QString &data)
{
    if (column == m_grid.je) {
        // Every change of an amount, a cleared one too, changes the total.
        post<&w_sj::ue_afteredit>();
    } else if (column == m_grid.sfxm2) {
        const DataStore &items = dw_3->store();
        if (!receipts::isBlank(data) && items.rowCount() > 0) {
            for (long r = 1; r <= items.rowCount(); ++r) {
                const QVariant name = items.getItem(r, QStringLiteral("sfxm2"));
                if (name.isNull() || name.toString() != data)
                    continue;
                if (const Real je = receipts::itemDefaultAmount(realOf(items.getItem(r, QStringLiteral("mrje")))))
                    dw_2->store().setItem(row, m_grid.je, *je);
                break;
            }
        }
        post<&w_sj::ue_afteredit>();
    }
    return 0;
}

void w_sj::dw_2_itemfocuschanged(long row, int column)
{
    receipts::loadCategoryItems(dw_2->store(), sqlca, row, column);
}

void w_sj::ue_afteredit() { ue_jsje(); }

// --- the amounts ---------------------------------------------------------------------------------

void w_sj::ue_jsje()
{
    auto &form = dw_1->store();
    const long row = form.getRow();
    if (row < 1) {
        messageBox(QStringLiteral("错误提示0009"), QStringLiteral("获取收据内容出错！"));
        return;
    }
    // The grid's pending amount counts: it is accepted before the receipt is read.
    dw_2->acceptText();
    const receipts::Receipt receipt = this->receipt();
    is_ylzl = receipt.ylzl;
    is_lx = receipt.lx;
    const receipts::AmountInputs in = receipts::amountInputs(
        receipt, receipts::ReferenceViews{dw_3->store(), dw_8->store(), dw_5->store(), dw_4->store()}, i_axsw);
    const receipts::ReceiptAmounts amounts = receipts::computeReceiptAmounts(in);
    const QString displayOnly = amounts.sharesEditable ? QStringLiteral("no") : QStringLiteral("yes");
    form.modify(QStringLiteral("ybje.Edit.DisplayOnly='%1' grje.Edit.DisplayOnly='%1'").arg(displayOnly));
    uf_setje(amounts.shares.total, amounts.shares.personal);
}

int w_sj::uf_setje(double r_hj, std::optional<double> r_gr)
{
    auto &form = dw_1->store();
    const long row = form.getRow();
    if (row < 1)
        return -1;
    const receipts::RoundedAmounts r = receipts::uf_setje(r_hj, r_gr, i_axsw);
    form.setItem(row, QStringLiteral("ybje"), variantOf(r.ybje));
    form.setItem(row, QStringLiteral("grje"), variantOf(r.grje));
    form.setItem(row, QStringLiteral("yjje"), variantOf(r.yjje));
    setBoxes(r.boxes);
    return 0;
}

void w_sj::setBoxes(const receipts::Numerals &boxes)
{
    m_numerals = boxes;
    dw_1->store().modify(receipts::numeralsAssignment(boxes));
}

void w_sj::showTypedTotal()
{
    auto &form = dw_1->store();
    const long row = form.getRow();
    if (row < 1)
        return;
    const Real total = realOf(form.evaluate(QStringLiteral("compute_3"), row));
    // No total, no numerals to write: the boxes keep the last ones until the shares are whole.
    if (!total)
        return;
    setBoxes(receipts::uf_setje(*total, 0.0, i_axsw).boxes);
}

void w_sj::uf_setxsw(int xsw)
{
    const QString format = quoteValue(receipts::displayFormat(xsw));
    // An item amount shows up to nine places but takes six: the paper form prints no more.
    const QString mask = quoteValue(receipts::itemEditMask(xsw));
    QStringList assignments{QStringLiteral("ybje.Format=%1 ybje.Edit.Format=%1 grje.Format=%1 grje.Edit.Format=%1").arg(format)};
    for (int k = 1; k <= 4; ++k)
        assignments << QStringLiteral("je_%1.Format=%2 je_%1.EditMask.Mask=%3").arg(k).arg(format, mask);
    dw_1->store().modify(assignments.first());
    dw_2->store().modify(assignments.mid(1).join(QLatin1Char(' ')));
}
