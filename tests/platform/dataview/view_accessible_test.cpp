#include "platform/dataview/view.h"
#include "platform/dataview/view_accessible.h"
#include "platform/ui/units.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTest>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>

#include <gtest/gtest.h>

#include <optional>

using namespace platform::dataview;

namespace {

// A screen reader on the desktop, as the toolkit learns of it, for the length of a test. The
// toolkit passes events on to an update handler only while a screen reader is there, which it
// learns from its platform's accessibility: the offscreen platform has the toolkit's plain one,
// switched on here as a desktop's bridge switches it on when a reader listens.
struct ListeningDesktop {
    ListeningDesktop() { setActive(true); }
    ~ListeningDesktop() { setActive(false); }
    static void setActive(bool active)
    {
        QPlatformIntegration *platform = QGuiApplicationPrivate::platformIntegration();
        if (platform && platform->accessibility() && QGuiApplication::platformName() == QLatin1String("offscreen"))
            platform->accessibility()->setActive(active);
    }
};

const QString fixtures = QStringLiteral(QUILLON_SOURCE_DIR "/tests/platform/dataview/fixtures");

// As when a screen reader listens, for the length of a test.
struct ScreenReader {
    ScreenReader() { QAccessible::setActive(true); }
    ~ScreenReader() { QAccessible::setActive(false); }
};

// What the views' accessibility passes on towards the desktop, recorded while a test listens: the
// recorder is installed before any view is made, so that the views' handler passes on to it as it
// would to the toolkit's bridge.
struct PassedOn {
    QAccessible::Event type;
    QAccessible::Role role;
    QString name;
    int row = -1;  // a table cell's
    int column = -1;
};
QList<PassedOn> *passedOn = nullptr;

void recordPassedOn(QAccessibleEvent *event)
{
    if (!passedOn || event->type() != QAccessible::Focus)
        return;
    QAccessibleInterface *iface = event->accessibleInterface();
    PassedOn p{event->type(), iface ? iface->role() : QAccessible::NoRole, iface ? iface->text(QAccessible::Name) : QString()};
    if (QAccessibleTableCellInterface *cell = iface ? iface->tableCellInterface() : nullptr) {
        p.row = cell->rowIndex();
        p.column = cell->columnIndex();
    }
    passedOn->append(p);
}

[[maybe_unused]] const bool recorderInstalled = (QAccessible::installUpdateHandler(recordPassedOn), true);

// The labelled form with one row filled in, shown.
class LabelledForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        addViewSearchPath(fixtures);
        ASSERT_EQ(view.setDataObject(QStringLiteral("view_labels")), 1);
        view.setColumnCaptions({{QStringLiteral("t_v"), QStringLiteral("备注值：")}});
        view.store().insertRow(0);
        for (const auto &[column, value] : {std::pair{"xm", "张三"}, {"lx", "急诊"}, {"ks", "内科"}, {"ys", "王医生"}, {"bz", "备"}})
            view.store().setItem(1, QString::fromLatin1(column), QString::fromUtf8(value));
        view.store().setItem(1, QStringLiteral("je"), 1234.5);
        view.store().modify(QStringLiteral("t_v.Text='写入'"));
        view.setAccessibleName(QStringLiteral("挂号单"));
        view.resize(900, 700);
        view.show();
        form = QAccessible::queryAccessibleInterface(&view);
        ASSERT_NE(form, nullptr);
    }

    QAccessibleInterface *field(const QString &name) const
    {
        for (int i = 0; i < form->childCount(); ++i)
            if (form->child(i)->text(QAccessible::Name) == name)
                return form->child(i);
        return nullptr;
    }

    ScreenReader reader;
    platform::ui::FixedLayoutDpi dpi{96, 96};
    DataView view;
    QAccessibleInterface *form = nullptr;
};

std::optional<double> valueOf(QAccessibleInterface *iface)
{
    if (QAccessibleValueInterface *v = iface->valueInterface())
        return v->currentValue().toDouble();
    return std::nullopt;
}

} // namespace

