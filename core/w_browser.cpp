#include "core/w_browser.h"

#include "platform/browser/browser_pane.h"
#include "platform/ui/controls.h"

w_browser::w_browser() : Window(QStringLiteral("w_browser"))
{
    setWindowTitle(QStringLiteral("Untitled"));
    setDesignSize(3566, 1648);
    setOpenCentered(true);
    ole_title = new platform::browser::BrowserPane(QStringLiteral("ole_title"), this);
    platform::ui::place(ole_title, 279, 324, 2053, 240);
    ole_title->raise();
}
