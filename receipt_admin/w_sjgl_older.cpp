// The older entry functions the browser still carries. The form and the grid stay disabled, so
// nothing in the running program reaches them; they are kept working, and where they do what
// the entry window does they call its code. What is theirs alone: the dispatch on the charge
// category and the visit type, the ordinary-charge functions that set both shares to 0, an
// amount writer without rounding, a serial without prefix and the save with its own print form.
#include "receipt_admin/w_sjgl.h"

#include "platform/dataview/definition.h"
#include "platform/dataview/format.h"
#include "platform/db/link_failure.h"
#include "platform/ui/dialogs.h"
#include "receipts/receipt_amounts.h"
#include "receipts/receipt_print.h"
#include "receipts/receipt_save.h"
#include "receipts/serial.h"
#include "receipts/today.h"
#include "utility/globals.h"

using namespace platform::ui;
using platform::dataview::DataStore;

namespace {

const QString kPrompt = QStringLiteral("操作提示");
// The unit the older print form names; the entry window prints the configured one instead.
const QString kFixedUnit = QStringLiteral("医疗收费单位");

} // namespace

void w_sjgl::wireOlderEvents()
{
    m_itemRows->dbErrorHandler = [](const platform::dataview::DbError &e) {
        messageBox(QStringLiteral("错误提示0001"),
                   QStringLiteral("更新收费单据收费项目出错：") + platform::db::failureDetail(e.sqlState, e.text, e.sql), StopSign);
        return 1;
    };
    dw_1->itemChanged = [this](long, int column, const QString &data) {
        const QString name = dw_1->store().columnName(column);
        if (name == QLatin1String("ylzl") || name == QLatin1String("lx"))
            post<&w_sjgl::ue_jsje>();
        if (name == QLatin1String("lx"))
            post<&w_sjgl::ue_changezy>(data);
        return 0;
    };
    const auto refuse = [](long, int, const QString &) {
        messageBox(kPrompt, QStringLiteral("您输入的值无效！"));
        return 1;
    };
    dw_1->itemError = refuse;
    dw_2->itemError = refuse;
    dw_2->itemFocusChanged = [this](long row, int column) {
        receipts::loadCategoryItems(dw_2->store(), sqlca, row, column);
    };
    dw_2->itemChanged = [this](long, int column, const QString &data) {
        if (dw_2->store().columnName(column) == QLatin1String("je") && !data.trimmed().isEmpty())
            post<&w_sjgl::ue_afteredit>();
        return 0;
    };
}

void w_sjgl::ue_afteredit() { trigger<&w_sjgl::ue_jsje>(); }

// The inpatient-number rule is the entry window's, run after the new visit type is in.
void w_sjgl::ue_changezy(const QString &lx) { receipts::applyVisitType(dw_1->store(), lx); }

void w_sjgl::ue_jsje()
{
    const auto &form = dw_1->store();
    const long row = form.getRow();
    if (row < 1) {
        messageBox(QStringLiteral("错误提示0009"), QStringLiteral("获取收据内容出错！"));
        return;
    }
    const QString ylzl = form.getItemString(row, QStringLiteral("ylzl"));
    const QString lx = form.getItemString(row, QStringLiteral("lx"));
    const bool outpatient = lx == as_mz || lx == as_jz;
    const bool inpatient = lx == as_zy;
    if (ylzl == as_ptsf) {
        if (outpatient)
            uf_jsjeptmz();
        else if (inpatient)
            uf_jsjeptzy();
    } else if (ylzl == as_hzyl) {
        if (outpatient)
            uf_jsjehzmz();
        else if (inpatient)
            uf_jsjehzzy();
    }
}

int w_sjgl::uf_jsjeptmz()
{
    double total = 0;
    double personal = 0;
    uf_jehz(total, personal);
    total += personal;
    uf_setje(total, 0, total);
    return 0;
}

int w_sjgl::uf_jsjeptzy() { return uf_jsjeptmz(); }

int w_sjgl::uf_jsjehzmz() { return 0; }

