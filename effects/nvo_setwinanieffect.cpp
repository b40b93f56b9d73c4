#include "effects/nvo_setwinanieffect.h"

#include "platform/win/animation.h"

namespace {

using namespace platform::win::animate;

// The animation of each effect number, before showing or hiding is added; 0 for none.
quint32 effectFlags(int effect)
{
    switch (effect) {
    case 1: return HorizontalPositive;
    case 2: return HorizontalNegative;
    case 3: return VerticalPositive;
    case 4: return VerticalNegative;
    case 5: return Slide | HorizontalPositive;
    case 6: return Slide | HorizontalNegative;
    case 7: return Slide | VerticalPositive;
    case 8: return Slide | VerticalNegative;
    case 9: return Blend;
    case 10: return Center;
    case 11: return HorizontalPositive | VerticalPositive;
    case 12: return HorizontalPositive | VerticalNegative;
    case 13: return HorizontalNegative | VerticalPositive;
    case 14: return HorizontalNegative | VerticalNegative;
    case 15: return Slide | HorizontalPositive | VerticalPositive;
    case 16: return Slide | HorizontalPositive | VerticalNegative;
    case 17: return Slide | HorizontalNegative | VerticalPositive;
    case 18: return Slide | HorizontalNegative | VerticalNegative;
    default: return 0;
    }
}

} // namespace

void nvo_setwinanieffect::of_setwinanimation(QWidget *ao_window, const std::optional<QString> &as_openorclose,
                                             std::optional<int> ai_anieffect)
{
    if (!as_openorclose)
        return;
    const int ll_playtime = 1000;
    const quint32 ll_animateflags = effectFlags(ai_anieffect.value_or(0));
    if (*as_openorclose == QLatin1String("Open"))
        platform::win::animateWindow(ao_window, ll_playtime, Activate | ll_animateflags);
    else if (*as_openorclose == QLatin1String("Close"))
        platform::win::animateWindow(ao_window, ll_playtime, Hide | ll_animateflags);
}
