#include "effects/nvo_setwinanieffect.h"

#include "tests/controls/controls_test_support.h"
#include "platform/win/animation.h"

#include <QAbstractAnimation>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <vector>

using platform::win::FixedAnimationTime;

namespace {

// An animation clock the test moves on: each turn of the event loop, while an animation runs,
// it advances by a tenth of the animation, so the frames seen do not depend on the machine's
// speed. The clock starts again from 0 with every animation.
class SteppedClock : public QAnimationDriver {
public:
    explicit SteppedClock(qint64 step) : m_step(step) { install(); }
    ~SteppedClock() override { uninstall(); }

    qint64 elapsed() const override { return m_now; }
    void step()
    {
        m_now += m_step;
        advance();
    }

protected:
    void start() override
    {
        m_now = 0;
        QAnimationDriver::start();
    }

private:
    qint64 m_step;
    qint64 m_now = 0;
};

// What the window looks like at one step: where it is, the part of it that shows (empty: all of
// it) and how opaque it is.
struct Frame {
    QPoint pos;
    QRegion mask;
    qreal opacity;
};

constexpr int kDuration = 10000;  // on the stepped clock: no test waits for it

// Runs one animation on the stepped clock and returns the frames between its start and its end.
std::vector<Frame> framesOf(QWidget &window, nvo_setwinanieffect &service, const QString &openOrClose, int effect)
{
    const FixedAnimationTime fixed(kDuration);
    SteppedClock clock(kDuration / 10);
    std::vector<Frame> frames;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (!clock.isRunning())
            return;
        clock.step();
        frames.push_back({window.pos(), window.mask(), window.windowOpacity()});
    });
    ticker.start();
    service.of_setwinanimation(&window, openOrClose, effect);
    return frames;
}

enum class Kind { Roll, Slide, Fade, Expand };

struct Effect {
    int number;
    const char *what;
    Kind kind;
    QPoint from;  // the side the window comes from: -1 left or top, 1 right or bottom
};

const Effect effects[] = {
    {1, "roll from the left", Kind::Roll, {-1, 0}},
    {2, "roll from the right", Kind::Roll, {1, 0}},
    {3, "roll from the top", Kind::Roll, {0, -1}},
    {4, "roll from the bottom", Kind::Roll, {0, 1}},
    {5, "slide from the left", Kind::Slide, {-1, 0}},
    {6, "slide from the right", Kind::Slide, {1, 0}},
    {7, "slide from the top", Kind::Slide, {0, -1}},
    {8, "slide from the bottom", Kind::Slide, {0, 1}},
    {9, "fade", Kind::Fade, {0, 0}},
    {10, "grow from the centre", Kind::Expand, {0, 0}},
    {11, "roll from the top left", Kind::Roll, {-1, -1}},
    {12, "roll from the bottom left", Kind::Roll, {-1, 1}},
    {13, "roll from the top right", Kind::Roll, {1, -1}},
    {14, "roll from the bottom right", Kind::Roll, {1, 1}},
    {15, "slide from the top left", Kind::Slide, {-1, -1}},
    {16, "slide from the bottom left", Kind::Slide, {-1, 1}},
    {17, "slide from the top right", Kind::Slide, {1, -1}},
    {18, "slide from the bottom right", Kind::Slide, {1, 1}},
};

int sign(int value)
{
    return (value > 0) - (value < 0);
}

// Halfway, what shows of the window is flush with the side it comes from and short of the far
// side; across a direction it does not move in, it shows whole.
void expectFlushWith(const QRect &shown, const QRect &whole, QPoint from)
{
    const struct {
        int side;
        int near, far, start, end, length, wholeLength;
    } axes[] = {
        {from.x(), shown.left(), shown.right(), whole.left(), whole.right(), shown.width(), whole.width()},
        {from.y(), shown.top(), shown.bottom(), whole.top(), whole.bottom(), shown.height(), whole.height()},
    };
    for (const auto &a : axes) {
        if (a.side < 0)
            EXPECT_EQ(a.near, a.start);
        if (a.side > 0)
            EXPECT_EQ(a.far, a.end);
        if (a.side == 0)
            EXPECT_EQ(a.length, a.wholeLength);
        else
            EXPECT_LT(a.length, a.wholeLength);
    }
}

} // namespace

