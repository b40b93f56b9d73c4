/*
 * Tests TooltipWindow. Tools are registered with a window, a number, a rectangle and text.
 * relayEvent takes mouse-move Messages and makes active the tool whose window and rectangle
 * contain the pointer. showPendingTip shows the active tool's text through QToolTip, and moving
 * off every tool hides the tip.
 */
#include "platform/win/tooltip_window.h"

#include <QToolTip>
#include <QWidget>

#include <gtest/gtest.h>

using namespace platform::win;

namespace {

// A MouseMove message whose lparam holds the point packed by pointParam.
Message moveTo(QWidget *window, QPoint at)
{
    return {window, message::MouseMove, 0, pointParam(at)};
}

} // namespace

TEST(TooltipWindow, ToolsNeedAWindowAndAreUpdatedInPlace)
{
    TooltipWindow tips;
    QWidget control;
    // A tool without a window is refused and not counted.
    EXPECT_FALSE(tips.addTool({0, nullptr, 1, QRect(0, 0, 10, 10), QStringLiteral("无")}));
    EXPECT_TRUE(tips.addTool({0, &control, 2, QRect(0, 0, 10, 10), QStringLiteral("增加")}));
    EXPECT_EQ(tips.toolCount(), 1);

    EXPECT_TRUE(tips.updateTool({0, &control, 2, QRect(0, 0, 20, 20), QStringLiteral("删除")}));
    // Updates find a tool by window and number, so number 3 matches nothing and adds nothing.
    EXPECT_FALSE(tips.updateTool({0, &control, 3, QRect(0, 0, 20, 20), QStringLiteral("别的")}));
    EXPECT_EQ(tips.toolCount(), 1);
    ASSERT_NE(tips.toolOf(&control), nullptr);
    EXPECT_EQ(tips.toolOf(&control)->text, QStringLiteral("删除"));
    EXPECT_EQ(tips.toolOf(&control)->rect, QRect(0, 0, 20, 20));
}

TEST(TooltipWindow, RelayedMovesPickTheToolUnderThePointer)
{
    TooltipWindow tips;
    QWidget left, right;
    tips.addTool({0, &left, 1, QRect(0, 0, 30, 10), QStringLiteral("左")});
    tips.addTool({0, &right, 2, QRect(0, 0, 30, 10), QStringLiteral("右")});

    struct Step {
        Message message;
        const char *expected; // nullptr: no tool
    };
    // The rectangle holds its left and top edges but not its right: 29 is inside and 30 outside,
    // and -1 lies left of it.
    const Step steps[] = {
        {moveTo(&left, {5, 5}), "左"},
        {moveTo(&left, {29, 9}), "左"},
        {moveTo(&left, {30, 5}), nullptr}, // just right of the rectangle
        {moveTo(&right, {0, 0}), "右"},
        {moveTo(&right, {-1, 4}), nullptr},
        {moveTo(&right, {3, 3}), "右"},
        {{&right, message::LeftButtonDown, 1, pointParam({50, 50})}, "右"}, // not a move: ignored
    };
    for (const Step &s : steps) {
        tips.relayEvent(s.message);
        const ToolInfo *active = tips.activeTool();
        if (!s.expected) {
            EXPECT_EQ(active, nullptr);
        } else {
            ASSERT_NE(active, nullptr);
            EXPECT_EQ(active->text, QString::fromUtf8(s.expected));
        }
    }
}

TEST(TooltipWindow, TheTipShowsForTheRestingPointerAndGoesWhenItLeaves)
{
    TooltipWindow tips;
    QWidget control;
    control.resize(60, 20);
    control.show();
    tips.addTool({0, &control, 1, QRect(0, 0, 60, 20), QStringLiteral("操作提示：登录")});

    tips.relayEvent(moveTo(&control, {10, 10}));
    EXPECT_FALSE(tips.isTipShown()); // not before the pointer rests
    // Shows the tip that the pointer resting would show, without waiting for a delay.
    tips.showPendingTip();
    EXPECT_TRUE(tips.isTipShown());
    EXPECT_EQ(QToolTip::text(), QStringLiteral("操作提示：登录"));

    // x 70 lies outside the 60-wide tool, so the tip is hidden and no tool is active.
    tips.relayEvent(moveTo(&control, {70, 10}));
    EXPECT_FALSE(tips.isTipShown());
    EXPECT_EQ(tips.activeTool(), nullptr);
}
