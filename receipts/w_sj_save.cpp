// The receipt window's save: checks, the print form filled, the item rows, the one transaction.
#include "receipts/w_sj.h"

#include "platform/ui/dialogs.h"
#include "receipts/receipt_print.h"
#include "receipts/receipt_save.h"
#include "utility/globals.h"

using namespace platform::ui;
using platform::dataview::DataStore;

namespace {

const QString kPrompt = QStringLiteral("操作提示");

} // namespace

int w_sj::uf_savedata()
{
    if (dw_1->acceptText() != 1)
        return -1;
    // What the accepted value posted (the numerals of a typed share) runs before anything is read.
    runPosted();
    // A share that held more decimals than it shows changes the total: its numerals follow.
    if (receipts::roundFormAmounts(dw_1->store()))
        showTypedTotal();
    receipts::Receipt f = receipt();
    auto focusOn = [this](const QString &target) {
        if (target.isNull())
            return;
        if (target == QLatin1String("*grid")) {
            dw_2->setFocus();
            return;
        }
        if (!target.isEmpty())
            dw_1->setColumn(target);
        dw_1->setFocus();
    };
    const auto ask = [](const QString &text) {
        return messageBox(kPrompt, text, Question, YesNo, 1) == 1;
    };
    if (const auto failure = receipts::checkReceipt(f, ask)) {
        if (!failure->text.isEmpty())
            messageBox(failure->title, failure->text);
        focusOn(failure->focus);
        return -1;
    }

    DataStore &print = dw_7->store();
    const receipts::PrintFill fill{s_adwmc};
    if (!receipts::fillPrintForm(print, f, fill)) {
        messageBox(QStringLiteral("错误提示0144"), QStringLiteral("设置收据打印内容出错！"));
        focusOn(QStringLiteral(""));
        return -1;
    }
    const QVector<receipts::ItemSlot> filled = receipts::storedSlots(f);
    receipts::fillPrintSlots(print, f, filled, fill);

    DataStore &items = dw_6->store();
    if (!receipts::fillItemRows(items, filled)) {
        messageBox(QStringLiteral("错误提示0258"), QStringLiteral("增加收费项目出错！"));
        return -1;
    }
    if (items.rowCount() == 0) {
        messageBox(kPrompt, QStringLiteral("你输入的收费项目无效！"));
        focusOn(QStringLiteral("*grid"));
        return -1;
    }
    if (const QString twice = receipts::firstDuplicate(filled); !twice.isNull()) {
        messageBox(kPrompt, QStringLiteral("你输入的收费项目“") + twice + QStringLiteral("”存在重复！"));
        focusOn(QStringLiteral("*grid"));
        return -1;
    }

    const receipts::WriteResult written =
        receipts::writeReceipt(sqlca, f, dw_1->store(), items, as_jqqz, m_serialAllocated, &dw_2->store(), &print);
    switch (written.outcome) {
    case receipts::WriteOutcome::Stored:
        return 0;
    case receipts::WriteOutcome::SerialTaken:
        messageBox(QStringLiteral("错误提示"), QStringLiteral("该业务流水号已经存在！"));
        focusOn(QStringLiteral("xlh"));
        break;
    case receipts::WriteOutcome::NoFreeSerial:
        messageBox(QStringLiteral("错误提示"), QStringLiteral("获取系列号出错！"));
        break;
    case receipts::WriteOutcome::Failed:
        if (written.outcomeUnknown) {
            // Stored or not, only the server knows: the receipt is kept as it went, locked, until
            // the server can be asked. Storing it again now could store it twice.
            m_saveUnknown = true;
            m_unknownSave = written.unresolved;
            dw_1->setEnabled(false);
            dw_2->setEnabled(false);
            tellUnknownSave(written.error);
            items.reset();
            return -1;
        }
        // A run of duplicates longer than the tries was kept silent by the form's handler, and a
        // refused COMMIT reaches no handler: the cashier must hear of every receipt not stored.
        if (written.serialsExhausted)
            messageBox(QStringLiteral("错误提示0001"), QStringLiteral("dw_1更新收费单据出错：") + written.error, StopSign);
        else if (written.commitRefused)
            messageBox(QStringLiteral("错误提示0001"), QStringLiteral("保存收费单据出错：") + written.error, StopSign);
        break;
    }
    items.reset();
    return -1;
}

void w_sj::tellUnknownSave(const QString &error)
{
    // The engine's words after the program's own: the reason is said here in the cashier's terms,
    // in place of the transaction's (or of the failure to reach the server again).
    const QString said = QStringLiteral("数据库的说明：");
    const qsizetype at = error.lastIndexOf(said);
    const QString engine = at < 0 ? error : error.mid(at + said.size());
    const QString serial = dw_1->store().getItemString(1, QStringLiteral("xlh"));
    messageBox(QStringLiteral("错误提示0001"),
               QStringLiteral("无法确认收费单据（序列号 %1）是否已经保存：提交时与数据库服务器的连接中断，程序无法向服务器查明。\n"
                              "这张收据已锁定，不会重复保存：网络恢复后再按“打印”，程序会先查明，已经保存就直接打印，没有保存才保存并打印。"
                              "也可以在“收据管理”中按序列号查找。\n数据库的说明：")
                       .arg(serial)
                   + engine,
               StopSign);
}

bool w_sj::settleUnknownSave()
{
    switch (sqlca.fateOf(m_unknownSave)) {
    case platform::db::CommitFate::Committed:
        m_saveUnknown = false;
        dw_1->store().resetUpdate();
        return true;
    case platform::db::CommitFate::RolledBack:
        m_saveUnknown = false;
        dw_1->setEnabled(true);
        dw_2->setEnabled(true);
        return true;
    case platform::db::CommitFate::Unknown:
        break;
    }
    tellUnknownSave(sqlca.SQLErrText);
    return false;
}
