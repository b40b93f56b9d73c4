#pragma once

class QWidget;

// The mouse capture: one window of the program receives every mouse message, wherever the
// pointer is, until it releases the capture or loses it. On Qt this is the widget's mouse grab,
// with the bookkeeping a window procedure relies on: the window that loses the capture, by its
// own release or because another window took it, is sent a CaptureChanged message whose long
// parameter is the handle (address) of the window that takes the capture, 0 for none.
//
// Besides another window's setCapture, the holder loses the capture when a modal window blocks
// its window, when another window of the program becomes active, when it is hidden or
// disabled (a disabled widget sees no mouse input, and holding the grab would leave the whole
// program without mouse), and when it is destroyed (then without a message).
namespace platform::win {

// Gives window the capture and returns the window that held it before (nullptr for none).
// Taking it again while holding it changes nothing and sends nothing.
QWidget *setCapture(QWidget *window);

// Releases the capture of whichever window holds it; false when none did.
bool releaseCapture();

QWidget *captureWindow();

} // namespace platform::win
