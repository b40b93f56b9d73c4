// What a screen reader is told while a cashier writes a receipt with the keyboard: the program
// started on a desktop with a window manager and an accessibility bus, real keys typed, and the
// events it sends on that bus received from outside, as a screen reader receives them.
#include "tests/program/workstation.h"
#include "tests/support/connect.h"

#include <QDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using accessibility::Event;
using accessibility::EventLog;
using accessibility::Node;
using accessibility::Reader;
using accessibility::State;
using desktop::DataFolder;
using desktop::Person;
using desktop::waitUntil;
using desktop::Workstation;

const QString kFocused = QStringLiteral("object:state-changed:focused");

// A unit with no decimals, so that a point typed into an amount is refused.
QString prepareUnit(const DataFolder &folder)
{
    QString error;
    auto tr = testing_support::connectTo(
        QStringLiteral("DRIVER=SQLite3;Database=%1").arg(QDir(folder.path()).filePath(QStringLiteral("quillon.db"))), false, &error);
    if (!tr)
        return error;
    if (tr->execute(QStringLiteral("update dw set xsw = 0")) != 0 || tr->commit() != 0)
        return tr->SQLErrText;
    return QString();
}

// The events of one step, read as a screen reader would read their sources then.
struct Heard {
    Event event;
    QString role, name;
};

class Step {
public:
    Step(const Reader &r, EventLog &log) : m_r(r), m_log(log) {}

    // Waits until the program has said all it says after a key, and reads what it said.
    QList<Heard> settle()
    {
        EXPECT_TRUE(m_log.waitForQuiet(800, 20000)) << "events kept coming";
        QList<Heard> out;
        for (const Event &e : m_log.events())
            out.append({e, m_r.role(e.source), m_r.name(e.source)});
        m_log.clear();
        return out;
    }

private:
    const Reader &m_r;
    EventLog &m_log;
};

// The objects that took the focus, in order.
QList<Heard> focuses(const QList<Heard> &heard)
{
    QList<Heard> out;
    for (const Heard &h : heard)
        if (h.event.kind == kFocused && h.event.detail1 == 1)
            out.append(h);
    return out;
}

std::string said(const QList<Heard> &heard)
{
    std::string out;
    for (const Heard &h : heard)
        out += QStringLiteral("\n  %1 %2 [%3 \"%4\"] %5")
                   .arg(h.event.kind)
                   .arg(h.event.detail1)
                   .arg(h.role, h.name, h.event.text)
                   .toStdString();
    return out;
}

// What came from the object that took the focus around its arrival: nothing that a screen
// reader would take for the focus moving there in silence (a caret, a selection or a text
// event), before the focus or after it.
bool quietAroundFocus(const QList<Heard> &heard, const Heard &focus)
{
    for (const Heard &h : heard) {
        if (h.event.source == focus.event.source
            && (h.event.kind.startsWith(QLatin1String("object:text-")) || h.event.kind == QLatin1String("object:text-caret-moved")))
            return false;
    }
    return true;
}

// Presses a menu command of the frame as a screen reader's user can: a menu's keys reach a busy
// program late through the accessibility bus, and may land after the menu has closed.
bool pressMenuCommand(const Reader &r, const Node &app, const QString &caption)
{
    const QList<Node> command = r.find(
        app, [&](const Node &n) { return r.role(n) == QLatin1String("menu item") && r.name(n).startsWith(caption); },
        [&](const Node &n) {
            const QString role = r.role(n);
            return role == QLatin1String("application") || role == QLatin1String("frame") || role == QLatin1String("menu bar")
                   || role == QLatin1String("popup menu") || role == QLatin1String("menu item");
        });
    return !command.isEmpty() && r.doAction(command.first(), QStringLiteral("Press"));
}

// Waits until an object of this role, and name when one is given, has taken the focus.
bool waitForFocus(const Reader &r, EventLog &log, const QString &role, const QString &name = QString())
{
    return log.waitFor([&](const QList<Event> &events) {
        for (const Event &e : events)
            if (e.kind == kFocused && e.detail1 == 1 && r.role(e.source) == role && (name.isEmpty() || r.name(e.source) == name))
                return true;
        return false;
    }, 60000);
}

} // namespace

