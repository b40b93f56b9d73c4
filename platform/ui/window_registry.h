#pragma once

#include "platform/ui/frame.h"
#include "platform/ui/popups.h"

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace platform::ui {

// The windows that menus and buttons open by name ("w_sj", "w_dw", ...). Each part of the program
// puts its windows in at start-up, so the frame and its menu open them without knowing their
// classes, and the part that owns a window decides how it opens (a sheet, a pop-up).
//
// An opener receives the frame that asks (nullptr when there is none) and returns the window it
// opened or brought to the front, or nullptr when it opened nothing.
using WindowOpener = std::function<QWidget *(Frame *frame)>;

// Registering a name again replaces the earlier opener; an empty opener removes the name.
void registerWindow(const QString &name, WindowOpener open);
bool isWindowRegistered(const QString &name);
QStringList registeredWindows();

// Opens the window registered under this name; nullptr when no window has that name.
QWidget *openRegisteredWindow(const QString &name, Frame *frame = nullptr);

// A sheet of class T in the asking frame, one at a time (see Frame::openSheet); nothing opens
// without a frame.
template <class T>
void registerSheet(const QString &name)
{
    registerWindow(name, [](Frame *frame) -> QWidget * { return frame ? frame->openSheet<T>() : nullptr; });
}

// A top-level pop-up of class T, one at a time (see openPopup).
template <class T>
void registerPopup(const QString &name)
{
    registerWindow(name, [](Frame *) -> QWidget * { return openPopup<T>(); });
}

} // namespace platform::ui
