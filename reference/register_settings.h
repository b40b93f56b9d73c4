#pragma once

// Puts the eight settings windows into the Settings menu's registry (m_main::settingsWindows),
// each opening as a single-instance pop-up. Called once at start-up.
void registerSettingsWindows();
