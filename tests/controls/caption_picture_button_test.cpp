#include "controls/uo_pcibutton.h"
#include "controls/uo_pcibuttonmin.h"

#include "controls_test_support.h"
#include "platform/win/capture.h"
#include "platform/win/picture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPalette>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace platform::win;

namespace {

const QColor base(247, 245, 230);
const QColor hover(250, 249, 240);

QColor captionBackground(const CaptionPictureButton &button)
{
    return button.st_1->palette().color(QPalette::Window);
}

std::unique_ptr<uo_pcibuttonmin> saveButton()
{
    return std::make_unique<uo_pcibuttonmin>(nullptr, QStringLiteral("uo_11"),
        uo_pcibuttonmin::Design{QStringLiteral("minnsave.bmp"), QStringLiteral("minnsave2.bmp"),
                                QStringLiteral("minnsave3.bmp"), QStringLiteral("保存"), QStringLiteral("保存")});
}

std::unique_ptr<uo_pcibutton> loginButton()
{
    return std::make_unique<uo_pcibutton>(nullptr, QStringLiteral("uo_login"),
        uo_pcibutton::Design{QStringLiteral("xtdl.bmp"), QStringLiteral("xtdl2.bmp"), QStringLiteral("操作提示：登录"),
                             QStringLiteral(" 登  录 ")});
}

// Moves the pointer over the picture, or off it, as the picture's handler receives it.
void moveOver(CaptionPictureButton &b, quint32 flags = 0) { b.p_1->mousemove(flags, 20, 20); }
void moveOff(CaptionPictureButton &b) { b.p_1->mousemove(0, -20, 20); }

} // namespace

