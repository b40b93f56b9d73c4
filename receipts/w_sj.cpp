#include "receipts/w_sj.h"

#include "platform/dataview/definition.h"
#include "platform/db/link_failure.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/units.h"
#include "receipts/receipt_amounts.h"
#include "receipts/receipt_print.h"
#include "receipts/receipt_save.h"
#include "receipts/serial.h"
#include "receipts/today.h"
#include "receipts/receipt_sheet.h"
#include "utility/globals.h"

#include <QDateTime>
#include <QFont>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QResizeEvent>

#include <utility>

using namespace platform::ui;
using platform::dataview::DataView;
using platform::dataview::DbError;

namespace {

const QString kPrompt = QStringLiteral("操作提示");

} // namespace

w_sj::w_sj() : WorkSheet(QStringLiteral("w_sj"), QStringLiteral("新建医疗收据"), 4110, 3116)
{
    setOpenCentered(true);
    createControls();
    m_grid = receipts::GridColumns::of(dw_2->store());
    wireEvents();
}

void w_sj::createControls()
{
    // Created bottom of the stacking order first, so that each control lies over the ones before.
    cb_1 = commandButton(this, QStringLiteral("cb_1"), QStringLiteral("关闭"), 3118, 2208, 402, 84);
    cb_2 = commandButton(this, QStringLiteral("cb_2"), QStringLiteral("打印"), 2683, 2208, 402, 84);
    cb_3 = commandButton(this, QStringLiteral("cb_3"), QStringLiteral("新建"), 2249, 2208, 402, 84);
    for (QPushButton *b : {cb_1, cb_2, cb_3})
        b->setFont(QFont(QStringLiteral("宋体"), 9));
    ole_config = blankPane(this, QStringLiteral("ole_config"), 55, 68, 297, 120);
    st_1 = shadowPanel(this, QStringLiteral("st_1"), 14, 8, 402, 196);
    dw_1 = dataView(this, QStringLiteral("dw_1"), QStringLiteral("d_sfsj"), 64, 20, 3657, 2140, false);
    dw_2 = dataView(this, QStringLiteral("dw_2"), QStringLiteral("d_retrievesfsjsfxm"), 256, 876, 3269, 548, false);
    formPane = new receipts::FormPane(this, dw_1, dw_2);
    dw_3 = dataView(this, QStringLiteral("dw_3"), QStringLiteral("d_listsfxm"), 617, 1820, 686, 400, false);
    dw_4 = dataView(this, QStringLiteral("dw_4"), QStringLiteral("d_retrieveks"), 1010, 2000, 686, 400, false);
    dw_5 = dataView(this, QStringLiteral("dw_5"), QStringLiteral("d_retrievebxbl"), 494, 528, 686, 400, false);
    dw_6 = dataView(this, QStringLiteral("dw_6"), QStringLiteral("d_listsfsjxm"), 338, 1572, 1486, 628, false);
    dw_7 = dataView(this, QStringLiteral("dw_7"), QStringLiteral("d_printsjmk"), 1664, 1632, 686, 400, true);
    dw_8 = dataView(this, QStringLiteral("dw_8"), QStringLiteral("d_listsfxmbxbl"), 165, 344, 686, 400, false);
    ole_bottomson = blankPane(this, QStringLiteral("ole_bottomson"), 9, 2196, 2139, 140);
    for (DataView *hidden : {dw_3, dw_4, dw_5, dw_6, dw_7, dw_8})
        hidden->hide();
    for (QPushButton *b : {cb_3, cb_2, cb_1})
        b->raise();
}

