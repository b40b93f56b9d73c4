#pragma once

#include <QWidget>

#include <typeinfo>
#include <utility>

namespace platform::ui {

// Moves a window so that it sits in the middle of its screen's available area.
void centerOnScreen(QWidget *window);

// Shows a window that may be hidden or minimised, raises it and gives it the focus.
void bringToFront(QWidget *window);

// The visible top-level window of exactly this class (not a subclass), or nullptr.
QWidget *findOpenWindow(const std::type_info &type);

// Shows a new window as its description asks: maximised, or at its own size (a WindowCore
// centres itself when it first shows, if it asks to).
void showWindow(QWidget *window);

// Opens a top-level pop-up window of class T, at most one at a time: when one is open already,
// that one comes to the front and is returned, and the arguments are not used.
template <class T, class... Args>
T *openPopup(Args &&...args)
{
    if (QWidget *open = findOpenWindow(typeid(T))) {
        bringToFront(open);
        return static_cast<T *>(open);
    }
    T *window = new T(std::forward<Args>(args)...);
    showWindow(window);
    return window;
}

} // namespace platform::ui
