#include "core/database_init.h"

#include "core/login.h"
#include "platform/ui/dialogs.h"
#include "receipts/receipt_save.h"
#include "utility/globals.h"

using platform::ui::messageBox;

namespace {

// The failure path of every step: keep the driver's text, undo everything, tell the user.
void fail()
{
    s_asqlerrtext = sqlca.SQLErrText;
    sqlca.rollback();
    messageBox(QStringLiteral("错误提示0017"), QStringLiteral("初始化数据库出错：") + s_asqlerrtext, platform::ui::StopSign);
}

} // namespace

void initialiseDatabase()
{
    if (!gf_checkadmin())
        return;
    if (messageBox(QStringLiteral("操作提示"), QStringLiteral("初始化数据库将清除所有收费收据记录，您确定要继续吗？"),
                   platform::ui::Question, platform::ui::YesNo, 1) != 1)
        return;
    // The question may have waited long enough for the right to be revoked meanwhile.
    if (!core::checkAdministratorRight())
        return;
    sqlca.execute(QStringLiteral("delete from sfsj"));
    if (sqlca.SQLCode != 0)
        return fail();
    sqlca.execute(QStringLiteral("delete from sjsfxm"));
    if (sqlca.SQLCode != 0)
        return fail();
    // The receipt browsers of the other workstations read their lists anew.
    receipts::announceReceiptsCleared(sqlca);
    // A commit that fails has stored nothing: it is reported like the deletions, never as success.
    sqlca.commit();
    if (sqlca.SQLCode != 0)
        return fail();
    messageBox(QStringLiteral("操作提示"), QStringLiteral("您已成功初始化数据库！"));
}
