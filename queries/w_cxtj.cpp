#include "queries/w_cxtj.h"

#include "platform/dataview/store.h"
#include "platform/db/link_failure.h"
#include "platform/db/like.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/units.h"
#include "receipts/today.h"
#include "utility/dwlist.h"
#include "utility/globals.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <tuple>

using namespace platform::ui;
using platform::dataview::DataView;
using platform::dataview::DbError;

namespace {

const QString kAll = QStringLiteral("全部");
const QString kPrompt = QStringLiteral("操作提示");

// A choice of a group, placed where the dialog draws it (x, y in the dialog's units) but inside the
// box that captions the group: a screen reader names the group by the box's caption ("收费类别：
// 全部") as the eye reads it, where a choice beside the box is only "全部".
QRadioButton *radioButton(QGroupBox *box, const QString &name, const QString &text, int x, int y, int width,
                          int height, QButtonGroup *group)
{
    auto *rb = new QRadioButton(text, box);
    rb->setObjectName(name);
    rb->setGeometry(unitsToPixels(x, y, width, height).translated(-box->pos()));
    group->addButton(rb);
    return rb;
}

} // namespace

w_cxtj::w_cxtj() : ResponseWindow(QStringLiteral("w_cxtj"))
{
    setFixedDialog(QStringLiteral("查询条件"), 3013, 1996);

    // Group boxes first: each group's choices lie inside its box.
    gb_1 = groupBox(this, QStringLiteral("gb_1"), 869, 192, 1984, 176);
    gb_1->setTitle(QStringLiteral("收费类别："));
    gb_4 = groupBox(this, QStringLiteral("gb_4"), 869, 392, 1984, 176);
    gb_4->setTitle(QStringLiteral("就诊类别："));
    gb_2 = groupBox(this, QStringLiteral("gb_2"), 869, 592, 1984, 176);
    gb_2->setTitle(QStringLiteral("收据类别："));
    gb_3 = groupBox(this, QStringLiteral("gb_3"), 869, 916, 1984, 736);
    gb_3->setTitle(QStringLiteral("报表类型："));

    p_1 = picture(this, QStringLiteral("p_1"), QStringLiteral("查询.jpg"), 73, 84, 722, 1540);
    p_1->setScaledContents(true);
    place(p_1, 73, 84, 722, 1540);
    st_1 = staticText(this, QStringLiteral("st_1"), QStringLiteral("日    期："), 891, 96, 288, 48);
    em_1 = singleLineEdit(this, QStringLiteral("em_1"), 1179, 80, 517, 84);
    em_1->setInputMask(QStringLiteral("0000-00-00"));
    st_2 = staticText(this, QStringLiteral("st_2"), QStringLiteral("-"), 1723, 92, 96, 48);
    em_2 = singleLineEdit(this, QStringLiteral("em_2"), 1838, 80, 517, 84);
    em_2->setInputMask(QStringLiteral("0000-00-00"));

    auto *category = new QButtonGroup(this);
    rb_1 = radioButton(gb_1, QStringLiteral("rb_1"), kAll, 1106, 272, 402, 60, category);
    rb_2 = radioButton(gb_1, QStringLiteral("rb_2"), QStringLiteral("普通收费"), 1605, 272, 402, 60, category);
    rb_3 = radioButton(gb_1, QStringLiteral("rb_3"), QStringLiteral("合作医疗"), 2162, 272, 402, 60, category);
    auto *visit = new QButtonGroup(this);
    rb_4 = radioButton(gb_4, QStringLiteral("rb_4"), kAll, 1106, 464, 270, 60, visit);
    rb_5 = radioButton(gb_4, QStringLiteral("rb_5"), QStringLiteral("门诊"), 1522, 464, 270, 60, visit);
    rb_6 = radioButton(gb_4, QStringLiteral("rb_6"), QStringLiteral("急诊"), 1934, 464, 270, 60, visit);
    rb_7 = radioButton(gb_4, QStringLiteral("rb_7"), QStringLiteral("住院"), 2345, 464, 270, 60, visit);
    auto *voided = new QButtonGroup(this);
    rb_10 = radioButton(gb_2, QStringLiteral("rb_10"), QStringLiteral("有效"), 1106, 664, 402, 60, voided);
    rb_11 = radioButton(gb_2, QStringLiteral("rb_11"), QStringLiteral("作废"), 1934, 664, 402, 60, voided);
    rb_1->setChecked(true);
    rb_4->setChecked(true);
    rb_10->setChecked(true);

    st_4 = staticText(this, QStringLiteral("st_4"), QStringLiteral("医    生："), 891, 808, 288, 52);
    dw_1 = dataView(this, QStringLiteral("dw_1"), QStringLiteral("d_dropdownys"), 1166, 784, 347, 112);
    st_6 = staticText(this, QStringLiteral("st_6"), QStringLiteral("科    室："), 1518, 808, 288, 52);
    dw_2 = dataView(this, QStringLiteral("dw_2"), QStringLiteral("d_dropdownks"), 1806, 784, 352, 112);
    st_3 = staticText(this, QStringLiteral("st_3"), QStringLiteral("收 费 员："), 2199, 808, 288, 52);
    dw_3 = dataView(this, QStringLiteral("dw_3"), QStringLiteral("d_dropdownyh"), 2473, 784, 352, 112);
    for (DataView *dw : {dw_1, dw_2, dw_3}) {
        dw->setFrameShape(QFrame::NoFrame);
        dw->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        dw->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }

    auto *report = new QButtonGroup(this);
    rb_8 = radioButton(gb_3, QStringLiteral("rb_8"), QStringLiteral("收据汇总金额"), 1120, 992, 411, 60, report);
    rb_9 = radioButton(gb_3, QStringLiteral("rb_9"), QStringLiteral("收据收费项目金额"), 1934, 992, 521, 60, report);
    rb_8->setChecked(true);
    dw_4 = dataView(this, QStringLiteral("dw_4"), QStringLiteral("d_xzsfxm"), 942, 1076, 1838, 444);
    dw_4->setFrameShape(QFrame::Panel);
    dw_4->setFrameShadow(QFrame::Sunken);
    dw_4->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    dw_4->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    dw_4->setEnabled(false);
    cb_3 = commandButton(this, QStringLiteral("cb_3"), QStringLiteral("全选"), 2194, 1540, 270, 72);
    cb_4 = commandButton(this, QStringLiteral("cb_4"), QStringLiteral("反选"), 2496, 1540, 270, 72);
    cb_1 = commandButton(this, QStringLiteral("cb_1"), QStringLiteral("确定"), 1481, 1724, 402, 84);
    cb_2 = commandButton(this, QStringLiteral("cb_2"), QStringLiteral("取消"), 1938, 1724, 402, 84);

    const QFont font(QStringLiteral("宋体"), 9);
    for (QWidget *w : std::initializer_list<QWidget *>{gb_1, gb_4, gb_2, gb_3, st_1, em_1, st_2, em_2, rb_1, rb_2,
                                                       rb_3, rb_4, rb_5, rb_6, rb_7, rb_10, rb_11, st_4, st_6, st_3,
                                                       rb_8, rb_9, cb_3, cb_4, cb_1, cb_2})
        w->setFont(font);
    // Each field is named by the label before it, for a screen reader as for the eye; the second
    // date is the end of the range the first begins.
    labelControl(st_1, em_1);
    em_2->setAccessibleName(spokenCaption(st_1->text()) + QStringLiteral("至"));
    // A picker's one field goes by the label before the picker too, not by its column ("ys").
    const std::tuple<QLabel *, DataView *, QString> pickers[] = {
        {st_4, dw_1, QStringLiteral("ys")}, {st_6, dw_2, QStringLiteral("ks")}, {st_3, dw_3, QStringLiteral("yhmc")}};
    for (const auto &[label, dw, column] : pickers) {
        labelControl(label, dw);
        dw->setColumnCaptions({{column, spokenCaption(label->text())}});
    }
    dw_4->setAccessibleName(rb_9->text());
    cb_1->setDefault(true);
    cb_1->setAutoDefault(true);
    // Every choice of a group stands in the group's place: Tab takes one of a group and leaves it
    // for what follows the group, from whichever choice the arrows went to.
    QWidget *order[] = {em_1, em_2, rb_1, rb_2, rb_3, rb_4, rb_5, rb_6, rb_7, rb_10, rb_11,
                        dw_1, dw_2, dw_3, rb_8, rb_9, dw_4, cb_3, cb_4, cb_1, cb_2};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    const std::pair<QRadioButton *, QString> categories[] = {
        {rb_1, kAll}, {rb_2, QStringLiteral("普通收费")}, {rb_3, QStringLiteral("合作医疗")}};
    for (const auto &[rb, value] : categories)
        connect(rb, &QRadioButton::clicked, this,
                guard(rb->objectName(), QStringLiteral("clicked"), [this, value = value] { ls_ylzl = value; }));
    const std::pair<QRadioButton *, QString> visits[] = {
        {rb_4, kAll}, {rb_5, QStringLiteral("门诊")}, {rb_6, QStringLiteral("急诊")}, {rb_7, QStringLiteral("住院")}};
    for (const auto &[rb, value] : visits)
        connect(rb, &QRadioButton::clicked, this,
                guard(rb->objectName(), QStringLiteral("clicked"), [this, value = value] { ls_lx = value; }));
    connect(rb_8, &QRadioButton::clicked, this,
            guard(QStringLiteral("rb_8"), QStringLiteral("clicked"), [this] { dw_4->setEnabled(false); }));
    connect(rb_9, &QRadioButton::clicked, this,
            guard(QStringLiteral("rb_9"), QStringLiteral("clicked"), [this] { dw_4->setEnabled(true); }));
    connect(cb_3, &QPushButton::clicked, this, guard(QStringLiteral("cb_3"), QStringLiteral("clicked"), [this] { selectAll(); }));
    connect(cb_4, &QPushButton::clicked, this, guard(QStringLiteral("cb_4"), QStringLiteral("clicked"), [this] { invert(); }));
    connect(cb_1, &QPushButton::clicked, this, guard(QStringLiteral("cb_1"), QStringLiteral("clicked"), [this] { ok(); }));
    connect(cb_2, &QPushButton::clicked, this, guard(QStringLiteral("cb_2"), QStringLiteral("clicked"), [this] { reject(); }));

    // Reading the items at opening and writing the ticks on 确定 fail the same way: the statement
    // is what tells the administrator which item the database refused.
    dw_4->store().dbErrorHandler = [](const DbError &e) {
        messageBox(QStringLiteral("错误提示0001"),
                   QStringLiteral("更新收费项目参数出错：") + platform::db::failureDetail(e.sqlState, e.text, e.sql), StopSign);
        return 1;
    };
}

