#include "platform/dataview/view.h"
#include "platform/dataview/view_accessible.h"
#include "platform/ui/scripted_responder.h"
#include "platform/ui/units.h"
#include "tests/support/database.h"
#include "tests/support/screen_reader.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QSet>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace platform::dataview;
using testing_support::TestDatabase;

namespace {

using testing_support::ListeningDesktop;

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
// What a reader does with each event while a test has it listen: it asks about what the event is
// on, as the toolkit's bridge does in answering it.
std::function<void(QAccessibleEvent *)> *askOnEvent = nullptr;

void recordPassedOn(QAccessibleEvent *event)
{
    if (askOnEvent)
        (*askOnEvent)(event);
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

namespace {

// Asks an interface everything a screen reader can ask of it, as the toolkit's bridge does in
// answering the reader: what it is, where it lies, what it holds and says, its text, value, cell,
// table and actions (none is done). Whether it said it was valid.
bool askEverything(QAccessibleInterface *iface)
{
    if (!iface)
        return false;
    const bool valid = iface->isValid();
    iface->object();
    iface->window();
    iface->role();
    iface->state();
    const QRect r = iface->rect();
    for (const QAccessible::Text t : {QAccessible::Name, QAccessible::Description, QAccessible::Value, QAccessible::Help,
                                      QAccessible::Accelerator})
        iface->text(t);
    // Past either end too, for the view's own interfaces (the toolkit's own warn of it).
    const int count = iface->childCount();
    const bool own = !iface->object();
    for (int i = own ? -1 : 0; i < count + int(own); ++i) {
        if (QAccessibleInterface *c = iface->child(i)) {
            iface->indexOfChild(c);
            c->isValid();
            c->role();
        }
    }
    if (QAccessibleInterface *p = iface->parent())
        p->indexOfChild(iface);
    iface->childAt(r.center().x(), r.center().y());
    iface->focusChild();
    for (const auto &[other, how] : iface->relations(QAccessible::AllRelations)) {
        other->text(QAccessible::Name);
        (void)how;
    }
    if (QAccessibleTextInterface *text = iface->textInterface()) {
        text->text(0, -1);
        const int characters = text->characterCount();
        text->characterRect(0);
        text->offsetAtPoint(r.center());
        int start = 0, end = 0;
        text->selection(0, &start, &end);
        text->selectionCount();
        text->cursorPosition();
        text->attributes(0, &start, &end);
        text->textAtOffset(0, QAccessible::CharBoundary, &start, &end);
        text->textAtOffset(characters, QAccessible::LineBoundary, &start, &end);
    }
    if (QAccessibleValueInterface *value = iface->valueInterface()) {
        value->currentValue();
        value->maximumValue();
        value->minimumValue();
        value->minimumStepSize();
    }
    if (QAccessibleTableCellInterface *cell = iface->tableCellInterface()) {
        cell->isSelected();
        for (QAccessibleInterface *header : cell->columnHeaderCells())
            header->text(QAccessible::Name);
        cell->rowHeaderCells();
        cell->columnIndex();
        cell->rowIndex();
        cell->columnExtent();
        cell->rowExtent();
        cell->table();
    }
    if (QAccessibleTableInterface *table = iface->tableInterface()) {
        if (table->rowCount() > 0 && table->columnCount() > 0)
            table->cellAt(0, 0);
        table->columnDescription(0);
        table->selectedCellCount();
        table->selectedCells();
    }
    if (QAccessibleActionInterface *action = iface->actionInterface())
        action->actionNames();
    return valid;
}

// An interface a reader holds: by its id, as a reader holds the objects of a program's tree.
struct Held {
    QAccessible::Id id = 0;
    QString what;               // its role and name, for the messages
    bool ofWidget = false;      // the toolkit's own interface of a widget
    bool entries = false;       // a drop-down's list or an entry of it
    bool editorEntries = false; // ... of the drop-down's editor
    QString of;                 // ... of the field named so (a cell: its column's header)
    bool header = false;        // a table column's header
    const QObject *view = nullptr; // the data view it is in (the view itself for its own)
    const QObject *object = nullptr;
};

// Everything a reader reaches from `root`: down the children, and across to the headers of the
// table cells and to what labels a field, as a reader's walk of a window goes.
QList<Held> reach(QAccessibleInterface *root)
{
    QList<Held> held;
    QSet<QAccessible::Id> seen;
    auto fieldName = [](QAccessibleInterface *iface) {
        QAccessibleTableCellInterface *cell = iface->tableCellInterface();
        const QList<QAccessibleInterface *> headers = cell ? cell->columnHeaderCells() : QList<QAccessibleInterface *>();
        return headers.isEmpty() ? iface->text(QAccessible::Name) : headers.first()->text(QAccessible::Name);
    };
    std::function<void(QAccessibleInterface *, const Held &)> visit = [&](QAccessibleInterface *iface, const Held &parent) {
        if (!iface || !iface->isValid())
            return;
        const QAccessible::Id id = QAccessible::uniqueId(iface);
        if (seen.contains(id))
            return;
        seen.insert(id);
        const QAccessible::Role role = iface->role();
        Held h{id, QStringLiteral("%1 %2").arg(int(role)).arg(iface->text(QAccessible::Name)), iface->object() != nullptr};
        h.header = role == QAccessible::ColumnHeader;
        h.object = iface->object();
        h.view = qobject_cast<const DataView *>(h.object) ? h.object : parent.view;
        if (role == QAccessible::ListItem) {
            h.entries = true;
            h.editorEntries = parent.editorEntries;
            h.of = parent.of;
        } else if (role == QAccessible::List && parent.id) {
            QAccessibleInterface *owner = QAccessible::accessibleInterface(parent.id);
            h.entries = true;
            h.editorEntries = parent.ofWidget;
            h.of = owner ? fieldName(owner) : QString();
        }
        held.append(h);
        for (int i = 0; i < iface->childCount(); ++i)
            visit(iface->child(i), h);
        if (QAccessibleTableCellInterface *cell = iface->tableCellInterface())
            for (QAccessibleInterface *header : cell->columnHeaderCells())
                visit(header, h);
        for (const auto &[other, how] : iface->relations(QAccessible::AllRelations))
            visit(other, h);
    };
    visit(root, Held());
    return held;
}

// A cashier's window as a screen reader reads it: the receipt form with its five drop-downs and a
// list of receipts as a table with two drop-down columns, only looked at, on a database of three
// receipts.
class ReaderHoldsAWindow : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        db = std::make_unique<TestDatabase>(GetParam());
        ASSERT_TRUE(db->ok()) << db->error().toStdString();
        ASSERT_TRUE(db->createSchema(true)) << db->error().toStdString();
        for (int i = 1; i <= 3; ++i)
            ASSERT_EQ(db->tr().execute(QStringLiteral("insert into sfsj (xlh, xm, zyks, jsfs, grje) values (?, ?, ?, ?, ?)"),
                                       {QStringLiteral("MZ00%1").arg(i), QStringLiteral("张三"), QStringLiteral("外科"),
                                        QStringLiteral("银行卡"), 12.5 * i}),
                      0)
                << db->tr().SQLErrText.toStdString();
        ASSERT_EQ(db->tr().commit(), 0);
        addViewSearchPath(fixtures);
    }
    void TearDown() override
    {
        delete window.data();
        shared.reset();
    }

    // Opens the window, shown and active.
    void open()
    {
        delete window.data();
        window = new QWidget;
        window->setAttribute(Qt::WA_DeleteOnClose);
        form = new DataView(window);
        list = new DataView(window);
        auto *layout = new QVBoxLayout(window);
        layout->addWidget(form, 3);
        layout->addWidget(list, 1);
        ASSERT_EQ(form->setDataObject(QStringLiteral("d_sfsj")), 1);
        ASSERT_EQ(list->setDataObject(QStringLiteral("t_receipt_list")), 1);
        form->setColumnCaptions({{QStringLiteral("zyks"), QStringLiteral("科室")}, {QStringLiteral("jsfs"), QStringLiteral("结算方式")}});
        for (DataView *v : {form.data(), list.data()})
            v->setTransaction(&db->tr());
        ASSERT_EQ(form->retrieve({QStringLiteral("MZ001")}), 1);
        ASSERT_EQ(list->retrieve(), 3);
        for (int column = 1; column <= list->store().columnCount(); ++column)
            list->store().modify(list->store().columnName(column) + QStringLiteral(".Edit.DisplayOnly='yes'"));
        window->resize(1400, 1000);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }

    // The window reads the lists of its drop-downs, as a window does when it opens.
    void readLists()
    {
        for (DataView *v : {form.data(), list.data()})
            for (int c = 1; c <= v->store().columnCount(); ++c)
                if (v->store().definition().columns[c - 1].editStyle() == EditStyle::DropDownView)
                    ASSERT_NE(v->store().child(v->store().columnName(c)), nullptr);
    }

    QAccessibleInterface *windowInterface() const { return QAccessible::queryAccessibleInterface(window.data()); }

public:
    ListeningDesktop reader;
    platform::ui::FixedLayoutDpi dpi{96, 96};
    platform::ui::ScriptedResponder responder;
    std::unique_ptr<TestDatabase> db;
    QPointer<QWidget> window;
    QPointer<DataView> form, list;
    // What the reader holds.
    QList<Held> held;
    // A store shown by the list, owned elsewhere.
    std::unique_ptr<DataStore> shared;
};

} // namespace

