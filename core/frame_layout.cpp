#include "core/frame_layout.h"

#include <algorithm>

namespace core {

namespace {

FrameLayout layout(int W, int H, int CW, int CH, int mdiY, int panelHeight, int mdiMargin, int statusFromBottom,
                   bool bottomPane)
{
    FrameLayout l;
    l.lineX2 = W;
    l.panelWidth = std::max(W, 0);
    l.stripWidth = std::max(W - 80, 0);
    l.mdi = QRect(0, mdiY, std::max(CW, 0), std::max(CH - panelHeight - mdiMargin, 0));
    l.statusY = H - statusFromBottom;
    l.stripY = l.statusY - 30;
    if (bottomPane) {
        const int paneX = 1728;
        l.bottomPaneY = l.stripY + 8;
        l.bottomPaneWidth = std::max(l.stripWidth - paneX + 10, 0);
    }
    return l;
}

} // namespace

FrameLayout mainFrameLayout(int W, int H, int CW, int CH) { return layout(W, H, CW, CH, 260, 232, 150, 310, true); }

FrameLayout alternateFrameLayout(int W, int H, int CW, int CH) { return layout(W, H, CW, CH, 165, 144, 130, 300, false); }

} // namespace core
