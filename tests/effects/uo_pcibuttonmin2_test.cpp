/*
 * Tests a button that shows only a picture. It checks which picture the child picture control
 * shows as the pointer moves, as the button is switched on or off and as it flashes. It checks
 * that the tooltip registers once while every move is relayed, and that each release on the
 * picture posts one ue_clicked. The tests call the child's mouse handlers directly, and call
 * runQueued wherever the button's reaction arrives posted.
 */
#include "effects/uo_pcibuttonmin2.h"

#include "tests/controls/controls_test_support.h"
#include "platform/win/messages.h"

#include <QPalette>

#include <gtest/gtest.h>

#include <memory>

using namespace platform::win;

namespace {

// Builds a top-level button named uo_2 from its normal, pointer-over and switched-off pictures and
// a tip text; the tip defaults to the text the tooltip checks expect.
std::unique_ptr<uo_pcibuttonmin2> closeButton(const QString &tip = QStringLiteral("关闭"))
{
    return std::make_unique<uo_pcibuttonmin2>(nullptr, QStringLiteral("uo_2"),
        uo_pcibuttonmin2::Design{QStringLiteral("close.bmp"), QStringLiteral("close2.bmp"),
                                 QStringLiteral("close3.bmp"), tip});
}

// The pointer over the picture, or off it, as the picture's handler receives it.
void moveOver(uo_pcibuttonmin2 &b) { b.p_1->mousemove(0, 20, 20); }
// A negative x lies outside the picture, so the handler treats this move as the pointer leaving.
void moveOff(uo_pcibuttonmin2 &b) { b.p_1->mousemove(0, -20, 20); }

} // namespace

TEST(PictureOnlyButton, CreationAppliesThePictures)
{
    ControlsFixture fixture;
    auto b = closeButton();
    EXPECT_EQ(b->palette().color(QPalette::Window), QColor(247, 245, 230));
    EXPECT_EQ(b->p_1->pictureName(), QStringLiteral("close.bmp"));
    EXPECT_EQ(b->p_1->is_picnormal, QStringLiteral("close.bmp"));
    EXPECT_EQ(b->p_1->is_picdisabled, QStringLiteral("close.bmp"));
    EXPECT_EQ(b->p_1->is_picmouseover, QStringLiteral("close2.bmp"));
    EXPECT_EQ(b->p_1->is_picclickdown, QStringLiteral("close2.bmp"));
    EXPECT_EQ(b->p_1->tag, QStringLiteral("关闭"));
    // The picture is what the pointer finds at the button's corner.
    EXPECT_EQ(b->childAt(QPoint(0, 0)), b->p_1);
}

TEST(PictureOnlyButton, StatesFollowThePointerFlashAndEnabled)
{
    ControlsFixture fixture;
    auto b = closeButton();
    struct Step {
        const char *what;
        std::function<void(uo_pcibuttonmin2 &)> act;
        const char *shown;
    };
    // All steps share one button, so each expected picture depends on every step before it. While
    // switched off, the pointer still brings the over picture, and leaving brings the normal
    // picture, not the switched-off one. After a flash the over picture stays away until the
    // pointer leaves and comes back.
    const Step steps[] = {
        {"over", moveOver, "close2.bmp"},
        {"off", moveOff, "close.bmp"},
        {"switched off", [](uo_pcibuttonmin2 &x) { x.trigger(QStringLiteral("ue_enabled"), {false}); }, "close3.bmp"},
        {"over while switched off", moveOver, "close2.bmp"},
        {"off again: the normal picture", moveOff, "close.bmp"},
        {"null counts as false", [](uo_pcibuttonmin2 &x) { x.trigger(QStringLiteral("ue_enabled"), {QVariant()}); }, "close3.bmp"},
        {"switched on", [](uo_pcibuttonmin2 &x) { x.trigger(QStringLiteral("ue_enabled"), {true}); }, "close.bmp"},
        {"over", moveOver, "close2.bmp"},
        {"flash while over", [](uo_pcibuttonmin2 &x) { x.trigger(QStringLiteral("ue_flash")); }, "close.bmp"},
        {"still over", [](uo_pcibuttonmin2 &x) { x.p_1->mousemove(0, 21, 21); }, "close.bmp"},
        {"off and over anew", [](uo_pcibuttonmin2 &x) { moveOff(x); moveOver(x); }, "close2.bmp"},
    };
    for (const Step &s : steps) {
        s.act(*b);
        EXPECT_EQ(b->p_1->pictureName(), QString::fromLatin1(s.shown)) << s.what;
    }
}

