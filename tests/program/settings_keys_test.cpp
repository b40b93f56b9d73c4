// The settings windows as an administrator without a mouse meets them: the program on a desktop
// with a window manager, every step a key given as the X server's own input, the real message
// boxes answered by keys, and what the database stored read back.
#include "tests/program/desktop.h"
#include "tests/program/keyboard.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using desktop::DataFolder;
using desktop::Person;
using desktop::PrivateDesktop;
using desktop::RunningProgram;
using desktop::waitUntil;

const QString kPrompt = QStringLiteral("操作提示");

std::string show(const QList<QVariantList> &rows)
{
    std::string out;
    for (const QVariantList &row : rows) {
        out += "\n ";
        for (const QVariant &v : row)
            out += " " + (v.isNull() ? std::string("<null>") : v.toString().toStdString());
    }
    return out;
}

class SettingsByKeysOnTheDesktop : public ::testing::TestWithParam<QSize> {};

} // namespace

// 医生设置: Insert, the doctor typed field by field, Ctrl+S, Escape back to the list and Escape
// out. 收费项目设置: F2 on the list's first item, Tab to its default amount, Ctrl+S; Escape, Down
// to the next item, Delete and Yes to the question. Each step's rows as stored. On the small
// screens of a clinic's desks.
TEST_P(SettingsByKeysOnTheDesktop, ADoctorIsAddedAFeeChangedAndAnItemDeletedByKeysAlone)
{
    PrivateDesktop desktop(GetParam());
    ASSERT_TRUE(desktop.failure().isEmpty()) << desktop.failure().toStdString();
    Person administrator(desktop);
    ASSERT_TRUE(administrator.failure().isEmpty()) << administrator.failure().toStdString();
    DataFolder folder;
    ASSERT_TRUE(folder.failure().isEmpty()) << folder.failure().toStdString();
    RunningProgram quillon(QStringLiteral("quillon"), {}, folder, desktop);
    ASSERT_TRUE(quillon.isRunning()) << quillon.process().errorString().toStdString();
    QString failure;
    const QString frame = administrator.logInAtTheFrame(quillon, &failure);
    ASSERT_FALSE(frame.isEmpty()) << failure.toStdString();

    // Opens a settings window from the Settings menu by its letter.
    auto open = [&](const QString &letter, const QString &title) {
        administrator.key(QStringLiteral("alt+c"));
        administrator.key(letter);
        return administrator.waitForActive(title, 30000);
    };
    // The message box that comes, answered by a key; false when none came or the window did
    // not come back after it.
    auto answer = [&](const QString &key, const QString &window) {
        if (administrator.waitForActive(kPrompt, 15000).isEmpty())
            return false;
        administrator.key(key);
        return administrator.waitUntilActive(window, 15000);
    };

    // A doctor added.
    const QString doctors = open(QStringLiteral("y"), QStringLiteral("医生设置"));
    ASSERT_FALSE(doctors.isEmpty()) << "no 医生设置 window";
    administrator.key(QStringLiteral("Insert"));
    administrator.type(QStringLiteral("DRZHOU"));
    administrator.key(QStringLiteral("Tab"));
    administrator.type(QStringLiteral("13900000009"));
    administrator.key(QStringLiteral("Tab"));
    administrator.type(QStringLiteral("ENT"));
    administrator.key(QStringLiteral("ctrl+s"));
    ASSERT_TRUE(answer(QStringLiteral("Return"), doctors)) << "no message after Ctrl+S";
    EXPECT_EQ(show(folder.rows(QStringLiteral("select ys, lxdh, bz from ys where ys = 'DRZHOU'"))),
              show({{QStringLiteral("DRZHOU"), QStringLiteral("13900000009"), QStringLiteral("ENT")}}));
    // Escape twice: back to the list, then the window closes, asking nothing since all is saved.
    administrator.key(QStringLiteral("Escape"));
    administrator.key(QStringLiteral("Escape"));
    ASSERT_TRUE(waitUntil([&] { return desktop.windowsTitled(QStringLiteral("医生设置")).isEmpty(); }, 20000))
        << "the window stayed";
    ASSERT_TRUE(administrator.waitUntilActive(frame, 20000));

    // A fee changed: the item the list opens on, whichever it is.
    const QString items = open(QStringLiteral("s"), QStringLiteral("收费项目设置"));
    ASSERT_FALSE(items.isEmpty()) << "no 收费项目设置 window";
    const QString select = QStringLiteral("select sfxm2, sfxm, mrje, ifzf, bz from sfxm order by sfxm2");
    const QList<QVariantList> before = folder.rows(select);
    ASSERT_GE(before.size(), 3);
    administrator.key(QStringLiteral("F2"));
    administrator.key(QStringLiteral("Tab"), 2);
    administrator.type(QStringLiteral("8.5"));
    administrator.key(QStringLiteral("ctrl+s"));
    ASSERT_TRUE(answer(QStringLiteral("Return"), items)) << "no message after Ctrl+S";
    const QList<QVariantList> changed = folder.rows(select);
    ASSERT_EQ(changed.size(), before.size()) << show(changed);
    QString changedItem;
    for (qsizetype i = 0; i < before.size(); ++i) {
        if (changed[i] == before[i])
            continue;
        EXPECT_TRUE(changedItem.isEmpty()) << "a second item changed:" << show({changed[i]});
        changedItem = changed[i][0].toString();
        QVariantList expected = before[i];
        expected[2] = 8.5;
        EXPECT_EQ(show({changed[i]}), show({expected}));
    }
    ASSERT_FALSE(changedItem.isEmpty()) << "no default amount changed";

    // An item deleted: back on the list, which opens on the changed item again, the next one.
    administrator.key(QStringLiteral("Escape"));
    administrator.key(QStringLiteral("Down"));
    administrator.key(QStringLiteral("Delete"));
    ASSERT_TRUE(answer(QStringLiteral("y"), items)) << "no question before the deletion";
    QList<QVariantList> after;
    ASSERT_TRUE(waitUntil([&] { return (after = folder.rows(select)).size() == changed.size() - 1; }, 15000)) << show(after);
    QList<QVariantList> kept = changed;
    for (qsizetype i = 0; i < changed.size(); ++i)
        if (!after.contains(changed[i])) {
            EXPECT_NE(changed[i][0].toString(), changedItem) << "the changed item was deleted, not the next";
            kept.removeAt(i);
            break;
        }
    EXPECT_EQ(show(after), show(kept));
    // The window goes with Escape from the list, asking nothing.
    administrator.key(QStringLiteral("Escape"));
    EXPECT_TRUE(administrator.waitUntilActive(frame, 20000));
    EXPECT_TRUE(desktop.windowsTitled(QStringLiteral("收费项目设置")).isEmpty());
    EXPECT_TRUE(quillon.isRunning()) << quillon.standardError().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Screens, SettingsByKeysOnTheDesktop, ::testing::Values(QSize(800, 600), QSize(1024, 768)),
                         [](const auto &info) {
                             return QStringLiteral("on_%1x%2").arg(info.param.width()).arg(info.param.height()).toStdString();
                         });
