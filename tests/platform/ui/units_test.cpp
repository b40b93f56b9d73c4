/*
 * Checks conversion between layout units and pixels in both directions, with each axis using its
 * own DPI and each field of a rectangle or size converted on its own. FixedLayoutDpi fixes the DPI
 * for its scope, nests, and restores the previous value when destroyed.
 */
#include "platform/ui/units.h"

#include <gtest/gtest.h>

using namespace platform::ui;

namespace {

struct UnitCase {
    qreal dpi;
    int units;
    int pixelsX;
    int pixelsY;
};

// x: units * 7/32 * dpi/96, y: units / 4 * dpi/96, rounded to the nearest pixel.
const UnitCase unitCases[] = {
    {96, 0, 0, 0},
    {96, 32, 7, 8},
    {96, 4110, 899, 1028},  // 899.06, 1027.5
    {96, 3116, 682, 779},   // 681.6, 779
    {96, 2, 0, 1},          // 0.44, 0.5
    {96, 3, 1, 1},          // 0.66, 0.75
    {96, 6, 1, 2},          // 1.31, 1.5
    {96, -6, -1, -2},       // halves round away from zero on both sides
    {120, 32, 9, 10},       // 8.75, 10
    {120, 4110, 1124, 1284}, // 1123.8, 1284.4
    {144, 32, 11, 12},      // 10.5, 12
    {144, 1856, 609, 696},  // 609, 696
};

} // namespace

TEST(LayoutUnits, ConvertToPixelsAtTheFixedDpi)
{
    for (const UnitCase &c : unitCases) {
        SCOPED_TRACE(testing::Message() << c.units << " units at " << c.dpi << " dpi");
        // Each case fixes its own DPI, which is undone at the end of the loop body.
        FixedLayoutDpi dpi(c.dpi, c.dpi);
        EXPECT_EQ(unitsToPixelsX(c.units), c.pixelsX);
        EXPECT_EQ(unitsToPixelsY(c.units), c.pixelsY);
    }
}

TEST(LayoutUnits, ConvertPixelsBackToTheNearestUnit)
{
    struct Case {
        qreal dpi;
        int pixels;
        int unitsX;
        int unitsY;
    };
    // Reverse conversion rounds to the nearest unit: 7 px gives 7 * 32/7 = 32 units across and 7 *
    // 4 = 28 units down.
    const Case cases[] = {
        {96, 7, 32, 28},
        {96, 1, 5, 4},      // 4.57
        {96, 899, 4110, 3596}, // 4109.7
        {96, -7, -32, -28},
        {144, 11, 34, 29},  // 33.52, 29.33
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.pixels << " pixels at " << c.dpi << " dpi");
        FixedLayoutDpi dpi(c.dpi, c.dpi);
        EXPECT_EQ(pixelsToUnitsX(c.pixels), c.unitsX);
        EXPECT_EQ(pixelsToUnitsY(c.pixels), c.unitsY);
    }
}

TEST(LayoutUnits, RectanglesConvertEachFieldOnItsOwn)
{
    FixedLayoutDpi dpi(96, 96);
    // 64 * 7/32 = 14 and 84 / 4 = 21; the width 4343 * 7/32 = 950.03 rounds to 950.
    EXPECT_EQ(unitsToPixels(64, 84, 4343, 240), QRect(14, 21, 950, 60));
    EXPECT_EQ(unitsToPixels(QRect(1975, 84, 992, 136)), QRect(432, 21, 217, 34));
    EXPECT_EQ(unitsToPixels(QSize(3182, 1856)), QSize(696, 464));
    // Two controls of equal width get equal pixel widths wherever they sit.
    EXPECT_EQ(unitsToPixels(3, 0, 110, 10).width(), unitsToPixels(5, 0, 110, 10).width());
    EXPECT_EQ(pixelsToUnits(QRect(14, 21, 950, 60)), QRect(64, 84, 4343, 240));
}

TEST(LayoutUnits, XAndYScaleWithTheirOwnDpi)
{
    FixedLayoutDpi dpi(192, 96);
    // Across, 32 units at 192 dpi is 7 * 2 = 14 pixels; down, at 96 dpi it stays 8.
    EXPECT_EQ(unitsToPixelsX(32), 14);
    EXPECT_EQ(unitsToPixelsY(32), 8);
}

TEST(LayoutUnits, FixingTheDpiIsUndoneWhenTheScopeEnds)
{
    const qreal screenX = layoutDpiX();
    {
        FixedLayoutDpi outer(120, 120);
        {
            FixedLayoutDpi inner(144, 144);
            EXPECT_EQ(layoutDpiX(), 144);
        }
        EXPECT_EQ(layoutDpiX(), 120);
    }
    // After both scopes end, the value read before any DPI was fixed is back.
    EXPECT_EQ(layoutDpiX(), screenX);
}
