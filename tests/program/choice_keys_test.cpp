// Keys that page and keys held with Alt, Ctrl or the logo key, as the cashier and the
// administrator press them: the program started on a desktop with a window manager, keys and
// clicks given as the X server's own input, which field has the focus and what it reads taken over
// the accessibility bus from outside the program, the real message boxes closed with Return, and
// what the database stored read back.
#include "platform/ui/units.h"
#include "reference/settings_windows.h"
#include "tests/program/accessibility.h"
#include "tests/program/desktop.h"
#include "tests/program/keyboard.h"

#include <QSet>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using accessibility::Node;
using accessibility::Reader;
using accessibility::SessionBus;
using accessibility::State;
using desktop::DataFolder;
using desktop::Person;
using desktop::PrivateDesktop;
using desktop::RunningProgram;
using desktop::waitUntil;

const QString kPrompt = QStringLiteral("操作提示");
// The frame's web pages, as the bus names their role: nothing of the program is read in them.
const QSet<QString> kWebPage{QStringLiteral("document web"), QStringLiteral("web document")};
// Pressed over a closed drop-down, each of them would change its choice if it took them.
const QStringList kPagingKeys{QStringLiteral("Page_Down"), QStringLiteral("Page_Up"), QStringLiteral("End"),
                              QStringLiteral("Home"), QStringLiteral("Page_Down")};

// The program on a desktop of its own of a given size, its accessibility on, logged in as the
// first user (an administrator); receipts print into a file of the data folder.
class AtTheProgram {
public:
    explicit AtTheProgram(const QSize &screen)
        : desktop(screen), person(desktop), session(desktop.display()), r(session.accessibilityBus())
    {
    }

    // Why the program could not be brought that far; empty when it was.
    QString open()
    {
        for (const QString &failure : {desktop.failure(), person.failure(), folder.failure(), session.failure(),
                                       folder.printIntoFile(QStringLiteral("receipt.prn"))})
            if (!failure.isEmpty())
                return failure;
        quillon = std::make_unique<RunningProgram>(QStringLiteral("quillon"), QStringList{}, folder, desktop,
                                                   session.environment());
        if (!quillon->isRunning())
            return quillon->process().errorString();
        QString failure;
        frame = person.logInAtTheFrame(*quillon, &failure);
        if (frame.isEmpty())
            return failure;
        if (!waitUntil([&] { return !(app = r.application(QStringLiteral("quillon"))).isNull(); }, 30000))
            return QStringLiteral("the program is not on the accessibility bus");
        return QString();
    }

    // The control of the active window that has the keyboard focus, read without going into
    // lists, menus or pages.
    Node focused() const
    {
        static const QSet<QString> leaves =
            kWebPage + QSet<QString>{QStringLiteral("list"), QStringLiteral("menu bar"), QStringLiteral("menu")};
        constexpr auto active = State(1);  // AT-SPI's ATSPI_STATE_ACTIVE
        for (const Node &window : r.children(app)) {
            if (!r.hasState(window, active))
                continue;
            // A sheet of the frame holding the focus says so too, and the frame's web page keeps
            // saying so: the control is the last, innermost one besides the page.
            const QList<Node> holding = r.find(window,
                                               [&](const Node &n) {
                                                   return r.hasState(n, State::Focused) && !leaves.contains(r.role(n));
                                               },
                                               [&](const Node &n) { return !leaves.contains(r.role(n)); });
            return holding.isEmpty() ? Node() : holding.last();
        }
        return Node();
    }
    // Waits until the focus is on a control of this role and name (any name when empty); that control.
    Node waitForFocus(const QString &role, const QString &name = QString(), int milliseconds = 15000) const
    {
        Node n;
        waitUntil([&] {
            n = focused();
            return !n.isNull() && r.role(n) == role && (name.isEmpty() || r.name(n) == name);
        }, milliseconds);
        return !n.isNull() && r.role(n) == role && (name.isEmpty() || r.name(n) == name) ? n : Node();
    }
    // Tab, control by control, until the focus is on one of this role and name; null when none
    // comes within `most` presses.
    Node tabTo(const QString &role, const QString &name, int most) const
    {
        for (int i = 0; i < most; ++i) {
            person.key(QStringLiteral("Tab"));
            const Node n = waitForFocus(role, name, 1500);
            if (!n.isNull())
                return n;
        }
        return Node();
    }
    QString textOf(const Node &n) const { return r.text(n).value_or(QStringLiteral("<no text>")); }
    // What the focus is on, for a failure's message.
    std::string where() const
    {
        const Node n = focused();
        return (r.role(n) + QStringLiteral(" ") + r.name(n) + QStringLiteral(" reading ") + textOf(n)).toStdString();
    }
    // Closes with Return each message box that comes until `window` is active again; how many came.
    int answerMessages(const QString &window) const { return person.answerMessages(kPrompt, window); }
    // No message box comes for a while.
    bool noMessage() const { return !waitUntil([&] { return !desktop.windowsTitled(kPrompt).isEmpty(); }, 2000); }

