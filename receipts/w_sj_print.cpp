// The receipt window's Print button: store the receipt once, lock it, print it; print it again
// while it stays locked.
#include "receipts/w_sj.h"

#include "platform/ui/dialogs.h"
#include "receipts/receipt_print.h"

using namespace platform::ui;

void w_sj::clickPrint()
{
    const QString prompt = QStringLiteral("操作提示");
    // The question is asked over the figures that will be stored and printed.
    if (!acceptPending())
        return;
    if (messageBox(prompt, QStringLiteral("您确定要打印票据吗？"), Question, YesNo, 1) != 1)
        return;
    if (m_saveUnknown && !settleUnknownSave())
        return;
    if (dw_1->isEnabled() && dw_2->isEnabled()) {
        if (uf_savedata() != 0)
            return;
        dw_1->setEnabled(false);
        dw_2->setEnabled(false);
    }
    const receipts::PrintOutcome outcome = receipts::printReceipt(dw_7->store(), receipts::receiptPrintSettings());
    if (!outcome.printed) {
        // The receipt is stored and stays locked: pressing Print again prints the same one.
        messageBox(QStringLiteral("错误提示"),
                   QStringLiteral("打印票据出错：%1\n收据已保存，检查打印机后可再次打印。").arg(outcome.error), StopSign);
        return;
    }
    messageBox(prompt, QStringLiteral("已完成打印操作！"));
}
