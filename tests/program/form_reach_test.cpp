// The receipt form on the small screens clinics run the program on, as the cashier meets it: the
// program started on a desktop with a window manager, keys and the wheel given as the X server's
// own input, and where the form and its fields lie on the screen read from outside the program
// over the accessibility bus, as a screen reader reads it.
#include "tests/program/accessibility.h"
#include "tests/program/desktop.h"
#include "tests/program/keyboard.h"

#include <QSet>

#include <gtest/gtest.h>

#include <sstream>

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

const QString kFrameTitle = QStringLiteral("Pellamy2013");

struct Screen {
    const char *name;
    QSize size;
    bool restored;  // the frame restored to its design size; else maximised, as it opens
};

std::string describe(const QRect &r)
{
    std::ostringstream s;
    s << r.width() << "x" << r.height() << " at " << r.x() << "," << r.y();
    return s.str();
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

class ReceiptFormOnASmallScreen : public ::testing::TestWithParam<Screen> {};

} // namespace

// The frame restored to its design size on a 1024 x 768 screen, or maximised on an 800 x 600 one:
// the receipt window shows part of the form, inside the frame, with scroll bars. Each field the
// cashier tabs into lies in that part once the focus is in it, however far down the form; the
// wheel scrolls the form, the grid with it, up to its top and down to the ￥ total.
TEST_P(ReceiptFormOnASmallScreen, TheFieldTabbedIntoAndTheWheelBringTheFormIntoView)
{
    const Screen &screen = GetParam();
    PrivateDesktop desktop(screen.size);
    ASSERT_TRUE(desktop.failure().isEmpty()) << desktop.failure().toStdString();
    Person cashier(desktop);
    ASSERT_TRUE(cashier.failure().isEmpty()) << cashier.failure().toStdString();
    DataFolder folder;
    ASSERT_TRUE(folder.failure().isEmpty()) << folder.failure().toStdString();
    SessionBus session(desktop.display());
    ASSERT_TRUE(session.failure().isEmpty()) << session.failure().toStdString();

    RunningProgram quillon(QStringLiteral("quillon"), {}, folder, desktop, session.environment());
    ASSERT_TRUE(quillon.isRunning()) << quillon.process().errorString().toStdString();
    QString frame;
    ASSERT_TRUE(waitUntil([&] {
        frame = desktop.windowsTitled(kFrameTitle).value(0);
        return (!frame.isEmpty() && cashier.activeWindow() == frame) || !quillon.isRunning();
    }, 60000)) << "no active frame: " << quillon.standardError().toStdString();
    ASSERT_TRUE(quillon.isRunning()) << quillon.standardError().toStdString();
    if (screen.restored) {
        desktop.tool(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-r"), frame, QStringLiteral("-b"),
                                                QStringLiteral("remove,maximized_vert,maximized_horz")});
        ASSERT_TRUE(waitUntil([&] { return desktop.clientGeometry(frame).size() == QSize(712, 544); }, 10000))
            << describe(desktop.clientGeometry(frame));
    }

    // Logged in as the first user from the File menu; the receipt window from the Receipt menu.
    const QString loggedIn = cashier.logIn(frame);
    ASSERT_TRUE(loggedIn.isEmpty()) << loggedIn.toStdString();
    cashier.key(QStringLiteral("alt+s"));
    cashier.key(QStringLiteral("n"));

    const Reader r(session.accessibilityBus());
    Node app, form;
    ASSERT_TRUE(waitUntil([&] {
        app = app.isNull() ? r.application(QStringLiteral("quillon")) : app;
        form = app.isNull() ? Node() : findNode(r, app, QStringLiteral("form"), QStringLiteral("医疗收据"));
        return !form.isNull();
    }, 60000)) << "no receipt form on the accessibility bus";
    const Node grid = findNode(r, app, QStringLiteral("table"), QStringLiteral("收费项目明细"));
    const Node total = findNode(r, form, QStringLiteral("label"), QStringLiteral("￥"));
    ASSERT_FALSE(grid.isNull());
    ASSERT_FALSE(total.isNull());
    // The form lies on the contents of its pane's viewport: what of it shows is that viewport.
    const Node view = r.parent(r.parent(form));
    const Node pane = r.parent(view);
    const QRect window = desktop.clientGeometry(frame);
    QRect shown;
    ASSERT_TRUE(waitUntil([&] {
        shown = r.extents(view);
        return !shown.isEmpty() && window.contains(shown);
    }, 20000)) << "the form shows at " << describe(shown) << " in a window at " << describe(window);
    EXPECT_LT(shown.height(), r.extents(form).height()) << "the whole form fits: nothing to try";
    EXPECT_FALSE(r.find(pane, [&](const Node &n) { return r.role(n) == QLatin1String("scroll bar"); },
                        [&](const Node &n) { return n == pane || r.role(n) != QLatin1String("form"); })
                     .isEmpty())
        << "no scroll bar";

    // From 姓名, where the window starts: 已预收, 补收 and 医生 by Tab, each in view once it has the focus.
    auto focused = [&] {
        return r.find(form, [&](const Node &n) { return r.hasState(n, State::Focused); },
                      [&](const Node &n) { return r.role(n) != QLatin1String("list"); })
            .value(0);
    };
    struct Stop {
        int tabs;
        const char *field;
    };
    for (const Stop &stop : {Stop{4, "已预收"}, Stop{1, "补收"}, Stop{2, "医生"}}) {
        SCOPED_TRACE(stop.field);
        ASSERT_TRUE(cashier.key(QStringLiteral("Tab"), stop.tabs));
        Node editor;
        QRect at;
        EXPECT_TRUE(waitUntil([&] {
            editor = focused();
            at = r.extents(editor);
            shown = r.extents(view);
            return r.name(editor) == QString::fromUtf8(stop.field) && !at.isEmpty() && shown.contains(at);
        }, 15000)) << "the focus is in " << r.name(editor).toStdString() << " at " << describe(at) << ", the form shows "
                   << describe(shown);
    }

    // The wheel over the form: up to its top, and down until the ￥ total shows; the grid moves
    // with the form all along.
    const QRect formAtFoot = r.extents(form);
    const QPoint gridOnForm = r.extents(grid).topLeft() - formAtFoot.topLeft();
    ASSERT_TRUE(cashier.wheel(shown.center(), 5));
    QRect formAt;
    EXPECT_TRUE(waitUntil([&] { return (formAt = r.extents(form)).top() == shown.top(); }, 10000))
        << "the form is at " << describe(formAt) << ", it shows " << describe(shown) << ", at its foot it was "
        << describe(formAtFoot);
    EXPECT_EQ(r.extents(grid).topLeft() - formAt.topLeft(), gridOnForm);
    EXPECT_FALSE(shown.contains(r.extents(total))) << "the total shows from the top: nothing to try";
    ASSERT_TRUE(cashier.wheel(shown.center(), -5));
    QRect totalAt;
    EXPECT_TRUE(waitUntil([&] { return shown.contains(totalAt = r.extents(total)); }, 10000))
        << "the total is at " << describe(totalAt) << ", the form shows " << describe(shown);
    EXPECT_EQ(r.extents(grid).topLeft() - r.extents(form).topLeft(), gridOnForm);
    ASSERT_TRUE(quillon.isRunning()) << quillon.standardError().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Screens, ReceiptFormOnASmallScreen,
                         ::testing::Values(Screen{"restored_on_1024x768", {1024, 768}, true},
                                           Screen{"maximised_on_800x600", {800, 600}, false}),
                         [](const auto &info) { return std::string(info.param.name); });
