// What an administrator who works by ear is told of the report window, its criteria dialog and the
// receipt browser: the program started on a desktop with a window manager and an accessibility
// bus, real keys typed, its tree and the events it sends read from outside over that bus, as a
// screen reader reads them.
#include "tests/program/accessibility.h"
#include "tests/program/desktop.h"
#include "tests/program/keyboard.h"
#include "tests/support/connect.h"

#include <QDate>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using accessibility::Event;
using accessibility::EventLog;
using accessibility::Node;
using accessibility::Reader;
using accessibility::SessionBus;
using accessibility::State;
using desktop::DataFolder;
using desktop::Person;
using desktop::PrivateDesktop;
using desktop::RunningProgram;
using desktop::waitUntil;

const QString kFocused = QStringLiteral("object:state-changed:focused");
const QString kToday = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));

// Two valid receipts stored today, each with one item.
QString storeTwoReceipts(const DataFolder &folder)
{
    QString error;
    auto tr = testing_support::connectTo(QStringLiteral("Driver=SQLite3;Database=%1/quillon.db").arg(folder.path()), true, &error);
    if (!tr)
        return error;
    for (const char *n : {"00001", "00002"}) {
        const QString xlh = kToday + QString::fromLatin1(n);
        if (tr->execute(QStringLiteral("insert into sfsj (xlh, ylzl, zyks, rq, xm, lx, ybje, grje, jsfs, yjje, bsje, sfdw, shy, sfy,"
                                       " ys, zf, shbzh, yylx, xb) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                        {xlh, QStringLiteral("普通收费"), QStringLiteral("内科"), QDate::currentDate(), QStringLiteral("李淑芬"),
                         QStringLiteral("门诊"), 0.0, 10.0, QStringLiteral("现金"), 10.0, 0.0, QStringLiteral("青石镇中心卫生院"),
                         QStringLiteral("管理员"), QStringLiteral("管理员"), QStringLiteral("王建国"), QStringLiteral("否"),
                         QStringLiteral("330100"), QStringLiteral("乡镇卫生院"), QStringLiteral("女")})
                != 0
            || tr->execute(QStringLiteral("insert into sjsfxm (xlh, sfxm2, je) values (?, ?, ?)"), {xlh, QStringLiteral("西药费"), 10.0})
                   != 0)
            return tr->SQLErrText;
    }
    return QString();
}

// The program on a desktop of its own, logged in as the delivered administrator, with a screen
// reader's event log listening.
class AdminSession {
public:
    AdminSession() : admin(desktop), session(desktop.display()), r(session.accessibilityBus())
    {
        if (!desktop.failure().isEmpty() || !admin.failure().isEmpty() || !folder.failure().isEmpty() || !session.failure().isEmpty()) {
            failure = desktop.failure() + admin.failure() + folder.failure() + session.failure();
            return;
        }
        failure = storeTwoReceipts(folder);
        if (!failure.isEmpty())
            return;
        quillon = std::make_unique<RunningProgram>(QStringLiteral("quillon"), QStringList(), folder, desktop, session.environment());
        frame = admin.logInAtTheFrame(*quillon, &failure);
        if (frame.isEmpty())
            return;
        log = std::make_unique<EventLog>(session.accessibilityBus());
        failure = log->failure();
        app = r.application(QStringLiteral("quillon"));
        if (failure.isEmpty() && app.isNull())
            failure = QStringLiteral("the program is not on the accessibility bus");
    }

    // Presses a command of the frame's menus or a button of the program, as a screen reader's user
    // can; a menu's or a modal window's reply comes late, and is not waited for.
    bool press(const QString &role, const QString &caption) const
    {
        static const QSet<QString> menus{QStringLiteral("application"), QStringLiteral("frame"), QStringLiteral("menu bar"),
                                         QStringLiteral("popup menu"), QStringLiteral("menu item")};
        const QList<Node> found = r.find(
            app, [&](const Node &n) { return r.role(n) == role && r.name(n).startsWith(caption) && (role == QLatin1String("menu item") || r.hasState(n, State::Showing)); },
            [&](const Node &n) { return role != QLatin1String("menu item") || menus.contains(r.role(n)); });
        // A choice is pressed by toggling it.
        return !found.isEmpty()
            && (r.doAction(found.first(), QStringLiteral("Press")) || r.doAction(found.first(), QStringLiteral("Toggle")));
    }

