/*
 * Tests n_tooltip, which registers controls with a single tooltip window. The first registration
 * creates that window and later ones reuse it. Colours, width, title and icon belong to the window
 * as a whole, so each registration changes them for every tool. Each add takes a new id, including
 * one that fails. Tip texts are cut to a GBK byte limit without splitting a character.
 */
#include "effects/n_tooltip.h"

#include "tests/controls/controls_test_support.h"
#include "platform/text/gbk.h"
#include "platform/ui/scripted_responder.h"

#include <QWidget>

#include <gtest/gtest.h>

using platform::ui::ScriptedResponder;
using platform::win::TooltipSettings;

TEST(TooltipService, SettingsRoundTripAndBelongToTheWholeWindow)
{
    ControlsFixture fixture;
    ScriptedResponder responder;
    n_tooltip tips;
    QWidget first, second;
    first.resize(40, 20);
    second.resize(40, 20);

    // The first registration returns id 1 and creates the window. Its style argument of 0 yields a
    // balloon window.
    EXPECT_EQ(tips.of_controlregister(&first, 0, QStringLiteral("一"), n_tooltip::tti_info, QStringLiteral("标题"),
                                      320, 0x0000FF, 0xFF0000), 1);
    ASSERT_TRUE(tips.hwndtt);
    const platform::win::TooltipWindow *window = tips.hwndtt.get();
    TooltipSettings s = tips.hwndtt->settings();
    EXPECT_TRUE(s.balloon);
    // The width is given in layout units and stored in pixels: 320 units give 70.
    EXPECT_EQ(s.maxWidth, 70); // 320 units
    EXPECT_EQ(s.background, QColor(255, 0, 0));
    EXPECT_EQ(s.text, QColor(0, 0, 255));
    EXPECT_EQ(s.titleIcon, n_tooltip::tti_info);
    EXPECT_EQ(s.title, QStringLiteral("标题"));
    EXPECT_EQ(tips.hwndtt->toolOf(&first)->rect, first.rect());
    // The tool covers the whole control and keeps only the subclass flag.
    EXPECT_EQ(tips.hwndtt->toolOf(&first)->flags, quint32(n_tooltip::ttf_subclass));

    // A second registration reuses the window and its settings hold for every tool.
    EXPECT_EQ(tips.of_controlregister(&second, n_tooltip::tts_balloon, QStringLiteral("二"), n_tooltip::tti_error,
                                      QStringLiteral("另"), 64, 0x00FF00, 0), 2);
    // The pointer stays the same, which proves the window was reused and not made again.
    EXPECT_EQ(tips.hwndtt.get(), window);
    s = tips.hwndtt->settings();
    EXPECT_TRUE(s.balloon); // the style is the window's, fixed when it was made
    // The second call's width, 64 units, replaces the first for every tool, giving 14 pixels.
    EXPECT_EQ(s.maxWidth, 14);
    EXPECT_EQ(s.background, QColor(0, 255, 0));
    EXPECT_EQ(s.text, QColor(0, 0, 0));
    EXPECT_EQ(s.titleIcon, n_tooltip::tti_error);

    QFont font(QStringLiteral("黑体"));
    font.setPointSize(14);
    tips.of_setfont(font);
    EXPECT_EQ(tips.of_getfont(), font);
    tips.of_settipposition(300, 200);
    EXPECT_EQ(tips.hwndtt->settings().trackPosition, QPoint(300, 200));
    tips.of_settiptitle(n_tooltip::tti_warning, QStringLiteral("注意"));
    EXPECT_EQ(tips.hwndtt->settings().title, QStringLiteral("注意"));
    EXPECT_TRUE(responder.boxes().isEmpty());
}

TEST(TooltipService, StandardTipsForAnyOtherStyle)
{
    ControlsFixture fixture;
    n_tooltip tips;
    QWidget control;
    // Here tts_balloon as the style gives a standard window, while 0 in the test above gave a
    // balloon.
    tips.of_controlregister(&control, n_tooltip::tts_balloon, QStringLiteral("x"), 0, QString(), 100, 0, 0);
    EXPECT_FALSE(tips.hwndtt->settings().balloon);
    n_tooltip nullStyle;
    // A null style also gives a standard window.
    nullStyle.of_controlregister(&control, std::nullopt, QStringLiteral("x"), 0, QString(), 100, 0, 0);
    EXPECT_FALSE(nullStyle.hwndtt->settings().balloon);
}

