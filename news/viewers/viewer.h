#pragma once

namespace news::viewers {

// What tells the two viewers apart.
struct ViewerLook {
    const char *program;  // the viewer's own name, as the launcher starts it
    const char *popup;    // the pop-up window it opens on the address
    const char *description;  // what it shows, for --help
};

// The viewers' main: opens the pop-up on its one argument (the whole address; none or an empty
// one leaves the pane blank) and runs until it is closed. --help and --version answer without a
// window. When the environment variable QUILLON_VIEWER_RECORD names a folder, the
// viewer only writes its arguments there (as a JSON array, in "<program>-<pid>.json") and exits:
// tests see what a viewer received without opening a window.
int runViewer(int argc, char **argv, const ViewerLook &look);

} // namespace news::viewers
