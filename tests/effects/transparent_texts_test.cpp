#include "effects/nvo_transparent.h"
#include "effects/u_statictext.h"
#include "effects/uo_public_statictext.h"
#include "effects/uo_transparent_st.h"

#include "tests/controls/controls_test_support.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// A window that paints a pattern of its own: 4-pixel stripes, blue and yellow, across.
class Patterned : public QWidget {
public:
    Patterned() { resize(300, 120); }

    static QColor stripe(int x) { return (x / 4) % 2 ? QColor(Qt::yellow) : QColor(Qt::blue); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        for (int x = 0; x < width(); x += 4)
            p.fillRect(x, 0, 4, height(), stripe(x));
    }
};

// The control's pixels as they reach the screen, taken from the window with all it shows.
QImage onScreen(QWidget &window, const QWidget &control)
{
    return window.grab(control.geometry()).toImage().convertToFormat(QImage::Format_RGB32);
}

int countOf(const QImage &image, QColor colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y) == colour;
    return n;
}

// Pixels that are neither stripe colour: what the text drew.
int textPixels(const QImage &image)
{
    return image.width() * image.height() - countOf(image, Qt::blue) - countOf(image, Qt::yellow);
}

} // namespace

TEST(TransparentStaticTexts, TheKeyColourShowsTheParentBeneathOnceCaptured)
{
    ControlsFixture fixture;
    Patterned window;
    auto *text = new u_statictext(&window);
    text->setGeometry(10, 10, 120, 30);
    text->setText(QStringLiteral("WWW"));
    QPalette red = text->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    text->setPalette(red);

    // Before the capture runs, the control shows as painted: the key colour stays.
    const QImage before = onScreen(window, *text);
    EXPECT_EQ(before.pixelColor(0, 0), u_statictext::backgroundColour());
    EXPECT_FALSE(text->iuo_transparent->hasCapture());

    runQueued();
    ASSERT_TRUE(text->iuo_transparent->hasCapture());
    EXPECT_EQ(text->iuo_transparent->il_srcwidth, 120);
    const QImage after = onScreen(window, *text);
    EXPECT_EQ(countOf(after, u_statictext::backgroundColour()), 0);
    // Every background pixel shows the stripe of its place in the window.
    for (const int x : {0, 1, 5, 9, 60, 119})
        EXPECT_EQ(after.pixelColor(x, 0), Patterned::stripe(text->x() + x)) << x;
    EXPECT_GT(textPixels(after), 0);

    // A text in the key colour vanishes with the background.
    red.setColor(QPalette::WindowText, u_statictext::backgroundColour());
    text->setPalette(red);
    EXPECT_EQ(textPixels(onScreen(window, *text)), 0);
}

TEST(TransparentStaticTexts, AMovedTextKeepsTheBackgroundOfItsFirstPlace)
{
    ControlsFixture fixture;
    Patterned window;
    auto *text = new u_statictext(&window);
    text->setGeometry(8, 10, 120, 30); // starts on a blue stripe
    text->setText(QString());
    runQueued();
    text->move(12, 10);                // now over a yellow one
    const QImage moved = onScreen(window, *text);
    EXPECT_EQ(moved.pixelColor(0, 0), Patterned::stripe(8));
    EXPECT_NE(moved.pixelColor(0, 0), Patterned::stripe(12));
}

TEST(TransparentStaticTexts, RecompositionIsColourExact)
{
    nvo_transparent service;
    QImage painted(3, 1, QImage::Format_ARGB32);
    const QColor key(214, 211, 206);
    painted.setPixelColor(0, 0, key);
    painted.setPixelColor(1, 0, QColor(214, 211, 207)); // one unit off
    painted.setPixelColor(2, 0, Qt::black);
    service.il_color = nvo_transparent::rgbValue(key);
    EXPECT_EQ(service.il_color, 214 + 211 * 256 + 206 * 65536);
    // No capture yet: nothing changes.
    EXPECT_EQ(service.of_maketrans(painted), painted);

    QWidget parent;
    parent.resize(20, 20);
    QWidget *child = new QWidget(&parent);
    child->setGeometry(0, 0, 3, 1);
    QWidget *orphan = new QWidget;
    QWidget *lw_win = child;
    EXPECT_EQ(service.of_getparentwindow(orphan, lw_win), -1);
    EXPECT_EQ(lw_win, nullptr);
    delete orphan;
    auto *inner = new QWidget(child);
    EXPECT_EQ(service.of_getparentwindow(inner, lw_win), 1);
    EXPECT_EQ(lw_win, &parent);
}

TEST(TransparentStaticTexts, ToolkitTransparentTextsShowTheParentWithoutHiding)
{
    ControlsFixture fixture;
    Patterned window;
    auto *pub = new uo_public_statictext(&window);
    auto *plain = new uo_transparent_st(&window);
    pub->move(0, 0);
    plain->move(0, 40);
    plain->setText(QStringLiteral("old"));
    plain->setText(QStringLiteral("new"));

    EXPECT_EQ(pub->size(), QSize(60, 18));
    EXPECT_EQ(pub->text(), QStringLiteral("none"));
    EXPECT_FALSE(pub->isEnabled());
    EXPECT_TRUE(plain->text() == QStringLiteral("new"));
    EXPECT_EQ(plain->size(), QSize(88, 16));

    for (TransparentStaticText *text : {static_cast<TransparentStaticText *>(pub), static_cast<TransparentStaticText *>(plain)}) {
        const QImage shown = onScreen(window, *text);
        EXPECT_EQ(shown.pixelColor(text->width() - 1, text->height() - 1), Patterned::stripe(text->x() + text->width() - 1));
        EXPECT_GT(textPixels(shown), 0);
        EXPECT_TRUE(text->isVisibleTo(&window));
        EXPECT_FALSE(text->ib_painting);
    }
}