void w_sj::wireEvents()
{
    connect(cb_3, &QPushButton::clicked, this, guard(QStringLiteral("cb_3"), QStringLiteral("clicked"), [this] { clickNew(); }));
    connect(cb_2, &QPushButton::clicked, this, guard(QStringLiteral("cb_2"), QStringLiteral("clicked"), [this] { clickPrint(); }));
    connect(cb_1, &QPushButton::clicked, this, guard(QStringLiteral("cb_1"), QStringLiteral("clicked"), [this] { close(); }));

    receipts::showReceiptViews(*dw_1, *dw_2);
    dw_1->itemChanged = [this](long row, int column, const QString &data) { return dw_1_itemchanged(row, column, data); };
    dw_1->itemError = [this](long, int column, const QString &) {
        const QString name = dw_1->store().columnName(column);
        if (name == QLatin1String("zyrq") || name == QLatin1String("cyrq"))
            return 3;
        if (name == QLatin1String("xlh") && std::exchange(m_serialRefused, false))
            return 3;  // its message was shown by the serial check
        messageBox(kPrompt, QStringLiteral("您输入的值无效！"));
        return 1;
    };
    dw_1->store().dbErrorHandler = [](const DbError &e) {
        // A duplicate serial is the save's to handle: it renumbers, or names the typed serial.
        if (sqlca.isUniqueViolation())
            return 1;
        messageBox(QStringLiteral("错误提示0001"), QStringLiteral("dw_1更新收费单据出错：") + e.text, StopSign);
        return 1;
    };
    dw_2->itemChanged = [this](long row, int column, const QString &data) { return dw_2_itemchanged(row, column, data); };
    dw_2->itemError = [](long, int, const QString &) {
        messageBox(kPrompt, QStringLiteral("您输入的值无效！"));
        return 1;
    };
    dw_2->itemFocusChanged = [this](long row, int column) { dw_2_itemfocuschanged(row, column); };
    // The item list is read before the slot's editor is built, so that it opens on its category.
    dw_2->rowFocusChanging = [this](long, long next) {
        dw_2_itemfocuschanged(next, m_grid.sfxm2);
        return 0;
    };
    // A view that loses the focus gives up its pending edit, so that its item-changed handling
    // (and what that posts) has run before a button, the other view or a menu reads the receipt.
    dw_1->loseFocus = [this] { dw_1->acceptText(); };
    dw_2->loseFocus = [this] { dw_2->acceptText(); };
    // Tab runs from the form into the grid and on to the buttons: 打印, 关闭, 新建.
    setTabOrder(dw_1, dw_2);
    setTabOrder(dw_2, cb_2);
    setTabOrder(cb_2, cb_1);
    setTabOrder(cb_1, cb_3);
    dw_6->store().dbErrorHandler = [](const DbError &e) {
        messageBox(QStringLiteral("错误提示0001"),
                   QStringLiteral("dw_6更新收费单据收费项目出错：")
                       + platform::db::failureDetail(e.sqlState, e.text, e.sql.isEmpty() ? e.text : e.sql),
                   StopSign);
        return 1;
    };
}

void w_sj::open() { startOpening(); }

bool w_sj::closeQuery()
{
    // A value the form or the grid refuses keeps its field, as everywhere else; its message says why.
    if (!acceptPending())
        return true;
    return WorkSheet::closeQuery();
}

// The receipt on screen made whole before a command reads it: the pending edit of the form and of
// the grid accepted, and every event their handling posted (the recomputation, the numerals of a
// typed share) run. False when a view refuses its text; the focus is then back in that field.
bool w_sj::acceptPending()
{
    for (DataView *dw : {dw_1, dw_2})
        if (dw->isEnabled() && dw->acceptText() != 1)
            return false;
    runPosted();
    return true;
}

void w_sj::layoutControls(QSize units)
{
    receipts::placeSheet({st_1, formPane, {cb_1, cb_2, cb_3}, ole_bottomson}, units);
}

