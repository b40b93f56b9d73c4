/*
 * Tests three placement calls against a screen size fixed for each case: plain centring, moving to
 * the lower-right corner, and a checked centring that reports its result. Sizes are worked in
 * layout units and converted to pixels, so every expected position is exact. The last test reads
 * the real screen size of the window's screen.
 */
#include "effects/placement.h"

#include "tests/controls/controls_test_support.h"
#include "platform/ui/units.h"
#include "platform/win/screen.h"

#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace platform::ui;
using platform::win::FixedScreenSize;

namespace {

// Screen and window sizes are chosen in layout units; the screen is given in the pixels that
// convert back to exactly those units at 96 dpi.
QSize screenPixelsFor(QSize units)
{
    return QSize(unitsToPixelsX(units.width()), unitsToPixelsY(units.height()));
}

std::unique_ptr<QWidget> windowOf(QSize units)
{
    auto window = std::make_unique<QWidget>();
    window->resize(unitsToPixels(units));
    // Starts the window at 7,9 units, away from every expected position, so a call that leaves the
    // window where it is fails the checks.
    window->move(unitsToPixelsX(7), unitsToPixelsY(9));
    return window;
}

// Where a window placed at units lies, in pixels.
QPoint pixelsOf(QPoint units)
{
    return QPoint(unitsToPixelsX(units.x()), unitsToPixelsY(units.y()));
}

} // namespace

TEST(WindowPlacement, CentreLowerRightAndCheckedCentreForScreenAndWindowSizes)
{
    ControlsFixture fixture;
    struct Case {
        const char *what;
        QSize screen;   // units
        QSize window;   // units
        QPoint centre;  // gf_center_window
        QPoint corner;  // gf_rightdown_window
        QPoint checked; // f_setwincenter
    };
    // Every size here converts to pixels and back unchanged: 1371 units across are 300 pixels,
    // 101 are 22, 1472 are 322; 1000 units down are 250 pixels.
    const Case cases[] = {
        {"smaller window", QSize(1371, 1000), QSize(101, 200), QPoint(635, 400), QPoint(1270, 800), QPoint(635, 400)},
        {"as large as the screen", QSize(1371, 1000), QSize(1371, 1000), QPoint(0, 0), QPoint(0, 0), QPoint(1, 1)},
        {"larger than the screen", QSize(1371, 1000), QSize(1472, 1100), QPoint(-50, -50), QPoint(-101, -100),
         QPoint(1, 1)},
        {"larger across only", QSize(1371, 1000), QSize(1472, 400), QPoint(-50, 300), QPoint(-101, 600), QPoint(1, 300)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const FixedScreenSize screen(screenPixelsFor(c.screen));
        // These asserts prove that the chosen sizes survive the round trip from units to pixels,
        // so a position mismatch further down points at the placement and not at rounding.
        ASSERT_EQ(pixelsToUnitsX(screenPixelsFor(c.screen).width()), c.screen.width());
        ASSERT_EQ(pixelsToUnitsY(screenPixelsFor(c.screen).height()), c.screen.height());

        auto window = windowOf(c.window);
        ASSERT_EQ(pixelsToUnits(window->size()), c.window);
        // Smaller window: (1371-101)/2 = 635 and (1000-200)/2 = 400. Larger than the screen:
        // (1371-1472)/2 = -50.5, which is expected as -50.
        gf_center_window(window.get());
        EXPECT_EQ(window->pos(), pixelsOf(c.centre));
        // The corner is the screen size minus the window size: 1371-101 = 1270 and 1000-200 = 800,
        // or -101 and -100 when the window is larger.
        gf_rightdown_window(window.get());
        EXPECT_EQ(window->pos(), pixelsOf(c.corner));
        // Expected to match the plain centre, except that every coordinate below 1 becomes 1:
        // (0,0) turns to (1,1) and (-50,300) to (1,300).
        EXPECT_EQ(f_setwincenter(window.get()), 1);
        EXPECT_EQ(window->pos(), pixelsOf(c.checked));
    }
}

TEST(WindowPlacement, NoScreenOrNoWindowLeavesEverythingWhereItIs)
{
    ControlsFixture fixture;
    auto window = windowOf(QSize(100, 100));
    const QPoint start = window->pos();
    {
        const FixedScreenSize none(std::nullopt);
        gf_center_window(window.get());
        gf_rightdown_window(window.get());
        // Without a screen size the checked centre returns -1, and neither plain call moves the
        // window.
        EXPECT_EQ(f_setwincenter(window.get()), -1);
        EXPECT_EQ(window->pos(), start);
    }
    {
        // A screen with a zero side is treated like no screen.
        const FixedScreenSize empty(QSize(0, 600));
        EXPECT_EQ(f_setwincenter(window.get()), -1);
        EXPECT_EQ(window->pos(), start);
    }
    // A window that has closed and gone.
    QPointer<QWidget> gone(new QWidget);
    delete gone.data();
    // A QPointer to a deleted widget reads as null, so this drives the checked centre's
    // null-window path.
    EXPECT_EQ(f_setwincenter(gone), -1);
    gf_center_window(nullptr);
    gf_rightdown_window(nullptr);
}

TEST(WindowPlacement, TheScreenIsTheOneTheWindowIsOn)
{
    QWidget window;
    const std::optional<QSize> size = platform::win::screenSize(&window);
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(*size, window.screen()->geometry().size());
}
