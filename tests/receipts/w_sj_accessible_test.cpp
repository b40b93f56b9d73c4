/*
 * Checks, with the accessibility layer switched on, how the receipt window presents itself to a
 * screen reader. The form view is checked as a form whose fields are named by their captions and
 * valued by the text they show, and the item view as a table whose cells are named by their
 * columns' captions. An in-place drop-down or typed editor is named by its caption and sits under
 * the field it edits. Totals expose their computed values, and the capital-numeral boxes spell the
 * form's figure, each with exactly one label on its line. Hidden helper views expose nothing, and
 * each test runs once per database engine.
 */
#include "w_sj_test_support.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QComboBox>

#include <functional>

using namespace w_sj_testing;

namespace {

// Wraps the receipt-window fixture so that accessibility is active for exactly the span of each
// test.
class AccessibleTest : public ReceiptWindowTest {
protected:
    void SetUp() override
    {
        ReceiptWindowTest::SetUp();
        // As when a screen reader listens: the toolkit then builds the accessibility tree.
        QAccessible::setActive(true);
    }
    // Accessibility is switched off last, after the base teardown, so a later suite never inherits
    // an active accessibility layer.
    void TearDown() override
    {
        ReceiptWindowTest::TearDown();
        QAccessible::setActive(false);
    }
};

// One child as a reader gets it: its Name text, its Value text and its role.
struct Field {
    QString name, value;
    QAccessible::Role role;
};

// What a screen reader reads of a data view: its children, in order.
QList<Field> fieldsOf(QWidget *view)
{
    // A view with no accessible interface yields an empty list, so a later lookup with named()
    // returns nullptr and the caller's ASSERT_NE reports it.
    QList<Field> out;
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(view);
    if (!iface)
        return out;
    // Only direct children are read, in index order.
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface *c = iface->child(i);
        // A null child is skipped, so the list can be shorter than childCount().
        if (!c)
            continue;
        // The tree must be consistent both ways: the child names the view as its parent, and the
        // view gives the child back its own index.
        EXPECT_EQ(c->parent(), iface);
        EXPECT_EQ(iface->indexOfChild(c), i);
        // What it shows is offered as its text.
        if (c->role() != QAccessible::CheckBox) {
            // Check boxes are exempt. Every other child must have a text interface, and its whole
            // text, from 0 to the end (-1), must equal its Value.
            EXPECT_NE(c->textInterface(), nullptr) << c->text(QAccessible::Name).toStdString();
            if (c->textInterface())
                EXPECT_EQ(c->textInterface()->text(0, -1), c->text(QAccessible::Value));
        }
        // Appended in child order, so for the grid the first row's cells come before any later
        // row's.
        out.append({c->text(QAccessible::Name), c->text(QAccessible::Value), c->role()});
    }
    return out;
}

// Linear search that returns the first match, or nullptr if none. The pointer points into the
// list, so it is valid only while that list lives.
const Field *named(const QList<Field> &fields, const QString &name)
{
    for (const Field &f : fields)
        if (f.name == name)
            return &f;
    return nullptr;
}

TEST_P(AccessibleTest, TheFormsFieldsAreNamedByTheirCaptionsAndValuedByWhatTheyShow)
{
    w_sj *w = open();
    type(w->dw_1, QStringLiteral("xm"), QStringLiteral("张三"));
    ASSERT_EQ(QAccessible::queryAccessibleInterface(w->dw_1)->role(), QAccessible::Form);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(w->dw_1)->text(QAccessible::Name), QStringLiteral("医疗收据"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(w->dw_2)->text(QAccessible::Name), QStringLiteral("收费项目明细"));
    // fieldsOf also raises the parent and index expectations for every child it reads.
    const QList<Field> fields = fieldsOf(w->dw_1);
    struct Case {
        const char *caption;
        QString value;
        QAccessible::Role role;
    };
    // The drop-down columns report the ComboBox role and the typed ones report EditableText. The
    // serial number is kDay followed by 00001.
    const Case cases[] = {
        {"姓名", QStringLiteral("张三"), QAccessible::EditableText},
        {"业务流水号", kDay + QStringLiteral("00001"), QAccessible::EditableText},
        {"就诊类型", QStringLiteral("门诊"), QAccessible::ComboBox},
        {"收费类别", QStringLiteral("合作医疗"), QAccessible::ComboBox},
        {"结算方式", QStringLiteral("现金"), QAccessible::ComboBox},
        {"性别", QStringLiteral("男"), QAccessible::ComboBox},
        {"医院类型", QStringLiteral("一级医院"), QAccessible::ComboBox},
        {"收费员", QStringLiteral("收费员甲"), QAccessible::EditableText},
        {"收费单位（盖章）", QStringLiteral("示范卫生院"), QAccessible::EditableText},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.caption);
        const Field *f = named(fields, QString::fromUtf8(c.caption));
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->value, c.value);
        EXPECT_EQ(f->role, c.role);
    }
    // No field goes by its column's name, and none by its value.
    const auto &form = w->dw_1->store();
    for (const Field &f : fields) {
        SCOPED_TRACE(f.name.toStdString());
        EXPECT_FALSE(f.name.isEmpty());
        for (int column = 1; column <= form.columnCount(); ++column)
            EXPECT_NE(f.name, form.columnName(column));
    }
}

