#include "queries/register_windows.h"

#include "platform/ui/window_registry.h"
#include "queries/w_cxdy.h"

void registerQueryWindows() { platform::ui::registerSheet<w_cxdy>(QStringLiteral("w_cxdy")); }
