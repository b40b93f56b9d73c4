#include "effects/nvo_setwinanieffect.h"

#include "tests/controls/controls_test_support.h"
#include "platform/win/animation.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <optional>

using platform::win::FixedAnimationTime;

TEST(WindowAnimation, EachEffectHasItsFlags)
{
    const nvo_setwinanieffect service;
    const qint32 expected[] = {0, 0x1, 0x2, 0x4, 0x8, 0x40001, 0x40002, 0x40004, 0x40008, 0x80000, 0x10,
                               0x5, 0x9, 0x6, 0xA, 0x40005, 0x40009, 0x40006, 0x4000A, 0};
    for (int effect = 0; effect <= 19; ++effect)
        EXPECT_EQ(service.effectFlags(effect), expected[effect]) << effect;
    EXPECT_EQ(service.effectFlags(std::nullopt), 0);

    struct Case {
        std::optional<QString> openOrClose;
        std::optional<int> effect;
        std::optional<qint32> flags;
    };
    const Case cases[] = {
        {QStringLiteral("Close"), 9, 0x90000},
        {QStringLiteral("Open"), 10, 0x20010},
        {QStringLiteral("Open"), 15, 0x60005},
        {QStringLiteral("Open"), 0, 0x20000},
        {QStringLiteral("Open"), 19, 0x20000},
        {QStringLiteral("Open"), std::nullopt, 0x20000},
        {QStringLiteral("open"), 1, std::nullopt},
        {QStringLiteral("CLOSE"), 1, std::nullopt},
        {std::nullopt, 1, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(service.animationFlags(c.openOrClose, c.effect), c.flags)
            << c.openOrClose.value_or(QStringLiteral("<null>")).toStdString() << " " << c.effect.value_or(-1);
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
}
