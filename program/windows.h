#pragma once

// Registers every window that the frame, its menu and its buttons open by name: the receipt,
// receipt-management and query sheets and the settings windows. The frame names none of their
// subsystems; the program (and a test that opens the frame) calls this once before the frame opens.
void registerProgramWindows();