void w_cxtj::open()
{
    for (DataView *dw : {dw_1, dw_2, dw_3, dw_4})
        dw->setTransaction(&sqlca);
    uf_setdwlist4(dw_4, gl_dwtitlecolor);
    dw_4->retrieve();

    const QString today = receipts::today().toString(QStringLiteral("yyyy-MM-dd"));
    em_1->setText(today);
    em_2->setText(today);

    // Each picker offers its table's names and, last, 全部; the drop-down takes nothing else, so
    // only a listed name can reach the report's pattern.
    const std::pair<DataView *, QString> pickers[] = {
        {dw_1, QStringLiteral("ys")}, {dw_2, QStringLiteral("ks")}, {dw_3, QStringLiteral("yhmc")}};
    for (const auto &[dw, column] : pickers) {
        dw->store().insertRow(0);
        if (platform::dataview::DataStore *list = dw->store().child(column)) {
            list->setTransaction(&sqlca);
            list->retrieve();
            list->setItem(list->insertRow(0), column, kAll);
        }
        dw->store().setItem(1, column, kAll);
    }
    ls_ylzl = kAll;
    ls_lx = kAll;
    em_1->setFocus();
}

QDate w_cxtj::dateOf(const QString &text)
{
    const QDate d = QDate::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? d : QDate(1900, 1, 1);
}

