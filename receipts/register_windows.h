#pragma once

// Puts the receipt-entry sheet w_sj into the window registry (platform/ui/window_registry.h).
void registerReceiptWindows();
