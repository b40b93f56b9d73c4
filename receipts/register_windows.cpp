#include "receipts/register_windows.h"

#include "platform/ui/window_registry.h"
#include "receipts/w_sj.h"

void registerReceiptWindows() { platform::ui::registerSheet<w_sj>(QStringLiteral("w_sj")); }
