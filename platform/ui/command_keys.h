#pragma once

class QKeyEvent;

namespace platform::ui {

// Whether a key is meant for a command rather than for the text: held with Alt, Ctrl or the logo
// key (the modifier keys themselves aside), or a function key.
bool isCommandKey(const QKeyEvent &key);

// A command's key that no shortcut took never types: a field receives it without its character,
// so that a line edit writes no letter for Alt+S (as it would, where Alt or the logo key is held)
// and a drop-down picks no entry by it, while the field still uses the key itself (Ctrl+C,
// Alt+Down). A character that a keyboard layout gives with AltGr comes with none of these
// modifiers, and an input method's text comes as an event of its own: both still arrive.
// Installed once on the application; installing again does nothing.
void installCommandKeyFilter();

} // namespace platform::ui
