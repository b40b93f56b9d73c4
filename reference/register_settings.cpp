#include "reference/register_settings.h"

#include "core/m_main.h"
#include "platform/ui/popups.h"
#include "reference/settings_windows.h"
#include "reference/w_dw.h"
#include "reference/w_yh.h"

void registerSettingsWindows()
{
    using platform::ui::openPopup;
    auto &windows = m_main::settingsWindows();
    windows.insert(QStringLiteral("w_dw"), [] { openPopup<w_dw>(); });
    windows.insert(QStringLiteral("w_yh"), [] { openPopup<w_yh>(); });
    windows.insert(QStringLiteral("w_ks"), [] { openPopup<w_ks>(); });
    windows.insert(QStringLiteral("w_ys"), [] { openPopup<w_ys>(); });
    windows.insert(QStringLiteral("w_sfxm"), [] { openPopup<w_sfxm>(); });
    windows.insert(QStringLiteral("w_sfxmbxbl"), [] { openPopup<w_sfxmbxbl>(); });
    windows.insert(QStringLiteral("w_bxbl"), [] { openPopup<w_bxbl>(); });
    windows.insert(QStringLiteral("w_jsfs"), [] { openPopup<w_jsfs>(); });
}
