#include "effects/nvo_setwinanieffect.h"

#include "platform/win/animation.h"

qint32 nvo_setwinanieffect::effectFlags(std::optional<int> ai_anieffect) const
{
    auto orOf = [this](qint32 a, qint32 b) { return uo_numbitopera.of_bitwiseor(a, b).value_or(0); };
    switch (ai_anieffect.value_or(0)) {
    case 1: return aw_hor_positive;
    case 2: return aw_hor_negative;
    case 3: return aw_ver_positive;
    case 4: return aw_ver_negative;
    case 5: return orOf(aw_slide, aw_hor_positive);
    case 6: return orOf(aw_slide, aw_hor_negative);
    case 7: return orOf(aw_slide, aw_ver_positive);
    case 8: return orOf(aw_slide, aw_ver_negative);
    case 9: return aw_blend;
    case 10: return aw_center;
    case 11: return orOf(aw_hor_positive, aw_ver_positive);
    case 12: return orOf(aw_hor_positive, aw_ver_negative);
    case 13: return orOf(aw_hor_negative, aw_ver_positive);
    case 14: return orOf(aw_hor_negative, aw_ver_negative);
    case 15: return orOf(aw_slide, orOf(aw_hor_positive, aw_ver_positive));
    case 16: return orOf(aw_slide, orOf(aw_hor_positive, aw_ver_negative));
    case 17: return orOf(aw_slide, orOf(aw_hor_negative, aw_ver_positive));
    case 18: return orOf(aw_slide, orOf(aw_hor_negative, aw_ver_negative));
    default: return 0;
    }
}

std::optional<qint32> nvo_setwinanieffect::animationFlags(const std::optional<QString> &as_openorclose,
                                                          std::optional<int> ai_anieffect) const
{
    if (!as_openorclose)
        return std::nullopt;
    const qint32 ll_animateflags = effectFlags(ai_anieffect);
    if (*as_openorclose == QLatin1String("Open"))
        return uo_numbitopera.of_bitwiseor(aw_activate, ll_animateflags);
    if (*as_openorclose == QLatin1String("Close"))
        return uo_numbitopera.of_bitwiseor(aw_hide, ll_animateflags);
    return std::nullopt;
}

void nvo_setwinanieffect::of_setwinanimation(QWidget *ao_window, const std::optional<QString> &as_openorclose,
                                             std::optional<int> ai_anieffect)
{
    const qint32 ll_playtime = 1000;
    const std::optional<qint32> flags = animationFlags(as_openorclose, ai_anieffect);
    if (flags)
        platform::win::animateWindow(ao_window, ll_playtime, static_cast<quint32>(*flags));
}
