#pragma once

#include <QRect>

namespace core {

// Where the frames' resize event puts their controls, in layout units, from the frame's outer
// size (W × H, title bar, borders and menu included) and its work space (CW × CH). Sizes that a
// frame smaller than its layout would make negative are held at 0.
struct FrameLayout {
    int lineX1 = 5, lineX2 = 0;   // the four etched lines run from x 5 to W
    int panelWidth = 0;           // st_1
    QRect mdi;                    // mdi_1
    int statusY = 0;              // st_date, st_2, st_time, st_zt, st_user
    int stripY = 0;               // st_3
    int stripWidth = 0;
    int bottomPaneY = 0;          // ole_bottom (main frame only)
    int bottomPaneWidth = 0;
};

// The main frame: mdi_1 from y 260, status texts at H − 310, the bottom pane beside them.
FrameLayout mainFrameLayout(int outerWidth, int outerHeight, int clientWidth, int clientHeight);
// The alternate frame: lower button band, mdi_1 from y 165, status texts at H − 300, no pane.
FrameLayout alternateFrameLayout(int outerWidth, int outerHeight, int clientWidth, int clientHeight);

} // namespace core
