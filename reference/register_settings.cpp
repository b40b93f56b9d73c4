#include "reference/register_settings.h"

#include "platform/ui/window_registry.h"
#include "reference/settings_windows.h"
#include "reference/w_dw.h"
#include "reference/w_yh.h"

void registerSettingsWindows()
{
    using platform::ui::registerPopup;
    registerPopup<w_dw>(QStringLiteral("w_dw"));
    registerPopup<w_yh>(QStringLiteral("w_yh"));
    registerPopup<w_ks>(QStringLiteral("w_ks"));
    registerPopup<w_ys>(QStringLiteral("w_ys"));
    registerPopup<w_sfxm>(QStringLiteral("w_sfxm"));
    registerPopup<w_sfxmbxbl>(QStringLiteral("w_sfxmbxbl"));
    registerPopup<w_bxbl>(QStringLiteral("w_bxbl"));
    registerPopup<w_jsfs>(QStringLiteral("w_jsfs"));
}