TEST(ScreenReaderEvents, EachFieldIsReachedByOneFocusAfterItsTextAndTheTotalIsTold)
{
    Workstation at({.accessibility = true, .prepare = prepareUnit});
    const QString started = at.start();
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    // Logged in as the delivered administrator, from the File menu.
    const QString loggedIn = at.logIn();
    ASSERT_TRUE(loggedIn.isEmpty()) << loggedIn.toStdString();
    const Person &cashier = at.person;
    const Reader r = at.reader();

    // A screen reader listens from here on.
    EventLog log(at.session->accessibilityBus());
    ASSERT_TRUE(log.failure().isEmpty()) << log.failure().toStdString();
    Step step(r, log);
    step.settle();

    // The receipt window opens with the focus in 姓名, and that is the last focus heard. It is
    // opened through its menu command as a screen reader's user can: a menu's keys reach a busy
    // program late through the accessibility bus, and may land after the menu has closed.
    const Node app = r.application(QStringLiteral("quillon"));
    ASSERT_FALSE(app.isNull());
    ASSERT_TRUE(pressMenuCommand(r, app, QStringLiteral("新建收据"))) << "no menu command 新建收据";
    ASSERT_TRUE(log.waitFor([&](const QList<Event> &events) {
        for (const Event &e : events)
            if (e.kind == kFocused && e.detail1 == 1 && r.name(e.source) == QStringLiteral("姓名"))
                return true;
        return false;
    }, 60000)) << "姓名 never took the focus";
    {
        const QList<Heard> heard = step.settle();
        const QList<Heard> f = focuses(heard);
        ASSERT_FALSE(f.isEmpty());
        EXPECT_EQ(f.last().name, QStringLiteral("姓名")) << said(heard);
        EXPECT_EQ(f.last().role, QStringLiteral("text")) << said(heard);
    }
    cashier.type(QStringLiteral("DJ"));
    step.settle();

    // Each Tab: one focus, on the editor of the next field, named by its caption and reading its
    // value, with no caret or text event after it.
    struct Arrival {
        const char *name;
        const char *role;
        const char *text;  // what it reads on arrival; nullptr: anything
    };
    const Arrival arrivals[] = {
        {"就诊类型", "combo box", "门诊"}, {"收费类别", "combo box", nullptr}, {"结算方式", "combo box", nullptr},
        {"已预收", "text", "0.00"},        {"补收", "text", "0.00"},          {"审核员", "combo box", nullptr},
        {"医生", "combo box", ""},
    };
    for (const Arrival &a : arrivals) {
        SCOPED_TRACE(a.name);
        cashier.key(QStringLiteral("Tab"));
        const QList<Heard> heard = step.settle();
        const QList<Heard> f = focuses(heard);
        ASSERT_EQ(f.size(), 1) << said(heard);
        EXPECT_EQ(f.first().name, QString::fromUtf8(a.name)) << said(heard);
        EXPECT_EQ(f.first().role, QString::fromUtf8(a.role)) << said(heard);
        EXPECT_TRUE(r.hasState(f.first().event.source, State::Focused));
        const std::optional<QString> text = r.text(f.first().event.source);
        ASSERT_TRUE(text.has_value()) << "the editor offers no text";
        if (a.text)
            EXPECT_EQ(text->trimmed(), QString::fromUtf8(a.text));
        EXPECT_TRUE(quietAroundFocus(heard, f.first())) << said(heard);
    }

    // A doctor chosen with Down: the screen reader is taken to the entry chosen, which the
    // drop-down reads as its text and lists as selected.
    Node doctor;
    {
        const QList<Node> focusedCombos = r.find(app, [&](const Node &n) {
            return r.role(n) == QLatin1String("combo box") && r.hasState(n, State::Focused);
        });
        ASSERT_EQ(focusedCombos.size(), 1);
        doctor = focusedCombos.first();
    }
    cashier.key(QStringLiteral("Down"));
    {
        const QList<Heard> heard = step.settle();
        const QList<Heard> f = focuses(heard);
        ASSERT_EQ(f.size(), 1) << said(heard);
        EXPECT_EQ(f.first().role, QStringLiteral("list item")) << said(heard);
        EXPECT_FALSE(f.first().name.isEmpty());
        EXPECT_EQ(r.text(doctor), f.first().name);
        EXPECT_TRUE(r.hasState(f.first().event.source, State::Selected));
        EXPECT_EQ(r.parent(r.parent(f.first().event.source)), doctor);
    }

    // On to slot 1's item through the rest of the form: every focus on a field's editor (those
    // passed by are gone when the events are read), never on the form or the grid.
    cashier.key(QStringLiteral("Tab"), 11);
    {
        const QList<Heard> heard = step.settle();
        const QList<Heard> f = focuses(heard);
        EXPECT_GE(f.size(), 11) << said(heard);
        for (const Heard &h : f)
            EXPECT_TRUE(h.role != QLatin1String("form") && h.role != QLatin1String("table")) << said(heard);
        // The item's list, read for the slot's category as it is reached, arrives once.
        EXPECT_EQ(std::count_if(f.begin(), f.end(), [](const Heard &h) { return h.name == QStringLiteral("收费项目"); }), 1)
            << said(heard);
        const QList<Node> focused = r.find(app, [&](const Node &n) {
            return r.role(n) == QLatin1String("combo box") && r.hasState(n, State::Focused);
        });
        ASSERT_EQ(focused.size(), 1);
        EXPECT_EQ(r.name(focused.first()), QStringLiteral("收费项目"));
    }
    cashier.key(QStringLiteral("Down"));
    step.settle();
    cashier.key(QStringLiteral("Tab"));
    {
        const QList<Heard> heard = step.settle();
        const QList<Heard> f = focuses(heard);
        ASSERT_EQ(f.size(), 1) << said(heard);
        EXPECT_EQ(f.first().name, QStringLiteral("金额")) << said(heard);
    }

    // An amount typed and left: the total is told wherever the focus is, and the total and its
    // numerals report their new text.
    cashier.type(QStringLiteral("7"));
    cashier.key(QStringLiteral("Tab"));
    {
        const QList<Heard> heard = step.settle();
        // Leaving the amount is one move: one focus, on the next slot's item.
        const QList<Heard> f = focuses(heard);
        ASSERT_EQ(f.size(), 1) << said(heard);
        EXPECT_EQ(f.first().name, QStringLiteral("收费项目")) << said(heard);
        bool told = false, totalChanged = false, numeralChanged = false;
        for (const Heard &h : heard) {
            told = told || (h.role == QLatin1String("notification") && h.event.kind == QLatin1String("object:state-changed:showing")
                            && h.event.detail1 == 1 && h.name == QStringLiteral("￥ 7.00"));
            totalChanged = totalChanged || (h.name == QStringLiteral("￥") && h.event.kind == QLatin1String("object:text-changed:insert")
                                            && h.event.text == QStringLiteral("7.00"));
            numeralChanged = numeralChanged || (h.name == QStringLiteral("大写元") && h.event.text == QStringLiteral("柒"));
        }
        EXPECT_TRUE(told) << said(heard);
        EXPECT_TRUE(totalChanged) << said(heard);
        EXPECT_TRUE(numeralChanged) << said(heard);
    }

    // Back in the amount, a point refused at no decimals: its insertion is taken back.
    cashier.key(QStringLiteral("shift+Tab"));
    step.settle();
    cashier.type(QStringLiteral("12.5"));
    {
        const QList<Heard> heard = step.settle();
        qsizetype inserted = -1, deleted = -1;
        for (qsizetype i = 0; i < heard.size(); ++i) {
            if (heard[i].event.text != QLatin1String("."))
                continue;
            if (heard[i].event.kind == QLatin1String("object:text-changed:insert"))
                inserted = i;
            else if (heard[i].event.kind == QLatin1String("object:text-changed:delete"))
                deleted = i;
        }
        EXPECT_GE(inserted, 0) << said(heard);
        EXPECT_GT(deleted, inserted) << said(heard);
    }

    // Left with Tab, the figure is refused; once the message is closed the focus is heard back in
    // the amount, the last focus heard.
    cashier.key(QStringLiteral("Tab"));
    ASSERT_FALSE(cashier.waitForActive(QStringLiteral("操作提示"), 20000).isEmpty()) << "no message for the refused figure";
    step.settle();
    cashier.key(QStringLiteral("Return"));
    ASSERT_TRUE(cashier.waitUntilActive(at.frame, 20000));
    {
        const QList<Heard> heard = step.settle();
        const QList<Heard> f = focuses(heard);
        ASSERT_FALSE(f.isEmpty()) << said(heard);
        EXPECT_EQ(f.last().name, QStringLiteral("金额")) << said(heard);
        EXPECT_EQ(f.last().role, QStringLiteral("text")) << said(heard);
    }
    EXPECT_TRUE(at.program->isRunning()) << at.program->standardError().toStdString();
}

