/*
 * Tests the registry that maps a name to a way of building a window. registerSheet and
 * registerPopup bind a name to a window class, openRegisteredWindow builds that window or returns
 * the one already open, and registerWindow with an empty factory removes the name. Before and
 * after each test the fixture clears the three names the tests use. On teardown it also deletes
 * leftover PopupA top-level windows and calls destroyClosed, so no registration or popup carries
 * over into the next test.
 */
#include "platform/ui/frame.h"
#include "platform/ui/window.h"
#include "platform/ui/window_registry.h"

#include "ui_test_support.h"

#include <QApplication>
#include <QPointer>

#include <gtest/gtest.h>

using namespace platform::ui;

namespace {

// Minimal Window subclasses that differ only in their names, so the registry has a concrete class
// for each kind of window.
class SheetA : public Window {
public:
    SheetA() : Window(QStringLiteral("t_sheet")) {}
};

class PopupA : public Window {
public:
    PopupA() : Window(QStringLiteral("t_popup")) {}
};

// Each test starts from a registry without its names, whatever ran before.
class WindowRegistryTest : public ::testing::Test {
protected:
    void SetUp() override { forget(); }
    void TearDown() override
    {
        forget();
        // Popups are top-level windows that no frame owns, so they are found among the
        // application's top-level widgets; the dynamic_cast limits deletion to this file's popup
        // class.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (dynamic_cast<PopupA *>(w))
                delete w;
        destroyClosed();
    }
    static void forget()
    {
        // An empty factory unregisters a name, as the last test shows, so this leaves all three
        // names unknown whatever an earlier test registered.
        for (const char *name : {"t_sheet", "t_popup", "t_other"})
            registerWindow(QString::fromLatin1(name), {});
    }
};

TEST_F(WindowRegistryTest, SheetsOpenOnceInTheAskingFrame)
{
    registerSheet<SheetA>(QStringLiteral("t_sheet"));
    ASSERT_TRUE(isWindowRegistered(QStringLiteral("t_sheet")));
    Frame frame(QStringLiteral("t_frame"));
    frame.show();
    // Opened with a frame, the sheet is placed in that frame and appears in frame.sheets().
    QWidget *first = openRegisteredWindow(QStringLiteral("t_sheet"), &frame);
    ASSERT_NE(first, nullptr);
    // A second open of the same name in the same frame returns the existing sheet instead of
    // building another, so the frame still holds exactly one.
    EXPECT_EQ(openRegisteredWindow(QStringLiteral("t_sheet"), &frame), first);
    EXPECT_EQ(frame.sheets().size(), 1);
    EXPECT_EQ(frame.sheets()[0], first);
    // A sheet has nowhere to open without a frame.
    EXPECT_EQ(openRegisteredWindow(QStringLiteral("t_sheet")), nullptr);
}

TEST_F(WindowRegistryTest, PopupsOpenOnceWithOrWithoutAFrame)
{
    registerPopup<PopupA>(QStringLiteral("t_popup"));
    // Held in a QPointer so the pointer reads null if the popup is deleted rather than dangling.
    QPointer<QWidget> popup = openRegisteredWindow(QStringLiteral("t_popup"));
    ASSERT_TRUE(popup);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_TRUE(popup->isWindow());
    Frame frame(QStringLiteral("t_frame"));
    // For a popup the frame makes no difference: the popup already open is returned and the frame
    // gains no sheet.
    EXPECT_EQ(openRegisteredWindow(QStringLiteral("t_popup"), &frame), popup.data());
    EXPECT_TRUE(frame.sheets().isEmpty());
}

TEST_F(WindowRegistryTest, UnknownNamesOpenNothingAndNamesCanBeReplacedOrRemoved)
{
    EXPECT_FALSE(isWindowRegistered(QStringLiteral("t_other")));
    EXPECT_EQ(openRegisteredWindow(QStringLiteral("t_other")), nullptr);

    QStringList calls;
    registerWindow(QStringLiteral("t_other"), [&](Frame *) { calls << QStringLiteral("first"); return nullptr; });
    // Registering the same name again replaces the earlier factory, so opening runs only "second".
    registerWindow(QStringLiteral("t_other"), [&](Frame *) { calls << QStringLiteral("second"); return nullptr; });
    EXPECT_TRUE(registeredWindows().contains(QStringLiteral("t_other")));
    // The factory returns nullptr, so only the call log matters here, not the result.
    openRegisteredWindow(QStringLiteral("t_other"));
    EXPECT_EQ(calls, QStringList{QStringLiteral("second")});

    registerWindow(QStringLiteral("t_other"), {});
    EXPECT_FALSE(isWindowRegistered(QStringLiteral("t_other")));
    EXPECT_FALSE(registeredWindows().contains(QStringLiteral("t_other")));
}

} // namespace
