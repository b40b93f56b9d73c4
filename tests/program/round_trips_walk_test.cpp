// A cashier's and an administrator's day across a network, as they work it: the program started
// on a desktop with a window manager, its data source a PostgreSQL database reached through the
// loopback proxy (5 ms each way), keys and clicks as the X server's own input, the real message
// boxes answered with Return. Each action waits on the server for no more turns than the
// statements it needs, as the offscreen round-trip tests and the benchmark count them; the turns
// of each are written to the test's output for comparison with the benchmark's.
#include "platform/ui/units.h"
#include "reference/settings_windows.h"
#include "tests/program/server_folder.h"
#include "tests/program/workstation.h"
#include "tests/proxy/test_proxy.h"
#include "tests/support/database.h"

#include <QDate>
#include <QDir>
#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <iostream>
#include <memory>

namespace {

using desktop::DataFolder;
using desktop::Person;
using desktop::PrivateDesktop;
using desktop::waitUntil;

const QRegularExpression kPort(QStringLiteral("(?<=Port=)\\d+"), QRegularExpression::CaseInsensitiveOption);
const QString kFrameTitle = QStringLiteral("Pellamy2013");
const QString kPrompt = QStringLiteral("操作提示");

// The turns of what the program sent since the counts were reset, once it has sent nothing more
// for a second and a half: what reads on after a window shows is part of its opening.
long settledTurns(const testsupport::TestProxy &proxy)
{
    long last = -1, turns = proxy.turns();
    for (int quiet = 0; quiet < 3;) {
        last = turns;
        waitUntil([] { return false; }, 500);
        turns = proxy.turns();
        quiet = turns == last ? quiet + 1 : 0;
    }
    return turns;
}

} // namespace

