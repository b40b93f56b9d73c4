#include "query_test_support.h"

#include "platform/ui/units.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QTest>

using namespace query_testing;
using queries::st_reportfilter;

namespace {

const QString kAll = QStringLiteral("%%");

class CriteriaDialogTest : public QueryTest {};

TEST_P(CriteriaDialogTest, UnchangedCriteriaAskForTodaysValidReceiptsOfEveryKind)
{
    const auto ticks = storedTicks();
    bool pickerDisabled = false;
    const auto rf = runDialog([&](w_cxtj &d) {
        pickerDisabled = !d.dw_4->isEnabled();
        confirm(d);
    });
    ASSERT_TRUE(rf) << texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(pickerDisabled);
    EXPECT_EQ(rf->dwname, QStringLiteral("d_reportsfsj2"));
    EXPECT_EQ(rf->bdate, testDay());
    EXPECT_EQ(rf->edate, testDay());
    EXPECT_EQ(rf->arguments().mid(2),
              (QVariantList{kAll, kAll, kAll, kAll, kAll, QStringLiteral("否")}));
    EXPECT_TRUE(responder.boxes().isEmpty());
    EXPECT_EQ(storedTicks(), ticks);
}

TEST_P(CriteriaDialogTest, DatesThatAreNoDayOrOutOfOrderKeepTheDialogOpen)
{
    struct Case {
        const char *name;
        QString start, end;
        QString message;     // empty: accepted
        const char *focus;   // the edit that gets the focus
    };
    const Case cases[] = {
        {"start not in the calendar", QStringLiteral("2026-02-30"), QStringLiteral("2026-03-05"),
         QStringLiteral("您输入的开始日期无效！"), "em_1"},
        {"start is the empty date", QStringLiteral("1900-01-01"), QStringLiteral("2026-03-05"),
         QStringLiteral("您输入的开始日期无效！"), "em_1"},
        {"start left blank", QStringLiteral("    -  -  "), QStringLiteral("2026-03-05"),
         QStringLiteral("您输入的开始日期无效！"), "em_1"},
        {"both invalid: only the start is reported", QStringLiteral("2026-13-01"), QStringLiteral("2026-00-10"),
         QStringLiteral("您输入的开始日期无效！"), "em_1"},
        {"end not in the calendar", QStringLiteral("2026-03-01"), QStringLiteral("2025-02-29"),
         QStringLiteral("您输入的结束日期无效！"), "em_2"},
        {"end is the empty date", QStringLiteral("2026-03-01"), QStringLiteral("1900-01-01"),
         QStringLiteral("您输入的结束日期无效！"), "em_2"},
        {"start a day after the end", QStringLiteral("2026-03-06"), QStringLiteral("2026-03-05"),
         QStringLiteral("您输入的开始日期大于结束日期！"), "em_2"},
        {"same day", QStringLiteral("2026-03-05"), QStringLiteral("2026-03-05"), QString(), nullptr},
        {"leap day", QStringLiteral("2024-02-29"), QStringLiteral("2026-03-05"), QString(), nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = responder.boxes().size();
        QString focus;
        const auto rf = runDialog([&](w_cxtj &d) {
            d.em_1->setText(c.start);
            d.em_2->setText(c.end);
            confirm(d);
            if (QWidget *w = d.focusWidget())
                focus = w->objectName();
        });
        if (c.message.isEmpty()) {
            ASSERT_TRUE(rf);
            EXPECT_EQ(rf->bdate, QDate::fromString(c.start, QStringLiteral("yyyy-MM-dd")));
            EXPECT_EQ(rf->edate, QDate::fromString(c.end, QStringLiteral("yyyy-MM-dd")));
            EXPECT_EQ(responder.boxes().size(), before);
            continue;
        }
        EXPECT_FALSE(rf);
        ASSERT_EQ(responder.boxes().size(), before + 1);
        EXPECT_EQ(responder.boxes().last().title, QStringLiteral("操作提示"));
        EXPECT_EQ(responder.boxes().last().text, c.message);
        EXPECT_EQ(focus, QString::fromLatin1(c.focus));
    }
}

TEST_P(CriteriaDialogTest, PickersOfferTheirTablesRowsThenAll)
{
    struct Picker {
        platform::dataview::DataView *w_cxtj::*dw;
        const char *column;
        const char *select;
    };
    const Picker pickers[] = {
        {&w_cxtj::dw_1, "ys", "select ys from ys"},
        {&w_cxtj::dw_2, "ks", "select ks from ks"},
        {&w_cxtj::dw_3, "yhmc", "select yhmc from yh"},
    };
    // A name the table holds that looks like a pattern is still only that name on the list.
    exec(QStringLiteral("insert into ys (ys) values ('王%')"));
    runDialog([&](w_cxtj &d) {
        for (const Picker &p : pickers) {
            SCOPED_TRACE(p.column);
            QStringList expected;
            for (const QVariantList &r : stored(QString::fromLatin1(p.select)))
                expected << r[0].toString();
            ASSERT_FALSE(expected.isEmpty());
            expected << QStringLiteral("全部");
            auto *dw = d.*(p.dw);
            const QString column = QString::fromLatin1(p.column);
            EXPECT_EQ(dw->store().rowCount(), 1);
            EXPECT_EQ(dw->store().getItemString(1, column), QStringLiteral("全部"));
            EXPECT_EQ(offered(dw, column), expected);
            // The list takes no typed text.
            auto *combo = qobject_cast<QComboBox *>(dw->editor());
            ASSERT_NE(combo, nullptr);
            EXPECT_FALSE(combo->isEditable());
        }
        d.cb_2->click();
    });
}

// Tab leaves a group of choices for what follows it (a group it enters, at its chosen one),
// whichever of its choices the arrows went to, and Shift+Tab comes back into it: 医生, 科室 and
// 收费员 are reached by Tab after 作废 as after 有效.
TEST_P(CriteriaDialogTest, TabLeavesAChoiceTheArrowsWentToForWhatFollowsItsGroup)
{
    runDialog([&](w_cxtj &d) {
        d.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        const auto focusedIn = [](QWidget *w) {
            QWidget *f = QApplication::focusWidget();
            return f && (f == w || w->isAncestorOf(f));
        };
        struct Case {
            QRadioButton *w_cxtj::*from;
            Qt::Key arrow;
            QRadioButton *w_cxtj::*chosen;
            platform::dataview::DataView *w_cxtj::*next;  // null: the next group's chosen one
            QRadioButton *w_cxtj::*nextChoice;            // a choice of that group
        };
        const Case cases[] = {
            {&w_cxtj::rb_10, Qt::Key_Right, &w_cxtj::rb_11, &w_cxtj::dw_1, nullptr},
            {&w_cxtj::rb_1, Qt::Key_Right, &w_cxtj::rb_2, nullptr, &w_cxtj::rb_4},
            {&w_cxtj::rb_4, Qt::Key_Right, &w_cxtj::rb_5, nullptr, &w_cxtj::rb_10},
            {&w_cxtj::rb_8, Qt::Key_Right, &w_cxtj::rb_9, &w_cxtj::dw_4, nullptr},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE((d.*c.from)->objectName().toStdString());
            (d.*c.from)->setFocus(Qt::TabFocusReason);
            QTest::keyClick(QApplication::focusWidget(), c.arrow);
            ASSERT_EQ(QApplication::focusWidget(), d.*c.chosen) << QApplication::focusWidget()->objectName().toStdString();
            EXPECT_TRUE((d.*c.chosen)->isChecked());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            const auto *focused = qobject_cast<QRadioButton *>(QApplication::focusWidget());
            if (c.next)
                EXPECT_TRUE(focusedIn(d.*c.next)) << QApplication::focusWidget()->objectName().toStdString();
            else
                EXPECT_TRUE(focused && focused->parentWidget() == (d.*c.nextChoice)->parentWidget() && focused->isChecked())
                    << QApplication::focusWidget()->objectName().toStdString();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
            EXPECT_TRUE(qobject_cast<QRadioButton *>(QApplication::focusWidget()) != nullptr
                        && QApplication::focusWidget()->parentWidget() == (d.*c.chosen)->parentWidget())
                << QApplication::focusWidget()->objectName().toStdString();
        }
        d.cb_2->click();
    });
}

TEST_P(CriteriaDialogTest, EachChoiceReachesItsArgument)
{
    using Setter = std::function<void(w_cxtj &)>;
    struct Case {
        const char *name;
        Setter act;
        QVariantList expected;  // ylzl, lx, ys, ks, sfy, zf
    };
    auto click = [](QRadioButton *w_cxtj::*rb) { return [rb](w_cxtj &d) { (d.*rb)->click(); }; };
    const QString no = QStringLiteral("否");
    const Case cases[] = {
        {"普通收费", click(&w_cxtj::rb_2), {QStringLiteral("普通收费"), kAll, kAll, kAll, kAll, no}},
        {"合作医疗", click(&w_cxtj::rb_3), {QStringLiteral("合作医疗"), kAll, kAll, kAll, kAll, no}},
        {"category back to 全部", [](w_cxtj &d) { d.rb_3->click(); d.rb_1->click(); },
         {kAll, kAll, kAll, kAll, kAll, no}},
        {"门诊", click(&w_cxtj::rb_5), {kAll, QStringLiteral("门诊"), kAll, kAll, kAll, no}},
        {"急诊", click(&w_cxtj::rb_6), {kAll, QStringLiteral("急诊"), kAll, kAll, kAll, no}},
        {"住院", click(&w_cxtj::rb_7), {kAll, QStringLiteral("住院"), kAll, kAll, kAll, no}},
        {"visit back to 全部", [](w_cxtj &d) { d.rb_7->click(); d.rb_4->click(); },
         {kAll, kAll, kAll, kAll, kAll, no}},
        {"作废", click(&w_cxtj::rb_11), {kAll, kAll, kAll, kAll, kAll, QStringLiteral("是")}},
        {"有效 again", [](w_cxtj &d) { d.rb_11->click(); d.rb_10->click(); }, {kAll, kAll, kAll, kAll, kAll, no}},
        {"a doctor", [](w_cxtj &d) { choose(d.dw_1, QStringLiteral("ys"), QStringLiteral("李淑芬")); },
         {kAll, kAll, QStringLiteral("李淑芬"), kAll, kAll, no}},
        {"a doctor, then 全部", [](w_cxtj &d) {
             choose(d.dw_1, QStringLiteral("ys"), QStringLiteral("李淑芬"));
             choose(d.dw_1, QStringLiteral("ys"), QStringLiteral("全部"));
         }, {kAll, kAll, kAll, kAll, kAll, no}},
        {"a department", [](w_cxtj &d) { choose(d.dw_2, QStringLiteral("ks"), QStringLiteral("妇产科")); },
         {kAll, kAll, kAll, QStringLiteral("妇产科"), kAll, no}},
        {"a cashier", [](w_cxtj &d) { choose(d.dw_3, QStringLiteral("yhmc"), QStringLiteral("管理员")); },
         {kAll, kAll, kAll, kAll, QStringLiteral("管理员"), no}},
        {"everything at once", [](w_cxtj &d) {
             d.rb_2->click();
             d.rb_6->click();
             d.rb_11->click();
             choose(d.dw_1, QStringLiteral("ys"), QStringLiteral("王建国"));
             choose(d.dw_2, QStringLiteral("ks"), QStringLiteral("内科"));
             choose(d.dw_3, QStringLiteral("yhmc"), QStringLiteral("管理员"));
         }, {QStringLiteral("普通收费"), QStringLiteral("急诊"), QStringLiteral("王建国"), QStringLiteral("内科"),
             QStringLiteral("管理员"), QStringLiteral("是")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto rf = runDialog([&](w_cxtj &d) {
            c.act(d);
            confirm(d);
        });
        ASSERT_TRUE(rf);
        EXPECT_EQ(rf->dwname, QStringLiteral("d_reportsfsj2"));
        EXPECT_EQ(rf->arguments().mid(2), c.expected);
    }
    EXPECT_TRUE(responder.boxes().isEmpty()) << texts().join(QLatin1Char('|')).toStdString();
}

TEST_P(CriteriaDialogTest, TicksAreStoredOnlyWhenThePerItemReportIsConfirmed)
{
    exec(QStringLiteral("update sfxm set choose = 0 where sfxm2 = '挂号费'"));
    exec(QStringLiteral("update sfxm set choose = null where sfxm2 = '床位费'"));
    const auto before = storedTicks();

    // 全选 with the summary report chosen changes the screen only.
    auto rf = runDialog([](w_cxtj &d) {
        d.cb_3->click();
        confirm(d);
    });
    ASSERT_TRUE(rf);
    EXPECT_EQ(storedTicks(), before);

    // Cancel after ticking leaves the table as it was.
    rf = runDialog([](w_cxtj &d) {
        d.rb_9->click();
        d.cb_3->click();
        d.cb_2->click();
    });
    EXPECT_FALSE(rf);
    EXPECT_EQ(storedTicks(), before);

    // 反选: 0 becomes 1, 1 and no value become 0; confirmed with the per-item report it is committed.
    bool shownUnticked = false;
    bool enabled = false;
    rf = runDialog([&](w_cxtj &d) {
        const auto &items = d.dw_4->store();
        const long bed = items.find(QStringLiteral("sfxm2 = '床位费'"), 1, items.rowCount());
        shownUnticked = bed > 0 && items.getItem(bed, QStringLiteral("choose")).isNull();
        d.rb_9->click();
        enabled = d.dw_4->isEnabled();
        d.cb_4->click();
        confirm(d);
    });
    ASSERT_TRUE(rf) << texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(shownUnticked);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(rf->dwname, QStringLiteral("d_retrievesfsjsfxm2"));
    QMap<QString, QString> expected;
    for (auto it = before.begin(); it != before.end(); ++it)
        expected[it.key()] = it.value() == QStringLiteral("0") ? QStringLiteral("1") : QStringLiteral("0");
    EXPECT_EQ(storedTicks(), expected);
    EXPECT_EQ(expected.value(QStringLiteral("挂号费")), QStringLiteral("1"));

    // The next opening shows what is stored; unchanged ticks confirm and commit normally.
    QMap<QString, QString> shown;
    rf = runDialog([&](w_cxtj &d) {
        const auto &items = d.dw_4->store();
        for (long r = 1; r <= items.rowCount(); ++r)
            shown[items.getItemString(r, QStringLiteral("sfxm2"))] =
                QString::number(items.getItemNumber(r, QStringLiteral("choose")));
        d.rb_9->click();
        confirm(d);
    });
    ASSERT_TRUE(rf);
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(storedTicks(), expected);
    EXPECT_TRUE(responder.boxes().isEmpty()) << texts().join(QLatin1Char('|')).toStdString();
}

TEST_P(CriteriaDialogTest, ARefusedWriteOfTheTicksKeepsTheDialogOpenUntilItIsTaken)
{
    const auto before = storedTicks();
    refuse(QStringLiteral("sfxm"), QStringLiteral("update"));
    std::optional<st_reportfilter> second;
    const auto rf = runDialog([&](w_cxtj &d) {
        d.rb_9->click();
        d.cb_4->click();
        confirm(d);
        ASSERT_TRUE(d.isVisible());
        ASSERT_EQ(responder.boxes().size(), 1);
        EXPECT_EQ(responder.boxes()[0].title, QStringLiteral("错误提示0001"));
        EXPECT_TRUE(responder.boxes()[0].text.startsWith(QStringLiteral("更新收费项目参数出错：")));
        EXPECT_TRUE(responder.boxes()[0].text.contains(QLatin1String("sfxm"), Qt::CaseInsensitive))
            << responder.boxes()[0].text.toStdString();
        // The ticks stay as the user left them, and the next 确定 sends them again.
        EXPECT_GT(d.dw_4->store().modifiedCount(), 0);
        sqlca.rollback();
        allow(QStringLiteral("sfxm"), QStringLiteral("update"));
        confirm(d);
    });
    ASSERT_TRUE(rf) << texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(rf->dwname, QStringLiteral("d_retrievesfsjsfxm2"));
    EXPECT_NE(storedTicks(), before);
    EXPECT_EQ(responder.boxes().size(), 1);
}

TEST_P(CriteriaDialogTest, AnItemListThatCannotBeReadIsReportedAndTheDialogGoesOn)
{
    exec(QStringLiteral("alter table sfxm rename to sfxm_gone"));
    long rows = -1;
    const auto rf = runDialog([&](w_cxtj &d) {
        d.cb_3->click();  // 全选 and 反选 on an empty list do nothing
        d.cb_4->click();
        rows = d.dw_4->store().rowCount();
        confirm(d);
    });
    EXPECT_EQ(rows, 0);
    ASSERT_EQ(responder.boxes().size(), 1);
    EXPECT_EQ(responder.boxes()[0].title, QStringLiteral("错误提示0001"));
    EXPECT_EQ(responder.boxes()[0].text, QStringLiteral("更新收费项目参数出错：select sfxm2, sfxm, choose from sfxm"));
    ASSERT_TRUE(rf);
    EXPECT_EQ(rf->dwname, QStringLiteral("d_reportsfsj2"));
}

// What a screen reader hears of the dialog: each picker, and the field in it, by the label drawn
// before it (not by its column), each choice with the caption of the box its group is drawn in,
// the choices still where the dialog draws them.
TEST_P(CriteriaDialogTest, PickersAndChoicesAreHeardByTheCaptionsDrawnForThem)
{
    QAccessible::setActive(true);
    runDialog([&](w_cxtj &d) {
        const std::pair<platform::dataview::DataView *, const char *> pickers[] = {{d.dw_1, "医生"}, {d.dw_2, "科室"}, {d.dw_3, "收费员"}};
        for (const auto &[dw, caption] : pickers) {
            SCOPED_TRACE(caption);
            QAccessibleInterface *view = QAccessible::queryAccessibleInterface(dw);
            ASSERT_NE(view, nullptr);
            EXPECT_EQ(view->text(QAccessible::Name), QString::fromUtf8(caption));
            ASSERT_EQ(view->childCount(), 1);
            EXPECT_EQ(view->child(0)->role(), QAccessible::ComboBox);
            EXPECT_EQ(view->child(0)->text(QAccessible::Name), QString::fromUtf8(caption));
            ASSERT_NE(dw->editor(), nullptr);
            EXPECT_EQ(QAccessible::queryAccessibleInterface(dw->editor())->text(QAccessible::Name), QString::fromUtf8(caption));
        }
        struct Choice {
            QRadioButton *rb;
            const char *group;
            QRect units;
        };
        const Choice choices[] = {
            {d.rb_1, "收费类别：", {1106, 272, 402, 60}}, {d.rb_3, "收费类别：", {2162, 272, 402, 60}},
            {d.rb_4, "就诊类别：", {1106, 464, 270, 60}}, {d.rb_7, "就诊类别：", {2345, 464, 270, 60}},
            {d.rb_10, "收据类别：", {1106, 664, 402, 60}}, {d.rb_11, "收据类别：", {1934, 664, 402, 60}},
            {d.rb_8, "报表类型：", {1120, 992, 411, 60}}, {d.rb_9, "报表类型：", {1934, 992, 521, 60}},
        };
        for (const Choice &c : choices) {
            SCOPED_TRACE(c.rb->objectName().toStdString());
            QAccessibleInterface *rb = QAccessible::queryAccessibleInterface(c.rb);
            const auto labels = rb->relations(QAccessible::Label);
            ASSERT_EQ(labels.size(), 1);
            EXPECT_EQ(labels.first().first->role(), QAccessible::Grouping);
            EXPECT_EQ(labels.first().first->text(QAccessible::Name), QString::fromUtf8(c.group));
            EXPECT_EQ(rb->parent(), labels.first().first);
            EXPECT_EQ(QRect(c.rb->mapTo(&d, QPoint(0, 0)), c.rb->size()), platform::ui::unitsToPixels(c.units));
        }
        d.cb_2->click();
    });
    QAccessible::setActive(false);
}

INSTANTIATE_TEST_SUITE_P(Engines, CriteriaDialogTest, ::testing::ValuesIn(testing_support::databaseEngines()),
                         [](const auto &info) { return info.param.toStdString(); });

} // namespace
