/*
 * Tests nvo_drawroundrectwin, which gives a window a region of its full rectangle with rounded
 * corners. The corner ellipse is the window size divided by the degree, with the fraction cut off.
 * The region is applied as the widget mask, and it stays as made until the next call. A degree of
 * 0 or null leaves the current shape alone.
 */
#include "effects/nvo_drawroundrectwin.h"

#include "tests/controls/controls_test_support.h"
#include "platform/win/window_region.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <optional>

using namespace platform::win;

TEST(RoundedWindowRegion, CornerEllipsesAreTheSizeDividedByTheDegree)
{
    ControlsFixture fixture;
    nvo_drawroundrectwin service;
    struct Case {
        QSize window;
        qint16 degree;
        QSize ellipse;
    };
    // Traced as width / degree and height / degree: 600 / 80 = 7.5 becomes 7, 400 / 80 = 5, 336 /
    // 80 becomes 4 and 280 / 80 becomes 3. A negative degree gives no rounding.
    const Case cases[] = {
        {QSize(600, 400), 80, QSize(7, 5)}, // 7.5 is cut to 7
        {QSize(336, 280), 80, QSize(4, 3)},
        {QSize(600, 400), 10, QSize(60, 40)},
        {QSize(60, 400), 80, QSize(0, 5)}, // narrower than the degree: square across
        {QSize(600, 400), -10, QSize(0, 0)},
    };
    for (const Case &c : cases) {
        QWidget window;
        window.resize(c.window);
        service.of_drawroundrect(&window, c.degree);
        const RoundRectRegion region = windowRegion(&window);
        EXPECT_EQ(region.rect, QRect(QPoint(0, 0), c.window)) << c.window.width() << "/" << c.degree;
        EXPECT_EQ(region.ellipse, c.ellipse) << c.window.width() << "/" << c.degree;
        // The mask must be the same region that windowRegion reports.
        EXPECT_EQ(window.mask(), region.region());
    }
}

TEST(RoundedWindowRegion, TheMaskCutsTheCornersAndKeepsTheRest)
{
    ControlsFixture fixture;
    QWidget window;
    window.resize(200, 100);
    nvo_drawroundrectwin().of_drawroundrect(&window, 4); // 50 x 25 corner ellipses
    const QRegion mask = window.mask();
    // (3, 3) lies inside the 50 by 25 corner ellipse cut, so it is outside the mask, like the four
    // corner pixels.
    for (const QPoint outside : {QPoint(0, 0), QPoint(199, 0), QPoint(0, 99), QPoint(199, 99), QPoint(3, 3)})
        EXPECT_FALSE(mask.contains(outside)) << outside.x() << "," << outside.y();
    // The middles of the four edges stay inside the mask.
    for (const QPoint inside : {QPoint(100, 50), QPoint(100, 0), QPoint(0, 50), QPoint(199, 50), QPoint(100, 99)})
        EXPECT_TRUE(mask.contains(inside)) << inside.x() << "," << inside.y();
}

TEST(RoundedWindowRegion, ALaterCallReplacesTheRegionAndDegreeZeroKeepsTheShape)
{
    ControlsFixture fixture;
    nvo_drawroundrectwin service;
    QWidget window;
    window.resize(600, 400);
    service.of_drawroundrect(&window, 80);
    window.resize(800, 400);
    // The region stays as made until the next call.
    EXPECT_EQ(windowRegion(&window).rect.width(), 600);
    service.of_drawroundrect(&window, 10);
    EXPECT_EQ(windowRegion(&window).rect.width(), 800);
    // The new call uses the new size: 800 / 10 = 80 and 400 / 10 = 40.
    EXPECT_EQ(windowRegion(&window).ellipse, QSize(80, 40));

    const QRegion before = window.mask();
    service.of_drawroundrect(&window, 0);
    service.of_drawroundrect(&window, std::nullopt);
    EXPECT_EQ(window.mask(), before);
    EXPECT_EQ(windowRegion(&window).ellipse, QSize(80, 40));

    QWidget plain;
    plain.resize(100, 100);
    service.of_drawroundrect(&plain, 0);
    // A degree of 0 on a window that was never rounded sets no mask.
    EXPECT_TRUE(plain.mask().isEmpty());
    // A null window must be ignored without a crash.
    service.of_drawroundrect(nullptr, 80);
}