    PrivateDesktop desktop;
    Person person;
    SessionBus session;
    Reader r;
    DataFolder folder;
    std::unique_ptr<RunningProgram> quillon;
    QString frame;
    Node app;
};

// The keys that page pressed over a drop-down that has the focus; its choice, read over the bus,
// is what it was.
void pageOver(const AtTheProgram &at, const Node &dropDown, const QString &choice)
{
    for (const QString &key : kPagingKeys) {
        at.person.key(key);
        // A choice that moved shows within a moment.
        EXPECT_FALSE(waitUntil([&] { return at.textOf(dropDown) != choice; }, 500))
            << key.toStdString() << " changed " << at.r.name(dropDown).toStdString() << " from " << choice.toStdString()
            << " to " << at.textOf(dropDown).toStdString();
    }
    EXPECT_TRUE(at.r.hasState(dropDown, State::Focused)) << "the focus left it: " << at.where();
}

// 关闭 on the sheet in front, by keys; any question it asks answered with Return.
void closeSheet(const AtTheProgram &at)
{
    ASSERT_FALSE(at.tabTo(QStringLiteral("push button"), QStringLiteral("关闭"), 40).isNull()) << at.where();
    at.person.key(QStringLiteral("space"));
    at.answerMessages(at.frame);
}

struct Screen {
    const char *name;
    QSize size;
};

class DropDownsAndPagingKeys : public ::testing::TestWithParam<Screen> {};

} // namespace

