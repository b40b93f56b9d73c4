// The receipt browser as an administrator meets it while the link to the PostgreSQL server is
// down: the program started on a desktop with a window manager, reaching the server through the
// loopback proxy, which the test kills; 尾页 pressed by keys as the X server's own input and the
// real message boxes closed with Return. Each press shows one box, and the next press tries again,
// however soon it follows the box before.
#include "tests/program/server_folder.h"
#include "tests/program/workstation.h"
#include "tests/proxy/test_proxy.h"
#include "tests/support/database.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>

namespace {

using desktop::DataFolder;
using desktop::Person;
using desktop::PrivateDesktop;
using desktop::waitUntil;
using desktop::Workstation;

const QRegularExpression kPort(QStringLiteral("(?<=Port=)\\d+"), QRegularExpression::CaseInsensitiveOption);
const QString kBox = QStringLiteral("错误提示0001");

} // namespace

TEST(LinkDownOnTheDesktop, EachPressOfTheBrowsersLastPageShowsOneRealBoxHoweverSoonItComes)
{
    if (qEnvironmentVariableIsEmpty("QUILLON_TEST_PG"))
        GTEST_SKIP() << "no PostgreSQL server (QUILLON_TEST_PG)";
    testing_support::TestDatabase db(QStringLiteral("postgresql"));
    ASSERT_TRUE(db.ok()) << db.error().toStdString();
    ASSERT_TRUE(db.createSchema(true)) << db.error().toStdString();
    for (int i = 1; i <= 3; ++i)
        ASSERT_EQ(db.tr().execute(QStringLiteral("insert into sfsj (xlh, rq, zf, xm) values (?, ?, '否', '他人')"),
                                  {QStringLiteral("A0000%1").arg(i), QDateTime(QDate::currentDate().addDays(-i), QTime(0, 0))}),
                  0)
            << db.tr().SQLErrText.toStdString();
    ASSERT_EQ(db.tr().commit(), 0);
    auto proxy = std::make_unique<testsupport::TestProxy>(kPort.match(db.connectString()).captured().toInt());
    ASSERT_TRUE(proxy->error().isEmpty()) << proxy->error().toStdString();

    // The data folder's data source is the database, through the proxy.
    Workstation at({.prepare = [&](const DataFolder &folder) { return desktop::pointAtServer(folder, db.connectString(), proxy->port()); }});
    const QString started = at.start();
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    const QString loggedIn = at.logIn();
    ASSERT_TRUE(loggedIn.isEmpty()) << loggedIn.toStdString();
    const Person &administrator = at.person;
    const PrivateDesktop &desktop = at.desktop;

    // 收据管理 from the 收据 menu; it opens on 关闭, from which 尾页 is two tabs on.
    administrator.key(QStringLiteral("alt+s"));
    administrator.key(QStringLiteral("m"));
    ASSERT_TRUE(waitUntil([&] { return !desktop.windowsTitled(QStringLiteral("Pellamy2013 - [医疗收据管理]")).isEmpty(); }, 30000))
        << "no receipt browser";
    administrator.key(QStringLiteral("Tab"), 2);
    proxy.reset();

    // The press that finds the link gone, then those that try to make it again, each right after
    // the box before it is closed, as a quick hand presses: one box each.
    administrator.key(QStringLiteral("space"));
    const int presses = 4;
    for (int press = 1; press <= presses; ++press) {
        SCOPED_TRACE(press);
        ASSERT_FALSE(administrator.waitForActive(kBox, 30000).isEmpty())
            << "no box: the press was taken for part of the one before";
        if (press < presses)
            administrator.keys({QStringLiteral("Return"), QStringLiteral("space")}, 20);
        else
            administrator.key(QStringLiteral("Return"));
    }
    ASSERT_TRUE(administrator.waitUntilActive(at.frame, 15000));
    // And none after the last, however late: no press showed two.
    EXPECT_TRUE(administrator.waitForActive(kBox, 5000).isEmpty()) << "a second box for one press";
    ASSERT_TRUE(at.program->isRunning()) << at.program->standardError().toStdString();
}