TEST_F(LabelledForm, EachFieldIsNamedByTheLabelBesideItAndOffersWhatItShows)
{
    EXPECT_EQ(form->role(), QAccessible::Form);
    EXPECT_EQ(form->text(QAccessible::Name), QStringLiteral("挂号单"));
    struct Field {
        QString name, value;
        QAccessible::Role role;
        bool readOnly;
        std::optional<double> amount;
    };
    QList<Field> fields;
    for (int i = 0; i < form->childCount(); ++i) {
        QAccessibleInterface *c = form->child(i);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->parent(), form);
        EXPECT_EQ(form->indexOfChild(c), i);
        EXPECT_FALSE(c->rect().isEmpty());
        const QString value = c->text(QAccessible::Value);
        // What it shows is its text, whole and in part.
        if (c->role() != QAccessible::CheckBox) {
            QAccessibleTextInterface *text = c->textInterface();
            ASSERT_NE(text, nullptr) << c->text(QAccessible::Name).toStdString();
            EXPECT_EQ(text->text(0, -1), value);
            EXPECT_EQ(text->characterCount(), value.size());
            EXPECT_EQ(text->text(1, 2), value.mid(1, 1));
        }
        fields.append({c->text(QAccessible::Name), value, c->role(), bool(c->state().readOnly), valueOf(c)});
    }
    // In tab order, then the fields that take no tab; the hidden one is not there.
    const QList<Field> expected = {
        {QStringLiteral("姓名"), QStringLiteral("张三"), QAccessible::EditableText, false, {}},
        {QStringLiteral("就诊类型"), QStringLiteral("急诊"), QAccessible::ComboBox, false, {}},
        {QStringLiteral("科室"), QStringLiteral("内科"), QAccessible::EditableText, false, {}},
        {QStringLiteral("ys"), QStringLiteral("王医生"), QAccessible::EditableText, false, {}},
        {QStringLiteral("bz"), QStringLiteral("备"), QAccessible::EditableText, false, {}},
        {QStringLiteral("金额"), QStringLiteral("1,234.50"), QAccessible::EditableText, false, 1234.5},
        {QStringLiteral("yx"), QString(), QAccessible::CheckBox, true, {}},
        {QStringLiteral("两倍"), QStringLiteral("2,469.00"), QAccessible::StaticText, true, 2469.0},
        {QStringLiteral("备注值"), QStringLiteral("写入"), QAccessible::StaticText, true, {}},
        // The captions drawn beside fields, as drawn.
        {QStringLiteral("姓名"), QStringLiteral("姓    名"), QAccessible::StaticText, true, {}},
        {QStringLiteral("科室"), QStringLiteral("科室："), QAccessible::StaticText, true, {}},
        {QStringLiteral("金额"), QStringLiteral("金额："), QAccessible::StaticText, true, {}},
        {QStringLiteral("两倍"), QStringLiteral("两倍："), QAccessible::StaticText, true, {}},
    };
    ASSERT_EQ(fields.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].name.toStdString());
        EXPECT_EQ(fields[i].name, expected[i].name);
        EXPECT_EQ(fields[i].value, expected[i].value);
        EXPECT_EQ(fields[i].role, expected[i].role);
        EXPECT_EQ(fields[i].readOnly, expected[i].readOnly);
        EXPECT_EQ(fields[i].amount, expected[i].amount);
    }

    // A value changed since is what is read next, the worked-out field's too.
    view.store().setItem(1, QStringLiteral("xm"), QStringLiteral("李四"));
    view.store().setItem(1, QStringLiteral("je"), 10.0);
    EXPECT_EQ(field(QStringLiteral("姓名"))->textInterface()->text(0, -1), QStringLiteral("李四"));
    EXPECT_EQ(valueOf(field(QStringLiteral("两倍"))), 20.0);
    EXPECT_EQ(field(QStringLiteral("两倍"))->textInterface()->text(0, -1), QStringLiteral("20.00"));
}

