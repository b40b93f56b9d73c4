#include "platform/ui/announcement.h"
#include "tests/support/screen_reader.h"

#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using testing_support::HeardAnnouncements;
using testing_support::ListeningDesktop;

namespace {

[[maybe_unused]] const bool listening = HeardAnnouncements::installAnnouncementListener();

// A window with the focus, as the one a person works in.
struct FocusedWindow {
    FocusedWindow()
    {
        window.resize(300, 200);
        field->setFocus();
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    QWidget window;
    QLineEdit *field = new QLineEdit(&window);
};

TEST(Announcement, IsHeardAtOnceAsANotificationOfTheWindowWithTheFocus)
{
    ListeningDesktop reader;
    HeardAnnouncements heard;
    FocusedWindow w;
    platform::ui::announce(&w.window, QStringLiteral("没有找到符合条件的收据"));
    platform::ui::announce(&w.window, QStringLiteral("再说一次"));
    EXPECT_EQ(heard.said(), (QStringList{QStringLiteral("没有找到符合条件的收据"), QStringLiteral("再说一次")}));
}

// While another window has the focus (a dialog over this one), what the window says waits until
// it has the focus back, after the toolkit has told the focus: a screen reader would cut it short
// with the focus returning. Only the last of what waited is said.
TEST(Announcement, WaitsForTheWindowToHaveTheFocusBack)
{
    ListeningDesktop reader;
    HeardAnnouncements heard;
    FocusedWindow w;
    QWidget other;
    auto *otherField = new QLineEdit(&other);
    otherField->setFocus();
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    platform::ui::announce(&w.window, QStringLiteral("早的"));
    platform::ui::announce(&w.window, QStringLiteral("晚的"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(heard.said().isEmpty()) << heard.said().join(u'|').toStdString();
    other.hide();
    w.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !heard.said().isEmpty(); }));
    EXPECT_EQ(heard.said(), QStringList{QStringLiteral("晚的")});
}

// Nothing is made while no screen reader listens; what is made for one goes with the widget.
TEST(Announcement, TheNotificationGoesWithItsWidget)
{
    {
        FocusedWindow w;
        platform::ui::announce(&w.window, QStringLiteral("无人在听"));
        EXPECT_EQ(w.window.findChildren<QObject *>(QString(), Qt::FindDirectChildrenOnly), QList<QObject *>{w.field});
    }
    ListeningDesktop reader;
    HeardAnnouncements heard;
    {
        FocusedWindow w;
        platform::ui::announce(&w.window, QStringLiteral("说了"));
        ASSERT_EQ(heard.sources().size(), 1);
        QAccessibleInterface *notice = QAccessible::accessibleInterface(heard.sources().first());
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(notice->parent(), QAccessible::queryAccessibleInterface(&w.window));
    }
    EXPECT_EQ(QAccessible::accessibleInterface(heard.sources().first()), nullptr);
}

} // namespace
