#pragma once

// Puts the eight settings windows into the window registry (platform/ui/window_registry.h), each
// opening as a single-instance pop-up; the Settings menu opens them by these names.
void registerSettingsWindows();
