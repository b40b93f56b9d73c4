#include "controls/uo_tooltip.h"

#include "controls_test_support.h"
#include "platform/text/gbk.h"
#include "platform/win/messages.h"

#include <QWidget>

#include <gtest/gtest.h>

using namespace platform::win;

TEST(TooltipWrapper, NumbersRunOnAndARefusedRegistrationUsesItsNumberUp)
{
    uo_tooltip tooltip;
    QWidget a, b, c;
    ASSERT_NE(tooltip.hwndtt, nullptr);
    EXPECT_EQ(tooltip.controlregister(&a, QStringLiteral("甲"), 0), 1);
    EXPECT_EQ(tooltip.controlregister(&b, QStringLiteral("乙"), 0), 2);
    EXPECT_EQ(tooltip.controlregister(nullptr, QStringLiteral("无"), 0), -1); // refused
    EXPECT_EQ(tooltip.controlregister(&c, QStringLiteral("丙"), 0), 4);
    EXPECT_EQ(tooltip.toolid, 5);
    EXPECT_EQ(tooltip.hwndtt->toolCount(), 3);
}

TEST(TooltipWrapper, AControlRegisteredAgainKeepsItsOneToolWithTheNewText)
{
    uo_tooltip tooltip;
    QWidget control;
    control.resize(76, 32);
    EXPECT_EQ(tooltip.controlregister(&control, QStringLiteral("保存"), 0), 1);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(tooltip.controlregister(&control, QStringLiteral("保存"), 0), 1);
    control.resize(100, 34);
    EXPECT_EQ(tooltip.controlregister(&control, QStringLiteral("另存"), 0), 1);

    EXPECT_EQ(tooltip.hwndtt->toolCount(), 1);
    EXPECT_EQ(tooltip.toolid, 2);
    const ToolInfo *tool = tooltip.hwndtt->toolOf(&control);
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->text, QStringLiteral("另存"));
    EXPECT_EQ(tool->rect, QRect(0, 0, 100, 34)); // the whole control, in its own pixels
    EXPECT_EQ(tool->id, 1u);
    EXPECT_EQ(tool->flags, 0u);
}

TEST(TooltipWrapper, TipsAreCutTo79BytesWithoutSplittingACharacter)
{
    const QString chinese40 = QString(40, QChar(0x6536)); // 收, 2 bytes each
    struct Case {
        const char *what;
        QString tip;
        QString registered;
    };
    const Case cases[] = {
        {"empty", QString(), QString()},
        {"79 bytes stay whole", QString(79, QLatin1Char('a')), QString(79, QLatin1Char('a'))},
        {"100 bytes keep the first 79", QString(100, QLatin1Char('b')), QString(79, QLatin1Char('b'))},
        {"80 bytes of Chinese lose the last whole character", chinese40, chinese40.left(39)},
        {"one byte then Chinese fills 79 exactly", QLatin1Char('a') + chinese40, QLatin1Char('a') + chinese40.left(39)},
        {"78 bytes of Chinese then ASCII", chinese40.left(39) + QStringLiteral("xyz"), chinese40.left(39) + QLatin1Char('x')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        uo_tooltip tooltip;
        QWidget control;
        EXPECT_EQ(tooltip.controlregister(&control, c.tip, 0), 1);
        const ToolInfo *tool = tooltip.hwndtt->toolOf(&control);
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(tool->text, c.registered);
        EXPECT_LE(platform::text::gbkLength(tool->text), 79);
    }
}

TEST(TooltipWrapper, WithoutATooltipWindowNothingRegistersButNumbersAreUsedUp)
{
    uo_tooltip tooltip;
    QWidget control;
    tooltip.hwndtt.reset();
    EXPECT_EQ(tooltip.controlregister(&control, QStringLiteral("提示"), 0), -1);
    EXPECT_EQ(tooltip.controlregister(&control, QStringLiteral("提示"), 0), -1);
    EXPECT_EQ(tooltip.toolid, 3);
    tooltip.showtip(&control, {&control, message::MouseMove, 0, 0}); // has no effect, and no failure
}

TEST(TooltipWrapper, ShowtipRelaysTheControlsMoveToItsTool)
{
    uo_tooltip tooltip;
    QWidget control, elsewhere;
    control.resize(76, 32);
    tooltip.controlregister(&control, QStringLiteral("增加"), 0);

    tooltip.showtip(&control, {&elsewhere, message::MouseMove, 5, pointParam({12, 7})});
    const Message &relayed = tooltip.hwndtt->lastRelayed();
    EXPECT_EQ(relayed.window, &control);
    EXPECT_EQ(relayed.message, message::MouseMove);
    EXPECT_EQ(relayed.wparam, 5u);
    EXPECT_EQ(relayed.lparam, pointParam({12, 7}));
    ASSERT_NE(tooltip.hwndtt->activeTool(), nullptr);
    EXPECT_EQ(tooltip.hwndtt->activeTool()->text, QStringLiteral("增加"));

    tooltip.showtip(&control, {&control, message::MouseMove, 0, pointParam({-3, 7})});
    EXPECT_EQ(tooltip.hwndtt->activeTool(), nullptr);
}