QString w_cxtj::pattern(const QString &choice)
{
    return choice == kAll ? QStringLiteral("%%") : platform::db::likeLiteral(choice);
}

void w_cxtj::selectAll()
{
    auto &items = dw_4->store();
    for (long r = 1; r <= items.rowCount(); ++r)
        items.setItem(r, QStringLiteral("choose"), 1);
}

void w_cxtj::invert()
{
    auto &items = dw_4->store();
    for (long r = 1; r <= items.rowCount(); ++r) {
        const QVariant v = items.getItem(r, QStringLiteral("choose"));
        const bool unticked = !v.isNull() && v.isValid() && v.toDouble() == 0;
        items.setItem(r, QStringLiteral("choose"), unticked ? 1 : 0);
    }
}

void w_cxtj::ok()
{
    dw_1->acceptText();
    dw_2->acceptText();
    dw_3->acceptText();

    const QDate empty(1900, 1, 1);
    const QDate start = dateOf(em_1->text());
    if (start == empty) {
        messageBox(kPrompt, QStringLiteral("您输入的开始日期无效！"));
        em_1->setFocus();
        return;
    }
    const QDate end = dateOf(em_2->text());
    if (end == empty) {
        messageBox(kPrompt, QStringLiteral("您输入的结束日期无效！"));
        em_2->setFocus();
        return;
    }
    if (start > end) {
        messageBox(kPrompt, QStringLiteral("您输入的开始日期大于结束日期！"));
        em_2->setFocus();
        return;
    }

    queries::st_reportfilter rf;
    rf.bdate = start;
    rf.edate = end;
    rf.ylzl = pattern(ls_ylzl);
    rf.lx = pattern(ls_lx);
    rf.ys = pattern(dw_1->store().getItemString(1, QStringLiteral("ys")));
    rf.ks = pattern(dw_2->store().getItemString(1, QStringLiteral("ks")));
    rf.sfy = pattern(dw_3->store().getItemString(1, QStringLiteral("yhmc")));
    rf.zf = rb_10->isChecked() ? QStringLiteral("否") : QStringLiteral("是");

    if (rb_8->isChecked()) {
        rf.dwname = QStringLiteral("d_reportsfsj2");
    } else {
        auto &items = dw_4->store();
        if (items.update(true, false) != 1) {
            sqlca.rollback();
            return;
        }
        if (sqlca.commit() != 0) {
            // The ticks were sent but did not last: the dialog stays, as after a refused write,
            // rather than showing a report of items the next reader will not see.
            messageBox(QStringLiteral("错误提示0001"), QStringLiteral("更新收费项目参数出错：") + sqlca.SQLErrText, StopSign);
            sqlca.rollback();
            return;
        }
        items.resetUpdate();
        rf.dwname = QStringLiteral("d_retrievesfsjsfxm2");
    }
    closeWithReturn(QVariant::fromValue(rf));
}
