// The receipt form on the small screens clinics run the program on, as the cashier meets it: the
// program started on a desktop with a window manager, keys and the wheel given as the X server's
// own input, where the form and its fields lie on the screen and what they read taken from
// outside the program over the accessibility bus, as a screen reader reads it, and what the
// database stored read back.
#include "tests/program/workstation.h"

#include <QSet>

#include <gtest/gtest.h>

#include <memory>

namespace {

using accessibility::Node;
using accessibility::Reader;
using accessibility::State;
using desktop::DataFolder;
using desktop::Person;
using desktop::waitUntil;
using desktop::Workstation;

const QString kPrompt = QStringLiteral("操作提示");

struct Screen {
    const char *name;
    QSize size;
    bool restored;  // the frame restored to its design size; else maximised, as it opens
};

QString describe(const QRect &r)
{
    return QStringLiteral("%1x%2 at %3,%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}
std::string str(const QRect &r)
{
    return describe(r).toStdString();
}

// The first node under root with this role and name, without reading into lists or web pages.
Node findNode(const Reader &r, const Node &root, const QString &role, const QString &name)
{
    static const QSet<QString> leaves{QStringLiteral("table"), QStringLiteral("combo box"), QStringLiteral("list"),
                                      QStringLiteral("menu bar"), QStringLiteral("document web")};
    return r.find(root, [&](const Node &n) { return r.role(n) == role && r.name(n) == name; },
                  [&](const Node &n) { return !leaves.contains(r.role(n)); })
        .value(0);
}

// The first node under root with this name, whatever its role, in the tree's order.
Node firstNamed(const Reader &r, const Node &root, const QString &name)
{
    return r.find(root, [&](const Node &n) { return r.name(n) == name; },
                  [&](const Node &n) { return r.role(n) != QLatin1String("list"); })
        .value(0);
}

// The cashier at the receipt window on a screen of one size: the program started on a desktop of
// that size with its accessibility on, the frame maximised as it opens or restored to its design
// size, logged in as the first user and the receipt window opened from the Receipt menu by keys;
// the form, the grid and the part of the sheet that shows found on the accessibility bus.
// Receipts print into a file of the data folder.
class AtTheReceipt : public Workstation {
public:
    explicit AtTheReceipt(const Screen &screen)
        : Workstation({.screen = screen.size,
                       .accessibility = true,
                       .prepare = [](const DataFolder &folder) { return folder.printIntoFile(QStringLiteral("receipt.prn")); }}),
          screen(screen), cashier(person), r(reader())
    {
    }

    // Why the window could not be brought that far; empty when it was.
    QString open()
    {
        if (const QString failure = start(); !failure.isEmpty())
            return failure;
        if (const QString failure = waitForFrame(); !failure.isEmpty())
            return failure;
        if (screen.restored) {
            desktop.tool(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-r"), frame, QStringLiteral("-b"),
                                                    QStringLiteral("remove,maximized_vert,maximized_horz")});
            if (!waitUntil([&] { return desktop.clientGeometry(frame).size() == QSize(712, 544); }, 10000))
                return QStringLiteral("the frame was not restored: ") + describe(desktop.clientGeometry(frame));
        }
        if (const QString failure = cashier.logIn(frame); !failure.isEmpty())
            return failure;
        cashier.key(QStringLiteral("alt+s"));
        cashier.key(QStringLiteral("n"));
        if (!waitUntil([&] {
                app = app.isNull() ? r.application(QStringLiteral("quillon")) : app;
                form = app.isNull() ? Node() : findNode(r, app, QStringLiteral("form"), QStringLiteral("医疗收据"));
                return !form.isNull();
            }, 60000))
            return QStringLiteral("no receipt form on the accessibility bus");
        grid = findNode(r, app, QStringLiteral("table"), QStringLiteral("收费项目明细"));
        if (grid.isNull())
            return QStringLiteral("no item grid on the accessibility bus");
        // The form lies on the contents of its pane's viewport: what of it shows is that viewport.
        view = r.parent(r.parent(form));
        pane = r.parent(view);
        const QRect window = desktop.clientGeometry(frame);
        QRect shown;
        if (!waitUntil([&] {
                shown = r.extents(view);
                return !shown.isEmpty() && window.contains(shown);
            }, 20000))
            return QStringLiteral("the form shows at %1 in a window at %2").arg(describe(shown), describe(window));
        return QString();
    }

    // The field under root (the form or the grid) that has the keyboard focus; null when none has.
    Node focused(const Node &root) const
    {
        return r.find(root, [&](const Node &n) { return r.hasState(n, State::Focused); },
                      [&](const Node &n) { return r.role(n) != QLatin1String("list"); })
            .value(0);
    }

    // Tab, field by field, until the focus is in a field of the grid with this name; false when
    // it does not come within `most` fields.
    bool tabToGrid(const QString &name, int most) const
    {
        for (int i = 0; i < most; ++i) {
            cashier.key(QStringLiteral("Tab"));
            if (waitUntil([&] { return r.name(focused(grid)) == name; }, 1500))
                return true;
        }
        return false;
    }

    const Screen screen;
    const Person &cashier;
    const Reader r;
    Node app, form, grid, view, pane;
};

class ReceiptFormOnASmallScreen : public ::testing::TestWithParam<Screen> {};

} // namespace

// The frame restored to its design size on a 1024 x 768 screen, or maximised on an 800 x 600 one:
// the receipt window shows part of the form, inside the frame, with scroll bars. Each field the
// cashier tabs into lies in that part once the focus is in it, however far down the form; the
// wheel scrolls the form, the grid with it, up to its top and down to the ￥ total.
TEST_P(ReceiptFormOnASmallScreen, TheFieldTabbedIntoAndTheWheelBringTheFormIntoView)
{
    AtTheReceipt at(GetParam());
    const QString opened = at.open();
    ASSERT_TRUE(opened.isEmpty()) << opened.toStdString();
    const Person &cashier = at.cashier;
    const Reader &r = at.r;
    const Node &form = at.form, &grid = at.grid, &view = at.view, &pane = at.pane;
    const Node total = findNode(r, form, QStringLiteral("label"), QStringLiteral("￥"));
    ASSERT_FALSE(total.isNull());
    QRect shown = r.extents(view);
    EXPECT_LT(shown.height(), r.extents(form).height()) << "the whole form fits: nothing to try";
    EXPECT_FALSE(r.find(pane, [&](const Node &n) { return r.role(n) == QLatin1String("scroll bar"); },
                        [&](const Node &n) { return n == pane || r.role(n) != QLatin1String("form"); })
                     .isEmpty())
        << "no scroll bar";

    // From 姓名, where the window starts: 已预收, 补收 and 医生 by Tab, each in view once it has the focus.
    struct Stop {
        int tabs;
        const char *field;
    };
    for (const Stop &stop : {Stop{4, "已预收"}, Stop{1, "补收"}, Stop{2, "医生"}}) {
        SCOPED_TRACE(stop.field);
        ASSERT_TRUE(cashier.key(QStringLiteral("Tab"), stop.tabs));
        Node editor;
        QRect fieldAt;
        EXPECT_TRUE(waitUntil([&] {
            editor = at.focused(form);
            fieldAt = r.extents(editor);
            shown = r.extents(view);
            return r.name(editor) == QString::fromUtf8(stop.field) && !fieldAt.isEmpty() && shown.contains(fieldAt);
        }, 15000)) << "the focus is in " << r.name(editor).toStdString() << " at " << str(fieldAt) << ", the form shows "
                   << str(shown);
    }

    // The wheel over the form: up to its top, and down until the ￥ total shows; the grid moves
    // with the form all along.
    const QRect formAtFoot = r.extents(form);
    const QPoint gridOnForm = r.extents(grid).topLeft() - formAtFoot.topLeft();
    ASSERT_TRUE(cashier.wheel(shown.center(), 5));
    QRect formAt;
    EXPECT_TRUE(waitUntil([&] { return (formAt = r.extents(form)).top() == shown.top(); }, 10000))
        << "the form is at " << str(formAt) << ", it shows " << str(shown) << ", at its foot it was "
        << str(formAtFoot);
    EXPECT_EQ(r.extents(grid).topLeft() - formAt.topLeft(), gridOnForm);
    EXPECT_FALSE(shown.contains(r.extents(total))) << "the total shows from the top: nothing to try";
    ASSERT_TRUE(cashier.wheel(shown.center(), -5));
    QRect totalAt;
    EXPECT_TRUE(waitUntil([&] { return shown.contains(totalAt = r.extents(total)); }, 10000))
        << "the total is at " << str(totalAt) << ", the form shows " << str(shown);
    EXPECT_EQ(r.extents(grid).topLeft() - r.extents(form).topLeft(), gridOnForm);
    ASSERT_TRUE(at.program->isRunning()) << at.program->standardError().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Screens, ReceiptFormOnASmallScreen,
                         ::testing::Values(Screen{"restored_on_1024x768", {1024, 768}, true},
                                           Screen{"maximised_on_800x600", {800, 600}, false}),
                         [](const auto &info) { return std::string(info.param.name); });

namespace {

class TheWheelOnASmallScreen : public ::testing::TestWithParam<Screen> {};

} // namespace

// The wheel turned over the drop-down that has the focus, 医生 on the form and a slot's 收费项目
// in the grid, scrolls the sheet, the grid with the form, as it does over the rest of the form:
// the choice stays, the slot's amount with it, and the receipt printed after stores them.
TEST_P(TheWheelOnASmallScreen, OverAFocusedDropDownItScrollsTheSheetAndLeavesTheChoice)
{
    AtTheReceipt at(GetParam());
    const QString opened = at.open();
    ASSERT_TRUE(opened.isEmpty()) << opened.toStdString();
    const Person &cashier = at.cashier;
    const Reader &r = at.r;

    // A notch up, then one down, each with the pointer over the field where it then lies (a key
    // the field takes, Shift, brings it back into view): the sheet moves that way, the grid with
    // it, and the field keeps the focus and its choice.
    auto turnOver = [&](const Node &field, const QString &choice) {
        const QPoint gridOnForm = r.extents(at.grid).topLeft() - r.extents(at.form).topLeft();
        for (const int notch : {1, -1}) {
            SCOPED_TRACE(notch > 0 ? "a notch up" : "a notch down");
            const QRect shown = r.extents(at.view);
            QRect fieldAt = r.extents(field);
            if (!shown.contains(fieldAt.center())) {
                cashier.key(QStringLiteral("shift"));
                waitUntil([&] { return shown.contains((fieldAt = r.extents(field)).center()); }, 10000);
            }
            ASSERT_TRUE(shown.contains(fieldAt.center())) << str(fieldAt) << " out of " << str(shown);
            const int formTop = r.extents(at.form).top();
            ASSERT_TRUE(cashier.wheel(fieldAt.center(), notch));
            EXPECT_TRUE(waitUntil([&] { return r.extents(at.form).top() != formTop; }, 10000)) << "the sheet did not move";
            EXPECT_EQ(r.extents(at.form).top() > formTop, notch > 0) << "the sheet moved the wrong way";
            EXPECT_EQ(r.extents(at.grid).topLeft() - r.extents(at.form).topLeft(), gridOnForm);
            EXPECT_EQ(r.text(field).value_or(QString()), choice);
            EXPECT_TRUE(r.hasState(field, State::Focused));
        }
    };

    // 姓名 first, where the window starts; 医生 seven fields on, its first doctor chosen by Down.
    cashier.type(QStringLiteral("DJ"));
    cashier.key(QStringLiteral("Tab"), 7);
    cashier.key(QStringLiteral("Down"));
    Node doctor;
    QString chosen;
    ASSERT_TRUE(waitUntil([&] {
        doctor = at.focused(at.form);
        chosen = r.text(doctor).value_or(QString());
        return r.name(doctor) == QStringLiteral("医生") && !chosen.trimmed().isEmpty();
    }, 15000)) << "the focus is in " << r.name(doctor).toStdString() << ", which reads " << chosen.toStdString();
    turnOver(doctor, chosen);

    // Slot 1's item: 西药费 by Down, 10 as its amount, and back to the item.
    ASSERT_TRUE(at.tabToGrid(QStringLiteral("收费项目"), 20)) << "no slot's item by Tab";
    cashier.key(QStringLiteral("Down"));
    cashier.key(QStringLiteral("Tab"));
    cashier.type(QStringLiteral("10"));
    cashier.key(QStringLiteral("shift+Tab"));
    Node item;
    ASSERT_TRUE(waitUntil([&] {
        item = at.focused(at.grid);
        return r.name(item) == QStringLiteral("收费项目") && r.text(item) == QStringLiteral("西药费");
    }, 15000)) << "the focus is in " << r.name(item).toStdString() << ", which reads "
               << r.text(item).value_or(QString()).toStdString();
    const Node amount = firstNamed(r, at.grid, QStringLiteral("金额"));
    EXPECT_EQ(r.text(amount).value_or(QString()), QStringLiteral("10.00"));
    turnOver(item, QStringLiteral("西药费"));
    EXPECT_EQ(r.text(amount).value_or(QString()), QStringLiteral("10.00"));

    // 打印 stores the receipt: the doctor chosen, the item with its amount.
    const Node print = findNode(r, at.app, QStringLiteral("push button"), QStringLiteral("打印"));
    ASSERT_FALSE(print.isNull());
    cashier.click(r.extents(print).center());
    EXPECT_GE(cashier.answerMessages(kPrompt, at.frame), 2);
    const QList<QVariantList> receipt = at.folder.rows(QStringLiteral("select ys, xlh from sfsj order by xlh desc"));
    ASSERT_FALSE(receipt.isEmpty()) << "no receipt stored";
    EXPECT_EQ(receipt[0][0].toString(), chosen);
    const QList<QVariantList> items =
        at.folder.rows(QStringLiteral("select sfxm2, je from sjsfxm where xlh = ?"), {receipt[0][1].toString()});
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0][0].toString(), QStringLiteral("西药费"));
    EXPECT_DOUBLE_EQ(items[0][1].toDouble(), 10.0);
    ASSERT_TRUE(at.program->isRunning()) << at.program->standardError().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Screens, TheWheelOnASmallScreen,
                         ::testing::Values(Screen{"restored_on_1024x768", {1024, 768}, true},
                                           Screen{"maximised_on_800x600", {800, 600}, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// PageDown, PageUp, End and Home typed into 姓名 and into a slot's amount at 800 x 600 leave
// every field of the form where it lies on the form, and the grid's cells on the form's boxes,
// whatever part of the sheet they show.
TEST(PagingKeysOnASmallScreen, KeepTheFormsFieldsAndTheGridsCellsOnTheFormsBoxes)
{
    AtTheReceipt at(Screen{"maximised_on_800x600", {800, 600}, false});
    const QString opened = at.open();
    ASSERT_TRUE(opened.isEmpty()) << opened.toStdString();
    const Reader &r = at.r;
    // 性别, under which a band opened when the form scrolled inside itself, and slot 1's amount.
    const Node sex = firstNamed(r, at.form, QStringLiteral("性别"));
    const Node cell = firstNamed(r, at.grid, QStringLiteral("金额"));
    ASSERT_FALSE(sex.isNull());
    ASSERT_FALSE(cell.isNull());
    auto onForm = [&](const Node &n) { return r.extents(n).topLeft() - r.extents(at.form).topLeft(); };
    const QPoint sexOnForm = onForm(sex), cellOnForm = onForm(cell), gridOnForm = onForm(at.grid);
    auto pressEach = [&](const char *field) {
        for (const char *key : {"Page_Down", "Page_Down", "End", "Page_Up", "Home", "Page_Up"}) {
            SCOPED_TRACE(std::string(key) + " in " + field);
            at.cashier.key(QString::fromLatin1(key));
            // A field or a cell moved off its place on the form shows there within a moment.
            EXPECT_FALSE(waitUntil([&] {
                return onForm(sex) != sexOnForm || onForm(cell) != cellOnForm || onForm(at.grid) != gridOnForm;
            }, 1500)) << "性别 lies at " << onForm(sex).y() << " on the form, slot 1's amount at " << onForm(cell).y()
                      << ", the grid at " << onForm(at.grid).y();
        }
    };
    pressEach("姓名");
    ASSERT_TRUE(at.tabToGrid(QStringLiteral("收费项目"), 20)) << "no slot's item by Tab";
    at.cashier.key(QStringLiteral("Tab"));
    ASSERT_TRUE(waitUntil([&] { return r.name(at.focused(at.grid)) == QStringLiteral("金额"); }, 15000));
    pressEach("slot 1's amount");
    ASSERT_TRUE(at.program->isRunning()) << at.program->standardError().toStdString();
}
