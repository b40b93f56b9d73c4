#pragma once

// Puts the receipt-management sheet w_sjgl into the window registry (platform/ui/window_registry.h).
void registerReceiptAdminWindows();
