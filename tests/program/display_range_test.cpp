// The displays the desktop tests take: within the range QUILLON_TEST_DISPLAYS gives, so that runs at
// the same time (several checkouts, a build machine's jobs) given ranges of their own never meet.
#include "tests/program/desktop.h"

#include <gtest/gtest.h>

namespace {

using desktop::DisplayRange;
using desktop::PrivateDesktop;

const QSize kSmall(640, 480);

int numberOf(const PrivateDesktop &desktop)
{
    return desktop.display().mid(1).toInt();
}

} // namespace

// What an administrator of a build machine may write, and what is refused before any server starts.
TEST(DesktopDisplays, TheRangeIsReadOrRefusedWithItsText)
{
    struct Case {
        const char *text;
        int first, last;  // -1: none
        bool refused;
    };
    const Case cases[] = {
        {"", -1, -1, false},         {"100-199", 100, 199, false}, {" 120 - 121 ", 120, 121, false},
        {"7", 7, 7, false},          {"200-100", -1, -1, true},    {"100-", -1, -1, true},
        {"-5", -1, -1, true},        {"a-z", -1, -1, true},        {"100-70000", -1, -1, true},
        {"100,101", -1, -1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const DisplayRange range = desktop::displayRange(QString::fromLatin1(c.text));
        EXPECT_EQ(range.first, c.first);
        EXPECT_EQ(range.last, c.last);
        EXPECT_EQ(!range.error.isEmpty(), c.refused);
        if (c.refused) {
            EXPECT_TRUE(range.error.contains(QString::fromLatin1(c.text))) << range.error.toStdString();
            const PrivateDesktop refused(kSmall, QString::fromLatin1(c.text));
            EXPECT_EQ(refused.failure(), range.error);
            EXPECT_TRUE(refused.display().isEmpty());
        }
    }
}

// Two desktops at once each take a display of the range, not the same one; a range whose only
// display another holds gives no desktop, and says so.
TEST(DesktopDisplays, EachDesktopTakesAFreeDisplayOfTheRangeAndNoneBeyondIt)
{
    // The run's own range when it holds two displays; else one well above the displays a
    // machine's own sessions and servers take first.
    QString text = qEnvironmentVariable("QUILLON_TEST_DISPLAYS");
    DisplayRange range = desktop::displayRange(text);
    if (!range.isGiven() || range.last == range.first) {
        text = QStringLiteral("600-699");
        range = desktop::displayRange(text);
    }
    ASSERT_TRUE(range.error.isEmpty()) << range.error.toStdString();

    const PrivateDesktop first(kSmall, text);
    ASSERT_TRUE(first.failure().isEmpty()) << first.failure().toStdString();
    const PrivateDesktop second(kSmall, text);
    ASSERT_TRUE(second.failure().isEmpty()) << second.failure().toStdString();
    for (const PrivateDesktop *d : {&first, &second}) {
        EXPECT_GE(numberOf(*d), range.first) << d->display().toStdString();
        EXPECT_LE(numberOf(*d), range.last) << d->display().toStdString();
    }
    EXPECT_NE(first.display(), second.display());
    // Each is a display of its own that answers.
    EXPECT_FALSE(first.tool(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTED")}).isEmpty());

    const PrivateDesktop held(kSmall, QString::number(numberOf(first)));
    EXPECT_TRUE(held.display().isEmpty()) << held.display().toStdString();
    EXPECT_TRUE(held.failure().contains(QStringLiteral("taken"))) << held.failure().toStdString();
}