// An administrator by ear: the receipt browser's buttons heard one by one in the order they are
// read, its search dialog's fields by their captions, a settings list read as a table, cell by
// cell, and its buttons reached by Tab from the list and from the form.
TEST(ScreenReaderAdminEvents, TheBrowsersButtonsItsSearchAndASettingsListAreHeardMoveByMove)
{
    Workstation at({.accessibility = true});
    const QString started = at.start();
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    const QString loggedIn = at.logIn();
    ASSERT_TRUE(loggedIn.isEmpty()) << loggedIn.toStdString();
    const Person &admin = at.person;
    const Reader r = at.reader();

    EventLog log(at.session->accessibilityBus());
    ASSERT_TRUE(log.failure().isEmpty()) << log.failure().toStdString();
    Step step(r, log);
    step.settle();
    const Node app = r.application(QStringLiteral("quillon"));
    ASSERT_FALSE(app.isNull());

    // One key, one focus: on this push button, or table cell, or field.
    auto oneFocus = [&](const QString &keys, const QString &role, const QString &name) -> Node {
        admin.key(keys);
        const QList<Heard> heard = step.settle();
        const QList<Heard> f = focuses(heard);
        EXPECT_EQ(f.size(), 1) << keys.toStdString() << said(heard);
        if (f.isEmpty())
            return {};
        EXPECT_EQ(f.last().role, role) << keys.toStdString() << said(heard);
        if (!name.isNull())
            EXPECT_EQ(f.last().name, name) << keys.toStdString() << said(heard);
        EXPECT_TRUE(quietAroundFocus(heard, f.last())) << keys.toStdString() << said(heard);
        return f.last().event.source;
    };

    // The browser opens on 关闭; Shift+Tab goes to the button before it in the tab order, Tab round
    // the row back to 查询, with nothing between.
    ASSERT_TRUE(pressMenuCommand(r, app, QStringLiteral("收据管理")));
    ASSERT_TRUE(waitForFocus(r, log, QStringLiteral("push button"), QStringLiteral("关闭"))) << said(step.settle());
    step.settle();
    oneFocus(QStringLiteral("shift+Tab"), QStringLiteral("push button"), QStringLiteral("作废"));
    oneFocus(QStringLiteral("Tab"), QStringLiteral("push button"), QStringLiteral("关闭"));
    for (const char *button : {"查询", "尾页", "首页", "上一页", "下一页", "作废", "关闭", "查询"})
        oneFocus(QStringLiteral("Tab"), QStringLiteral("push button"), QString::fromUtf8(button));

    // 查询: the dialog's fields, each heard by its caption.
    admin.key(QStringLiteral("space"));
    ASSERT_FALSE(admin.waitForActive(QStringLiteral("查询条件"), 20000).isEmpty()) << "no search dialog";
    ASSERT_TRUE(waitForFocus(r, log, QStringLiteral("text"), QStringLiteral("日期"))) << said(step.settle());
    step.settle();
    oneFocus(QStringLiteral("Tab"), QStringLiteral("text"), QStringLiteral("收据序列号"));
    admin.key(QStringLiteral("Escape"));
    ASSERT_TRUE(admin.waitUntilActive(at.frame, 20000)) << "the search dialog stayed";
    step.settle();

    // A settings list opens with the keyboard on a cell; each arrow moves it, heard once, and the
    // list reads as a table: rows, columns, each cell's place and its column's header.
    ASSERT_TRUE(pressMenuCommand(r, app, QStringLiteral("收费项目设置")));
    ASSERT_TRUE(waitForFocus(r, log, QStringLiteral("cell"))) << said(step.settle());
    Node cell;
    {
        const QList<Heard> f = focuses(step.settle());
        ASSERT_FALSE(f.isEmpty());
        EXPECT_EQ(f.last().role, QStringLiteral("cell"));
        cell = f.last().event.source;
    }
    EXPECT_TRUE(r.hasState(cell, State::Focused));
    const Node table = r.parent(cell);
    ASSERT_EQ(r.role(table), QStringLiteral("table"));
    EXPECT_EQ(r.name(table), QStringLiteral("收费项目设置"));
    const int rows = r.rowCount(table);
    ASSERT_GE(rows, 2);
    EXPECT_EQ(r.columnCount(table), 5);
    auto place = [&](const Node &c) {
        const int index = r.indexInParent(c);
        return std::pair{r.rowAtIndex(table, index), r.columnAtIndex(table, index)};
    };
    // On the list's current row, in its first column.
    const int first = place(cell).first;
    ASSERT_GE(first, 0);
    ASSERT_LT(first, rows - 1) << "no row below the current one to move to";
    EXPECT_EQ(place(cell).second, 0);
    cell = oneFocus(QStringLiteral("Down"), QStringLiteral("cell"), QString());
    EXPECT_EQ(place(cell), (std::pair{first + 1, 0}));
    oneFocus(QStringLiteral("Right"), QStringLiteral("cell"), QString());
    cell = oneFocus(QStringLiteral("Right"), QStringLiteral("cell"), QString());
    EXPECT_EQ(place(cell), (std::pair{first + 1, 2}));
    EXPECT_EQ(r.name(r.columnHeader(table, 2)), QStringLiteral("默认金额"));
    EXPECT_EQ(r.role(r.columnHeader(table, 2)), QStringLiteral("column header"));
    cell = oneFocus(QStringLiteral("Up"), QStringLiteral("cell"), QString());
    EXPECT_EQ(place(cell), (std::pair{first, 2}));

    // Tab leaves the list for the button row, each button heard by its caption as a push button
    // that is not switched off, with its key; Shift+Tab comes back to the cell.
    for (auto [button, key] : {std::pair{"增加", "Ins"}, std::pair{"删除", "Del"}}) {
        const Node b = oneFocus(QStringLiteral("Tab"), QStringLiteral("push button"), QString::fromUtf8(button));
        EXPECT_TRUE(r.hasState(b, State::Focusable)) << button;
        EXPECT_TRUE(r.hasState(b, State::Enabled)) << button;
        EXPECT_EQ(r.keyBinding(b, QStringLiteral("Press")), QString::fromLatin1(key)) << button;
    }
    oneFocus(QStringLiteral("shift+Tab"), QStringLiteral("push button"), QStringLiteral("增加"));
    cell = oneFocus(QStringLiteral("shift+Tab"), QStringLiteral("cell"), QString());
    EXPECT_EQ(place(cell), (std::pair{first, 2}));
    // In the form Insert opens, Shift+Tab from the first field goes back along the buttons it
    // can use, 退出, 返回 and 保存, to its last field; Tab from there is 保存 again.
    admin.key(QStringLiteral("Insert"));
    ASSERT_TRUE(waitForFocus(r, log, QStringLiteral("text"))) << said(step.settle());
    step.settle();
    for (const char *button : {"退出", "返回", "保存"})
        oneFocus(QStringLiteral("shift+Tab"), QStringLiteral("push button"), QString::fromUtf8(button));
    oneFocus(QStringLiteral("shift+Tab"), QStringLiteral("text"), QString());
    oneFocus(QStringLiteral("Tab"), QStringLiteral("push button"), QStringLiteral("保存"));
    EXPECT_TRUE(at.program->isRunning()) << at.program->standardError().toStdString();
}