// What a reader holds of a window's fields, cells, headers and drop-down entries lives no longer
// than what it describes: once the window closes, or its rows or lists are read again, what
// described the rows that went answers as gone and the toolkit lets go of it, and everything the
// reader asks of what it still holds, then and while the change is under way, is answered safely.
// (An editor's own list goes with the editor, or when it is filled again.)
TEST_P(ReaderHoldsAWindow, WhatItHoldsGoesWithWhatItDescribes)
{
    enum Goes { Entries = 1, Rows = 2, Headers = 4, Everything = 8, ReadLists = 16, FormGoes = 32, ListGoes = 64, ListsOwn = 128 };
    const struct {
        const char *what;
        std::function<void(ReaderHoldsAWindow &)> change;
        int goes;
        std::function<void(ReaderHoldsAWindow &)> before = {};  // before the reader takes hold
    } cases[] = {
        {"the window closed",
         [](ReaderHoldsAWindow &t) {
             t.window->close();
             QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
         },
         Everything},
        // A reader's question may come as the view's own parts go (as a toolkit that tells the
        // desktop of each object destroyed is asked about it): nothing of the view is left to ask.
        {"the form destroyed, its editor in the focus",
         [](ReaderHoldsAWindow &t) {
             QObject::connect(t.form->viewport(), &QObject::destroyed, [&t] {
                 for (const Held &h : t.held)
                     if (!h.ofWidget || h.view == h.object)
                         askEverything(QAccessible::accessibleInterface(h.id));
             });
             delete t.form.data();
         },
         FormGoes},
        // The toolkit tells of the focus leaving a widget it destroys, its own parts gone already.
        {"the list destroyed, keeping the focus itself",
         [](ReaderHoldsAWindow &t) {
             t.list->setFocus();
             delete t.list.data();
         },
         ListGoes},
        // The same rows back in the same places: the rows that were described are gone all the same.
        {"its rows read again",
         [](ReaderHoldsAWindow &t) {
             t.form->retrieve({QStringLiteral("MZ001")});
             t.list->retrieve();
         },
         Rows | Entries},
        {"its rows sorted",
         [](ReaderHoldsAWindow &t) {
             for (DataView *v : {t.form.data(), t.list.data()}) {
                 v->store().setSort(QStringLiteral("xlh D"));
                 v->store().sort();
             }
         },
         Rows | Entries},
        {"a row inserted before them",
         [](ReaderHoldsAWindow &t) {
             t.form->store().insertRow(1);
             t.list->store().insertRow(1);
         },
         Rows | Entries},
        {"its rows reset",
         [](ReaderHoldsAWindow &t) {
             t.form->store().reset();
             t.list->store().reset();
         },
         Rows | Entries},
        {"another view shown",
         [](ReaderHoldsAWindow &t) {
             t.form->setDataObject(QStringLiteral("view_labels"));
             t.list->setDataObject(QStringLiteral("t_grid_edit"));
         },
         Rows | Entries | Headers},
        // What was made for the rows of a store the list showed goes with the store; a reader
        // that asks about the cells it holds as the store goes, before it asks the list again, is
        // told they are gone.
        {"the store the list showed from elsewhere gone",
         [](ReaderHoldsAWindow &t) {
             QObject::connect(t.shared.get(), &QObject::destroyed, [&t] {
                 for (const Held &h : t.held)
                     if (!h.ofWidget && h.view == t.list.data())
                         EXPECT_FALSE(askEverything(QAccessible::accessibleInterface(h.id))) << h.what.toStdString();
             });
             t.shared.reset();
         },
         ListsOwn,
         [](ReaderHoldsAWindow &t) {
             t.shared = std::make_unique<DataStore>();
             ASSERT_EQ(t.shared->setDataObject(QStringLiteral("t_receipt_list")), 1);
             t.shared->setTransaction(&t.db->tr());
             ASSERT_EQ(t.shared->retrieve(), 3);
             for (const char *column : {"zyks", "jsfs"})
                 ASSERT_NE(t.shared->child(QString::fromLatin1(column)), nullptr);
             t.list->shareStore(t.shared.get());
         }},
        {"two drop-downs' lists read again",
         [](ReaderHoldsAWindow &t) {
             for (DataView *v : {t.form.data(), t.list.data()})
                 for (const char *column : {"zyks", "jsfs"})
                     v->store().child(QString::fromLatin1(column))->retrieve();
         },
         ReadLists},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(open());
        readLists();
        if (c.before)
            ASSERT_NO_FATAL_FAILURE(c.before(*this));
        // The cashier is on a drop-down of the form: its editor and its list are held too.
        form->setFocus();
        ASSERT_EQ(form->setColumn(QStringLiteral("zyks")), 1);
        ASSERT_NE(qobject_cast<QComboBox *>(form->editor()), nullptr);
        ASSERT_TRUE(form->editor()->hasFocus());
        const QObject *formObject = form.data();
        const QObject *listObject = list.data();
        held = reach(windowInterface());
        auto count = [&](auto pick) { return std::count_if(held.begin(), held.end(), pick); };
        ASSERT_GE(count([](const Held &h) { return h.entries && !h.editorEntries; }), 10);
        ASSERT_GE(count([](const Held &h) { return h.editorEntries; }), 3);
        ASSERT_GE(count([](const Held &h) { return h.entries && h.of == QStringLiteral("结算方式"); }), 8);
        ASSERT_GE(count([](const Held &h) { return h.header; }), 5);
        ASSERT_GE(count([](const Held &h) { return !h.ofWidget && !h.entries && !h.header; }), 20);

        // The reader asks about each thing an event is on, and up to the window, while the change
        // is under way.
        std::function<void(QAccessibleEvent *)> ask = [](QAccessibleEvent *event) {
            int up = 0;
            for (QAccessibleInterface *iface = event->accessibleInterface(); iface && up < 8; iface = iface->parent(), ++up)
                askEverything(iface);
        };
        askOnEvent = &ask;
        c.change(*this);
        askOnEvent = nullptr;

        for (const Held &h : held) {
            SCOPED_TRACE(h.what.toStdString());
            QAccessibleInterface *iface = QAccessible::accessibleInterface(h.id);
            const bool goes = (c.goes & Everything) || ((c.goes & FormGoes) && h.view == formObject)
                || ((c.goes & ListGoes) && h.view == listObject) || ((c.goes & ListsOwn) && h.view == listObject && !h.ofWidget)
                || ((c.goes & Entries) && h.entries && !h.editorEntries)
                || ((c.goes & ReadLists) && h.entries && (h.of == QStringLiteral("科室") || h.of == QStringLiteral("结算方式")))
                || ((c.goes & Headers) && h.header) || ((c.goes & Rows) && !h.ofWidget && !h.entries && !h.header);
            if (goes) {
                EXPECT_EQ(iface, nullptr) << "still held by the toolkit";
                askEverything(iface);
            } else if (h.ofWidget || h.editorEntries) {
                // The toolkit's own goes with its widget (an editor the change took away), and the
                // editor's list with the editor.
                askEverything(iface);
            } else {
                ASSERT_NE(iface, nullptr);
                EXPECT_TRUE(askEverything(iface));
            }
        }
        // What the window offers now is read as safely.
        if (window) {
            for (const Held &h : reach(windowInterface()))
                EXPECT_TRUE(askEverything(QAccessible::accessibleInterface(h.id))) << h.what.toStdString();
        }
        TearDown();
    }
}