TEST(RoundTripsByKeys, EachActionOfTheDayWaitsOnlyForTheTurnsOfItsStatements)
{
    if (qEnvironmentVariableIsEmpty("QUILLON_TEST_PG"))
        GTEST_SKIP() << "no PostgreSQL server (QUILLON_TEST_PG)";
    testing_support::TestDatabase db(QStringLiteral("postgresql"));
    ASSERT_TRUE(db.ok()) << db.error().toStdString();
    ASSERT_TRUE(db.createSchema(true)) << db.error().toStdString();
    // The shares of an ordinary outpatient's receipt are typed by hand: the fields the keys below
    // count.
    ASSERT_EQ(db.tr().execute(QStringLiteral("update bxbl set ifxg = 1 where ylzl = '普通收费' and lx = '门诊'")), 0)
        << db.tr().SQLErrText.toStdString();
    ASSERT_EQ(db.tr().commit(), 0) << db.tr().SQLErrText.toStdString();
    testsupport::TestProxy proxy(kPort.match(db.connectString()).captured().toInt(), 5);
    ASSERT_TRUE(proxy.error().isEmpty()) << proxy.error().toStdString();

    // The data folder's data source is the database, through the proxy; receipts print into a file.
    desktop::Workstation at({.prepare = [&](const DataFolder &folder) {
        const QString pointed = desktop::pointAtServer(folder, db.connectString(), proxy.port());
        return pointed.isEmpty() ? folder.printIntoFile(QStringLiteral("receipt.prn")) : pointed;
    }});
    const QString started = at.start();
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    const QString loggedIn = at.logIn();
    ASSERT_TRUE(loggedIn.isEmpty()) << loggedIn.toStdString();
    const Person &person = at.person;
    const PrivateDesktop &desktop = at.desktop;
    const QString &frame = at.frame;

    const auto inFront = [&](const QString &sheet) {
        return waitUntil([&] { return desktop.windowsTitled(kFrameTitle + QStringLiteral(" - [") + sheet + QLatin1Char(']')).contains(frame); },
                         30000);
    };
    // Each box that comes, whatever its title, closed with Return until none has come for a while.
    const auto answerEveryBox = [&] {
        int answered = 0;
        while (answered < 5 && waitUntil([&] { return !person.activeWindow().isEmpty() && person.activeWindow() != frame; }, answered ? 3000 : 15000)) {
            const QString box = person.activeWindow();
            person.key(QStringLiteral("Return"));
            ++answered;
            waitUntil([&] { return person.activeWindow() != box; }, 15000);
        }
        return answered;
    };
    struct Turns {
        const char *action;
        long turns, goal;
    };
    QList<Turns> walked;
    const auto count = [&](const char *action, long goal) {
        walked.append({action, settledTurns(proxy), goal});
        return walked.last().turns;
    };

    // The cashier: the receipt window from the 收据 menu.
    proxy.resetCounts();
    person.key(QStringLiteral("alt+s"));
    person.key(QStringLiteral("n"));
    ASSERT_TRUE(inFront(QStringLiteral("新建医疗收据"))) << "no receipt window";
    count("收据 opened", 31);

    // A patient, a doctor and 西药费 7 (医生 seven fields on from 姓名, slot 1's item eleven after
    // it), then 打印, 22 fields on from slot 2's item: its question, the save and the notice.
    person.type(QStringLiteral("DJ"));
    person.key(QStringLiteral("Tab"), 7);
    person.key(QStringLiteral("Down"));
    person.key(QStringLiteral("Tab"), 11);
    person.key(QStringLiteral("Down"));
    person.key(QStringLiteral("Tab"));
    person.type(QStringLiteral("7"));
    person.key(QStringLiteral("Tab"));
    person.key(QStringLiteral("Tab"), 22);
    proxy.resetCounts();
    person.key(QStringLiteral("space"));
    EXPECT_GE(person.answerMessages(kPrompt, frame), 2)
        << "打印 asked nothing or told nothing; the screen: " << QDir::current().filePath(QStringLiteral("print.png")).toStdString()
        << " " << person.screen().save(QStringLiteral("print.png"));
    count("a receipt saved and printed", 6);
    const QList<QVariantList> stored = db.rows(QStringLiteral("select xlh, xm from sfsj"));
    ASSERT_EQ(stored.size(), 1) << "the receipt was not stored once";
    const QString serial = stored[0][0].toString();
    EXPECT_EQ(stored[0][1].toString(), QStringLiteral("DJ"));

    // The administrator: the receipt browser from the 收据 menu; it opens on 关闭.
    proxy.resetCounts();
    person.key(QStringLiteral("alt+s"));
    person.key(QStringLiteral("m"));
    ASSERT_TRUE(inFront(QStringLiteral("医疗收据管理"))) << "no receipt browser";
    count("收据管理 opened", 11);

    // 查询, one on from 关闭: the dialog opens on the date; the serial in the field after it, then
    // 确定 by Return.
    person.key(QStringLiteral("Tab"));
    person.key(QStringLiteral("space"));
    ASSERT_TRUE(waitUntil([&] { return !person.activeWindow().isEmpty() && person.activeWindow() != frame; }, 15000))
        << "no search dialog";
    person.key(QStringLiteral("Tab"));
    person.type(serial.right(5));
    proxy.resetCounts();
    person.key(QStringLiteral("Return"));
    ASSERT_TRUE(person.waitUntilActive(frame, 15000));
    count("查询 by a serial", 3);

    // 作废, two back from 查询: the question answered 是, and what it tells.
    person.key(QStringLiteral("shift+Tab"), 2);
    proxy.resetCounts();
    person.key(QStringLiteral("space"));
    EXPECT_GE(answerEveryBox(), 1) << "no question before the void";
    count("作废", 4);
    EXPECT_EQ(db.count(QStringLiteral("sfsj"), QStringLiteral("zf = '是' and xlh = ?"), {serial}), 1)
        << "the receipt found by its serial was not the one voided";

    // 查询打印 from the 查询 menu, then its 查询: the criteria dialog opens on the first date, and
    // 确定 by Return reads the report of the day.
    proxy.resetCounts();
    person.key(QStringLiteral("alt+q"));
    person.key(QStringLiteral("q"));
    ASSERT_TRUE(inFront(QStringLiteral("查询打印"))) << "no query window";
    // It reads nothing until asked for a report.
    count("查询打印 opened", 1);
    person.key(QStringLiteral("Tab"));
    person.key(QStringLiteral("space"));
    ASSERT_TRUE(waitUntil([&] { return !person.activeWindow().isEmpty() && person.activeWindow() != frame; }, 15000))
        << "no criteria dialog";
    proxy.resetCounts();
    person.key(QStringLiteral("Return"));
    ASSERT_TRUE(person.waitUntilActive(frame, 15000));
    count("a report", 3);

    // 收费项目设置 from the 设置 menu: a new item by 增加, its name, its default amount, 保存.
    proxy.resetCounts();
    person.key(QStringLiteral("alt+c"));
    person.key(QStringLiteral("s"));
    const QString settings = person.waitForActive(QStringLiteral("收费项目设置"), 30000);
    ASSERT_FALSE(settings.isEmpty()) << "no settings window";
    count("收费项目设置 opened", 11);
    const QRect client = desktop.clientGeometry(settings);
    const platform::ui::FixedLayoutDpi dpi(96, 96);
    w_sfxm layout;
    ASSERT_EQ(client.size(), layout.size()) << "the window is not at its designed size";
    auto caption = [&](const uo_pcibuttonmin *b) { return client.topLeft() + b->st_1->mapTo(&layout, b->st_1->rect().center()); };
    person.click(caption(layout.uo_1));
    person.type(QStringLiteral("XJ1"));
    person.key(QStringLiteral("Tab"), 2);
    person.type(QStringLiteral("12.34"));
    proxy.resetCounts();
    person.click(caption(layout.uo_11));
    EXPECT_EQ(person.answerMessages(kPrompt, settings), 1) << "no word after 保存";
    // A new row: its key looked for among the stored ones, the right to write, the insert and the
    // commit.
    count("a settings row saved", 4);
    EXPECT_EQ(db.count(QStringLiteral("sfxm"), QStringLiteral("sfxm2 = 'XJ1' and mrje = 12.34")), 1);

    for (const Turns &t : std::as_const(walked)) {
        std::cout << "turns " << t.action << ": " << t.turns << "\n";
        EXPECT_LE(t.turns, t.goal) << t.action;
    }
    EXPECT_GT(walked.first().turns, 0) << "nothing went through the proxy";
    EXPECT_EQ(proxy.connections(), 0) << "an action opened a connection of its own";
    ASSERT_TRUE(at.program->isRunning()) << at.program->standardError().toStdString();
}
