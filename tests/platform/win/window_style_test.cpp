#include "platform/win/window_style.h"

#include <QWidget>

#include <gtest/gtest.h>

using namespace platform::win;

TEST(WindowStyle, AnUnwrittenWindowReportsTheWordOfItsFlags)
{
    QWidget framed;
    EXPECT_EQ(windowStyle(&framed) & 0x00FF0000, style::OverlappedWindow);
    EXPECT_EQ(windowStyle(&framed) & style::Visible, 0);
    framed.show();
    EXPECT_EQ(windowStyle(&framed) & style::Visible, style::Visible);

    QWidget frameless(nullptr, Qt::Window | Qt::FramelessWindowHint);
    EXPECT_EQ(windowStyle(&frameless) & style::Popup, style::Popup);
    EXPECT_EQ(windowStyle(&frameless) & 0x00FF0000, 0);
    EXPECT_EQ(windowStyle(nullptr), 0);
}

TEST(WindowStyle, WritingKeepsTheWordAndTheWindowsPlace)
{
    QWidget window;
    window.setGeometry(20, 30, 120, 80);
    window.show();
    const QRect outer = windowRect(&window);
    // The visible bit follows the window, whatever was written.
    setWindowStyle(&window, 0x06000000);
    EXPECT_EQ(windowStyle(&window), 0x16000000);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(windowRect(&window), outer);

    setWindowRect(&window, QRect(5, 6, 100, 70));
    EXPECT_EQ(windowRect(&window), QRect(5, 6, 100, 70));
    window.hide();
    EXPECT_EQ(windowStyle(&window), 0x06000000);
}