// A reader asks about drop-downs whose lists the window has not read, while the database cannot
// give them (a database without their tables, as a server gone under the window): a question is
// answered from what was read, and reads nothing itself. A reading on a reader's behalf that
// failed would put up a message, and the window could close under the question while the
// message waits.
TEST_P(ReaderHoldsAWindow, AQuestionReadsNothingFromTheDatabase)
{
    ASSERT_NO_FATAL_FAILURE(open());
    TestDatabase empty(GetParam());
    ASSERT_TRUE(empty.ok()) << empty.error().toStdString();
    for (DataView *v : {form.data(), list.data()})
        v->setTransaction(&empty.tr());
    // The cashier's 关闭 reaches the window while a message waits.
    responder.onBox = [this](const platform::ui::MessageRequest &) {
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    for (const Held &h : reach(windowInterface()))
        askEverything(QAccessible::accessibleInterface(h.id));
    EXPECT_TRUE(responder.boxes().isEmpty()) << responder.boxes().first().text.toStdString();
    ASSERT_FALSE(window.isNull());
    for (DataView *v : {form.data(), list.data()})
        for (const char *column : {"zyks", "jsfs"})
            EXPECT_EQ(v->store().loadedChild(QString::fromLatin1(column)), nullptr) << column;
    // Read by the window itself, the lists are offered.
    for (DataView *v : {form.data(), list.data()})
        v->setTransaction(&db->tr());
    readLists();
    const QList<Held> held = reach(windowInterface());
    EXPECT_GE(std::count_if(held.begin(), held.end(), [](const Held &h) { return h.entries; }), 10);
}

// A reader's question may be what tells the view that fields have gone from it (the view hidden,
// its rows scrolled away, another store shown): the field asked answers the whole question, as
// gone when what it described is no longer shown, and goes after it.
TEST_P(ReaderHoldsAWindow, AFieldWhoseQuestionFindsItGoneAnswersItAndGoesAfter)
{
    const struct {
        const char *what;
        std::function<void(ReaderHoldsAWindow &)> change;
        bool stillDescribed;
    } cases[] = {
        {"the list hidden", [](ReaderHoldsAWindow &t) { t.list->hide(); }, true},
        {"the list showing another store",
         [](ReaderHoldsAWindow &t) {
             t.shared = std::make_unique<DataStore>();
             ASSERT_EQ(t.shared->setDataObject(QStringLiteral("t_receipt_list")), 1);
             t.shared->setTransaction(&t.db->tr());
             ASSERT_EQ(t.shared->retrieve(), 3);
             t.list->shareStore(t.shared.get());
         },
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(open());
        readLists();
        QList<QAccessible::Id> cells;
        for (const Held &h : reach(windowInterface()))
            if (!h.ofWidget && !h.entries && !h.header && h.view == list.data())
                cells.append(h.id);
        ASSERT_GE(cells.size(), 15);
        ASSERT_NO_FATAL_FAILURE(c.change(*this));
        for (const QAccessible::Id id : cells)
            if (QAccessibleInterface *cell = QAccessible::accessibleInterface(id))
                EXPECT_EQ(askEverything(cell), c.stillDescribed);
        QCoreApplication::sendPostedEvents();
        for (const QAccessible::Id id : cells)
            EXPECT_EQ(QAccessible::accessibleInterface(id), nullptr) << "still held by the toolkit";
        TearDown();
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, ReaderHoldsAWindow, ::testing::ValuesIn(testing_support::databaseEngines()),
                         [](const auto &info) { return info.param.toStdString(); });
