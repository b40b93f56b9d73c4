#pragma once

#include <QtGlobal>

class QWidget;

// Showing or hiding a window with an animation, as the window-effect services ask for it: the
// flags name a roll or a slide with its directions, an expansion from the centre, or a fade,
// and whether the window shows (and becomes active) or hides. Runs Qt property animations and
// returns when they are over, so the caller sees the window at its place, shown or hidden.
namespace platform::win {

namespace animate {
constexpr quint32 HorizontalPositive = 0x1;
constexpr quint32 HorizontalNegative = 0x2;
constexpr quint32 VerticalPositive = 0x4;
constexpr quint32 VerticalNegative = 0x8;
constexpr quint32 Center = 0x10;
constexpr quint32 Hide = 0x10000;
constexpr quint32 Activate = 0x20000;
constexpr quint32 Slide = 0x40000;
constexpr quint32 Blend = 0x80000;
} // namespace animate

// False, with the window left as it was, when there is nothing to do: a window already shown
// (or already hidden when hiding), a roll or slide with no direction, or no window.
bool animateWindow(QWidget *window, int milliseconds, quint32 flags);

// Every animation runs for this many milliseconds instead of what its caller asks, while the
// object lives (0: no animation, the end state at once). For tests.
class FixedAnimationTime {
public:
    explicit FixedAnimationTime(int milliseconds);
    ~FixedAnimationTime();
    FixedAnimationTime(const FixedAnimationTime &) = delete;
    FixedAnimationTime &operator=(const FixedAnimationTime &) = delete;

private:
    int m_previous;
};

} // namespace platform::win