// PageDown, PageUp, End and Home over each drop-down the cashier and the administrator meet leave
// its choice: 医生 and a slot's 收费项目 on the receipt, which is then printed and stored with the
// doctor and the item chosen by Down; the receipt browser's 医生 and 收费项目, after which the
// receipt voided keeps them; the criteria dialog's 医生, 科室 and 收费员, after which the report
// finds the receipt by the doctor chosen and by no name nobody picked. Choosing stays with Up and
// Down.
TEST_P(DropDownsAndPagingKeys, LeaveEveryChoiceFromEntryToReport)
{
    AtTheProgram at(GetParam().size);
    const QString opened = at.open();
    ASSERT_TRUE(opened.isEmpty()) << opened.toStdString();
    const Person &cashier = at.person;
    const Reader &r = at.r;

    // 收据: the window starts in 姓名.
    cashier.key(QStringLiteral("alt+s"));
    cashier.key(QStringLiteral("n"));
    ASSERT_FALSE(at.waitForFocus(QStringLiteral("text"), QStringLiteral("姓名"), 60000).isNull()) << at.where();
    cashier.type(QStringLiteral("DJ"));
    const Node doctor = at.tabTo(QStringLiteral("combo box"), QStringLiteral("医生"), 12);
    ASSERT_FALSE(doctor.isNull()) << "no 医生 by Tab: " << at.where();
    cashier.key(QStringLiteral("Down"));
    QString chosenDoctor;
    ASSERT_TRUE(waitUntil([&] { return !(chosenDoctor = at.textOf(doctor).trimmed()).isEmpty(); }, 15000));
    {
        SCOPED_TRACE("医生 on the receipt");
        pageOver(at, doctor, chosenDoctor);
    }
    const Node item = at.tabTo(QStringLiteral("combo box"), QStringLiteral("收费项目"), 20);
    ASSERT_FALSE(item.isNull()) << "no slot's 收费项目 by Tab: " << at.where();
    cashier.key(QStringLiteral("Down"));
    ASSERT_TRUE(waitUntil([&] { return at.textOf(item) == QStringLiteral("西药费"); }, 15000)) << at.textOf(item).toStdString();
    {
        SCOPED_TRACE("a slot's 收费项目 on the receipt");
        pageOver(at, item, QStringLiteral("西药费"));
    }
    cashier.key(QStringLiteral("Tab"));
    cashier.type(QStringLiteral("10"));
    ASSERT_FALSE(at.tabTo(QStringLiteral("push button"), QStringLiteral("打印"), 40).isNull()) << at.where();
    cashier.key(QStringLiteral("space"));
    EXPECT_GE(at.answerMessages(at.frame), 2);
    const QList<QVariantList> receipt = at.folder.rows(QStringLiteral("select ys, xlh, zf from sfsj order by xlh desc"));
    ASSERT_EQ(receipt.size(), 1) << "no receipt stored";
    const QString serial = receipt[0][1].toString();
    EXPECT_EQ(receipt[0][0].toString(), chosenDoctor);
    auto items = [&] { return at.folder.rows(QStringLiteral("select sfxm2, je from sjsfxm where xlh = ?"), {serial}); };
    ASSERT_EQ(items().size(), 1);
    EXPECT_EQ(items()[0][0].toString(), QStringLiteral("西药费"));
    EXPECT_DOUBLE_EQ(items()[0][1].toDouble(), 10.0);
    closeSheet(at);

    // 收据管理 opens on the last receipt, its form read only: the keys reach the sheet from each of
    // its buttons, and the receipt's 医生 and 收费项目 read as stored. 作废 then writes the receipt.
    cashier.key(QStringLiteral("alt+s"));
    cashier.key(QStringLiteral("m"));
    Node browser;
    ASSERT_TRUE(waitUntil([&] {
        browser = r.find(at.app, [&](const Node &n) { return r.role(n) == QLatin1String("form") && r.name(n) == QStringLiteral("医疗收据"); },
                         [&](const Node &n) { return !kWebPage.contains(r.role(n)); })
                      .value(0);
        return !browser.isNull();
    }, 60000)) << "no receipt browser";
    const Node shownDoctor = r.findNamed(browser, QStringLiteral("combo box"), QStringLiteral("医生"));
    ASSERT_TRUE(waitUntil([&] { return at.textOf(shownDoctor) == chosenDoctor; }, 15000)) << at.textOf(shownDoctor).toStdString();
    // It opens on 关闭; Tab goes on to 查询, 尾页, the paging buttons and 作废.
    for (const char *button : {"关闭", "查询", "尾页", "首页", "上一页", "下一页", "作废"}) {
        SCOPED_TRACE(button);
        const QString name = QString::fromUtf8(button);
        const Node b = name == QStringLiteral("关闭") ? at.waitForFocus(QStringLiteral("push button"), name)
                                                      : at.tabTo(QStringLiteral("push button"), name, 10);
        ASSERT_FALSE(b.isNull()) << at.where();
        for (const QString &key : kPagingKeys)
            cashier.key(key);
        EXPECT_TRUE(r.hasState(b, State::Focused)) << at.where();
        EXPECT_EQ(at.textOf(shownDoctor), chosenDoctor);
    }
    cashier.key(QStringLiteral("space"));
    EXPECT_EQ(at.answerMessages(at.frame), 2) << "the question and the notice that it was voided";
    const QList<QVariantList> voided = at.folder.rows(QStringLiteral("select ys, zf from sfsj where xlh = ?"), {serial});
    ASSERT_EQ(voided.size(), 1);
    EXPECT_EQ(voided[0][0].toString(), chosenDoctor);
    EXPECT_EQ(voided[0][1].toString(), QStringLiteral("是"));
    ASSERT_EQ(items().size(), 1);
    EXPECT_EQ(items()[0][0].toString(), QStringLiteral("西药费"));
    closeSheet(at);

    // 查询打印's 查询 and its criteria: the doctor chosen, 科室 and 收费员 left at 全部, each paged
    // over; the voided receipts of the day are asked for, and the report finds the receipt.
    cashier.key(QStringLiteral("alt+q"));
    cashier.key(QStringLiteral("q"));
    ASSERT_FALSE(at.tabTo(QStringLiteral("push button"), QStringLiteral("查询"), 10).isNull()) << at.where();
    cashier.key(QStringLiteral("space"));
    const QString criteria = cashier.waitForActive(QStringLiteral("查询条件"), 30000);
    ASSERT_FALSE(criteria.isEmpty()) << "no criteria dialog";
    const Node from = at.waitForFocus(QStringLiteral("text"));
    ASSERT_FALSE(from.isNull()) << at.where();
    QStringList choices;
    for (int i = 0; i < 3; ++i) {
        Node dropDown;
        for (int tab = 0; tab < 8 && dropDown.isNull(); ++tab) {
            cashier.key(QStringLiteral("Tab"));
            dropDown = at.waitForFocus(QStringLiteral("combo box"), QString(), 1500);
        }
        ASSERT_FALSE(dropDown.isNull()) << "no drop-down " << i + 1 << " by Tab: " << at.where();
        SCOPED_TRACE(r.name(dropDown).toStdString());
        // Each stands at 全部, the last entry; the doctor is chosen by Up.
        QString choice = at.textOf(dropDown);
        for (int up = 0; i == 0 && up < 6 && choice != chosenDoctor; ++up) {
            const QString before = choice;
            cashier.key(QStringLiteral("Up"));
            waitUntil([&] { return (choice = at.textOf(dropDown)) != before; }, 5000);
        }
        if (i == 0)
            ASSERT_EQ(choice, chosenDoctor);
        else
            ASSERT_EQ(choice, QStringLiteral("全部"));
        choices << choice;
        pageOver(at, dropDown, choice);
    }
    // Back to the group before the drop-downs: 作废, the receipt voided above, and Return for 确定.
    Node valid;
    for (int tab = 0; tab < 5 && valid.isNull(); ++tab) {
        cashier.key(QStringLiteral("shift+Tab"));
        valid = at.waitForFocus(QStringLiteral("radio button"), QStringLiteral("有效"), 1500);
    }
    ASSERT_FALSE(valid.isNull()) << at.where();
    cashier.key(QStringLiteral("Right"));
    ASSERT_FALSE(at.waitForFocus(QStringLiteral("radio button"), QStringLiteral("作废")).isNull()) << at.where();
    cashier.key(QStringLiteral("Return"));
    ASSERT_TRUE(cashier.waitUntilActive(at.frame, 30000)) << "the dialog stayed";
    EXPECT_TRUE(waitUntil([&] {
        return !r.find(at.app, [&](const Node &n) { return r.name(n).contains(serial); },
                       [&](const Node &n) { return !kWebPage.contains(r.role(n)); })
                    .isEmpty();
    }, 30000)) << "the report does not show " << serial.toStdString() << " for " << choices.join(QLatin1Char('/')).toStdString();
    ASSERT_TRUE(at.quillon->isRunning()) << at.quillon->standardError().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Screens, DropDownsAndPagingKeys,
                         ::testing::Values(Screen{"on_800x600", {800, 600}}, Screen{"on_1024x768", {1024, 768}}),
                         [](const auto &info) { return std::string(info.param.name); });

