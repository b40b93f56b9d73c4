#pragma once

#include <QString>

#include <optional>

class QWidget;

// Shows ("Open") or hides ("Close") a window with one of eighteen animations lasting one
// second: rolls and slides from each side and corner, a fade, an expansion from the centre.
// Returns when the animation is over. Tests shorten it with platform::win::FixedAnimationTime.
class nvo_setwinanieffect {
public:
    // The comparison with "Open" and "Close" is exact; any other text does nothing. An effect
    // outside 1..18 animates nothing and leaves the window as it was.
    void of_setwinanimation(QWidget *ao_window, const std::optional<QString> &as_openorclose,
                            std::optional<int> ai_anieffect);
};
