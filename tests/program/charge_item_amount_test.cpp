// 收费项目设置 as the administrator meets it: the program on a desktop with a window manager, keys
// and clicks as the X server's own input, the real message boxes closed with Return, and what the
// database stored read back.
#include "platform/ui/units.h"
#include "reference/settings_windows.h"
#include "tests/program/workstation.h"
#include "tests/support/connect.h"

#include <QDir>

#include <gtest/gtest.h>

#include <string>

namespace {

using desktop::DataFolder;
using desktop::Person;
using desktop::PrivateDesktop;
using desktop::Workstation;

const QString kTitle = QStringLiteral("收费项目设置");
const QString kPrompt = QStringLiteral("操作提示");

// The default amount stored for an item; "<none>" when there is no such item or no amount.
std::string storedAmount(const DataFolder &folder, const QString &item)
{
    QString error;
    auto tr = testing_support::connectTo(
        QStringLiteral("DRIVER=SQLite3;Database=%1").arg(QDir(folder.path()).filePath(QStringLiteral("quillon.db"))), false,
        &error);
    if (!tr)
        return error.toStdString();
    QString out = QStringLiteral("<none>");
    auto rows = tr->select(QStringLiteral("select mrje from sfxm where sfxm2 = ?"), {item});
    if (rows.isValid() && rows.next()) {
        const QVariant v = rows.row().toList().value(0);
        if (!v.isNull())
            out = QString::number(v.toDouble(), 'g', 10);
    }
    tr->rollback();
    return out.toStdString();
}

} // namespace

// 保存 is a click that leaves the focus in the field, whose figure stands there as saved: a key
// typed next lands after it. Where that makes a place beyond the cent, or no amount at all, the
// next 保存 refuses it and stores nothing; the field keeps the focus with the text selected, so
// the correction replaces it and is what is stored.
TEST(ChargeItemAmountOnTheDesktop, AKeyTypedAfterSaveCannotStoreAPlaceBeyondTheCent)
{
    Workstation at;
    const QString started = at.start();
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    const Person &administrator = at.person;
    const PrivateDesktop &desktop = at.desktop;
    const DataFolder &folder = at.folder;

    // Logged in as the first user, an administrator; 收费项目设置 from the Settings menu.
    const QString loggedIn = at.logIn();
    ASSERT_TRUE(loggedIn.isEmpty()) << loggedIn.toStdString();
    administrator.key(QStringLiteral("alt+c"));
    administrator.key(QStringLiteral("s"));
    const QString window = administrator.waitForActive(kTitle, 30000);
    ASSERT_FALSE(window.isEmpty()) << "no " << kTitle.toStdString() << " window";

    // The buttons' captions on the screen: the window laid out here as the display shows it (the
    // virtual screen names no dpi of its own, so the program lays out at 96).
    const QRect client = desktop.clientGeometry(window);
    const platform::ui::FixedLayoutDpi dpi(96, 96);
    w_sfxm layout;
    ASSERT_EQ(client.size(), layout.size()) << "the window is not at its designed size";
    auto caption = [&](const uo_pcibuttonmin *b) { return client.topLeft() + b->st_1->mapTo(&layout, b->st_1->rect().center()); };
    const QPoint add = caption(layout.uo_1), save = caption(layout.uo_11);

    // Closes the message box that comes with Return, and waits for the window behind it.
    auto closeMessage = [&]() -> bool {
        if (administrator.waitForActive(kPrompt, 15000).isEmpty())
            return false;
        administrator.key(QStringLiteral("Return"));
        return administrator.waitUntilActive(window, 15000);
    };

    // 增加: the item's name first, the category after it, then the default amount.
    const QString item = QStringLiteral("XJ1");
    administrator.click(add);
    administrator.type(item);
    administrator.key(QStringLiteral("Tab"), 2);
    administrator.type(QStringLiteral("12.34"));
    administrator.click(save);
    ASSERT_TRUE(closeMessage()) << "no message after 保存";
    EXPECT_EQ(storedAmount(folder, item), "12.34");

    // A key after 保存 goes into the field behind the saved figure: 12.348 is refused.
    administrator.type(QStringLiteral("8"));
    administrator.click(save);
    ASSERT_TRUE(closeMessage()) << "no message for 12.348";
    EXPECT_EQ(storedAmount(folder, item), "12.34");

    administrator.type(QStringLiteral("9.5"));
    administrator.click(save);
    ASSERT_TRUE(closeMessage()) << "no message after the corrected 保存";
    EXPECT_EQ(storedAmount(folder, item), "9.5");

    // A letter after it makes no amount at all: refused the same way, by the one message, and
    // the same click saves nothing; the figure typed next replaces the text and is stored.
    administrator.type(QStringLiteral("x"));
    administrator.click(save);
    ASSERT_TRUE(closeMessage()) << "no message for 9.5x";
    EXPECT_TRUE(administrator.waitForActive(kPrompt, 2000).isEmpty()) << "a second message: the click saved";
    EXPECT_EQ(storedAmount(folder, item), "9.5");
    administrator.type(QStringLiteral("7"));
    administrator.click(save);
    ASSERT_TRUE(closeMessage()) << "no message after the corrected 保存";
    EXPECT_EQ(storedAmount(folder, item), "7");
    ASSERT_TRUE(at.program->isRunning()) << at.program->standardError().toStdString();
}