void w_sj::ue_opened()
{
    dw_3->setTransaction(&sqlca);
    dw_3->retrieve();
    dw_4->setTransaction(&sqlca);
    dw_5->setTransaction(&sqlca);
    dw_8->setTransaction(&sqlca);
    dw_8->retrieve();
    dw_1->store().modify(QStringLiteral("xlh.Edit.DisplayOnly='%1' rq.Edit.DisplayOnly='%2'")
                             .arg(ai_iflxh == 1 ? QStringLiteral("no") : QStringLiteral("yes"),
                                  ai_ifrq == 1 ? QStringLiteral("no") : QStringLiteral("yes")));
    // A text field takes no more GBK bytes than its column holds, so that a long name is cut
    // while it is typed instead of failing the save on one engine and being stored whole on the
    // other. The typed serial keeps its own message for a serial that is too long.
    QStringList limits;
    for (const auto &c : dw_1->store().definition().columns)
        if (c.type == platform::dataview::ColType::Char && c.length > 0
            && c.editStyle() == platform::dataview::EditStyle::Edit && c.name != QLatin1String("xlh"))
            limits << QStringLiteral("%1.Edit.Limit=%2").arg(c.name).arg(c.length);
    dw_1->store().modify(limits.join(QLatin1Char(' ')));
    ue_new();
    // The cashier starts typing at once: the focus is in the form's first field.
    dw_1->setFocus();
}

void w_sj::ue_new()
{
    // A receipt whose save had an unknown outcome is given up with the form: the cashier was told
    // how to find it.
    m_saveUnknown = false;
    m_unknownSave = {};
    auto &form = dw_1->store();
    dw_1->setTransaction(&sqlca);
    dw_1->retrieve({QString()});
    form.reset();
    const long row = form.insertRow(0);
    form.setRow(row);
    // Each receipt is entered from its first field.
    dw_1->setColumn(QStringLiteral("xm"));
    // Each list read afresh for each receipt, once: asking for the child first would fill it from
    // the database only for the retrieval to read it again.
    receipts::readFormLists(form);
    for (DataView *dw : {dw_2, dw_6}) {
        dw->setTransaction(&sqlca);
        dw->retrieve({QString()});
        dw->store().reset();
    }
    uf_setje(0, 0.0);
    // The print form starts from its definition: no text of the last receipt stays on it.
    dw_7->setDataObject(QStringLiteral("d_printsjmk"));
    dw_7->setTransaction(&sqlca);
    dw_7->retrieve({QString()});
    dw_7->store().reset();
    dw_7->store().setRow(dw_7->store().insertRow(0));

    const QString s = uf_getxlh();
    if (s.isNull() || s.trimmed().isEmpty()) {
        messageBox(QStringLiteral("错误提示"), QStringLiteral("获取系列号出错！"));
        return;
    }
    m_serialAllocated = true;
    // Dated by the day it is written, as its serial is, even after midnight.
    receipts::writeNewReceiptDefaults(form, row, {ai_mrlx == 0, receipts::today(), s_ausername, s_adwmc, s_ayylx});
    auto &grid = dw_2->store();
    for (int i = 0; i < receipts::kSlots; ++i)
        grid.insertRow(0);
    receipts::applySerial(form, &grid, QString(), s);
    dw_2->setRow(1);
    dw_2_itemfocuschanged(1, m_grid.sfxm2);
    uf_setxsw(i_axsw);
}

QString w_sj::uf_getxlh() { return receipts::uf_getxlh(sqlca, as_jqqz, receipts::today()).xlh; }

QString w_sj::uf_getxlhday(const QDate &d_date) { return receipts::uf_getxlhday(sqlca, d_date).xlh; }

void w_sj::clickNew()
{
    if (!acceptPending())
        return;
    if (messageBox(kPrompt, QStringLiteral("您确定要新建收据吗？"), Question, YesNo, 1) != 1)
        return;
    dw_1->setEnabled(true);
    dw_2->setEnabled(true);
    ue_new();
    dw_1->setFocus();
}

void w_sj::ue_setxlh(const QString &xlh)
{
    // A typed serial goes into the form trimmed, as it was checked.
    if (dw_1->store().rowCount() >= 1)
        dw_1->store().setItem(1, QStringLiteral("xlh"), xlh);
}

receipts::Receipt w_sj::receipt() const { return receipts::readReceipt(dw_1->store(), &dw_2->store(), m_numerals); }

QString w_sj::formText(const QString &object) const
{
    return dw_1->store().describe(object + QStringLiteral(".Text"));
}

QString w_sj::printText(const QString &object) const
{
    return dw_7->store().describe(object + QStringLiteral(".Text"));
}
