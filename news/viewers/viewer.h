#pragma once

#include <QSize>
#include <QString>

namespace news::viewers {

// What tells the two viewers apart until their pop-up windows take over.
struct ViewerLook {
    const char *program;  // the viewer's own name, as the launcher starts it
    QString title;
    QSize pageSize;  // the pane, in pixels
};

// The viewers' main: shows argv[1] (the whole address, one argument) in a browser pane. When the
// environment variable QUILLON_VIEWER_RECORD names a folder, the viewer only writes its
// arguments there (as a JSON array, in "<program>-<pid>.json") and exits: tests see what a
// viewer received without opening a window.
int runViewer(int argc, char **argv, const ViewerLook &look);

} // namespace news::viewers
