#pragma once

namespace platform::ui {

// A request to end the program from outside (SIGTERM from the session or from kill, SIGINT from
// a terminal's Ctrl+C) closes it as haltClose() does: every window closes without asking, then the
// program ends with exit code 0. Without this the system would end the process on the spot.
// Call once, after the application object exists.
void haltOnTerminationRequest();

} // namespace platform::ui
