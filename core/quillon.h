#pragma once

class w_main;

// The application's open event: prepares the transaction (not yet connected), the start
// directory and the addresses of the local and the publisher's pages, routes system errors to
// gf_apperror and opens the frame, whose own start-up connects and loads the unit settings. The
// windows the frame opens by name are registered before (see platform/ui/window_registry.h).
w_main *quillonOpen();