namespace {

// The administrator at a settings window, opened from the 设置 menu by its letter once the
// program is up; where its buttons' captions lie on the screen, from the window laid out here as
// the display shows it (the virtual screen names no dpi of its own, so the program lays out at 96).
template <class Window>
class AtASettingsWindow {
public:
    AtASettingsWindow() : at(QSize(1024, 768)) {}

    // Why the window could not be had at its designed size; empty when it was.
    QString open(const QString &title, const QString &letter)
    {
        if (const QString failure = at.open(); !failure.isEmpty())
            return failure;
        at.person.key(QStringLiteral("alt+c"));
        at.person.key(letter);
        window = at.person.waitForActive(title, 30000);
        if (window.isEmpty())
            return QStringLiteral("no %1 window").arg(title);
        client = at.desktop.clientGeometry(window);
        return client.size() == layout.size() ? QString() : QStringLiteral("the window is not at its designed size");
    }
    QPoint button(uo_pcibuttonmin *Window::*which) const
    {
        const uo_pcibuttonmin *b = layout.*which;
        return client.topLeft() + b->st_1->mapTo(&layout, b->st_1->rect().center());
    }

    AtTheProgram at;
    const platform::ui::FixedLayoutDpi dpi{96, 96};
    Window layout;
    QString window;
    QRect client;
};

} // namespace