TEST(TooltipService, IdsRejectedAddsRemovalAndTracking)
{
    ControlsFixture fixture;
    ScriptedResponder responder;
    n_tooltip tips;
    QWidget a, b;
    a.resize(30, 30);

    // Before any registration there is no window: the add is refused and uses up its id.
    EXPECT_EQ(tips.of_addtool(&a, QStringLiteral("无"), 0), -1);
    ASSERT_EQ(responder.boxes().size(), 1);
    EXPECT_EQ(responder.boxes().at(0).title, QStringLiteral("错误提示"));
    EXPECT_EQ(responder.boxes().at(0).text, QStringLiteral("无法在提示窗口中登记对象！"));
    EXPECT_EQ(tips.of_getfont(), QFont());
    // With no window yet, setting tracking is a no-op and must not fail.
    tips.of_settrack(&a, 1, true); // nothing to act on

    EXPECT_EQ(tips.of_controlregister(&a, 0, QStringLiteral("甲"), 0, QString(), 100, 0, 0), 2);
    // A null control is refused too; it spends id 3 and shows the second error box.
    EXPECT_EQ(tips.of_addtool(nullptr, QStringLiteral("空"), 0), -1);
    EXPECT_EQ(tips.of_addtool(&b, QStringLiteral("乙"), n_tooltip::ttf_track), 4);
    // The ttf_track flag passed in is not kept on the tool, only the subclass flag is.
    EXPECT_EQ(tips.hwndtt->tool(&b, 4)->flags, quint32(n_tooltip::ttf_subclass));
    EXPECT_EQ(responder.boxes().size(), 2);

    tips.of_updatetiprect(&a, 2, 5, 6, 15, 16);
    // The arguments are left, top, right and bottom, so 5, 6, 15, 16 becomes a 10 by 10 rectangle
    // at (5, 6).
    EXPECT_EQ(tips.hwndtt->tool(&a, 2)->rect, QRect(5, 6, 10, 10));

    tips.of_settrack(&a, 2, true);
    EXPECT_EQ(tips.hwndtt->trackedTool(), tips.hwndtt->tool(&a, 2));
    // A null on/off value turns tracking off.
    tips.of_settrack(&a, 2, std::nullopt);
    EXPECT_EQ(tips.hwndtt->trackedTool(), nullptr);

    EXPECT_EQ(tips.of_removetool(&a, 2), 1);
    EXPECT_EQ(tips.hwndtt->tool(&a, 2), nullptr);
    // Removing an id that was never added still returns 1.
    EXPECT_EQ(tips.of_removetool(&a, 99), 1);
    // Only b's tool remains after a's tool is removed.
    EXPECT_EQ(tips.hwndtt->toolCount(), 1);
}

TEST(TooltipService, TipTextsAreCutWithoutSplittingACharacter)
{
    ControlsFixture fixture;
    n_tooltip tips;
    QWidget control;
    struct Case {
        const char *what;
        QString text;
        // Tips are cut to 120 GBK bytes when added and to 255 bytes when their text is set later.
        int added;  // GBK bytes kept when added
        int set;    // ... when set later
    };
    const QString ascii300(300, QLatin1Char('a'));
    // One ASCII byte ahead, so each limit falls in the middle of a double-byte character.
    const QString chinese = QStringLiteral("a") + QString(150, QChar(0x6C49));
    const Case cases[] = {
        {"300 ASCII bytes", ascii300, 120, 255},
        {"a short text whole", QStringLiteral("提示"), 4, 4},
        {"double-byte characters across each limit", chinese, 119, 255},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case registers a new tool on the same control and uses the id it returns.
        const int id = tips.of_controlregister(&control, 0, c.text, 0, QString(), 100, 0, 0);
        ASSERT_GT(id, 0);
        const QString added = tips.hwndtt->tool(&control, id)->text;
        EXPECT_EQ(platform::text::gbkLength(added), c.added);
        // What is kept must be a prefix of the text, which shows the cut falls between characters.
        EXPECT_TRUE(c.text.startsWith(added));
        tips.of_settiptext(&control, id, c.text);
        const QString set = tips.hwndtt->tool(&control, id)->text;
        EXPECT_EQ(platform::text::gbkLength(set), c.set);
        EXPECT_TRUE(c.text.startsWith(set));
    }
}
