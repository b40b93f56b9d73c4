#pragma once

// Puts the query-and-print sheet w_cxdy into the window registry (platform/ui/window_registry.h).
void registerQueryWindows();
