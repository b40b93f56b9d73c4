// The buttons driven through the window system, as a user's pointer drives them: events go
// where Qt routes them, so the capture decides who sees the pointer.
#define QTEST_QPA_MOUSE_HANDLING
#include "controls/uo_pcibuttonmin.h"

#include "controls_test_support.h"
#include "platform/win/capture.h"
#include "platform/win/messages.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace platform::win;

namespace {

// A window with one data-edit button at (20, 20) and room around it.
struct Scene {
    Scene()
    {
        window.resize(300, 150);
        button = new uo_pcibuttonmin(&window, QStringLiteral("uo_1"),
                                     {QStringLiteral("minadd.bmp"), QStringLiteral("minadd2.bmp"),
                                      QStringLiteral("minadd3.bmp"), QStringLiteral("增加"), QStringLiteral("增加")});
        button->move(20, 20);
        button->setEvent(QStringLiteral("ue_clicked"), [this] { ++clicks; });
        window.show();
        ok = QTest::qWaitForWindowExposed(&window);
    }

    // A point on the picture left of the caption, and the caption's centre, in window pixels.
    QPoint onPicture() const { return button->mapTo(&window, QPoint(5, 5)); }
    QPoint onCaption() const { return button->mapTo(&window, button->st_1->geometry().center()); }
    QPoint away() const { return QPoint(250, 120); }

    QWidget window;
    uo_pcibuttonmin *button = nullptr;
    int clicks = 0;
    bool ok = false;
};

} // namespace

TEST(ButtonsUnderThePointer, HoverHoldsTheCaptureUntilThePointerLeaves)
{
    ControlsFixture fixture;
    Scene scene;
    ASSERT_TRUE(scene.ok);
    QTest::mouseMove(&scene.window, scene.away());
    QTest::mouseMove(&scene.window, scene.onPicture());
    EXPECT_EQ(scene.button->p_1->in_state, 1);
    EXPECT_EQ(scene.button->p_1->pictureName(), QStringLiteral("minadd2.bmp"));
    EXPECT_EQ(QWidget::mouseGrabber(), scene.button->p_1);
    // The tip's tool is the picture, and the move is relayed with its pixel position.
    ASSERT_NE(scene.button->tooltip.hwndtt->activeTool(), nullptr);
    EXPECT_EQ(scene.button->tooltip.hwndtt->activeTool()->text, QStringLiteral("增加"));
    EXPECT_EQ(scene.button->tooltip.hwndtt->lastRelayed().lparam, pointParam(QPoint(5, 5)));

    // Over the caption the picture still has the pointer.
    QTest::mouseMove(&scene.window, scene.onCaption());
    EXPECT_EQ(scene.button->p_1->in_state, 1);

    QTest::mouseMove(&scene.window, scene.away());
    EXPECT_EQ(scene.button->p_1->in_state, 0);
    EXPECT_EQ(scene.button->p_1->pictureName(), QStringLiteral("minadd.bmp"));
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_EQ(captureWindow(), nullptr);
}

TEST(ButtonsUnderThePointer, APressOnTheCaptionWhileHoveringClicksThroughThePictureOnce)
{
    ControlsFixture fixture;
    Scene scene;
    ASSERT_TRUE(scene.ok);
    QTest::mouseMove(&scene.window, scene.onPicture());
    QTest::mouseMove(&scene.window, scene.onCaption());
    QTest::mousePress(&scene.window, Qt::LeftButton, Qt::NoModifier, scene.onCaption());
    EXPECT_EQ(scene.button->p_1->in_state, 2);
    QTest::mouseRelease(&scene.window, Qt::LeftButton, Qt::NoModifier, scene.onCaption());
    runQueued();
    EXPECT_EQ(scene.clicks, 1);
    EXPECT_EQ(scene.button->p_1->in_state, 1);
}

TEST(ButtonsUnderThePointer, DraggingOffAndReleasingAwayGivesNoClick)
{
    ControlsFixture fixture;
    Scene scene;
    ASSERT_TRUE(scene.ok);
    QTest::mouseMove(&scene.window, scene.onPicture());
    QTest::mousePress(&scene.window, Qt::LeftButton, Qt::NoModifier, scene.onPicture());
    QTest::mouseMove(&scene.window, scene.away());
    EXPECT_EQ(scene.button->p_1->in_state, 0);
    QTest::mouseRelease(&scene.window, Qt::LeftButton, Qt::NoModifier, scene.away());
    runQueued();
    EXPECT_EQ(scene.clicks, 0);
    EXPECT_EQ(scene.button->p_1->pictureName(), QStringLiteral("minadd.bmp"));
}