// In 科室设置's 修改 form the keys that page leave 通用公式 as it was, and Alt with a letter
// (a hand reaching for 保存, 返回, 退出) writes nothing into 备注: 保存 stores the choice and the
// text as they were made.
TEST(SettingsFormKeys, PagingKeysAndAltLettersChangeNothingThatIsSaved)
{
    AtASettingsWindow<w_ks> ks;
    const QString opened = ks.open(QStringLiteral("科室设置"), QStringLiteral("k"));
    ASSERT_TRUE(opened.isEmpty()) << opened.toStdString();
    const AtTheProgram &at = ks.at;

    // 修改 on the list's current row: the form starts in its first field, the department's name.
    at.person.click(ks.button(&w_ks::uo_3));
    const Node name = at.waitForFocus(QStringLiteral("text"));
    ASSERT_FALSE(name.isNull()) << at.where();
    QString department;
    ASSERT_TRUE(waitUntil([&] { return !(department = at.textOf(name)).trimmed().isEmpty(); }, 10000));
    const Node formula = at.tabTo(QStringLiteral("combo box"), QString(), 3);
    ASSERT_FALSE(formula.isNull()) << at.where();
    const QString choice = at.textOf(formula);
    ASSERT_EQ(choice, QStringLiteral("是"));
    pageOver(at, formula, choice);

    at.person.key(QStringLiteral("Tab"), 2);
    const Node remark = at.waitForFocus(QStringLiteral("text"));
    ASSERT_FALSE(remark.isNull()) << at.where();
    at.person.type(QStringLiteral("nk"));
    for (const char *chord : {"alt+s", "alt+b", "alt+x", "super+s", "ctrl+b"})
        at.person.key(QString::fromLatin1(chord));
    EXPECT_TRUE(at.noMessage());
    EXPECT_FALSE(waitUntil([&] { return at.textOf(remark) != QStringLiteral("nk"); }, 1000)) << at.textOf(remark).toStdString();

    at.person.click(ks.button(&w_ks::uo_11));
    EXPECT_EQ(at.answerMessages(ks.window), 1) << "the notice that it was saved";
    const QList<QVariantList> row = at.folder.rows(QStringLiteral("select iftygs, bz from ks where ks = ?"), {department});
    ASSERT_EQ(row.size(), 1);
    EXPECT_EQ(row[0][0].toInt(), 1);
    EXPECT_EQ(row[0][1].toString(), QStringLiteral("nk"));
    ASSERT_TRUE(at.quillon->isRunning()) << at.quillon->standardError().toStdString();
}

// With 12.345 standing refused in 收费项目设置's 默认金额, Alt with a letter, the logo key with one,
// and F1 meet the refusal first: its message comes, the figure gains no letter, and the focus
// stays in the field with the figure selected, so that the correction typed next replaces it and
// is what 保存 stores.
TEST(SettingsFormKeys, ARefusedAmountMeetsACommandsKeyFirst)
{
    AtASettingsWindow<w_sfxm> sfxm;
    const QString opened = sfxm.open(QStringLiteral("收费项目设置"), QStringLiteral("s"));
    ASSERT_TRUE(opened.isEmpty()) << opened.toStdString();
    const AtTheProgram &at = sfxm.at;

    // 增加: the item's name first, the category after it, then the default amount.
    const QString item = QStringLiteral("XJ2");
    at.person.click(sfxm.button(&w_sfxm::uo_1));
    ASSERT_FALSE(at.waitForFocus(QStringLiteral("text")).isNull()) << at.where();
    at.person.type(item);
    at.person.key(QStringLiteral("Tab"), 2);
    const Node amount = at.waitForFocus(QStringLiteral("text"));
    ASSERT_FALSE(amount.isNull()) << at.where();
    for (const char *chord : {"alt+f", "alt+s", "alt+x", "super+x", "ctrl+b", "F1"}) {
        SCOPED_TRACE(chord);
        at.person.key(QStringLiteral("ctrl+a"));
        at.person.type(QStringLiteral("12.345"));
        at.person.key(QString::fromLatin1(chord));
        EXPECT_EQ(at.answerMessages(sfxm.window), 1) << "the refusal";
        EXPECT_EQ(at.textOf(amount), QStringLiteral("12.345"));
        EXPECT_TRUE(at.r.hasState(amount, State::Focused)) << at.where();
    }
    at.person.type(QStringLiteral("7"));
    at.person.click(sfxm.button(&w_sfxm::uo_11));
    EXPECT_EQ(at.answerMessages(sfxm.window), 1) << "the notice that it was saved";
    const QList<QVariantList> row = at.folder.rows(QStringLiteral("select mrje from sfxm where sfxm2 = ?"), {item});
    ASSERT_EQ(row.size(), 1);
    EXPECT_DOUBLE_EQ(row[0][0].toDouble(), 7.0);
    ASSERT_TRUE(at.quillon->isRunning()) << at.quillon->standardError().toStdString();
}
