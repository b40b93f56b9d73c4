#pragma once

#include "effects/nvo_numericbitoperation.h"

#include <QString>
#include <QtGlobal>

#include <optional>

class QWidget;

// Shows ("Open") or hides ("Close") a window with one of eighteen animations lasting one
// second: rolls and slides from each side and corner, a fade, an expansion from the centre.
// Returns when the animation is over. Tests shorten it with platform::win::FixedAnimationTime.
class nvo_setwinanieffect {
public:
    static constexpr qint32 aw_hor_positive = 0x1;
    static constexpr qint32 aw_hor_negative = 0x2;
    static constexpr qint32 aw_ver_positive = 0x4;
    static constexpr qint32 aw_ver_negative = 0x8;
    static constexpr qint32 aw_center = 0x10;
    static constexpr qint32 aw_hide = 0x10000;
    static constexpr qint32 aw_activate = 0x20000;
    static constexpr qint32 aw_slide = 0x40000;
    static constexpr qint32 aw_blend = 0x80000;

    // The comparison with "Open" and "Close" is exact; any other text does nothing. An effect
    // outside 1..18 animates nothing and leaves the window as it was.
    void of_setwinanimation(QWidget *ao_window, const std::optional<QString> &as_openorclose,
                            std::optional<int> ai_anieffect);

    // The flags of an effect before showing or hiding is added; 0 for an unknown effect.
    qint32 effectFlags(std::optional<int> ai_anieffect) const;
    // What the call passes to the animation: the effect's flags with aw_activate or aw_hide;
    // null when the call does nothing.
    std::optional<qint32> animationFlags(const std::optional<QString> &as_openorclose,
                                         std::optional<int> ai_anieffect) const;

    nvo_numericbitoperation uo_numbitopera;
};
