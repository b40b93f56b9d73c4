/*
 * Helpers that place, show and find top-level windows; the header's openPopup chains
 * findOpenWindow, bringToFront and showWindow so that a pop-up class keeps one open instance, and
 * showWindow asks WindowCore whether to open maximised and centred.
 */
#include "platform/ui/popups.h"

#include "platform/ui/window_core.h"

#include <QApplication>
#include <QScreen>

namespace platform::ui {

void centerOnScreen(QWidget *window)
{
    QScreen *screen = window->screen();
    // The window's own screen, else the primary one; with neither, the window stays where it is.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize size = window->frameGeometry().size();
    // An 800×600 frame on a 1920×1040 area at (0,0) moves to (560, 220).
    window->move(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2);
}

void bringToFront(QWidget *window)
{
    if (window->isMinimized())
        window->showNormal();
    else if (!window->isVisible())
        window->show();
    window->raise();
    window->activateWindow();
}

QWidget *findOpenWindow(const std::type_info &type)
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        // typeid of the dereferenced widget gives its dynamic class, so a subclass never matches;
        // the first visible match in topLevelWidgets order wins.
        if (window->isVisible() && typeid(*window) == type)
            return window;
    }
    return nullptr;
}

void showWindow(QWidget *window)
{
    // A widget that is not a WindowCore is just shown.
    auto *core = dynamic_cast<WindowCore *>(window);
    if (core && core->opensMaximized()) {
        // Restoring the window gives its design size where it would have opened.
        if (core->opensCentered() && window->isWindow())
            centerOnScreen(window);
        window->showMaximized();
    } else {
        window->show();
    }
}

} // namespace platform::ui