// A reader's review of the screen reads a caption before its value only when the field says which
// drawn text labels it; the caption says, in turn, which field it labels.
TEST_F(LabelledForm, EachFieldIsLabelledByTheCaptionDrawnBesideIt)
{
    auto labels = [](QAccessibleInterface *iface, QAccessible::Relation relation) {
        QStringList texts;
        for (const auto &[other, how] : iface->relations(relation)) {
            EXPECT_EQ(how, relation);
            texts.append(other->textInterface() ? other->textInterface()->text(0, -1) : other->text(QAccessible::Name));
        }
        return texts;
    };
    // By name: none for a field whose label is above it (就诊类型), beyond another field (ys), or
    // says something else (yx's "右边").
    const QList<std::pair<QString, QStringList>> cases{
        {QStringLiteral("姓名"), {QStringLiteral("姓    名")}}, {QStringLiteral("就诊类型"), {}},
        {QStringLiteral("科室"), {QStringLiteral("科室：")}},   {QStringLiteral("ys"), {}},
        {QStringLiteral("bz"), {}},                                {QStringLiteral("yx"), {}},
        {QStringLiteral("金额"), {QStringLiteral("金额：")}},   {QStringLiteral("两倍"), {QStringLiteral("两倍：")}},
        {QStringLiteral("备注值"), {}},
    };
    for (const auto &[name, expected] : cases) {
        SCOPED_TRACE(name.toStdString());
        QAccessibleInterface *f = field(name);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(labels(f, QAccessible::Label), expected);
        for (const auto &[label, how] : f->relations(QAccessible::Label)) {
            EXPECT_EQ(label->role(), QAccessible::StaticText);
            EXPECT_EQ(label->parent(), form);
            const auto back = label->relations(QAccessible::Labelled);
            ASSERT_EQ(back.size(), 1);
            EXPECT_EQ(back.first().first, f);
        }
    }
    // The editor of a field is labelled as the field is.
    ASSERT_EQ(view.setColumn(QStringLiteral("je")), 1);
    QWidget *editor = view.editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(labels(QAccessible::queryAccessibleInterface(editor), QAccessible::Label), QStringList{QStringLiteral("金额：")});
}

TEST_F(LabelledForm, ADropDownOffersItsEntriesWithTheChosenOneSelected)
{
    QAccessibleInterface *lx = field(QStringLiteral("就诊类型"));
    ASSERT_NE(lx, nullptr);
    ASSERT_EQ(lx->childCount(), 1);
    QAccessibleInterface *list = lx->child(0);
    ASSERT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->parent(), lx);
    auto entries = [&] {
        QStringList shown, selected;
        for (int i = 0; i < list->childCount(); ++i) {
            QAccessibleInterface *item = list->child(i);
            EXPECT_EQ(item->role(), QAccessible::ListItem);
            EXPECT_EQ(item->parent(), list);
            EXPECT_EQ(list->indexOfChild(item), i);
            shown << item->text(QAccessible::Name);
            if (item->state().selected)
                selected << item->text(QAccessible::Name);
        }
        return std::pair{shown, selected};
    };
    const QStringList all{QStringLiteral("门诊"), QStringLiteral("急诊"), QStringLiteral("住院")};
    EXPECT_EQ(entries(), std::pair(all, QStringList{QStringLiteral("急诊")}));
    view.store().setItem(1, QStringLiteral("lx"), QStringLiteral("住院"));
    EXPECT_EQ(entries(), std::pair(all, QStringList{QStringLiteral("住院")}));
    // No entry chosen: none selected.
    view.store().setItem(1, QStringLiteral("lx"), QVariant());
    EXPECT_EQ(entries(), std::pair(all, QStringList()));
}