    // Waits for the first event that matches; a copy of it, or none.
    std::optional<Event> waitForEvent(const std::function<bool(const Event &)> &match, int milliseconds = 60000)
    {
        std::optional<Event> found;
        log->waitFor([&](const QList<Event> &events) {
            for (const Event &e : events)
                if (match(e)) {
                    found = e;
                    return true;
                }
            return false;
        }, milliseconds);
        return found;
    }
    std::optional<Event> waitForFocus(const QString &role, const QString &name = QString())
    {
        return waitForEvent([&](const Event &e) {
            return e.kind == kFocused && e.detail1 == 1 && r.role(e.source) == role && (name.isNull() || r.name(e.source) == name);
        });
    }
    // What the program told by its notifications among these events.
    QStringList notices(const QList<Event> &events) const
    {
        QStringList out;
        for (const Event &e : events)
            if (e.kind == QLatin1String("object:state-changed:showing") && e.detail1 == 1 && r.role(e.source) == QLatin1String("notification"))
                out << r.name(e.source);
        return out;
    }
    // Waits until something was told, then until the program is quiet; all that was told since
    // the log was last cleared.
    QStringList waitForNotices()
    {
        log->waitFor([&](const QList<Event> &events) { return !notices(events).isEmpty(); }, 60000);
        log->waitForQuiet(800, 20000);
        return notices(log->events());
    }
    // Waits until the program has said all it says after a key.
    QList<Event> settle()
    {
        EXPECT_TRUE(log->waitForQuiet(800, 20000)) << "events kept coming";
        const QList<Event> events = log->events();
        log->clear();
        return events;
    }
    bool waitForWindow(const QString &title, bool open)
    {
        return waitUntil([&] {
            const QList<Node> found = r.find(app, [&](const Node &n) { return r.name(n) == title && r.hasState(n, State::Showing); },
                                             [&](const Node &n) { return r.role(n) != QLatin1String("table") && r.role(n) != QLatin1String("form"); });
            return found.isEmpty() != open;
        }, 60000);
    }
    Node findNamed(const Node &root, const QString &role, const QString &name) const { return r.findNamed(root, role, name); }

    PrivateDesktop desktop;
    Person admin;
    DataFolder folder;
    SessionBus session;
    const Reader r;
    std::unique_ptr<RunningProgram> quillon;
    std::unique_ptr<EventLog> log;
    QString frame;
    Node app;
    QString failure;
};

// A header that still shows the column's internal name ("Xlh", "Sfxm2") rather than a caption.
bool rawName(const QString &header)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return identifier.match(header.trimmed()).hasMatch();
}

} // namespace

