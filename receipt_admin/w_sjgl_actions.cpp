// The browser's buttons: navigation, the void button and the search.
#include "receipt_admin/w_sjgl.h"

#include "core/login.h"
#include "platform/ui/announcement.h"
#include "platform/ui/dialogs.h"
#include "receipt_admin/w_cxtj2.h"
#include "receipts/receipt_amounts.h"
#include "receipts/receipt_save.h"
#include "utility/globals.h"

#include <QPushButton>

using namespace platform::ui;

namespace {

const QString kPrompt = QStringLiteral("操作提示");
const QString kVoided = QStringLiteral("是");

} // namespace

void w_sjgl::clickFirst()
{
    auto &list = dw_8->store();
    if (list.getRow() < 1)
        return;
    list.setRow(1);
    uf_setdisplay();
    uf_ifzf();
}

void w_sjgl::clickPrevious()
{
    auto &list = dw_8->store();
    if (list.rowCount() < 1 || list.getRow() < 1)
        return;
    if (list.getRow() == 1) {
        messageBox(kPrompt, QStringLiteral("这已是首页！"));
        return;
    }
    list.setRow(list.getRow() - 1);
    uf_setdisplay();
    uf_ifzf();
}

void w_sjgl::clickNext()
{
    auto &list = dw_8->store();
    if (list.rowCount() < 1 || list.getRow() < 1)
        return;
    if (list.getRow() >= list.rowCount()) {
        messageBox(kPrompt, QStringLiteral("这已是最后一页！"));
        return;
    }
    list.setRow(list.getRow() + 1);
    uf_setdisplay();
    uf_ifzf();
}

void w_sjgl::clickLast()
{
    auto &list = dw_8->store();
    if (list.rowCount() < 1)
        return;
    list.setRow(list.rowCount());
    uf_setdisplay();
    uf_ifzf();
}

void w_sjgl::clickVoid()
{
    auto &form = dw_1->store();
    const long row = form.getRow();
    const QString xlh = row >= 1 ? form.getItemString(row, QStringLiteral("xlh")) : QString();
    if (row < 1 || receipts::isBlank(xlh)) {
        messageBox(QStringLiteral("错误提示"), QStringLiteral("获取凭证内容错误！"));
        return;
    }
    const bool wasVoided = form.getItemString(row, QStringLiteral("zf")) == kVoided;
    const QString question = wasVoided ? QStringLiteral("您确定要对当前收据进行作取消废处理吗？")
                                       : QStringLiteral("您确定要对当前收据进行作废处理吗？");
    // The box shows the question as written, about the receipt on screen; a screen reader, which
    // does not see which that is, hears its serial with it.
    MessageRequest ask{kPrompt, question, Question, YesNo, 1};
    ask.spoken = question + QStringLiteral(" 业务流水号 ") + xlh;
    if (messageBox(ask) != 1)
        return;
    // Only an administrator voids, and a right revoked since the window opened counts now.
    if (!core::checkAdministratorRight())
        return;
    const receipts::WriteEnd end = receipts::voidReceipt(sqlca, form, row, !wasVoided);
    if (end.commitRefused || end.outcomeUnknown) {
        // The write went out but did not last, or whether it lasted cannot be found out now: the
        // same report as a refused write, with what is known.
        messageBox(QStringLiteral("错误提示0001"), QStringLiteral("更新收费单据出错：") + end.error, StopSign);
    }
    // Not known to be stored: the form keeps the flag as changed, with its stamp, and the caption
    // its text: the next click starts from the flag the form holds, and showing the receipt again
    // shows the stored one.
    if (!end.stored)
        return;
    messageBox(kPrompt, wasVoided ? QStringLiteral("您已成功完成收据的取消作废操作！")
                                  : QStringLiteral("您已成功完成收据的作废操作！"));
    uf_ifzf();
}

void w_sjgl::clickSearch()
{
    const QVariant result = openResponse<w_cxtj2>();
    if (result.metaType() != QMetaType::fromType<receipt_admin::st_cxtj>())
        return;
    search(result.value<receipt_admin::st_cxtj>());
}

void w_sjgl::search(const receipt_admin::st_cxtj &criteria)
{
    auto &list = dw_8->store();
    // The list must hold every receipt stored until now; reading a million of them again for
    // each search is what catching up avoids.
    const receipt_admin::CaughtUp caught = receipt_admin::catchUp(list);
    if (caught == receipt_admin::CaughtUp::No) {
        receipt_admin::listenForStoredReceipts(list);
        // A list that could not be read has been told of in its box: nothing more is said.
        if (dw_8->retrieve() < 0)
            return;
    }
    if (list.rowCount() < 1) {
        tellNothingFound();
        return;
    }
    // Until something is found and shown, the cursor stays on the receipt the user sees, so the
    // next page button moves from there; without one it starts from the top, as after a read.
    const long shownRow = rowOfShown();
    list.setRow(shownRow > 0 ? shownRow : 1);
    long found = receipt_admin::findReceipt(list, criteria);
    // Nothing found in a list brought up to date by word: a receipt stored without one (by
    // another program, or a workstation of an earlier build) is looked for by the count as well.
    if (found < 1 && caught == receipt_admin::CaughtUp::ByWord) {
        if (!receipt_admin::catchUpByCount(list) && dw_8->retrieve() < 0)
            return;
        const long shownAgain = rowOfShown();
        list.setRow(shownAgain > 0 ? shownAgain : 1);
        found = receipt_admin::findReceipt(list, criteria);
    }
    if (found < 1) {
        tellNothingFound();
        return;
    }
    const QString before = m_shown;
    list.setRow(found);
    if (uf_setdisplay() == -1) {
        // A receipt no longer stored gives back the one shown before; a database that could not
        // be read has been told once, and is not asked again for it.
        if (shownRow > 0 && sqlca.SQLCode != platform::db::Failure) {
            list.setRow(shownRow);
            showReceipt(before);
        }
    }
    uf_ifzf();
}

void w_sjgl::tellNothingFound()
{
    // The window shows no message and keeps the receipt it showed: a sighted administrator sees
    // that nothing changed, and which receipt is still there; a screen reader is told both.
    QString message = QStringLiteral("没有找到符合条件的收据");
    if (!m_shown.isEmpty())
        message += QStringLiteral("，仍显示业务流水号 ") + m_shown;
    platform::ui::announce(this, message);
}