// Each effect as the user sees it: halfway through, the window has come part of the way from its
// side (rolled out or slid in), faded in part, or grown from its centre, and never shows outside
// the place it ends at; at the end it is shown (or hidden) at its place, at its size, whole.
// Closing runs the same way back.
TEST(WindowAnimation, EachEffectBringsTheWindowInFromItsSideAndLeavesItWholeAtItsPlace)
{
    ControlsFixture fixture;
    nvo_setwinanieffect service;
    const QRect place(100, 80, 160, 90);
    for (const Effect &e : effects) {
        for (const QString &word : {QStringLiteral("Open"), QStringLiteral("Close")}) {
            SCOPED_TRACE(testing::Message() << e.number << " " << e.what << ", " << word.toStdString());
            // Without a frame, the window's place is its own rectangle.
            QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
            window.setGeometry(place);
            if (word == QLatin1String("Close"))
                window.show();
            const std::vector<Frame> frames = framesOf(window, service, word, e.number);
            ASSERT_GE(frames.size(), 5u);
            const Frame &half = frames[frames.size() / 2];

            // What shows, in the window's pixels and on the screen.
            const QRect whole(QPoint(0, 0), place.size());
            const QRect shown = half.mask.isEmpty() ? whole : half.mask.boundingRect();
            const QRect onScreen = shown.translated(half.pos);
            EXPECT_TRUE(place.contains(onScreen));
            switch (e.kind) {
            case Kind::Roll:
                EXPECT_EQ(half.pos, place.topLeft());
                expectFlushWith(shown, whole, e.from);
                break;
            case Kind::Slide:
                EXPECT_EQ(sign(half.pos.x() - place.x()), e.from.x());
                EXPECT_EQ(sign(half.pos.y() - place.y()), e.from.y());
                expectFlushWith(onScreen, place, e.from);
                break;
            case Kind::Fade:
                EXPECT_EQ(half.pos, place.topLeft());
                EXPECT_TRUE(half.mask.isEmpty());
                EXPECT_GT(half.opacity, 0.0);
                EXPECT_LT(half.opacity, 1.0);
                break;
            case Kind::Expand:
                EXPECT_EQ(half.pos, place.topLeft());
                EXPECT_LT(shown.width(), whole.width());
                EXPECT_LT(shown.height(), whole.height());
                EXPECT_LE(std::abs(shown.left() - (whole.right() - shown.right())), 1);
                EXPECT_LE(std::abs(shown.top() - (whole.bottom() - shown.bottom())), 1);
                break;
            }
            if (e.kind != Kind::Fade)
                EXPECT_DOUBLE_EQ(half.opacity, 1.0);

            EXPECT_EQ(window.isVisible(), word == QLatin1String("Open"));
            EXPECT_EQ(window.geometry(), place);
            EXPECT_TRUE(window.mask().isEmpty());
            EXPECT_DOUBLE_EQ(window.windowOpacity(), 1.0);
        }
    }
}

TEST(WindowAnimation, EveryEffectEndsWithTheWindowShownOrHiddenAtItsPlace)
{
    ControlsFixture fixture;
    nvo_setwinanieffect service;
    for (const int time : {0, 30}) {
        const FixedAnimationTime shortened(time);
        for (int effect = 1; effect <= 18; ++effect) {
            SCOPED_TRACE(testing::Message() << "effect " << effect << ", " << time << " ms");
            QWidget window;
            window.setGeometry(100, 80, 160, 90);
            service.of_setwinanimation(&window, QStringLiteral("Open"), effect);
            EXPECT_TRUE(window.isVisible());
            EXPECT_EQ(window.pos(), QPoint(100, 80));
            EXPECT_TRUE(window.mask().isEmpty());
            EXPECT_DOUBLE_EQ(window.windowOpacity(), 1.0);

            service.of_setwinanimation(&window, QStringLiteral("Close"), effect);
            EXPECT_FALSE(window.isVisible());
            EXPECT_EQ(window.pos(), QPoint(100, 80));
            EXPECT_TRUE(window.mask().isEmpty());
        }
    }
}

TEST(WindowAnimation, NothingHappensWithoutAnEffectOrTheRightWord)
{
    ControlsFixture fixture;
    const FixedAnimationTime shortened(0);
    nvo_setwinanieffect service;
    QWidget window;
    window.setGeometry(10, 10, 50, 50);
    for (const std::optional<int> effect : {std::optional<int>(0), std::optional<int>(19), std::optional<int>()})
        service.of_setwinanimation(&window, QStringLiteral("Open"), effect);
    service.of_setwinanimation(&window, QStringLiteral("open"), 9);
    service.of_setwinanimation(&window, std::nullopt, 9);
    EXPECT_FALSE(window.isVisible());

    // A window keeps the region it had; hiding a hidden window does nothing.
    window.setMask(QRegion(0, 0, 40, 40));
    service.of_setwinanimation(&window, QStringLiteral("Close"), 9);
    service.of_setwinanimation(&window, QStringLiteral("Open"), 5);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.mask(), QRegion(0, 0, 40, 40));
    service.of_setwinanimation(&window, QStringLiteral("Open"), 5);
    EXPECT_TRUE(window.isVisible());
    service.of_setwinanimation(nullptr, QStringLiteral("Open"), 5);

    // The words are exact: a shown window stays shown.
    for (const char *word : {"CLOSE", "close", "Close "})
        service.of_setwinanimation(&window, QString::fromLatin1(word), 9);
    EXPECT_TRUE(window.isVisible());
}