TEST_P(AccessibleTest, ADropDownBeingEditedIsNamedByItsCaptionNotItsValue)
{
    w_sj *w = open();
    // Both drop-down columns go through the same checks. setColumn returns 1 when it moves onto
    // the column.
    for (const auto &[column, caption, value] : {std::tuple{"jsfs", "结算方式", "现金"}, std::tuple{"lx", "就诊类型", "门诊"}}) {
        SCOPED_TRACE(column);
        ASSERT_EQ(w->dw_1->setColumn(QString::fromLatin1(column)), 1);
        // The in-place editor must be a QComboBox. qobject_cast yields nullptr for any other
        // widget, and the assertion catches that.
        auto *combo = qobject_cast<QComboBox *>(w->dw_1->editor());
        ASSERT_NE(combo, nullptr);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(combo);
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->role(), QAccessible::ComboBox);
        EXPECT_EQ(iface->text(QAccessible::Name), QString::fromUtf8(caption));
        EXPECT_EQ(iface->text(QAccessible::Value), QString::fromUtf8(value));
        // Under the field it edits, not under the view's unnamed viewport.
        ASSERT_NE(iface->parent(), nullptr);
        // The parent is the field, named by the same caption, and the grandparent is the form
        // itself. This pins the editor under its field and not under the viewport.
        EXPECT_EQ(iface->parent()->text(QAccessible::Name), QString::fromUtf8(caption));
        EXPECT_EQ(iface->parent()->parent(), QAccessible::queryAccessibleInterface(w->dw_1));
    }
    // A typed field's editor carries its caption too.
    ASSERT_EQ(w->dw_1->setColumn(QStringLiteral("xm")), 1);
    // The typed column's in-place editor must also carry the caption as its Name.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(w->dw_1->editor())->text(QAccessible::Name), QStringLiteral("姓名"));
}

TEST_P(AccessibleTest, TheItemGridsCellsAreNamedByTheirColumnsCaptions)
{
    w_sj *w = open();
    fillSlot(w, 1, QStringLiteral("西药费"), QStringLiteral("100"));
    QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(w->dw_2);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->role(), QAccessible::Table);
    const QList<Field> cells = fieldsOf(w->dw_2);
    const Field *item = named(cells, QStringLiteral("收费项目"));
    const Field *amount = named(cells, QStringLiteral("金额"));
    ASSERT_NE(item, nullptr);
    ASSERT_NE(amount, nullptr);
    // The first row's come first.
    EXPECT_EQ(item->value, QStringLiteral("西药费"));
    // Typed as 100, the amount is read back as 100.00, the grid's display text.
    EXPECT_EQ(amount->value, QStringLiteral("100.00"));
    // Every row in view has its cells.
    long items = 0;
    for (const Field &f : cells)
        items += f.name == QStringLiteral("收费项目");
    // With rows 1 to 8 in view, for example, 8 item cells are expected: one per visible row.
    EXPECT_EQ(items, w->dw_2->lastVisibleRow() - w->dw_2->firstVisibleRow() + 1);
}

