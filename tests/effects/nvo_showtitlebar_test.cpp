/*
 * Tests that the title-bar and border calls rewrite a window's style word to fixed expected words,
 * that a style word turns into Qt window flags, and that a shown window keeps its outer rectangle
 * and visibility through both calls. Each case starts a fresh window from its own word and applies
 * its calls in order to that one window. It checks the whole word after every call, so each
 * expected word already includes the effect of the earlier steps.
 */
#include "effects/nvo_showtitlebar.h"

#include "tests/controls/controls_test_support.h"
#include "platform/win/window_style.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace platform::win;

namespace {

// Reinterprets a 32-bit pattern as the signed word that the style calls take, so patterns with the
// top bit set, such as 0x86C80000, can be written as plain hex literals in the tables.
constexpr qint32 word(quint32 bits)
{
    return static_cast<qint32>(bits);
}

// A top-level window in its place, with the style word given.
struct Frame {
    // Writes the start word directly, so each case begins from its own word rather than from
    // whatever style a new widget gets.
    explicit Frame(qint32 start)
    {
        window.setGeometry(40, 30, 200, 120);
        setWindowStyle(&window, start);
    }
    QWidget window;
};

} // namespace

TEST(TitleBarAndBorder, EachCallRewritesTheStyleWordAsSpecified)
{
    ControlsFixture fixture;
    nvo_showtitlebar service;
    using Call = std::function<void(QWidget *)>;
    const Call hide = [&](QWidget *w) { service.of_showorhidetitlebar(false, w); };
    const Call show = [&](QWidget *w) { service.of_showorhidetitlebar(true, w); };
    // No value must hide the title bar just as false does, as the third case checks.
    const Call hideNull = [&](QWidget *w) { service.of_showorhidetitlebar(std::nullopt, w); };
    // The border type is captured by value, so each step keeps its own type after border()
    // returns; the service is captured by reference and must outlive the calls.
    auto border = [&](std::optional<qint16> type) { return Call([&service, type](QWidget *w) { service.of_setwinborder(type, w); }); };

    struct Case {
        const char *what;
        qint32 start; // without the visible bit: the windows here are not shown
        std::vector<std::pair<Call, qint32>> steps;
    };
    const Case cases[] = {
        {"overlapped: hide, border 3, show", word(0x06CF0000),
         {{hide, word(0x06040000)}, {border(3), word(0x06000000)}, {show, word(0x06CB0000)}}},
        {"pop-up keeps its pop-up bit", word(0x86C80000), {{hide, word(0x86040000)}}},
        {"null hides like false", word(0x06CF0000), {{hideNull, word(0x06040000)}}},
        {"border 2 trades the sizing frame for a thin border", word(0x06CF0000), {{border(2), word(0x06CB0000)}}},
        {"border 1 keeps a thin border", word(0x06800000), {{border(1), word(0x06840000)}}},
        {"borders 0, 4 and null change nothing", word(0x06CF0000),
         {{border(0), word(0x06CF0000)}, {border(4), word(0x06CF0000)}, {border(std::nullopt), word(0x06CF0000)}}},
        {"the pop-ups' sequence", word(0x86CF0000), {{hide, word(0x86040000)}, {border(3), word(0x86000000)}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Frame frame(c.start);
        int step = 0;
        // Steps run in order on one window; the index streamed with a failure tells which step of
        // the case broke.
        for (const auto &[call, expected] : c.steps) {
            call(&frame.window);
            EXPECT_EQ(windowStyle(&frame.window), expected) << "step " << step++;
        }
    }
}

TEST(TitleBarAndBorder, TheStyleWordBecomesTheWindowFlags)
{
    struct Case {
        qint32 style;
        Qt::WindowFlags present;
        Qt::WindowFlags absent;
    };
    const Case cases[] = {
        {word(0x16CF0000), Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint,
         Qt::FramelessWindowHint},
        {word(0x16C80000), Qt::WindowTitleHint | Qt::WindowSystemMenuHint,
         Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint},
        // A sizing frame or a thin border alone: framed, no title bar.
        {word(0x16040000), {}, Qt::FramelessWindowHint | Qt::WindowTitleHint},
        {word(0x16800000), {}, Qt::FramelessWindowHint | Qt::WindowTitleHint},
        {word(0x16000000), Qt::FramelessWindowHint, Qt::WindowTitleHint},
        {word(0x96000000), Qt::FramelessWindowHint, Qt::WindowTitleHint},
    };
    for (const Case &c : cases) {
        // Only the style word and a base of Qt::Window go in; the check after the loop requires
        // that base to survive whatever the style adds or removes.
        const Qt::WindowFlags flags = windowFlagsForStyle(Qt::Window, c.style);
        EXPECT_EQ(flags & c.present, c.present) << std::hex << c.style;
        EXPECT_EQ(flags & c.absent, Qt::WindowFlags()) << std::hex << c.style;
        EXPECT_TRUE(flags & Qt::Window);
    }
}

TEST(TitleBarAndBorder, AShownWindowKeepsItsPlaceSizeAndVisibility)
{
    ControlsFixture fixture;
    nvo_showtitlebar service;
    QWidget window;
    window.setGeometry(50, 60, 300, 200);
    window.show();
    // The outer rectangle, frame included, is taken before any change, so the later checks catch a
    // window that moved or changed size when its frame changed.
    const QRect outer = windowRect(&window);
    EXPECT_TRUE(windowStyle(&window) & style::Visible);

    service.of_showorhidetitlebar(false, &window);
    service.of_setwinborder(3, &window);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(windowRect(&window), outer);
    EXPECT_TRUE(windowStyle(&window) & style::Visible);
    // After hiding the title bar and applying border type 3, no bit of 0x00CF0000 may remain,
    // while the visible bit must.
    EXPECT_EQ(windowStyle(&window) & 0x00CF0000, 0);

    service.of_showorhidetitlebar(true, &window);
    EXPECT_FALSE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(window.windowFlags() & Qt::WindowTitleHint);
    EXPECT_EQ(windowRect(&window), outer);

    // No window: nothing to do, nothing to fault.
    service.of_showorhidetitlebar(false, nullptr);
    service.of_setwinborder(3, nullptr);
}