// The criteria dialog's pickers by the labels drawn before them, its choices with their group's
// caption; the report read as a table (each cell's row and column, its column's header by the
// caption on screen) by a reader that met the report as a form before the query; an empty report's
// count told.
TEST(AdminByEar, TheReportIsATableAndItsCriteriaGoByTheirCaptions)
{
    AdminSession s;
    ASSERT_TRUE(s.failure.isEmpty()) << s.failure.toStdString();
    const Reader &r = s.r;
    ASSERT_TRUE(s.press(QStringLiteral("menu item"), QStringLiteral("查询打印")));
    ASSERT_TRUE(s.waitForWindow(QStringLiteral("查询打印"), true));
    // The sheet opens on the report, still the placeholder form.
    const std::optional<Event> placeholder = s.waitForFocus(QStringLiteral("form"), QStringLiteral("查询打印"));
    ASSERT_TRUE(placeholder) << "the report never took the focus";
    s.settle();

    ASSERT_TRUE(s.press(QStringLiteral("push button"), QStringLiteral("查询")));
    ASSERT_FALSE(s.admin.waitForActive(QStringLiteral("查询条件"), 30000).isEmpty()) << "no criteria dialog";
    ASSERT_TRUE(s.waitForFocus(QStringLiteral("text")));
    {
        SCOPED_TRACE("criteria dialog");
        Node dialog;
        ASSERT_TRUE(waitUntil([&] {
            dialog = s.findNamed(s.app, QStringLiteral("dialog"), QStringLiteral("查询条件"));
            return !dialog.isNull();
        }, 30000));
        // Each picker's field, and the editor the focus goes into, which lies under it.
        QSet<QString> pickers;
        for (const Node &n : r.find(dialog, [&](const Node &n) { return r.role(n) == QLatin1String("combo box"); }))
            pickers << r.name(n);
        EXPECT_EQ(pickers, (QSet<QString>{QStringLiteral("医生"), QStringLiteral("科室"), QStringLiteral("收费员")}));
        // Each choice is labelled by its group's box, which it lies in: "收费类别： 全部".
        QSet<QString> heard;
        for (const Node &n : r.find(dialog, [&](const Node &n) { return r.role(n) == QLatin1String("radio button"); })) {
            const QList<Node> labels = r.labelledBy(n);
            EXPECT_EQ(labels.size(), 1) << r.name(n).toStdString();
            if (labels.isEmpty())
                continue;
            EXPECT_EQ(r.parent(n), labels.first()) << r.name(n).toStdString();
            heard << r.name(labels.first()) + QLatin1Char(' ') + r.name(n);
        }
        const QSet<QString> choices{QStringLiteral("收费类别： 全部"), QStringLiteral("收费类别： 普通收费"), QStringLiteral("收费类别： 合作医疗"),
                                    QStringLiteral("就诊类别： 全部"), QStringLiteral("就诊类别： 门诊"),     QStringLiteral("就诊类别： 急诊"),
                                    QStringLiteral("就诊类别： 住院"), QStringLiteral("收据类别： 有效"),     QStringLiteral("收据类别： 作废"),
                                    QStringLiteral("报表类型： 收据汇总金额"), QStringLiteral("报表类型： 收据收费项目金额")};
        EXPECT_EQ(heard, choices);
    }
    s.settle();
    s.admin.key(QStringLiteral("Return"));
    ASSERT_TRUE(s.admin.waitUntilActive(s.frame, 30000)) << "the dialog stayed";

    // Back on the report, now a table: the focus on its current cell, the first of the first row.
    const std::optional<Event> onCell = s.waitForFocus(QStringLiteral("cell"));
    ASSERT_TRUE(onCell) << "no cell took the focus";
    Node cell = onCell->source;
    const Node table = r.parent(cell);
    ASSERT_EQ(r.role(table), QStringLiteral("table"));
    EXPECT_EQ(r.name(table), QStringLiteral("查询打印"));
    // A reader keeps what it learnt of an object as long as it lives: the table is not the form
    // the reader met before, which is gone.
    EXPECT_NE(table, placeholder->source);
    EXPECT_TRUE(r.role(placeholder->source).isEmpty()) << "the placeholder form still answers as " << r.role(placeholder->source).toStdString();
    EXPECT_EQ(r.rowCount(table), 2);
    const int columns = r.columnCount(table);
    EXPECT_EQ(columns, 21);
    for (int c = 0; c < columns; ++c) {
        const QString header = r.name(r.columnHeader(table, c));
        EXPECT_FALSE(header.trimmed().isEmpty() || rawName(header)) << "column " << c << ": \"" << header.toStdString() << '"';
    }
    auto place = [&](const Node &n) {
        const int index = r.indexInParent(n);
        return std::pair{r.rowAtIndex(table, index), r.columnAtIndex(table, index)};
    };
    EXPECT_EQ(place(cell), (std::pair{0, 0}));
    EXPECT_EQ(r.name(cell), kToday + QStringLiteral("00001"));
    EXPECT_EQ(r.name(r.columnHeader(table, 0)), QStringLiteral("业务流水号"));
    s.settle();
    for (const auto &[key, row, column] : {std::tuple{"Right", 0, 1}, {"Down", 1, 1}}) {
        SCOPED_TRACE(key);
        s.admin.key(QString::fromLatin1(key));
        QList<Node> focused;
        for (const Event &e : s.settle())
            if (e.kind == kFocused && e.detail1 == 1)
                focused << e.source;
        ASSERT_EQ(focused.size(), 1);
        EXPECT_EQ(r.role(focused.first()), QStringLiteral("cell"));
        EXPECT_EQ(r.parent(focused.first()), table);
        EXPECT_EQ(place(focused.first()), (std::pair{row, column}));
    }

    // A query that finds nothing: the report's count is told.
    ASSERT_TRUE(s.press(QStringLiteral("push button"), QStringLiteral("查询")));
    ASSERT_FALSE(s.admin.waitForActive(QStringLiteral("查询条件"), 30000).isEmpty()) << "no criteria dialog";
    ASSERT_TRUE(s.waitForFocus(QStringLiteral("text")));
    ASSERT_TRUE(s.press(QStringLiteral("radio button"), QStringLiteral("作废")));
    s.settle();
    s.admin.key(QStringLiteral("Return"));
    ASSERT_TRUE(s.admin.waitUntilActive(s.frame, 30000)) << "the dialog stayed";
    EXPECT_EQ(s.waitForNotices(), QStringList{QStringLiteral("记录数 0")});
    EXPECT_TRUE(s.quillon->isRunning()) << s.quillon->standardError().toStdString();
}