TEST_F(LabelledForm, TheEditorLiesUnderTheFieldItEditsNamedByItsCaption)
{
    // A drop-down being edited: by its caption, not its value; its entries in its list.
    ASSERT_EQ(view.setColumn(QStringLiteral("lx")), 1);
    auto *combo = qobject_cast<QComboBox *>(view.editor());
    ASSERT_NE(combo, nullptr);
    QAccessibleInterface *comboEditor = QAccessible::queryAccessibleInterface(combo);
    QAccessibleInterface *lx = field(QStringLiteral("就诊类型"));
    EXPECT_EQ(comboEditor->text(QAccessible::Name), QStringLiteral("就诊类型"));
    EXPECT_EQ(comboEditor->text(QAccessible::Value), QStringLiteral("急诊"));
    EXPECT_EQ(comboEditor->parent(), lx);
    ASSERT_EQ(lx->childCount(), 2);
    EXPECT_EQ(lx->child(1), comboEditor);
    EXPECT_EQ(lx->indexOfChild(comboEditor), 1);
    ASSERT_EQ(comboEditor->childCount(), 1);
    EXPECT_EQ(comboEditor->child(0)->childCount(), 3);

    // A typed field's editor: its text read and changed as typing would change it.
    ASSERT_EQ(view.setColumn(QStringLiteral("xm")), 1);
    auto *line = qobject_cast<QLineEdit *>(view.editor());
    ASSERT_NE(line, nullptr);
    QAccessibleInterface *lineEditor = QAccessible::queryAccessibleInterface(line);
    QAccessibleInterface *xm = field(QStringLiteral("姓名"));
    EXPECT_EQ(lineEditor->text(QAccessible::Name), QStringLiteral("姓名"));
    EXPECT_EQ(lineEditor->parent(), xm);
    ASSERT_EQ(xm->childCount(), 1);
    EXPECT_EQ(xm->child(0), lineEditor);
    // The editor that went no longer hangs under its field.
    EXPECT_EQ(lx->childCount(), 1);
    ASSERT_NE(lineEditor->textInterface(), nullptr);
    ASSERT_NE(lineEditor->editableTextInterface(), nullptr);
    EXPECT_EQ(lineEditor->textInterface()->text(0, -1), QStringLiteral("张三"));
    lineEditor->editableTextInterface()->replaceText(0, lineEditor->textInterface()->characterCount(), QStringLiteral("王五"));
    EXPECT_EQ(line->text(), QStringLiteral("王五"));
    ASSERT_EQ(view.acceptText(), 1);
    EXPECT_EQ(view.store().getItem(1, QStringLiteral("xm")).toString(), QStringLiteral("王五"));
}

// A value drawn cut, by its box or as a paper cuts it, describes itself by its whole text (what
// its tooltip shows); a value drawn whole has no description.
TEST_F(LabelledForm, AValueDrawnCutIsDescribedByItsWholeText)
{
    // This paper prints four characters of ys, then its mark.
    view.printedText = [](const QString &object, long, const QString &value) {
        if (object != QLatin1String("ys"))
            return QString();
        return value.size() > 4 ? value.left(4) + QChar(0x2026) : value;
    };
    const struct {
        const char *what;
        const char *column;
        const char *value;
        const char *description;
    } cases[] = {
        {"drawn as the paper cuts it", "ys", "欧阳王医生", "欧阳王医生"},
        {"printed whole", "ys", "王医生", ""},
        {"cut by its box", "bz", "中华人民共和国卫生部", "中华人民共和国卫生部"},
        {"whole in its box", "bz", "备注", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        view.store().setItem(1, QString::fromLatin1(c.column), QString::fromUtf8(c.value));
        QAccessibleInterface *f = field(QString::fromLatin1(c.column));
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->text(QAccessible::Description), QString::fromUtf8(c.description));
        // What it offers as its text stays the value whole.
        EXPECT_EQ(f->text(QAccessible::Value), QString::fromUtf8(c.value));
    }
    EXPECT_EQ(field(QStringLiteral("姓名"))->text(QAccessible::Description), QString());
}

