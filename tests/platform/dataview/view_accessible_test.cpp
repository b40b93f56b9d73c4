#include "platform/dataview/view.h"
#include "platform/dataview/view_accessible.h"
#include "platform/ui/units.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QComboBox>

#include <gtest/gtest.h>

using namespace platform::dataview;

namespace {

const QString fixtures = QStringLiteral(QUILLON_SOURCE_DIR "/tests/platform/dataview/fixtures");

} // namespace

// As when a screen reader listens, for the length of a test.
struct ScreenReader {
    ScreenReader() { QAccessible::setActive(true); }
    ~ScreenReader() { QAccessible::setActive(false); }
};

TEST(ViewAccessibility, EachFieldIsNamedByTheLabelBesideItAndValuedByWhatItShows)
{
    ScreenReader reader;
    platform::ui::FixedLayoutDpi dpi{96, 96};
    addViewSearchPath(fixtures);
    DataView view;
    ASSERT_EQ(view.setDataObject(QStringLiteral("view_labels")), 1);
    view.store().insertRow(0);
    for (const auto &[column, value] : {std::pair{"xm", "张三"}, {"lx", "急诊"}, {"ks", "内科"}, {"ys", "王医生"}, {"bz", "备"}})
        view.store().setItem(1, QString::fromLatin1(column), QString::fromUtf8(value));
    view.resize(900, 700);
    view.show();

    QAccessibleInterface *form = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->role(), QAccessible::Form);
    struct Field {
        QString name, value;
        QAccessible::Role role;
        bool readOnly;
    };
    QList<Field> fields;
    for (int i = 0; i < form->childCount(); ++i) {
        QAccessibleInterface *c = form->child(i);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->parent(), form);
        EXPECT_EQ(form->indexOfChild(c), i);
        EXPECT_FALSE(c->rect().isEmpty());
        fields.append({c->text(QAccessible::Name), c->text(QAccessible::Value), c->role(), bool(c->state().readOnly)});
    }
    // In tab order, then the fields that take no tab; the hidden one is not there.
    const QList<Field> expected = {
        {QStringLiteral("姓名"), QStringLiteral("张三"), QAccessible::EditableText, false},
        {QStringLiteral("就诊类型"), QStringLiteral("急诊"), QAccessible::ComboBox, false},
        {QStringLiteral("科室"), QStringLiteral("内科"), QAccessible::EditableText, false},
        {QStringLiteral("ys"), QStringLiteral("王医生"), QAccessible::EditableText, false},
        {QStringLiteral("bz"), QStringLiteral("备"), QAccessible::EditableText, false},
        {QStringLiteral("yx"), QString(), QAccessible::CheckBox, true},
    };
    ASSERT_EQ(fields.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].name.toStdString());
        EXPECT_EQ(fields[i].name, expected[i].name);
        EXPECT_EQ(fields[i].value, expected[i].value);
        EXPECT_EQ(fields[i].role, expected[i].role);
        EXPECT_EQ(fields[i].readOnly, expected[i].readOnly);
    }

    // A value changed since is what is read next; the drop-down being edited goes by its caption.
    view.store().setItem(1, QStringLiteral("xm"), QStringLiteral("李四"));
    EXPECT_EQ(form->child(0)->text(QAccessible::Value), QStringLiteral("李四"));
    ASSERT_EQ(view.setColumn(QStringLiteral("lx")), 1);
    auto *combo = qobject_cast<QComboBox *>(view.editor());
    ASSERT_NE(combo, nullptr);
    QAccessibleInterface *editor = QAccessible::queryAccessibleInterface(combo);
    EXPECT_EQ(editor->text(QAccessible::Name), QStringLiteral("就诊类型"));
    EXPECT_EQ(editor->text(QAccessible::Value), QStringLiteral("急诊"));
}
