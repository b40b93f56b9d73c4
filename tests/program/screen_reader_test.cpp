#include "tests/program/workstation.h"
#include "tests/support/connect.h"

#include <QDate>
#include <QSet>

#include <gtest/gtest.h>

#include <cmath>

// What a screen reader hears of the receipt window and the receipt browser: the program started
// as a user starts it, on a display with a window manager and a session whose accessibility bus
// is on, and its tree read from outside over that bus, as a screen reader reads it.
namespace {

using accessibility::Node;
using accessibility::Reader;
using accessibility::State;
using desktop::DataFolder;
using desktop::waitUntil;
using desktop::Workstation;

const QString kToday = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
const QString kStoredSerial = kToday + QStringLiteral("00001");

// One stored receipt for the browser to show: 100 paid as 30 by insurance and 70 in person, 100
// paid in advance, so 30 goes back.
QString storeReceipt(const DataFolder &folder)
{
    QString error;
    auto tr = testing_support::connectTo(
        QStringLiteral("Driver=SQLite3;Database=%1/quillon.db").arg(folder.path()), true, &error);
    if (!tr)
        return error;
    if (tr->execute(QStringLiteral("insert into sfsj (xlh, ylzl, zyks, rq, xm, lx, ybje, grje, jsfs, yjje, bsje, sfdw, shy, sfy,"
                                   " ys, zf, shbzh, yylx, xb) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {kStoredSerial, QStringLiteral("普通收费"), QStringLiteral("内科"), QDate::currentDate(),
                     QStringLiteral("李淑芬"), QStringLiteral("门诊"), 30.0, 70.0, QStringLiteral("现金"), 100.0, 0.0,
                     QStringLiteral("青石镇中心卫生院"), QStringLiteral("管理员"), QStringLiteral("管理员"),
                     QStringLiteral("王建国"), QStringLiteral("否"), QStringLiteral("330100"), QStringLiteral("乡镇卫生院"),
                     QStringLiteral("女")})
            != 0
        || tr->execute(QStringLiteral("insert into sjsfxm (xlh, sfxm2, je) values (?, ?, ?)"),
                       {kStoredSerial, QStringLiteral("西药费"), 100.0})
               != 0)
        return tr->SQLErrText;
    return QString();
}

// A screen reader's view of one window of the program.
class Listener {
public:
    explicit Listener(const Reader &reader) : r(reader) {}

    // A menu command, reached through the menu bar as a reader's user reaches it.
    Node menuCommand(const Node &frame, const QString &caption) const
    {
        static const QSet<QString> menus{QStringLiteral("frame"), QStringLiteral("menu bar"), QStringLiteral("popup menu"),
                                         QStringLiteral("menu item")};
        const QList<Node> found = r.find(
            frame, [&](const Node &n) { return r.role(n) == QLatin1String("menu item") && r.name(n).startsWith(caption); },
            [&](const Node &n) { return menus.contains(r.role(n)); });
        return found.value(0);
    }

    // The first node under root with this role and name, without reading inside views and lists.
    Node find(const Node &root, const QString &role, const QString &name) const
    {
        static const QSet<QString> leaves{QStringLiteral("form"), QStringLiteral("table"), QStringLiteral("combo box"),
                                          QStringLiteral("list"), QStringLiteral("menu bar"), QStringLiteral("document web")};
        // An empty role: any.
        return r.find(root, [&](const Node &n) { return r.name(n) == name && (role.isEmpty() || r.role(n) == role); },
                      [&](const Node &n) { return !leaves.contains(r.role(n)); })
            .value(0);
    }

    Node waitFor(const Node &root, const QString &role, const QString &name) const
    {
        Node found;
        waitUntil([&] {
            found = find(root, role, name);
            return !found.isNull();
        }, 60000);
        return found;
    }