// A search that finds nothing is told, with the receipt still shown; the void question read by a
// screen reader names the receipt it voids, and the box shows it as written.
TEST(AdminByEar, TheBrowserTellsAFailedSearchAndTheSerialItWouldVoid)
{
    AdminSession s;
    ASSERT_TRUE(s.failure.isEmpty()) << s.failure.toStdString();
    const Reader &r = s.r;
    const QString shown = kToday + QStringLiteral("00001");
    ASSERT_TRUE(s.press(QStringLiteral("menu item"), QStringLiteral("收据管理")));
    ASSERT_TRUE(s.waitForFocus(QStringLiteral("push button"), QStringLiteral("关闭")));
    s.settle();

    ASSERT_TRUE(s.press(QStringLiteral("push button"), QStringLiteral("查询")));
    ASSERT_FALSE(s.admin.waitForActive(QStringLiteral("查询条件"), 30000).isEmpty()) << "no search dialog";
    ASSERT_TRUE(s.waitForFocus(QStringLiteral("text"), QStringLiteral("日期")));
    s.admin.key(QStringLiteral("Tab"));
    ASSERT_TRUE(s.waitForFocus(QStringLiteral("text"), QStringLiteral("收据序列号")));
    s.admin.type(QStringLiteral("X9"));
    s.settle();
    s.admin.key(QStringLiteral("Return"));
    ASSERT_TRUE(s.admin.waitUntilActive(s.frame, 30000)) << "the search dialog stayed";
    EXPECT_EQ(s.waitForNotices(), QStringList{QStringLiteral("没有找到符合条件的收据，仍显示业务流水号 ") + shown});
    // No box came, and the notice came after the focus was told back in the window.
    const QList<Event> events = s.settle();
    const auto notice = std::find_if(events.begin(), events.end(), [&](const Event &e) {
        return e.kind == QLatin1String("object:state-changed:showing") && e.detail1 == 1 && r.role(e.source) == QLatin1String("notification");
    });
    const auto focus = std::find_if(events.begin(), events.end(), [](const Event &e) { return e.kind == kFocused && e.detail1 == 1; });
    std::string said;
    for (const Event &e : events)
        said += "\n  " + e.kind.toStdString() + ' ' + std::to_string(e.detail1) + " [" + r.role(e.source).toStdString() + " \""
                + r.name(e.source).toStdString() + "\"]";
    ASSERT_NE(notice, events.end()) << said;
    EXPECT_LT(focus - events.begin(), notice - events.begin()) << "the notice came before the focus returned" << said;
    EXPECT_TRUE(s.desktop.windowsTitled(QStringLiteral("操作提示")).isEmpty());

    // 作废: the question, read by a screen reader, names the receipt; the box shows it as written.
    ASSERT_TRUE(s.press(QStringLiteral("push button"), QStringLiteral("作废")));
    ASSERT_FALSE(s.admin.waitForActive(QStringLiteral("操作提示"), 30000).isEmpty()) << "no question";
    Node question;
    ASSERT_TRUE(waitUntil([&] {
        const QList<Node> labels = r.find(s.app, [&](const Node &n) {
            return r.role(n) == QLatin1String("label") && r.name(n).startsWith(QStringLiteral("您确定"));
        });
        question = labels.value(0);
        return !question.isNull();
    }, 30000));
    EXPECT_EQ(r.name(question), QStringLiteral("您确定要对当前收据进行作废处理吗？ 业务流水号 ") + shown);
    s.admin.key(QStringLiteral("Escape"));
    ASSERT_TRUE(s.admin.waitUntilActive(s.frame, 30000)) << "the question stayed";
    EXPECT_EQ(s.folder.rows(QStringLiteral("select zf from sfsj where xlh = ?"), {shown}).value(0).value(0).toString(), QStringLiteral("否"));
    EXPECT_TRUE(s.quillon->isRunning()) << s.quillon->standardError().toStdString();
}