TEST(PictureOnlyButton, TheTipRegistersOnceAndEveryMoveIsRelayed)
{
    ControlsFixture fixture;
    auto b = closeButton();
    for (int i = 0; i < 5; ++i) {
        moveOver(*b);
        moveOff(*b);
    }
    // Five passes over and off the picture must leave exactly one registered tool, with id 2.
    EXPECT_TRUE(b->tipRegistered());
    ASSERT_TRUE(b->tooltip.hwndtt);
    EXPECT_EQ(b->tooltip.hwndtt->toolCount(), 1);
    EXPECT_EQ(b->tooltip.toolid, 2);
    ASSERT_NE(b->tooltip.hwndtt->toolOf(b->p_1), nullptr);
    EXPECT_EQ(b->tooltip.hwndtt->toolOf(b->p_1)->text, QStringLiteral("关闭"));

    // A new tag is the picture's tag, not the registered tip's.
    b->s_tag = QStringLiteral("最小化");
    // The flash copies the new s_tag to the picture's tag. The registered tool keeps its first
    // text, and the next move is still relayed to the picture.
    b->trigger(QStringLiteral("ue_flash"));
    moveOver(*b);
    EXPECT_EQ(b->p_1->tag, QStringLiteral("最小化"));
    EXPECT_EQ(b->tooltip.toolid, 2);
    EXPECT_EQ(b->tooltip.hwndtt->toolOf(b->p_1)->text, QStringLiteral("关闭"));
    EXPECT_EQ(b->tooltip.hwndtt->lastRelayed().window, b->p_1);

    // A null, empty or spaces-only tip registers no tool and relays no move, yet the pointer-over
    // picture still shows.
    for (const QString &blank : {QString(), QStringLiteral(""), QStringLiteral("   ")}) {
        auto quiet = closeButton(blank);
        moveOver(*quiet);
        EXPECT_FALSE(quiet->tipRegistered());
        EXPECT_EQ(quiet->tooltip.hwndtt->toolCount(), 0);
        EXPECT_EQ(quiet->tooltip.hwndtt->lastRelayed().window, nullptr);
        EXPECT_EQ(quiet->p_1->pictureName(), QStringLiteral("close2.bmp"));
    }
}

TEST(PictureOnlyButton, EveryReleaseOnThePictureRaisesUeClickedOnce)
{
    ControlsFixture fixture;
    auto b = closeButton();
    int clicks = 0;
    b->setEvent(QStringLiteral("ue_clicked"), [&] { ++clicks; });
    b->p_1->lbuttondown(1, 10, 10);
    b->p_1->lbuttonup(0, 10, 10);
    EXPECT_EQ(clicks, 0); // the click arrives posted
    runQueued();
    EXPECT_EQ(clicks, 1);
    // A switched-off button still raises ue_clicked, so the count reaches 2.
    b->trigger(QStringLiteral("ue_enabled"), {false});
    b->p_1->lbuttondown(1, 10, 10);
    b->p_1->lbuttonup(0, 10, 10);
    runQueued();
    EXPECT_EQ(clicks, 2);

    // Unscripted: the pictures change, nothing else happens.
    auto bare = closeButton();
    bare->p_1->lbuttondown(1, 10, 10);
    // A release off the picture, on a button with no ue_clicked handler set, only returns the
    // picture to normal.
    bare->p_1->lbuttonup(0, -5, 10);
    runQueued();
    EXPECT_EQ(bare->p_1->pictureName(), QStringLiteral("close.bmp"));
}
