#include "receipt_admin/register_windows.h"

#include "platform/ui/window_registry.h"
#include "receipt_admin/w_sjgl.h"

void registerReceiptAdminWindows() { platform::ui::registerSheet<w_sjgl>(QStringLiteral("w_sjgl")); }