TEST_P(AccessibleTest, TheTotalsAndTheCapitalNumeralsAreReadByTheirLabels)
{
    w_sj *w = open();
    fillSlot(w, 1, QStringLiteral("西药费"), QStringLiteral("123.45"));
    QAccessibleInterface *form = QAccessible::queryAccessibleInterface(w->dw_1);
    // Looks up a form child by Name: the first match, or nullptr.
    auto field = [&](const QString &name) -> QAccessibleInterface * {
        for (int i = 0; i < form->childCount(); ++i)
            if (form->child(i)->text(QAccessible::Name) == name)
                return form->child(i);
        return nullptr;
    };
    // Refund, arrears and the total, with the values they show.
    const auto &store = w->dw_1->store();
    // Each caption is paired with the compute column whose row-1 value the field must expose.
    for (const auto &[caption, compute] : {std::pair{"退款", "compute_1"}, {"欠费", "compute_2"}, {"￥", "compute_3"}}) {
        SCOPED_TRACE(caption);
        QAccessibleInterface *f = field(QString::fromUtf8(caption));
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->role(), QAccessible::StaticText);
        ASSERT_NE(f->valueInterface(), nullptr);
        // The accessible current value must equal the store's own evaluation of the compute for
        // row 1, not a value parsed from the shown text.
        EXPECT_DOUBLE_EQ(f->valueInterface()->currentValue().toDouble(), store.evaluate(QString::fromLatin1(compute), 1).toDouble());
        ASSERT_NE(f->textInterface(), nullptr);
        EXPECT_FALSE(f->textInterface()->text(0, -1).isEmpty());
    }
    EXPECT_DOUBLE_EQ(field(QStringLiteral("￥"))->valueInterface()->currentValue().toDouble(), 123.45);
    // The boxes of the capital numerals, each by its unit, spell what the form shows.
    QString spelled;
    // The units run from largest to smallest, so the texts joined in this order read as the whole
    // figure.
    for (const char *unit : {"拾万", "万", "仟", "佰", "拾", "元", "角", "分"}) {
        QAccessibleInterface *box = field(QStringLiteral("大写") + QString::fromUtf8(unit));
        ASSERT_NE(box, nullptr) << unit;
        spelled += box->textInterface()->text(0, -1);
    }
    EXPECT_EQ(spelled, boxes(w));
    EXPECT_FALSE(spelled.isEmpty());

    // Each is labelled by what the form draws beside it: the caption before an amount, the unit
    // after a box of the numerals (the first box's 拾 stands for 拾万).
    const std::pair<const char *, const char *> labelled[] = {
        {"已预收", "已 预 收"}, {"补收", "补  收"}, {"退款", "退  款"}, {"欠费", "欠  费"}, {"￥", "￥："},
        {"个人缴费", "个人缴费"}, {"姓名", "姓    名"},  {"大写拾万", "拾"}, {"大写万", "万"},
        {"大写仟", "仟"},         {"大写佰", "佰"},      {"大写拾", "拾"},   {"大写元", "元"},
        {"大写角", "角"},         {"大写分", "分"},
    };
    // Each field must have exactly one Label relation, a static text whose text matches the
    // caption exactly, spacing included.
    for (const auto &[name, caption] : labelled) {
        SCOPED_TRACE(name);
        QAccessibleInterface *f = field(QString::fromUtf8(name));
        ASSERT_NE(f, nullptr);
        const auto labels = f->relations(QAccessible::Label);
        ASSERT_EQ(labels.size(), 1);
        QAccessibleInterface *label = labels.first().first;
        EXPECT_EQ(label->role(), QAccessible::StaticText);
        ASSERT_NE(label->textInterface(), nullptr);
        EXPECT_EQ(label->textInterface()->text(0, -1), QString::fromUtf8(caption));
        // Beside the field, on its line.
        EXPECT_GT(label->rect().bottom(), f->rect().top());
        EXPECT_LT(label->rect().top(), f->rect().bottom());
    }
}

// The window's helper views (the lists it reads from, the form it prints) are hidden, and a reader
// walking the window meets none of their fields: only the receipt and its item grid offer any.
TEST_P(AccessibleTest, TheHiddenHelperViewsOfferNothing)
{
    w_sj *w = open();
    QStringList offering;
    // The walk is declared as a std::function so the lambda can call itself. It visits depth first
    // in child order, so the expected list is in tree order.
    std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *node) {
        for (int i = 0; i < node->childCount(); ++i) {
            QAccessibleInterface *c = node->child(i);
            if (!c)
                continue;
            // Only a form or table with at least one child counts, so an empty hidden view adds
            // nothing.
            if ((c->role() == QAccessible::Form || c->role() == QAccessible::Table) && c->childCount() > 0)
                offering.append(c->text(QAccessible::Name));
            walk(c);
        }
    };
    walk(QAccessible::queryAccessibleInterface(w));
    EXPECT_EQ(offering, (QStringList{QStringLiteral("医疗收据"), QStringLiteral("收费项目明细")}));
    // Each of the six helper views must itself be marked invisible and have no children.
    for (platform::dataview::DataView *hidden : {w->dw_3, w->dw_4, w->dw_5, w->dw_6, w->dw_7, w->dw_8}) {
        SCOPED_TRACE(hidden->objectName().toStdString());
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(hidden);
        ASSERT_NE(iface, nullptr);
        EXPECT_TRUE(iface->state().invisible);
        EXPECT_EQ(iface->childCount(), 0);
    }
}

// One instantiation per database engine, each named by the engine's string.
INSTANTIATE_TEST_SUITE_P(Engines, AccessibleTest, ::testing::ValuesIn(testing_support::databaseEngines()),
                         [](const auto &info) { return info.param.toStdString(); });

} // namespace
