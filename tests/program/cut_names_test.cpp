// Names one character past what the paper prints, as a cashier meets them in the receipt window
// and in the receipt browser: drawn as the paper prints them, cut with its mark, and read whole
// where the pointer rests on them (the real pointer, moved as the display's own input), and by a
// screen reader as their description. The program is read over a private accessibility bus.
#include "tests/program/workstation.h"
#include "tests/support/connect.h"

#include <QDate>

#include <gtest/gtest.h>

namespace {

using accessibility::Node;
using accessibility::Reader;
using desktop::DataFolder;
using desktop::Person;
using desktop::waitUntil;
using desktop::Workstation;

// One past the paper's room: the unit at 21 characters, the patient's name at 18 beside the mark
// of 门诊, an item of seven beside its widest amount.
const QString kUnit = QStringLiteral("青石市青石县青石镇东关新村社区卫生服务中心");
const QString kPatient = QStringLiteral("阿卜杜热合曼买买提依明艾力江木拉提甫");
const QString kItem = QStringLiteral("中药饮片加工费");
const QString kSerial = QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("00001");

// The unit's name in its settings, the item among the charge items, and a stored receipt of
// 门诊 with all three for the browser.
QString prepare(const DataFolder &folder)
{
    QString error;
    auto tr = testing_support::connectTo(QStringLiteral("Driver=SQLite3;Database=%1/quillon.db").arg(folder.path()), true, &error);
    if (!tr)
        return error;
    const bool done =
        tr->execute(QStringLiteral("update dw set dwmc = ?"), {kUnit}) == 0
        && tr->execute(QStringLiteral("insert into sfxm (sfxm2, sfxm, mrje, ifzf, choose) values (?, '医药费', 0, 0, 1)"), {kItem}) == 0
        && tr->execute(QStringLiteral("insert into sfsj (xlh, ylzl, zyks, rq, xm, lx, ybje, grje, jsfs, yjje, bsje, sfdw, shy, sfy, ys,"
                                      " zf, shbzh, yylx, xb) values (?, '普通收费', '内科', ?, ?, '门诊', 0, 999999.99, '现金', 999999.99,"
                                      " 0, ?, '管理员', '管理员', '王建国', '否', '330100', '乡镇卫生院', '女')"),
                       {kSerial, QDate::currentDate(), kPatient, kUnit})
               == 0
        && tr->execute(QStringLiteral("insert into sjsfxm (xlh, sfxm2, je) values (?, ?, 999999.99)"), {kSerial, kItem}) == 0;
    return done ? QString() : tr->SQLErrText;
}

} // namespace

