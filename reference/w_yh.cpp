#include "reference/w_yh.h"

#include "platform/ui/dialogs.h"
#include "reference/administrators.h"
#include "reference/receipt_room.h"
#include "reference/settings_windows.h"
#include "utility/globals.h"
#include "utility/password.h"

namespace {
const QString kPassword = QStringLiteral("mm");

// The database refused a step of the save: its text, and the save stops.
int refused()
{
    platform::ui::messageBox(QStringLiteral("错误提示0001"), sqlca.SQLErrText, platform::ui::StopSign);
    return -1;
}

} // namespace

w_yh::w_yh() : w_dataeditsimp(QStringLiteral("w_yh"))
{
    setWindowTitle(QStringLiteral("用户设置"));
    is_listdwname = QStringLiteral("d_listyh");
    is_editdwname = QStringLiteral("d_edityh");
    administratorOnly(*this);
}

void w_yh::wf_editloaded()
{
    ib_typed = false;
    is_typed.clear();
}

int w_yh::ue_itemchanged(long row, int column, const QString &text)
{
    const QString changed = dw_1->store().columnName(column);
    if (changed == kPassword)
        ib_typed = true;
    // The user's name is the cashier of the receipts the user writes, and an auditor to choose.
    else if (changed == QLatin1String("yhmc"))
        tellIfCutOnReceipt(dw_1->columnCaption(column), text, {QStringLiteral("sfy"), QStringLiteral("shy")});
    return w_dataeditsimp::ue_itemchanged(row, column, text);
}

int w_yh::wf_beforeupdate()
{
    if (!ib_typed)
        return 1;
    auto &store = dw_1->store();
    const long row = dw_1->getRow();
    const QString typed = store.getItemString(row, kPassword);
    // An empty entry is stored empty: the user then has no password.
    if (!typed.isEmpty()) {
        const QString digest = utility::digestPassword(typed);
        if (digest.isEmpty()) {
            platform::ui::messageBox(QStringLiteral("错误提示0001"), QStringLiteral("无法生成密码摘要，数据未保存！"),
                                     platform::ui::StopSign);
            return -1;
        }
        is_typed = typed;
        store.setItem(row, kPassword, digest);
    }
    ib_typed = false;
    return 1;
}

int w_yh::wf_beforewrite()
{
    return reference::takeUsers(sqlca) == 0 ? 1 : refused();
}

int w_yh::wf_beforecommit()
{
    const long left = reference::administratorsLeft(sqlca);
    if (left < 0)
        return refused();
    if (left < 1) {
        platform::ui::messageBox(QStringLiteral("操作提示"), QStringLiteral("至少要保留一个具有管理员权限的用户！"),
                                 platform::ui::Exclamation);
        return -1;
    }
    return 1;
}

void w_yh::ue_save()
{
    w_dataeditsimp::ue_save();
    auto &store = dw_1->store();
    const long row = dw_1->getRow();
    if (row < 1 || !ib_ifedit || store.dataObject() != is_editdwname)
        return;
    if (store.modifiedCount() == 0) {
        // Stored (or nothing to store): the form lets go of the digest, as if the row had just
        // been read.
        if (!store.getItem(row, kPassword).isNull()) {
            store.setItem(row, kPassword, QVariant());
            store.resetUpdate();
        }
        is_typed.clear();
    } else if (!is_typed.isNull()) {
        // Not stored: the typed password goes back in its place, so a retry digests the
        // password and never the digest.
        store.setItem(row, kPassword, is_typed);
        is_typed.clear();
        ib_typed = true;
    }
}