TEST(CaptionPictureButtons, CreationAppliesTheDesignValues)
{
    ControlsFixture fixture;
    struct Case {
        const char *what;
        std::function<std::unique_ptr<CaptionPictureButton>()> make;
        QString normal, over, off, tip, caption;
    };
    const Case cases[] = {
        {"uo_pcibuttonmin", [] { return std::unique_ptr<CaptionPictureButton>(saveButton()); },
         QStringLiteral("minnsave.bmp"), QStringLiteral("minnsave2.bmp"), QStringLiteral("minnsave3.bmp"),
         QStringLiteral("保存"), QStringLiteral("保存")},
        {"uo_pcibutton: the normal picture is also the disabled one",
         [] { return std::unique_ptr<CaptionPictureButton>(loginButton()); }, QStringLiteral("xtdl.bmp"),
         QStringLiteral("xtdl2.bmp"), QStringLiteral("xtdl.bmp"), QStringLiteral("操作提示：登录"),
         QStringLiteral(" 登  录 ")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto button = c.make();
        EXPECT_EQ(button->p_1->pictureName(), c.normal);
        EXPECT_EQ(button->p_1->is_picnormal, c.normal);
        EXPECT_EQ(button->p_1->is_picmouseover, c.over);
        EXPECT_EQ(button->p_1->is_picclickdown, c.over);
        EXPECT_EQ(button->p_1->is_picdisabled, c.off);
        EXPECT_TRUE(button->p_1->b_enabled);
        EXPECT_EQ(button->p_1->tag, c.tip);
        EXPECT_EQ(button->st_1->text(), c.caption); // blanks kept
        EXPECT_EQ(button->palette().color(QPalette::Window), base);
        EXPECT_EQ(captionBackground(*button), base);
        EXPECT_EQ(button->st_1->alignment(), Qt::AlignCenter);
        EXPECT_EQ(button->st_1->font().pointSize(), 9);
        EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_EQ(button->p_1->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_EQ(button->st_1->cursor().shape(), Qt::PointingHandCursor);
        // The picture takes the button's top left corner; the caption lies over the picture,
        // inside the button.
        const QRect caption = button->st_1->geometry();
        EXPECT_TRUE(button->rect().contains(caption));
        EXPECT_TRUE(button->p_1->geometry().contains(caption));
        EXPECT_EQ(button->childAt(caption.center()), button->st_1);
        EXPECT_EQ(button->childAt(QPoint(0, 0)), button->p_1);
        EXPECT_EQ(button->childAt(QPoint(2, 2)), button->p_1);
    }
}

TEST(CaptionPictureButtons, ClicksOnCaptionOrPictureTriggerUeClickedOnce)
{
    ControlsFixture fixture;
    const auto button = saveButton();
    int clicks = 0;
    button->setEvent(QStringLiteral("ue_clicked"), [&] { ++clicks; });

    // Pointer resting on the caption, no capture: the caption's click.
    QTest::mouseClick(button->st_1, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);

    // Over the picture: press and release reach the picture, whose click is posted.
    moveOver(*button);
    button->p_1->lbuttondown(1, 20, 20);
    button->p_1->lbuttonup(0, 20, 20);
    EXPECT_EQ(clicks, 1);
    runQueued();
    EXPECT_EQ(clicks, 2);

    // A menu item runs the same script.
    EXPECT_EQ(button->trigger(QStringLiteral("ue_clicked")), 0);
    EXPECT_EQ(clicks, 3);
}

TEST(CaptionPictureButtons, AFocusedButtonShowsItsMarkAndAKeyPressesItOnceAsAClickDoes)
{
    ControlsFixture fixture;
    QWidget window;
    auto *button = new uo_pcibuttonmin(&window, QStringLiteral("uo_11"),
        uo_pcibuttonmin::Design{QStringLiteral("minnsave.bmp"), QStringLiteral("minnsave2.bmp"),
                                QStringLiteral("minnsave3.bmp"), QStringLiteral("保存"), QStringLiteral("保存")});
    auto *other = new QWidget(&window);
    other->setFocusPolicy(Qt::StrongFocus);
    button->setFocusPolicy(Qt::TabFocus);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    int clicks = 0;
    button->setEvent(QStringLiteral("ue_clicked"), [&] { ++clicks; });
    auto *mark = button->findChild<QWidget *>(QStringLiteral("focus_mark"));
    ASSERT_NE(mark, nullptr);

    button->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(mark->isVisible());
    struct Press { Qt::Key key; Qt::KeyboardModifiers modifiers; bool autoRepeat; int clicks; };
    const Press presses[] = {
        {Qt::Key_Space, Qt::NoModifier, false, 1},
        {Qt::Key_Return, Qt::NoModifier, false, 1},
        {Qt::Key_Enter, Qt::KeypadModifier, false, 1},
        {Qt::Key_Space, Qt::NoModifier, true, 0},     // a key held down pressed it once already
        {Qt::Key_Return, Qt::ControlModifier, false, 0},
        {Qt::Key_A, Qt::NoModifier, false, 0},
    };
    for (const Press &p : presses) {
        SCOPED_TRACE(p.key);
        clicks = 0;
        QKeyEvent event(QEvent::KeyPress, p.key, p.modifiers, QString(), p.autoRepeat);
        QApplication::sendEvent(button, &event);
        EXPECT_EQ(clicks, p.clicks);
    }
    other->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(mark->isVisible());
}

TEST(CaptionPictureButtons, AContainerWithoutAClickScriptGetsNoReactionAndNoError)
{
    ControlsFixture fixture;
    const auto button = loginButton();
    QTest::mouseClick(button->st_1, Qt::LeftButton);
    button->p_1->lbuttondown(1, 20, 20);
    button->p_1->lbuttonup(0, 20, 20);
    runQueued();
    EXPECT_EQ(button->p_1->in_state, 1);
}

TEST(CaptionPictureButtons, TheCaptionTurnsLighterForGoodOnceThePointerMovesOverThePicture)
{
    ControlsFixture fixture;
    const auto button = saveButton();
    moveOver(*button);
    EXPECT_EQ(captionBackground(*button), hover);
    moveOff(*button);
    EXPECT_EQ(button->p_1->pictureName(), QStringLiteral("minnsave.bmp"));
    EXPECT_EQ(captionBackground(*button), hover);
    button->ue_flash();
    EXPECT_EQ(captionBackground(*button), hover);
}

TEST(CaptionPictureButtons, TheTipIsRegisteredOnceHoweverOftenThePointerMoves)
{
    ControlsFixture fixture;
    const auto button = loginButton();
    for (int i = 0; i < 100; ++i) {
        moveOver(*button);
        button->p_1->mousemove(0, 30 + i % 7, 20);
        moveOff(*button);
    }
    ASSERT_NE(button->tooltip.hwndtt, nullptr);
    EXPECT_EQ(button->tooltip.hwndtt->toolCount(), 1);
    EXPECT_EQ(button->tooltip.toolid, 2);
    const ToolInfo *tool = button->tooltip.hwndtt->toolOf(button->p_1);
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->text, QStringLiteral("操作提示：登录"));
    EXPECT_EQ(tool->rect, QRect(QPoint(0, 0), button->p_1->size()));
}

TEST(CaptionPictureButtons, TheRegisteredTipIsWhatUeFlashLastCopied)
{
    ControlsFixture fixture;
    const auto button = saveButton();
    moveOver(*button);

    button->s_tag = QStringLiteral("新的提示");
    moveOver(*button);
    EXPECT_EQ(button->tooltip.hwndtt->toolOf(button->p_1)->text, QStringLiteral("保存"));

    button->ue_flash();
    moveOver(*button);
    EXPECT_EQ(button->tooltip.hwndtt->toolOf(button->p_1)->text, QStringLiteral("新的提示"));
    EXPECT_EQ(button->tooltip.hwndtt->toolCount(), 1);
}

TEST(CaptionPictureButtons, ABlankTipShowsNoTooltipButTheCaptionStillLightens)
{
    ControlsFixture fixture;
    for (const QString &tip : {QString(), QString(), QStringLiteral("   ")}) {
        uo_pcibutton button(nullptr, QStringLiteral("uo_x"),
                            {QStringLiteral("jsq.bmp"), QStringLiteral("jsq2.bmp"), tip, QStringLiteral("计 算 器")});
        moveOver(button);
        moveOff(button);
        EXPECT_EQ(button.tooltip.hwndtt->toolCount(), 0);
        EXPECT_EQ(captionBackground(button), hover);
    }
}

TEST(CaptionPictureButtons, UeFlashShowsTheValuesAnew)
{
    ControlsFixture fixture;
    const auto button = loginButton();
    int clicks = 0;
    button->setEvent(QStringLiteral("ue_clicked"), [&] { ++clicks; });
    button->s_text = QStringLiteral("注销用户");
    EXPECT_EQ(button->st_1->text(), QStringLiteral(" 登  录 ")); // not before ue_flash
    EXPECT_EQ(button->trigger(QStringLiteral("ue_flash")), 0);
    EXPECT_EQ(button->st_1->text(), QStringLiteral("注销用户"));
    EXPECT_EQ(button->p_1->pictureName(), QStringLiteral("xtdl.bmp"));
    EXPECT_EQ(button->p_1->is_picmouseover, QStringLiteral("xtdl2.bmp"));
    EXPECT_EQ(button->p_1->tag, QStringLiteral("操作提示：登录"));
    EXPECT_EQ(clicks, 0);
}

TEST(CaptionPictureButtons, SwitchingTheLookOffChangesOnlyThePictures)
{
    ControlsFixture fixture;
    struct Case {
        const char *what;
        QVariantList args;
        bool on;
        const char *shown;
    };
    const Case cases[] = {
        {"true", {true}, true, "minnsave.bmp"},
        {"false", {false}, false, "minnsave3.bmp"},
        {"null counts as false", {QVariant()}, false, "minnsave3.bmp"},
        {"missing counts as false", {}, false, "minnsave3.bmp"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto button = saveButton();
        int clicks = 0;
        button->setEvent(QStringLiteral("ue_clicked"), [&] { ++clicks; });
        button->trigger(QStringLiteral("ue_enabled"), c.args);
        EXPECT_EQ(button->p_1->b_enabled, c.on);
        EXPECT_EQ(button->p_1->pictureName(), QString::fromLatin1(c.shown));
        EXPECT_EQ(button->st_1->text(), QStringLiteral("保存"));
        EXPECT_EQ(captionBackground(*button), base);
        EXPECT_TRUE(button->isEnabled());
        // Clicks still arrive: deciding whether they count is the container's business.
        QTest::mouseClick(button->st_1, Qt::LeftButton);
        EXPECT_EQ(clicks, 1);
    }
}

TEST(CaptionPictureButtons, ASwitchedOffButtonStillHoversAndComesBackByHowThePointerLeft)
{
    ControlsFixture fixture;
    const auto button = saveButton();
    button->ue_enabled(false);

    struct Step {
        std::function<void(uo_pcibuttonmin &)> act;
        const char *shown;
    };
    QWidget other;
    const Step steps[] = {
        {[](uo_pcibuttonmin &b) { moveOver(b); }, "minnsave2.bmp"},
        {[](uo_pcibuttonmin &b) { moveOff(b); }, "minnsave3.bmp"},
        {[](uo_pcibuttonmin &b) { moveOver(b); }, "minnsave2.bmp"},
        {[](uo_pcibuttonmin &b) { b.p_1->lbuttondown(1, 20, 20); }, "minnsave2.bmp"},
        {[](uo_pcibuttonmin &b) { b.p_1->lbuttonup(0, 20, 500); }, "minnsave.bmp"}, // released outside
        {[](uo_pcibuttonmin &b) { moveOver(b); }, "minnsave2.bmp"},
        {[&](uo_pcibuttonmin &) { setCapture(&other); }, "minnsave.bmp"}, // capture lost
        {[](uo_pcibuttonmin &b) { b.ue_flash(); }, "minnsave.bmp"},
        {[](uo_pcibuttonmin &b) { moveOver(b); }, "minnsave2.bmp"},
        {[](uo_pcibuttonmin &b) { moveOff(b); }, "minnsave3.bmp"}, // ue_flash left the flag off
    };
    int i = 0;
    for (const Step &step : steps) {
        SCOPED_TRACE(testing::Message() << "step " << ++i);
        step.act(*button);
        EXPECT_EQ(button->p_1->pictureName(), QString::fromLatin1(step.shown));
    }
    EXPECT_FALSE(button->p_1->b_enabled);
}

TEST(CaptionPictureButtons, TheToolbarButtonAlwaysComesBackToItsNormalPicture)
{
    ControlsFixture fixture;
    const auto button = loginButton();
    button->p_1->b_enabled = false; // no ue_enabled here; even so the disabled picture is the normal one
    moveOver(*button);
    EXPECT_EQ(button->p_1->pictureName(), QStringLiteral("xtdl2.bmp"));
    moveOff(*button);
    EXPECT_EQ(button->p_1->pictureName(), QStringLiteral("xtdl.bmp"));
}

TEST(CaptionPictureButtons, ADisabledButtonIgnoresTheMouse)
{
    ControlsFixture fixture;
    const auto button = saveButton();
    int clicks = 0;
    button->setEvent(QStringLiteral("ue_clicked"), [&] { ++clicks; });
    button->show();
    button->ue_enabled(false);
    button->setEnabled(false);

    QTest::mouseMove(button->p_1, QPoint(5, 5));
    QTest::mouseClick(button->p_1, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseClick(button->st_1, Qt::LeftButton);
    runQueued();
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(button->p_1->in_state, 0);
    EXPECT_EQ(button->p_1->pictureName(), QStringLiteral("minnsave3.bmp"));
    EXPECT_EQ(captionBackground(*button), base);
}

TEST(CaptionPictureButtons, DisablingAHoveredButtonLetsGoAndShowsTheSwitchedOffPicture)
{
    ControlsFixture fixture;
    const auto button = saveButton();
    button->show();
    moveOver(*button);
    ASSERT_EQ(captureWindow(), button->p_1);

    // What the data-edit window does after its Save: switch the look off, then disable.
    button->ue_enabled(false);
    button->setEnabled(false);
    runQueued();
    EXPECT_EQ(captureWindow(), nullptr);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_EQ(button->p_1->in_state, 0);
    EXPECT_EQ(button->p_1->pictureName(), QStringLiteral("minnsave3.bmp"));
}

TEST(CaptionPictureButtons, MissingPicturesLeaveTheButtonWithoutAPicture)
{
    ControlsFixture fixture;
    uo_pcibuttonmin button(nullptr, QStringLiteral("uo_7"),
                           {QStringLiteral("nowhere.bmp"), QStringLiteral("nowhere2.bmp"), QString(),
                            QStringLiteral("退出"), QStringLiteral("退出")});
    EXPECT_FALSE(button.p_1->hasPicture());
    button.ue_enabled(false); // no switched-off picture: a picture without an image
    EXPECT_FALSE(button.p_1->hasPicture());
    EXPECT_TRUE(button.p_1->pictureName().isEmpty());
    moveOver(button);
    EXPECT_FALSE(button.p_1->hasPicture());
}
