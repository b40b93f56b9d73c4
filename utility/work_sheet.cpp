#include "utility/work_sheet.h"

#include "platform/ui/dialogs.h"

namespace utility {

WorkSheet::WorkSheet(const QString &name, const QString &title, int designWidth, int designHeight)
    : Window(name)
{
    setWindowTitle(title);
    setDesignSize(designWidth, designHeight);
    setOpenMaximized(true);
}

bool WorkSheet::closeQuery()
{
    return platform::ui::messageBox(QStringLiteral("操作提示"), QStringLiteral("您确定要关闭当前窗口吗？"),
                                    platform::ui::Question, platform::ui::YesNo, 1) != 1;
}

} // namespace utility
