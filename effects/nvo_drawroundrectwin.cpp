#include "effects/nvo_drawroundrectwin.h"

#include "platform/win/window_region.h"
#include "platform/win/window_style.h"

#include <QWidget>

using namespace platform::win;

void nvo_drawroundrectwin::of_drawroundrect(QWidget *aw_window, std::optional<qint16> ai_rounddegree)
{
    if (!aw_window || !ai_rounddegree || *ai_rounddegree == 0)
        return;
    // Outer size, frame included; the window's pixels are its size in units converted, so the
    // size is taken in pixels directly.
    const QSize outer = windowRect(aw_window).size();
    const qint32 ll_winwidth = outer.width();
    const qint32 ll_winheight = outer.height();
    const qint32 ellipseWidth = ll_winwidth / *ai_rounddegree;
    const qint32 ellipseHeight = ll_winheight / *ai_rounddegree;
    setWindowRegion(aw_window, createRoundRectRegion(0, 0, ll_winwidth, ll_winheight, ellipseWidth, ellipseHeight), true);
}
