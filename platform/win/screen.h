#pragma once

#include <QSize>

#include <optional>

class QWidget;

// The screen size the environment reports, in pixels: that of the screen the window is on (the
// primary screen for a window not yet placed, or none given). Empty when there is no screen.
namespace platform::win {

std::optional<QSize> screenSize(const QWidget *window = nullptr);

// Makes screenSize report size while it lives, whatever the screens are; for tests, which must
// not depend on the machine's display.
class FixedScreenSize {
public:
    explicit FixedScreenSize(std::optional<QSize> size);
    ~FixedScreenSize();
    FixedScreenSize(const FixedScreenSize &) = delete;
    FixedScreenSize &operator=(const FixedScreenSize &) = delete;

private:
    bool m_wasFixed;
    std::optional<QSize> m_previous;
};

} // namespace platform::win
