#include "effects/placement.h"

#include "platform/ui/units.h"
#include "platform/win/screen.h"

#include <QWidget>

#include <optional>

using platform::ui::pixelsToUnitsX;
using platform::ui::pixelsToUnitsY;
using platform::ui::unitsToPixelsX;
using platform::ui::unitsToPixelsY;

namespace {

// A window's X, Y, width and height in layout units, as a script reads and writes them.
int unitWidth(const QWidget *w)
{
    return pixelsToUnitsX(w->width());
}

int unitHeight(const QWidget *w)
{
    return pixelsToUnitsY(w->height());
}

void setX(QWidget *w, int x)
{
    w->move(unitsToPixelsX(x), w->y());
}

void setY(QWidget *w, int y)
{
    w->move(w->x(), unitsToPixelsY(y));
}

// The screen in layout units; empty when the environment cannot be read.
std::optional<QSize> screenUnits(const QWidget *w)
{
    const std::optional<QSize> pixels = platform::win::screenSize(w);
    if (!pixels)
        return std::nullopt;
    return QSize(pixelsToUnitsX(pixels->width()), pixelsToUnitsY(pixels->height()));
}

// dx - dx * 0.5 in double precision, cut toward zero.
int halfOf(int dx)
{
    return static_cast<int>(dx - dx * 0.5);
}

// Sets X, then Y, each from the screen's and the window's extent on its axis in units.
template <class Place>
void placeOnScreen(QWidget *aw_win, Place place)
{
    if (!aw_win)
        return;
    const std::optional<QSize> screen = screenUnits(aw_win);
    if (!screen)
        return;
    setX(aw_win, place(screen->width(), unitWidth(aw_win)));
    setY(aw_win, place(screen->height(), unitHeight(aw_win)));
}

} // namespace

void gf_center_window(QWidget *aw_win)
{
    placeOnScreen(aw_win, [](int screen, int window) { return halfOf(screen - window); });
}

void gf_rightdown_window(QWidget *aw_win)
{
    placeOnScreen(aw_win, [](int screen, int window) { return screen - window; });
}

int f_setwincenter(QWidget *ao_windows)
{
    if (!ao_windows)
        return -1;
    const std::optional<QSize> screen = screenUnits(ao_windows);
    if (!screen)
        return -1;
    const int li_screenheight = screen->height();
    const int li_screenwidth = screen->width();
    if (li_screenheight <= 0 || li_screenwidth <= 0)
        return -1;
    int li_x = 1;
    int li_y = 1;
    const int width = unitWidth(ao_windows);
    const int height = unitHeight(ao_windows);
    if (width < li_screenwidth)
        li_x = static_cast<int>(li_screenwidth * 0.5 - width * 0.5);
    if (height < li_screenheight)
        li_y = static_cast<int>(li_screenheight * 0.5 - height * 0.5);
    ao_windows->move(unitsToPixelsX(li_x), unitsToPixelsY(li_y));
    return 1;
}