    const Reader &r;
};

// What a reader hears of one field.
struct Heard {
    Node node;
    QString name, role;
    std::optional<QString> text;
    std::optional<double> value;
    QStringList choices;     // a drop-down's entries
    QStringList selected;    // those marked selected
};

QList<Heard> fieldsOf(const Reader &r, const Node &view)
{
    QList<Heard> out;
    for (const Node &n : r.children(view)) {
        Heard h{n, r.name(n), r.role(n), r.text(n), r.value(n), {}, {}};
        for (const Node &c : r.children(n)) {
            if (r.role(c) != QLatin1String("list"))
                continue;
            for (const Node &item : r.children(c)) {
                h.choices.append(r.name(item));
                if (r.hasState(item, State::Selected))
                    h.selected.append(r.name(item));
            }
        }
        EXPECT_EQ(r.parent(n), view) << h.name.toStdString();
        out.append(h);
    }
    return out;
}

const Heard *heard(const QList<Heard> &fields, const QString &name)
{
    for (const Heard &h : fields)
        if (h.name == name)
            return &h;
    return nullptr;
}

// Every field offers the text it shows; an amount its value as well, the number its text shows.
void expectEveryFieldReadable(const QList<Heard> &fields)
{
    for (const Heard &h : fields) {
        SCOPED_TRACE(h.name.toStdString());
        EXPECT_FALSE(h.name.isEmpty());
        EXPECT_TRUE(h.text.has_value()) << "no text for a " << h.role.toStdString();
        if (h.value && h.text && !h.text->isEmpty()) {
            const double shown = QString(*h.text).remove(QLatin1Char(',')).toDouble();
            EXPECT_NEAR(*h.value, shown, 0.005) << h.text->toStdString();
        }
        if (h.role == QLatin1String("combo box")) {
            EXPECT_FALSE(h.choices.isEmpty());
            // The choice shown is the one entry marked.
            if (h.text && !h.text->trimmed().isEmpty())
                EXPECT_EQ(h.selected, QStringList{*h.text});
        }
    }
}

struct Expected {
    const char *name;
    const char *role;
    const char *text;        // nullptr: any text, but some; "": nothing but blanks
    bool amount = false;
    QStringList someChoices = {};
};

void expectFields(const QList<Heard> &fields, std::initializer_list<Expected> expected)
{
    for (const Expected &e : expected) {
        SCOPED_TRACE(e.name);
        const Heard *h = heard(fields, QString::fromUtf8(e.name));
        ASSERT_NE(h, nullptr) << "not in the tree";
        EXPECT_EQ(h->role, QString::fromUtf8(e.role));
        ASSERT_TRUE(h->text.has_value());
        if (e.text && !*e.text)
            EXPECT_TRUE(h->text->trimmed().isEmpty()) << h->text->toStdString();
        else if (e.text)
            EXPECT_EQ(*h->text, QString::fromUtf8(e.text));
        else
            EXPECT_FALSE(h->text->trimmed().isEmpty());
        EXPECT_EQ(h->value.has_value(), e.amount);
        for (const QString &choice : e.someChoices)
            EXPECT_TRUE(h->choices.contains(choice)) << choice.toStdString() << " among " << h->choices.join(u' ').toStdString();
    }
}

// The grid: each slot's item and amount, by their columns' captions.
void expectGrid(const QList<Heard> &cells, int slotCount)
{
    int items = 0, amounts = 0;
    for (const Heard &h : cells) {
        items += h.name == QStringLiteral("收费项目") && h.role == QLatin1String("combo box");
        amounts += h.name == QStringLiteral("金额") && h.value.has_value();
    }
    EXPECT_EQ(items, slotCount);
    EXPECT_EQ(amounts, slotCount);
}

} // namespace