TEST(CutNames, ReadWholeUnderThePointerAndByAScreenReaderInBothReceiptWindows)
{
    Workstation at({.accessibility = true, .prepare = prepare});
    const QString started = at.start();
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    const Person &cashier = at.person;
    const Reader r = at.reader();
    QString failure;
    const Node frame = at.frameOnTheBus(&failure);
    ASSERT_FALSE(frame.isNull()) << failure.toStdString();
    const Node app = r.application(QStringLiteral("quillon"));

    // The first node under root with this role and name, not read inside views and lists.
    auto find = [&](const Node &root, const QString &role, const QString &name) {
        static const QStringList leaves{QStringLiteral("form"), QStringLiteral("table"), QStringLiteral("combo box"),
                                        QStringLiteral("list"), QStringLiteral("menu bar"), QStringLiteral("document web")};
        return r.find(root, [&](const Node &n) { return r.name(n).startsWith(name) && (role.isEmpty() || r.role(n) == role); },
                      [&](const Node &n) { return !leaves.contains(r.role(n)); })
            .value(0);
    };
    auto waitFor = [&](const Node &root, const QString &role, const QString &name) {
        Node found;
        waitUntil([&] { return !(found = find(root, role, name)).isNull(); }, 60000);
        return found;
    };
    auto menuCommand = [&](const QString &caption) {
        return r.find(frame, [&](const Node &n) { return r.role(n) == QLatin1String("menu item") && r.name(n).startsWith(caption); },
                      [&](const Node &n) {
                          const QString role = r.role(n);
                          return role == QLatin1String("frame") || role == QLatin1String("menu bar") || role == QLatin1String("menu item")
                                 || role == QLatin1String("popup menu");
                      })
            .value(0);
    };
    // The tip the program shows now; empty when none shows.
    auto tip = [&] {
        for (const Node &window : r.children(app))
            if (r.role(window) == QLatin1String("tool tip"))
                return r.name(window);
        return QString();
    };
    // The pointer rested on a field of a view, named by its caption (a grid's in its row), until a
    // tip shows; its text. The pointer is moved off first, so that no tip stands from before.
    auto restOn = [&](const Node &view, const QString &caption, int index = 0) {
        cashier.moveTo(QPoint(5, 5));
        waitUntil([&] { return tip().isEmpty(); }, 5000);
        Node field;
        int seen = 0;
        for (const Node &n : r.children(view))
            if (r.name(n) == caption && seen++ == index)
                field = n;
        EXPECT_FALSE(field.isNull()) << caption.toStdString();
        const QRect where = field.isNull() ? QRect() : r.extents(field);
        EXPECT_FALSE(where.isEmpty()) << caption.toStdString();
        cashier.moveTo(where.center());
        QString shown;
        waitUntil([&] { return !(shown = tip()).isEmpty(); }, 10000);
        return std::pair(shown, field.isNull() ? QString() : r.description(field));
    };

    // Logged in as the delivered administrator, staff ID 999 without a password.
    ASSERT_TRUE(r.doAction(menuCommand(QStringLiteral("登录")), QStringLiteral("Press")));
    const Node dialog = waitFor(app, QStringLiteral("dialog"), QStringLiteral("系统登录"));
    ASSERT_FALSE(dialog.isNull());
    const QList<Node> staffId = r.find(dialog, [&](const Node &n) {
        return r.role(n) == QLatin1String("text") && r.name(n).startsWith(QStringLiteral("工号"));
    });
    ASSERT_EQ(staffId.size(), 1);
    ASSERT_TRUE(r.setText(staffId.first(), QStringLiteral("999")));
    ASSERT_TRUE(r.doAction(find(dialog, QStringLiteral("push button"), QStringLiteral("确定")), QStringLiteral("Press")));
    ASSERT_TRUE(waitUntil([&] { return find(app, QStringLiteral("dialog"), QStringLiteral("系统登录")).isNull(); }, 30000));

    {
        SCOPED_TRACE("the receipt window");
        ASSERT_TRUE(r.doAction(menuCommand(QStringLiteral("新建收据")), QStringLiteral("Press")));
        const Node entry = waitFor(frame, QString(), QStringLiteral("新建医疗收据"));
        ASSERT_FALSE(entry.isNull());
        const Node form = find(entry, QStringLiteral("form"), QStringLiteral("医疗收据"));
        ASSERT_FALSE(form.isNull());
        // The patient's name typed (the screen reader's way of typing), then the focus moved on.
        const QList<Node> editor = r.find(form, [&](const Node &n) {
            return r.role(n) == QLatin1String("text") && r.hasState(n, accessibility::State::Focused);
        });
        ASSERT_EQ(editor.size(), 1);
        ASSERT_TRUE(r.setText(editor.first(), kPatient));
        ASSERT_TRUE(r.doAction(find(entry, QStringLiteral("push button"), QStringLiteral("新建")), QStringLiteral("SetFocus")));
        for (const auto &[caption, whole] : {std::pair(QStringLiteral("收费单位（盖章）"), kUnit), std::pair(QStringLiteral("姓名"), kPatient)}) {
            SCOPED_TRACE(caption.toStdString());
            const auto [shown, description] = restOn(form, caption);
            EXPECT_EQ(shown, whole);
            EXPECT_EQ(description, whole);
        }
    }
    {
        SCOPED_TRACE("the browser");
        ASSERT_TRUE(r.doAction(menuCommand(QStringLiteral("收据管理")), QStringLiteral("Press")));
        const Node browser = waitFor(frame, QString(), QStringLiteral("医疗收据管理"));
        ASSERT_FALSE(browser.isNull());
        const Node form = find(browser, QStringLiteral("form"), QStringLiteral("医疗收据"));
        const Node grid = find(browser, QStringLiteral("table"), QStringLiteral("收费项目明细"));
        ASSERT_FALSE(form.isNull());
        ASSERT_FALSE(grid.isNull());
        ASSERT_TRUE(waitUntil([&] {
            for (const Node &n : r.children(form))
                if (r.name(n) == QStringLiteral("业务流水号"))
                    return r.text(n) == kSerial;
            return false;
        }, 30000)) << "the stored receipt is not shown";
        const struct {
            Node view;
            QString caption, whole;
        } names[] = {{form, QStringLiteral("收费单位（盖章）"), kUnit}, {form, QStringLiteral("姓名"), kPatient},
                     {grid, QStringLiteral("收费项目"), kItem}};
        for (const auto &n : names) {
            SCOPED_TRACE(n.caption.toStdString());
            const auto [shown, description] = restOn(n.view, n.caption);
            EXPECT_EQ(shown, n.whole);
            EXPECT_EQ(description, n.whole);
        }
        // A name printed whole brings up no tip.
        const auto [shown, description] = restOn(form, QStringLiteral("收费员"));
        EXPECT_EQ(shown, QString());
        EXPECT_EQ(description, QString());
    }
    EXPECT_TRUE(at.program->isRunning()) << at.program->standardError().toStdString();
}
