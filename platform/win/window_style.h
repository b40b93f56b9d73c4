#pragma once

#include <QRect>
#include <QtGlobal>

class QWidget;

// The style word of a top-level window: which frame parts it has (title bar, control menu,
// minimise and maximise boxes, sizing frame, thin border), kept per window in the bits the
// window-effect services compute with. Qt has no such word; the word lives on the widget and
// each write is applied as the widget's window flags. Bits Qt has no use for (pop-up, clipping)
// are kept as written, and the visible bit always reports whether the widget shows.
namespace platform::win {

namespace style {
constexpr qint32 Popup = qint32(0x80000000u);
constexpr qint32 Visible = 0x10000000;
constexpr qint32 ClipSiblings = 0x04000000;
constexpr qint32 ClipChildren = 0x02000000;
constexpr qint32 Caption = 0x00C00000; // Border | DialogFrame
constexpr qint32 Border = 0x00800000;
constexpr qint32 DialogFrame = 0x00400000;
constexpr qint32 SystemMenu = 0x00080000;
constexpr qint32 ThickFrame = 0x00040000;
constexpr qint32 MinimizeBox = 0x00020000;
constexpr qint32 MaximizeBox = 0x00010000;
// What an ordinary top-level window starts with.
constexpr qint32 OverlappedWindow = Caption | SystemMenu | ThickFrame | MinimizeBox | MaximizeBox;
} // namespace style

// The window's style word. A window that was never written to reports the word of its current
// window flags (a frameless window as a pop-up without frame parts).
qint32 windowStyle(const QWidget *window);

// Keeps the word and gives the window the matching flags: a title bar with each box the word
// names, a frame when it has a border or sizing frame, none at all otherwise. Qt hides a window
// whose flags change; one that was showing shows again.
void setWindowStyle(QWidget *window, qint32 word);

// The outer rectangle of the window, frame included, in screen pixels (in the parent's pixels
// for a child).
QRect windowRect(const QWidget *window);

// Puts the window's outer rectangle at rect (as windowRect reports it) and lets the frame be
// recomputed for the current style: the client area takes what the frame leaves.
void setWindowRect(QWidget *window, const QRect &rect);

// The flags a style word stands for, on top of the window's other flags.
Qt::WindowFlags windowFlagsForStyle(Qt::WindowFlags current, qint32 word);

} // namespace platform::win
