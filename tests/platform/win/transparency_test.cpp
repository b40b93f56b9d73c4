/*
 * Tests the transparency helpers. renderBeneath paints what lies under a control's rectangle,
 * taken from its parent and the siblings stacked below it. applyColourKey replaces the pixels that
 * exactly match a key colour with the background pixel at the same place.
 */
#include "platform/win/transparency.h"

#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

using namespace platform::win;

namespace {

class Filled : public QWidget {
public:
    Filled(QWidget *parent, QColor colour) : QWidget(parent), m_colour(colour) {}

protected:
    // A solid fill, so each pixel's colour shows which widget it came from.
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), m_colour); }

private:
    QColor m_colour;
};

} // namespace

TEST(Transparency, BeneathIsTheParentAndTheSiblingsBelowNotThoseAbove)
{
    // Not shown at all: the rendering needs no screen.
    Filled parent(nullptr, Qt::blue);
    parent.resize(100, 100);
    auto *below = new Filled(&parent, Qt::green);
    below->setGeometry(0, 0, 50, 100);
    auto *control = new Filled(&parent, Qt::red);
    control->setGeometry(40, 10, 20, 20);
    // Created after the control, so it is stacked above it over exactly the same area; it must not
    // appear in the result.
    auto *above = new Filled(&parent, Qt::white);
    above->setGeometry(40, 10, 20, 20);

    // The image has the control's size, and its pixel (0, 0) is the parent's point (40, 10).
    const QImage beneath = renderBeneath(control, control->geometry());
    ASSERT_EQ(beneath.size(), QSize(20, 20));
    EXPECT_EQ(beneath.pixelColor(0, 0), QColor(Qt::green)); // x 40 lies on the sibling below
    EXPECT_EQ(beneath.pixelColor(9, 5), QColor(Qt::green));
    // The sibling below spans x 0 to 49, so image columns 0 to 9 are green and from 10 on the
    // parent's blue shows.
    EXPECT_EQ(beneath.pixelColor(10, 5), QColor(Qt::blue)); // x 50: the parent's own
    EXPECT_EQ(beneath.pixelColor(19, 19), QColor(Qt::blue));

    QWidget orphan;
    // A widget without a parent has nothing beneath it and gives a null image.
    EXPECT_TRUE(renderBeneath(&orphan, QRect(0, 0, 5, 5)).isNull());
}

TEST(Transparency, OnlyTheExactKeyColourIsReplacedWithinTheBackground)
{
    const QColor key(214, 211, 206);
    QImage pixels(3, 2, QImage::Format_ARGB32);
    pixels.fill(key);
    // Off by one in blue from the key, so it is kept as it is.
    pixels.setPixelColor(1, 0, QColor(214, 211, 205));
    QImage background(2, 2, QImage::Format_ARGB32); // narrower: the third column stays
    background.fill(Qt::yellow);

    const QImage result = applyColourKey(pixels, background, key);
    EXPECT_EQ(result.pixelColor(0, 0), QColor(Qt::yellow));
    EXPECT_EQ(result.pixelColor(1, 0), QColor(214, 211, 205));
    EXPECT_EQ(result.pixelColor(1, 1), QColor(Qt::yellow));
    // Column 2 lies beyond the 2-wide background, so the key colour stays.
    EXPECT_EQ(result.pixelColor(2, 0), key);
}