TEST(ScreenReader, HearsTheReceiptWindowsFieldsTheirValuesAndTheBrowsersAlike)
{
    Workstation at({.accessibility = true, .prepare = storeReceipt});
    const QString started = at.start();
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    const Reader r = at.reader();
    const Listener listen(r);
    QString failure;
    const Node frame = at.frameOnTheBus(&failure);
    ASSERT_FALSE(frame.isNull()) << failure.toStdString();
    const Node app = r.application(QStringLiteral("quillon"));

    // Logged in as the delivered administrator: staff ID 999, no password.
    const Node login = listen.menuCommand(frame, QStringLiteral("登录"));
    ASSERT_FALSE(login.isNull());
    ASSERT_TRUE(r.doAction(login, QStringLiteral("Press")));
    const Node dialog = listen.waitFor(app, QStringLiteral("dialog"), QStringLiteral("系统登录"));
    ASSERT_FALSE(dialog.isNull());
    const QList<Node> staffId = r.find(dialog, [&](const Node &n) {
        return r.role(n) == QLatin1String("text") && r.name(n).startsWith(QStringLiteral("工号"));
    });
    ASSERT_EQ(staffId.size(), 1);
    ASSERT_TRUE(r.setText(staffId.first(), QStringLiteral("999")));
    ASSERT_TRUE(r.doAction(listen.find(dialog, QStringLiteral("push button"), QStringLiteral("确定")), QStringLiteral("Press")));
    ASSERT_TRUE(waitUntil([&] { return listen.find(app, QStringLiteral("dialog"), QStringLiteral("系统登录")).isNull(); }, 30000))
        << "the login window stayed open";

    // The receipt window: a new receipt.
    ASSERT_TRUE(r.doAction(listen.menuCommand(frame, QStringLiteral("新建收据")), QStringLiteral("Press")));
    const Node entry = listen.waitFor(frame, QString(), QStringLiteral("新建医疗收据"));
    ASSERT_FALSE(entry.isNull()) << "no receipt window";
    const Node form = listen.find(entry, QStringLiteral("form"), QStringLiteral("医疗收据"));
    const Node grid = listen.find(entry, QStringLiteral("table"), QStringLiteral("收费项目明细"));
    ASSERT_FALSE(form.isNull()) << "the form is not named";
    ASSERT_FALSE(grid.isNull()) << "the grid is not named";
    {
        SCOPED_TRACE("receipt window");
        const QList<Heard> fields = fieldsOf(r, form);
        expectEveryFieldReadable(fields);
        expectFields(fields, {
            {"业务流水号", "text", nullptr},
            {"日期", "text", nullptr},
            {"收费员", "text", "管理员"},
            {"收费单位（盖章）", "text", "青石镇中心卫生院"},
            {"医院类型", "combo box", "乡镇卫生院"},
            {"就诊类型", "combo box", "门诊", false, {QStringLiteral("门诊"), QStringLiteral("急诊"), QStringLiteral("住院")}},
            {"收费类别", "combo box", nullptr, false, {QStringLiteral("普通收费"), QStringLiteral("合作医疗")}},
            {"性别", "combo box", "男", false, {QStringLiteral("男"), QStringLiteral("女")}},
            {"结算方式", "combo box", nullptr},
            {"医生", "combo box", "", false, {QStringLiteral("王建国"), QStringLiteral("李淑芬")}},
            {"住院科室", "combo box", "", false, {QStringLiteral("内科"), QStringLiteral("妇产科")}},
            {"审核员", "combo box", "", false, {QStringLiteral("管理员")}},
            {"医保统筹/公医记帐", "text", nullptr, true},
            {"个人缴费", "text", nullptr, true},
            {"已预收", "text", nullptr, true},
            {"补收", "text", nullptr, true},
            {"退款", "label", nullptr, true},
            {"欠费", "label", nullptr, true},
            {"￥", "label", nullptr, true},
        });
        for (const char *unit : {"拾万", "万", "仟", "佰", "拾", "元", "角", "分"})
            EXPECT_NE(heard(fields, QStringLiteral("大写") + QString::fromUtf8(unit)), nullptr) << unit;
        // The captions drawn on the form are in the tree beside their values, and each field
        // says which labels it: a review of the screen reads "已预收 0.00", "￥ 0.00".
        for (const auto &[name, caption] : {std::pair{"已预收", "已 预 收"}, {"退款", "退  款"}, {"欠费", "欠  费"}, {"￥", "￥："},
                                            {"大写元", "元"}, {"姓名", "姓    名"}}) {
            SCOPED_TRACE(name);
            const Heard *h = heard(fields, QString::fromUtf8(name));
            ASSERT_NE(h, nullptr);
            const QList<Node> labels = r.labelledBy(h->node);
            ASSERT_EQ(labels.size(), 1);
            EXPECT_EQ(r.role(labels.first()), QStringLiteral("label"));
            EXPECT_EQ(r.text(labels.first()), QString::fromUtf8(caption));
            EXPECT_EQ(r.parent(labels.first()), form);
        }
        expectGrid(fieldsOf(r, grid), 12);

        // The editor the focus is in lies under the field it edits, and reads what was typed.
        const QList<Node> focused = r.find(form, [&](const Node &n) { return r.hasState(n, State::Focused) && r.role(n) == QLatin1String("text"); });
        ASSERT_EQ(focused.size(), 1);
        const Node editor = focused.first();
        EXPECT_EQ(r.name(editor), QStringLiteral("姓名"));
        const Node field = r.parent(editor);
        EXPECT_EQ(r.name(field), QStringLiteral("姓名"));
        EXPECT_EQ(r.parent(field), form);
        EXPECT_TRUE(r.children(field).contains(editor));
        ASSERT_TRUE(r.setText(editor, QStringLiteral("点击")));
        EXPECT_EQ(r.text(editor), QStringLiteral("点击"));
        // Once the focus moves on, the field reads the name it took.
        ASSERT_TRUE(r.doAction(listen.find(entry, QStringLiteral("push button"), QStringLiteral("新建")), QStringLiteral("SetFocus")));
        EXPECT_TRUE(waitUntil([&] { return r.text(field) == QStringLiteral("点击"); }, 10000)) << r.text(field).value_or(QString()).toStdString();
    }

    // The browser shows the stored receipt, and reads the same way.
    ASSERT_TRUE(r.doAction(listen.menuCommand(frame, QStringLiteral("收据管理")), QStringLiteral("Press")));
    const Node browser = listen.waitFor(frame, QString(), QStringLiteral("医疗收据管理"));
    ASSERT_FALSE(browser.isNull()) << "no browser";
    const Node storedForm = listen.find(browser, QStringLiteral("form"), QStringLiteral("医疗收据"));
    const Node storedGrid = listen.find(browser, QStringLiteral("table"), QStringLiteral("收费项目明细"));
    ASSERT_FALSE(storedForm.isNull());
    ASSERT_FALSE(storedGrid.isNull());
    {
        SCOPED_TRACE("browser");
        QList<Heard> fields;
        ASSERT_TRUE(waitUntil([&] {
            fields = fieldsOf(r, storedForm);
            const Heard *serial = heard(fields, QStringLiteral("业务流水号"));
            return serial && serial->text == kStoredSerial;
        }, 30000)) << "the stored receipt is not shown";
        expectEveryFieldReadable(fields);
        expectFields(fields, {
            {"姓名", "text", "李淑芬"},
            {"性别", "combo box", "女"},
            {"医生", "combo box", "王建国"},
            {"住院科室", "combo box", "内科"},
            {"医保统筹/公医记帐", "text", "30.00", true},
            {"个人缴费", "text", "70.00", true},
            {"已预收", "text", "100.00", true},
            {"退款", "label", "30.00", true},
            {"欠费", "label", "0.00", true},
            {"￥", "label", "100.00", true},
            {"大写佰", "label", "壹"},
        });
        const QList<Heard> cells = fieldsOf(r, storedGrid);
        expectGrid(cells, 12);
        const Heard *item = heard(cells, QStringLiteral("收费项目"));
        const Heard *amount = heard(cells, QStringLiteral("金额"));
        ASSERT_NE(item, nullptr);
        ASSERT_NE(amount, nullptr);
        EXPECT_EQ(item->text, QStringLiteral("西药费"));
        EXPECT_EQ(amount->value, 100.0);
    }
    EXPECT_TRUE(at.program->isRunning()) << at.program->standardError().toStdString();
}