int w_sjgl::uf_jsjehzzy() { return 0; }

int w_sjgl::uf_jehz(double &, double &) { return 0; }

int w_sjgl::uf_setje(double r_hj, double r_yb, double r_gr)
{
    auto &form = dw_1->store();
    const long row = form.getRow();
    if (row < 1)
        return -1;
    form.setItem(row, QStringLiteral("ybje"), r_yb);
    form.setItem(row, QStringLiteral("grje"), r_gr);
    setBoxes(receipts::numeralsOf(r_hj));
    return 0;
}

QString w_sjgl::uf_getxlh() { return receipts::uf_getxlhday(sqlca, receipts::today()).xlh; }

QString w_sjgl::printText(const QString &object) const
{
    return dw_7->store().describe(object + QStringLiteral(".Text"));
}

int w_sjgl::uf_savedata()
{
    if (dw_1->acceptText() != 1)
        return -1;
    DataStore &form = dw_1->store();
    const long row = form.getRow();
    if (row < 1) {
        messageBox(QStringLiteral("错误提示0009"), QStringLiteral("获取当前收据内容出错！"));
        return -1;
    }
    // The entry window's checks without the two this save never had: the question about a blank
    // social-security number under "合作医疗" and the check of the sex.
    // The older form shows its numerals as its own texts.
    receipts::Receipt f = receipts::readReceipt(form, &dw_2->store(), receipts::numeralsShown(form), row);
    const receipts::Receipt shown = f;
    f.ylzl.clear();
    f.xb = QStringLiteral("-");
    const auto ask = [](const QString &text) { return messageBox(kPrompt, text, Question, YesNo, 1) == 1; };
    if (const auto failure = receipts::checkReceipt(f, ask)) {
        if (!failure->text.isEmpty())
            messageBox(failure->title, failure->text);
        if (!failure->focus.isNull()) {
            if (!failure->focus.isEmpty())
                dw_1->setColumn(failure->focus);
            dw_1->setFocus();
        }
        return -1;
    }

    DataStore &print = dw_7->store();
    const receipts::PrintFill older{kFixedUnit, false, true};
    if (!receipts::fillPrintForm(print, shown, older)) {
        messageBox(QStringLiteral("错误提示0144"), QStringLiteral("设置收据打印内容出错！"));
        dw_1->setFocus();
        return -1;
    }

    // The receipt row goes first; each failure from here on rolls the whole receipt back, and the
    // rows stay unsaved so that a later call writes them all again.
    receipts::writeReceiptRow(shown, form, row);
    if (form.update(true, false) != 1) {
        receipts::endWrite(sqlca, false, {});
        return -1;
    }
    const DataStore &grid = dw_2->store();
    if (grid.rowCount() != receipts::kSlots) {
        receipts::endWrite(sqlca, false, {});
        messageBox(QStringLiteral("错误提示0130"), QStringLiteral("获取单据明细收费项目数据出错！"));
        return -1;
    }
    receipts::fillPrintSlots(print, shown, {}, older);
    const QVector<receipts::ItemSlot> filled = receipts::storedSlots(shown);
    // Two lines of one item would be refused by the table's key only after the receipt row.
    if (const QString twice = receipts::firstDuplicate(filled); !twice.isNull()) {
        receipts::endWrite(sqlca, false, {});
        messageBox(kPrompt, QStringLiteral("你输入的收费项目“") + twice + QStringLiteral("”存在重复！"));
        dw_2->setFocus();
        return -1;
    }
    DataStore &items = *m_itemRows;
    if (!receipts::fillItemRows(items, filled)) {
        receipts::endWrite(sqlca, false, {});
        items.reset();
        return -1;
    }
    const receipts::WriteEnd end = receipts::endWrite(sqlca, items.update(true, false) == 1, {&form});
    items.reset();
    if (end.commitRefused || end.outcomeUnknown)
        messageBox(QStringLiteral("错误提示0001"), QStringLiteral("更新收费单据出错：") + end.error, StopSign);
    return end.stored ? 0 : -1;
}