// A view the window keeps hidden (a list it reads from, a form it prints) is no part of what a
// reader walks: it says it is not shown and offers no fields; shown again, it offers them again.
TEST_F(LabelledForm, AHiddenViewOffersNoFields)
{
    const int shown = form->childCount();
    ASSERT_GT(shown, 0);
    view.hide();
    EXPECT_TRUE(form->state().invisible);
    EXPECT_EQ(form->childCount(), 0);
    EXPECT_EQ(form->child(0), nullptr);
    EXPECT_EQ(form->focusChild(), nullptr);
    view.show();
    EXPECT_FALSE(form->state().invisible);
    ASSERT_EQ(form->childCount(), shown);
    EXPECT_EQ(form->child(0)->text(QAccessible::Name), QStringLiteral("姓名"));
}

// A person moving through a grid is told each move once, on what the move reached: a field's
// editor where there is one to type into, the cell itself in a list. The toolkit's own reports
// (the view taking the focus it hands on to its editor, a list taking it for its current cell)
// are not passed on beside them.
TEST(ScreenReaderFocus, EachMoveInAGridIsPassedOnAsOneFocusOnWhatItReached)
{
    struct Move {
        const char *what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QAccessible::Role role;
        const char *name;       // for an editor: its caption
        int row, column;        // for a cell: where it is in the table
    };
    struct Case {
        const char *what;
        bool list;
        QList<Move> moves;
    };
    const QList<Case> cases{
        {"a grid typed into", false,
         {{"Tab in from the field before", Qt::Key_Tab, Qt::NoModifier, QAccessible::EditableText, "Dwmc", -1, -1},
          {"Tab", Qt::Key_Tab, Qt::NoModifier, QAccessible::EditableText, "Xylx", -1, -1},
          {"Down", Qt::Key_Down, Qt::NoModifier, QAccessible::EditableText, "Xylx", -1, -1},
          {"Shift+Tab", Qt::Key_Tab, Qt::ShiftModifier, QAccessible::EditableText, "Dwmc", -1, -1}}},
        {"a list", true,
         {{"Tab in from the field before", Qt::Key_Tab, Qt::NoModifier, QAccessible::Cell, nullptr, 0, 0},
          {"Down", Qt::Key_Down, Qt::NoModifier, QAccessible::Cell, nullptr, 1, 0},
          {"Right", Qt::Key_Right, Qt::NoModifier, QAccessible::Cell, nullptr, 1, 1},
          {"Right", Qt::Key_Right, Qt::NoModifier, QAccessible::Cell, nullptr, 1, 2},
          {"Up", Qt::Key_Up, Qt::NoModifier, QAccessible::Cell, nullptr, 0, 2},
          {"Left", Qt::Key_Left, Qt::NoModifier, QAccessible::Cell, nullptr, 0, 1}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ListeningDesktop reader;
        ASSERT_TRUE(QAccessible::isActive());
        platform::ui::FixedLayoutDpi dpi{96, 96};
        addViewSearchPath(fixtures);
        QWidget window;
        auto *before = new QLineEdit(&window);
        auto *view = new DataView(&window);
        auto *layout = new QHBoxLayout(&window);
        layout->addWidget(before);
        layout->addWidget(view, 1);
        ASSERT_EQ(view->setDataObject(QStringLiteral("t_grid_edit")), 1);
        for (int i = 0; i < 3; ++i)
            view->store().insertRow(0);
        if (c.list) {
            for (int column = 1; column <= view->store().columnCount(); ++column)
                view->store().modify(view->store().columnName(column) + QStringLiteral(".Edit.DisplayOnly='yes'"));
        }
        window.resize(1200, 400);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        before->setFocus();

        QList<PassedOn> passed;
        passedOn = &passed;
        for (const Move &m : c.moves) {
            SCOPED_TRACE(m.what);
            passed.clear();
            QTest::keyClick(QApplication::focusWidget(), m.key, m.modifiers);
            ASSERT_EQ(passed.size(), 1);
            EXPECT_EQ(passed.first().role, m.role);
            if (m.name)
                EXPECT_EQ(passed.first().name, QString::fromUtf8(m.name));
            EXPECT_EQ(passed.first().row, m.row);
            EXPECT_EQ(passed.first().column, m.column);
        }
        passedOn = nullptr;
    }
}