// Every control that takes the keyboard, in every window and dialog of the program, tells a screen
// reader what it is by the caption the person sees: read from outside the program, window by
// window as each is opened through its menu command or button. A table's cells go by their
// column's header, as a table's do.
TEST(AccessibleNames, EveryFocusableControlOfEveryWindowIsNamedByItsCaption)
{
    Workstation at({.accessibility = true});
    const QString started = at.start();
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    const Reader r = at.reader();
    const Listener listen(r);
    QString failure;
    const Node frame = at.frameOnTheBus(&failure);
    ASSERT_FALSE(frame.isNull()) << failure.toStdString();
    const Node app = r.application(QStringLiteral("quillon"));

    QStringList unnamed;
    int swept = 0;
    // The focusable objects of a window with no name, as "window: role".
    auto sweep = [&](const Node &window, const QString &title) {
        static const QSet<QString> skipped{QStringLiteral("menu bar"), QStringLiteral("popup menu"), QStringLiteral("menu")};
        QHash<QString, bool> headerNamed;  // by table and column
        r.find(window, [&](const Node &n) {
            // What Tab can reach: a control shown that takes the keyboard.
            if (!r.hasState(n, State::Focusable) || !r.hasState(n, State::Showing))
                return false;
            ++swept;
            const QString role = r.role(n);
            if (role == QLatin1String("cell")) {
                const Node table = r.parent(n);
                const int column = r.columnAtIndex(table, r.indexInParent(n));
                const QString key = table.path + QLatin1Char('/') + QString::number(column);
                if (!headerNamed.contains(key))
                    headerNamed.insert(key, !r.name(r.columnHeader(table, column)).trimmed().isEmpty());
                if (!headerNamed.value(key))
                    unnamed << title + QStringLiteral(": a cell of column ") + QString::number(column) + QStringLiteral(" without a header");
            } else if (r.name(n).trimmed().isEmpty()) {
                unnamed << title + QStringLiteral(": ") + role;
            }
            return false;
        }, [&](const Node &n) { return !skipped.contains(r.role(n)); });
    };
    auto press = [&](const Node &root, const QString &role, const QString &name) {
        const Node n = role == QLatin1String("menu item") ? listen.menuCommand(frame, name) : listen.find(root, role, name);
        return !n.isNull() && r.doAction(n, QStringLiteral("Press"));
    };
    // Opens a window by a menu command or a button, sweeps it, and closes it with its button.
    auto visit = [&](const Node &from, const QString &role, const QString &command, const QString &windowRole, const QString &title,
                     const QString &closeButton) {
        SCOPED_TRACE(title.toStdString());
        if (!press(from, role, command)) {
            unnamed << title + QStringLiteral(": could not be opened by ") + command;
            return Node();
        }
        const Node window = listen.waitFor(windowRole == QLatin1String("sheet") ? frame : app, QString(), title);
        if (window.isNull()) {
            unnamed << title + QStringLiteral(": did not open");
            return window;
        }
        sweep(window, title);
        if (!closeButton.isEmpty()) {
            EXPECT_TRUE(press(window, QStringLiteral("push button"), closeButton)) << closeButton.toStdString();
            EXPECT_TRUE(waitUntil([&] { return listen.find(app, QString(), title).isNull(); }, 30000)) << "stayed open";
        }
        return window;
    };

    // The frame's panes take their pages' names once the pages have loaded: swept before, a pane
    // would be taken for a control without a name.
    ASSERT_TRUE(waitUntil([&] {
        return !listen.find(frame, QString(), QStringLiteral("title.html")).isNull()
               && !listen.find(frame, QString(), QStringLiteral("bottom.html")).isNull();
    }, 60000)) << "the frame's pages did not load";
    sweep(frame, QStringLiteral("frame"));
    const Node login = visit(frame, QStringLiteral("menu item"), QStringLiteral("登录"), QStringLiteral("dialog"), QStringLiteral("系统登录"), {});
    ASSERT_FALSE(login.isNull());
    const QList<Node> staffId = r.find(login, [&](const Node &n) { return r.role(n) == QLatin1String("text") && r.name(n) == QStringLiteral("工号"); });
    ASSERT_EQ(staffId.size(), 1) << "the staff ID field is not named 工号";
    ASSERT_TRUE(r.setText(staffId.first(), QStringLiteral("999")));
    ASSERT_TRUE(press(login, QStringLiteral("push button"), QStringLiteral("确定")));
    ASSERT_TRUE(waitUntil([&] { return listen.find(app, QStringLiteral("dialog"), QStringLiteral("系统登录")).isNull(); }, 30000));

    visit(frame, QStringLiteral("menu item"), QStringLiteral("新建收据"), QStringLiteral("sheet"), QStringLiteral("新建医疗收据"), {});
    const Node browser =
        visit(frame, QStringLiteral("menu item"), QStringLiteral("收据管理"), QStringLiteral("sheet"), QStringLiteral("医疗收据管理"), {});
    ASSERT_FALSE(browser.isNull());
    visit(browser, QStringLiteral("push button"), QStringLiteral("查询"), QStringLiteral("dialog"), QStringLiteral("查询条件"),
          QStringLiteral("取消"));
    const Node reports =
        visit(frame, QStringLiteral("menu item"), QStringLiteral("查询打印"), QStringLiteral("sheet"), QStringLiteral("查询打印"), {});
    ASSERT_FALSE(reports.isNull());
    visit(reports, QStringLiteral("push button"), QStringLiteral("查询"), QStringLiteral("dialog"), QStringLiteral("查询条件"),
          QStringLiteral("取消"));
    const std::pair<const char *, const char *> settings[] = {
        {"收费参数设置", "收费参数设置"}, {"用户设置", "用户设置"},   {"科室设置", "科室设置"},
        {"医生设置", "医生设置"},         {"收费项目设置", "收费项目设置"}, {"收费项目报销比例设置", "收费项目报销比例设置"},
        {"总报销比例设置", "报销比例设置"}, {"结算方式", "结算方式"},
    };
    for (const auto &[command, title] : settings)
        visit(frame, QStringLiteral("menu item"), QString::fromUtf8(command), QStringLiteral("window"), QString::fromUtf8(title),
              QStringLiteral("退出"));
    visit(frame, QStringLiteral("menu item"), QStringLiteral("关于"), QStringLiteral("window"), QStringLiteral("关于Pellamy2013"),
          QStringLiteral("关闭"));

    EXPECT_GT(swept, 40) << "too few controls found to have swept the windows";
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(u'\n').toStdString();
    EXPECT_TRUE(at.program->isRunning()) << at.program->standardError().toStdString();
}
