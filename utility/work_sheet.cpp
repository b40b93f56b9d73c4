/*
 * Builds the frame's work sheets on platform::ui::Window. startOpening arms the timer and posts
 * ue_opened. Each resize passes the new size, in layout units, to layoutControls.
 */
#include "utility/work_sheet.h"

#include "platform/ui/dialogs.h"
#include "platform/ui/units.h"

#include <QMdiSubWindow>
#include <QResizeEvent>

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
    // Yes (1) returns false, which lets the close go on; No returns true.
    return platform::ui::messageBox(QStringLiteral("操作提示"), QStringLiteral("您确定要关闭当前窗口吗？"),
                                    platform::ui::Question, platform::ui::YesNo, 1) != 1;
}

void WorkSheet::startOpening()
{
    startTimer(10000);
    post<&WorkSheet::ue_opened>();
}

void WorkSheet::resizeEvent(QResizeEvent *event)
{
    Window::resizeEvent(event);
    // A minimised sheet in the MDI area skips layout, so its controls keep their last places.
    if (QMdiSubWindow *sub = subWindow(); sub && sub->isMinimized())
        return;
    layoutControls(platform::ui::pixelsToUnits(event->size()));
}

} // namespace utility