// Leaving an amount of the item grid with Tab is one move: the next slot's item takes the focus
// once, and a screen reader is told its choice and its name once each, not once for each step of
// its editor being filled.
TEST(CashierByEar, LeavingAnAmountTellsTheNextItemOnce)
{
    AdminSession s;
    ASSERT_TRUE(s.failure.isEmpty()) << s.failure.toStdString();
    const Reader &r = s.r;
    ASSERT_TRUE(s.press(QStringLiteral("menu item"), QStringLiteral("新建收据")));
    ASSERT_TRUE(s.waitForFocus(QStringLiteral("text"), QStringLiteral("姓名")));
    s.settle();
    Node grid;
    ASSERT_TRUE(waitUntil([&] {
        grid = s.findNamed(s.app, QStringLiteral("table"), QStringLiteral("收费项目明细"));
        return !grid.isNull();
    }, 30000));
    const QList<Node> amounts = r.find(grid, [&](const Node &n) { return r.parent(n) == grid && r.name(n) == QStringLiteral("金额"); });
    ASSERT_FALSE(amounts.isEmpty());
    const QRect first = r.extents(amounts.first());
    ASSERT_FALSE(first.isEmpty());
    ASSERT_TRUE(s.admin.click(first.center()));
    ASSERT_TRUE(s.waitForFocus(QStringLiteral("text"), QStringLiteral("金额")));
    s.admin.type(QStringLiteral("7"));
    s.settle();
    s.admin.key(QStringLiteral("Tab"));
    const QList<Event> events = s.settle();
    QMap<QString, int> onItem;
    std::string said;
    for (const Event &e : events) {
        said += "\n  " + e.kind.toStdString() + ' ' + std::to_string(e.detail1) + " [" + r.role(e.source).toStdString() + " \""
                + r.name(e.source).toStdString() + "\"]";
        if (r.name(e.source) == QStringLiteral("收费项目") && r.role(e.source) == QLatin1String("combo box"))
            ++onItem[e.kind == kFocused ? (e.detail1 ? QStringLiteral("focus") : QStringLiteral("blur")) : e.kind];
    }
    EXPECT_EQ(onItem.value(QStringLiteral("focus")), 1) << said;
    EXPECT_LE(onItem.value(QStringLiteral("object:selection-changed")), 1) << said;
    EXPECT_LE(onItem.value(QStringLiteral("object:property-change:accessible-name")), 1) << said;
    EXPECT_TRUE(s.quillon->isRunning()) << s.quillon->standardError().toStdString();
}
