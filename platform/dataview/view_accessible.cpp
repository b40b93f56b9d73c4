#include "platform/dataview/view_accessible.h"

#include "platform/dataview/format.h"
#include "platform/dataview/format_detail.h"
#include "platform/dataview/painter.h"
#include "platform/dataview/painter_layout.h"
#include "platform/dataview/view.h"
#include "platform/dataview/view_editor.h"
#include "platform/ui/announcement.h"
#include "platform/ui/controls.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHash>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QValidator>
#include <QWindow>

#include <algorithm>
#include <memory>
#include <utility>

namespace platform::dataview {

namespace {

// The text object drawn to the left of a field on its line, nearest first, when no other column
// lies between them.
QString labelBeside(const ViewDef &def, const ObjectDef &field)
{
    const QString band = field.attrs.get(QStringLiteral("band"), QStringLiteral("detail")).toLower();
    const double x = field.attrs.number(QStringLiteral("x"));
    const double top = field.attrs.number(QStringLiteral("y"));
    const double bottom = top + field.attrs.number(QStringLiteral("height"));
    auto onLine = [&](const ObjectDef &o) {
        if (o.attrs.get(QStringLiteral("band"), QStringLiteral("detail")).toLower() != band)
            return false;
        const double oTop = o.attrs.number(QStringLiteral("y"));
        const double oBottom = oTop + o.attrs.number(QStringLiteral("height"));
        return oTop < bottom && oBottom > top;
    };
    auto rightEdge = [](const ObjectDef &o) { return o.attrs.number(QStringLiteral("x")) + o.attrs.number(QStringLiteral("width")); };
    const ObjectDef *label = nullptr;
    for (const ObjectDef &o : def.objects) {
        if (o.type() != ObjectKind::Text || !onLine(o) || rightEdge(o) > x + 8)
            continue;
        if (o.attrs.get(QStringLiteral("text")).trimmed().isEmpty())
            continue;
        if (!label || rightEdge(o) > rightEdge(*label))
            label = &o;
    }
    if (!label)
        return {};
    for (const ObjectDef &o : def.objects) {
        if (&o != &field && o.type() == ObjectKind::Column && onLine(o) && o.attrs.number(QStringLiteral("x")) >= rightEdge(*label) - 8
            && rightEdge(o) <= x + 8)
            return {};
    }
    return label->attrs.get(QStringLiteral("text"));
}

// Where the view's editor remembers the field it edits.
const char kEditedRow[] = "dataview.editedRow";
const char kEditedObject[] = "dataview.editedObject";

bool isDropDown(const ColumnDef &c)
{
    return c.editStyle() == EditStyle::DropDownList || c.editStyle() == EditStyle::DropDownView;
}

QAccessible::Role roleOf(const ViewDef &def, const ObjectDef &o)
{
    if (o.type() != ObjectKind::Column)
        return QAccessible::StaticText;
    // A grid's columns are a table's cells, read as a table's are (their column's header, then
    // what they hold); what is typed into one is its editor's.
    const bool cell = columnsAcross(def).contains(int(&o - def.objects.data()));
    switch (def.columns[o.column].editStyle()) {
    case EditStyle::DropDownList:
    case EditStyle::DropDownView:
        return cell ? QAccessible::Cell : QAccessible::ComboBox;
    case EditStyle::CheckBox:
        return QAccessible::CheckBox;
    case EditStyle::RadioButtons:
        return QAccessible::RadioButton;
    default:
        return cell ? QAccessible::Cell : QAccessible::EditableText;
    }
}

// The object of a grid's current cell: the current column's, else the grid's first column; -1
// for a view that is no grid.
int currentCellObject(const DataView &view)
{
    if (!view.store().hasDefinition())
        return -1;
    const ViewDef &def = view.store().definition();
    const QList<int> across = columnsAcross(def);
    for (const int object : across)
        if (def.objects[object].column == view.getColumn() - 1)
            return object;
    return across.isEmpty() ? -1 : across.first();
}

// Whether the view has the keyboard's focus itself, with no editor to hand it to: the person is
// on its current cell.
bool keepsFocus(const DataView &view)
{
    return !view.editor() && QApplication::focusWidget() == &view;
}

// The name of an object the view offers: a column's caption, else the caption the window gave
// the object, else the label beside it, else its name.
QString objectCaption(const DataView &view, int object)
{
    const ViewDef &def = view.store().definition();
    const ObjectDef &o = def.objects[object];
    if (o.type() == ObjectKind::Column)
        return accessibleCaption(view, o.column + 1);
    if (const QString given = view.givenCaption(o.name); !given.isEmpty())
        return ui::spokenCaption(given);
    // A caption drawn on the form is named by what it says.
    if (o.type() == ObjectKind::Text) {
        if (const QString own = ui::spokenCaption(o.attrs.get(QStringLiteral("text"))); !own.isEmpty())
            return own;
    }
    const QString beside = ui::spokenCaption(labelBeside(def, o));
    return beside.isEmpty() ? o.name : beside;
}

// What a caption says, for matching it to a field's name: its letters, digits and signs (￥),
// without the blanks and punctuation that lay it out on the paper.
QString captionWords(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (c.isLetterOrNumber() || c.isSymbol())
            out.append(c);
    }
    return out;
}

// The drawn caption of a field the view offers (`fields`, objects by index): of the texts on the
// field's line with no other field between them and it, the nearest, on either side, whose words
// are in the field's name. That is the label drawn before a field ("已 预 收"), or the unit
// written after a box of an amount in words ("万"); -1 when none is.
int captionObject(const DataView &view, int object, const QList<int> &fields)
{
    const ViewDef &def = view.store().definition();
    const ObjectDef &field = def.objects[object];
    const QString name = captionWords(objectCaption(view, object));
    if (name.isEmpty())
        return -1;
    auto left = [](const ObjectDef &o) { return o.attrs.number(QStringLiteral("x")); };
    auto right = [](const ObjectDef &o) { return o.attrs.number(QStringLiteral("x")) + o.attrs.number(QStringLiteral("width")); };
    auto top = [](const ObjectDef &o) { return o.attrs.number(QStringLiteral("y")); };
    auto bottom = [](const ObjectDef &o) { return o.attrs.number(QStringLiteral("y")) + o.attrs.number(QStringLiteral("height")); };
    auto onLine = [&](const ObjectDef &o) { return o.band() == field.band() && top(o) < bottom(field) && bottom(o) > top(field); };
    // The room between two objects on a line, and whether another field lies in it.
    auto gap = [&](const ObjectDef &a, const ObjectDef &b) { return std::max(left(b) - right(a), left(a) - right(b)); };
    auto fieldBetween = [&](const ObjectDef &label) {
        const double from = std::min(right(label), right(field));
        const double to = std::max(left(label), left(field));
        for (const int other : fields) {
            const ObjectDef &o = def.objects[other];
            if (other != object && onLine(o) && left(o) >= from - 8 && right(o) <= to + 8)
                return true;
        }
        return false;
    };
    int best = -1;
    for (int i = 0; i < def.objects.size(); ++i) {
        const ObjectDef &o = def.objects[i];
        if (o.type() != ObjectKind::Text || fields.contains(i) || !onLine(o))
            continue;
        const QString words = captionWords(o.attrs.get(QStringLiteral("text")));
        if (words.isEmpty() || !name.contains(words) || fieldBetween(o))
            continue;
        if (best < 0 || gap(o, field) < gap(def.objects[best], field))
            best = i;
    }
    return best;
}

// The part of a text between two offsets; an end of -1 (or past the text) is its end, as readers
// ask for the whole.
QString slice(const QString &all, int startOffset, int endOffset)
{
    if (endOffset < 0 || endOffset > all.size())
        endOffset = int(all.size());
    startOffset = std::clamp(startOffset, 0, endOffset);
    return all.mid(startOffset, endOffset - startOffset);
}

// A text that only shows: read whole or in part, never selected, its characters laid evenly
// over its box (close enough for a reader's magnifier to follow).
class ShownText : public QAccessibleTextInterface {
public:
    virtual QString shownText() const = 0;
    virtual QRect shownArea() const = 0;

    void selection(int, int *startOffset, int *endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override { return slice(shownText(), startOffset, endOffset); }
    int characterCount() const override { return int(shownText().size()); }
    QRect characterRect(int offset) const override
    {
        const int count = characterCount();
        const QRect area = shownArea();
        if (offset < 0 || offset >= count || area.isEmpty())
            return {};
        const int left = area.left() + area.width() * offset / count;
        const int right = area.left() + area.width() * (offset + 1) / count;
        return QRect(left, area.top(), std::max(1, right - left), area.height());
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        const int count = characterCount();
        const QRect area = shownArea();
        if (count == 0 || !area.contains(point))
            return -1;
        return std::min(count - 1, (point.x() - area.left()) * count / std::max(1, area.width()));
    }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int *startOffset, int *endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }
};

// What a drop-down offers a reader of its entries: a field's, as its list would show them when
// opened, or its editor's, as the editor holds them.
class EntrySource {
public:
    virtual int entryCount() const = 0;
    virtual QString entryText(int index) const = 0;
    virtual bool entryChosen(int index) const = 0;
    // The editor's entries are where the person is: the chosen one takes the screen reader's focus
    // while the drop-down has the keyboard's. A field's are only offered, hidden and read-only.
    virtual bool entriesEdited() const { return false; }
    virtual bool hasKeyboard() const { return false; }

protected:
    ~EntrySource() = default;
};

// The entries of a drop-down, each named by its text, the chosen one selected; asked of their
// source each time. The list belongs to its owner (a field, an editor), which is its source too
// and lets go of it, its entries with it, before it goes itself or when the list is read again:
// the owner is there whenever the list is.
class EntriesAccessible : public QAccessibleInterface {
public:
    EntriesAccessible(QAccessibleInterface *owner, const EntrySource *source) : m_owner(owner), m_source(source) {}
    ~EntriesAccessible() override { forgetItems(0); }

    const EntrySource *source() const { return m_source; }
    bool isValid() const override { return m_owner->isValid(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_owner->window(); }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override { return m_owner; }
    QAccessibleInterface *child(int index) const override;
    int childCount() const override { return isValid() ? m_source->entryCount() : 0; }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        for (qsizetype i = 0; i < m_items.size() && i < childCount(); ++i)
            if (QAccessible::accessibleInterface(m_items.at(i)) == child)
                return int(i);
        return -1;
    }
    QString text(QAccessible::Text t) const override { return t == QAccessible::Name ? m_owner->text(QAccessible::Name) : QString(); }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override { return {}; }
    QAccessible::Role role() const override { return QAccessible::List; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.invisible = true;
        s.readOnly = true;
        return s;
    }

private:
    void forgetItems(qsizetype from) const
    {
        while (m_items.size() > from)
            QAccessible::deleteAccessibleInterface(m_items.takeLast());
    }

    QAccessibleInterface *m_owner;
    const EntrySource *m_source;
    mutable QList<QAccessible::Id> m_items;
};

// An entry of a drop-down's list, by its place in it. The list lets go of it before it goes itself.
class EntryAccessible : public QAccessibleInterface {
public:
    EntryAccessible(const EntriesAccessible *list, int index) : m_list(list), m_index(index) {}

    bool isValid() const override { return m_list->isValid() && m_index < m_list->childCount(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_list->window(); }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override { return const_cast<EntriesAccessible *>(m_list); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name && isValid() ? m_list->source()->entryText(m_index) : QString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    // An editor's entries lie where the drop-down is.
    QRect rect() const override { return isValid() && m_list->source()->entriesEdited() ? m_list->parent()->rect() : QRect(); }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        const EntrySource *source = m_list->source();
        const bool chosen = source->entryChosen(m_index);
        s.selectable = true;
        s.selected = chosen;
        if (source->entriesEdited()) {
            s.focusable = chosen;
            s.focused = chosen && source->hasKeyboard();
        } else {
            s.invisible = true;
            s.readOnly = true;
        }
        return s;
    }

private:
    const EntriesAccessible *m_list;
    int m_index;
};

QAccessibleInterface *EntriesAccessible::child(int index) const
{
    const int count = childCount();
    if (index < 0 || index >= count)
        return nullptr;
    // Entries that went (a shorter list read again) are forgotten; new ones are made as asked.
    forgetItems(count);
    while (m_items.size() <= index)
        m_items.append(QAccessible::registerAccessibleInterface(new EntryAccessible(this, int(m_items.size()))));
    // One the toolkit let go of (as it empties its cache) is made again.
    if (!QAccessible::accessibleInterface(m_items.at(index)))
        m_items[index] = QAccessible::registerAccessibleInterface(new EntryAccessible(this, index));
    return QAccessible::accessibleInterface(m_items.at(index));
}

// One field of one row as drawn: a column, a computed field or a text the window writes. It has
// no widget of its own and is read from the view each time it is asked, as long as the view
// lives and shows the store it was made for; the view's interface lets go of it when that row's
// place changes (its rows read again, reset, inserted or removed before it) or the definition
// does.
class FieldAccessible : public QAccessibleInterface,
                        public ShownText,
                        public QAccessibleValueInterface,
                        public EntrySource,
                        public QAccessibleTableCellInterface {
public:
    FieldAccessible(DataView *view, long row, int object) : m_view(view), m_store(&view->store()), m_row(row), m_object(object) {}
    ~FieldAccessible() override { forgetEntries(); }

    long row() const { return m_row; }
    int objectIndex() const { return m_object; }
    const ColumnDef *columnDef() const
    {
        const ObjectDef &o = objectDef();
        return o.type() == ObjectKind::Column ? &def().columns[o.column] : nullptr;
    }
    // Whether the field shows that column (by the store's name for it).
    bool showsColumn(const QString &column) const
    {
        const ColumnDef *c = isValid() ? columnDef() : nullptr;
        return c && c->name.compare(column, Qt::CaseInsensitive) == 0;
    }
    // Lets go of the drop-down's entries, made for its list as it was read.
    void forgetEntries()
    {
        if (m_choices)
            QAccessible::deleteAccessibleInterface(std::exchange(m_choices, 0));
    }

    bool isValid() const override
    {
        const DataStore *store = liveStore();
        return store && store->hasDefinition() && m_row >= 1 && m_row <= store->rowCount()
            && m_object < store->definition().objects.size();
    }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        QAccessibleInterface *editor = editorInterface();
        return editor && editor->rect().contains(x, y) ? editor : nullptr;
    }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_view.data()); }

    // A drop-down's entries, then the editor while the field is being edited.
    int childCount() const override { return int(hasChoices()) + int(editorInterface() != nullptr); }
    QAccessibleInterface *child(int index) const override
    {
        if (hasChoices()) {
            if (index == 0)
                return entryList();
            --index;
        }
        return index == 0 ? editorInterface() : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        for (int i = 0; i < childCount(); ++i)
            if (this->child(i) == child)
                return i;
        return -1;
    }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        switch (t) {
        case QAccessible::Name:
            // A table's cell is named by what it holds, its column by its header.
            return role() == QAccessible::Cell ? shownText() : objectCaption(*m_view, m_object);
        case QAccessible::Value:
            return role() == QAccessible::CheckBox ? QString() : shownText();
        case QAccessible::Description:
            // What the tooltip says: the whole of a value drawn cut.
            return cutText(*m_store, m_view->screenOptions(), objectDef().name, m_row);
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString &) override {}

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect r = m_view->objectRect(objectDef().name, m_row);
        return r.isEmpty() ? QRect() : QRect(m_view->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return isValid() ? roleOf(def(), objectDef()) : QAccessible::NoRole; }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        const ObjectDef &o = objectDef();
        const ColumnDef *c = columnDef();
        const bool editable = c && m_view->isEnabled() && !m_view->isReadOnly() && o.attrs.integer(QStringLiteral("tabsequence")) > 0
            && !c->attrs.flag(QStringLiteral("edit.displayonly"));
        s.readOnly = !editable;
        s.focusable = editable;
        s.editable = editable && role() == QAccessible::EditableText;
        if (columnIndex() >= 0) {
            s.focusable = m_view->isEnabled();
            s.focused = keepsFocus(*m_view) && m_row == m_store->getRow() && m_object == currentCellObject(*m_view);
        }
        s.invisible = !m_view->isVisible() || rect().isEmpty();
        s.checkable = role() == QAccessible::CheckBox;
        if (s.checkable)
            s.checked = sameValue(value(), c->attrs.get(QStringLiteral("checkbox.on")));
        return s;
    }

    // A field is labelled by the caption drawn beside it, and that caption labels it.
    QList<std::pair<QAccessibleInterface *, QAccessible::Relation>> relations(QAccessible::Relation match) const override;

    // The focus is in the editor, not in the field drawn beneath it.
    QAccessibleInterface *focusChild() const override
    {
        QAccessibleInterface *editor = editorInterface();
        return editor && editor->state().focused ? editor : nullptr;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (!isValid())
            return nullptr;
        if (type == QAccessible::TextInterface && role() != QAccessible::CheckBox)
            return static_cast<QAccessibleTextInterface *>(this);
        if (type == QAccessible::ValueInterface && isAmount())
            return static_cast<QAccessibleValueInterface *>(this);
        if (type == QAccessible::TableCellInterface && columnIndex() >= 0)
            return static_cast<QAccessibleTableCellInterface *>(this);
        return nullptr;
    }

    // Where a grid's cell lies in its table; its column's header.
    bool isSelected() const override { return false; }
    QList<QAccessibleInterface *> columnHeaderCells() const override;
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return isValid() ? int(columnsAcross(def()).indexOf(m_object)) : -1; }
    int rowIndex() const override { return int(m_row - 1); }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override { return parent(); }

    // What the field shows, as the painter draws it.
    QString shownText() const override
    {
        if (!isValid())
            return {};
        const ObjectDef &o = objectDef();
        switch (o.type()) {
        case ObjectKind::Column:
            return columnDisplayText(*m_store, o, m_row);
        case ObjectKind::Compute:
            return computedDisplayText(*m_store, o, m_row);
        default:
            return rowProperty(*m_store, o.attrs, QStringLiteral("text"), m_row).toString();
        }
    }
    QRect shownArea() const override { return rect(); }

    // The field's value as stored or worked out.
    QVariant value() const
    {
        if (!isValid())
            return {};
        const ObjectDef &o = objectDef();
        if (o.type() == ObjectKind::Compute)
            return computedValue(*m_store, o, m_row);
        if (o.type() == ObjectKind::Column)
            return m_store->getItem(m_row, o.column + 1);
        return {};
    }
    QVariant currentValue() const override
    {
        const QVariant v = value();
        return v.isNull() ? QVariant() : QVariant(v.toDouble());
    }
    // A reader changes amounts as a person does, by typing into the editor.
    void setCurrentValue(const QVariant &) override {}
    QVariant maximumValue() const override { return {}; }
    QVariant minimumValue() const override { return {}; }
    QVariant minimumStepSize() const override { return {}; }

    // A drop-down's entries, the one holding the field's value chosen.
    int entryCount() const override { return int(choices().size()); }
    QString entryText(int index) const override { return choices().value(index).shown; }
    bool entryChosen(int index) const override
    {
        const QList<Choice> list = choices();
        return index >= 0 && index < list.size() && sameValue(value(), generalText(list.at(index).stored));
    }

private:
    // The store the field was made for, while it lives and its view lives and shows it.
    const DataStore *liveStore() const { return m_view && m_store && &m_view->store() == m_store ? m_store.data() : nullptr; }
    const ViewDef &def() const { return m_store->definition(); }
    const ObjectDef &objectDef() const { return def().objects[m_object]; }
    bool isAmount() const
    {
        const ColumnDef *c = columnDef();
        if (c)
            return isNumeric(c->type) && !isDropDown(*c) && c->editStyle() != EditStyle::CheckBox
                && c->editStyle() != EditStyle::RadioButtons;
        return objectDef().type() == ObjectKind::Compute && detail::isNumber(value());
    }
    bool hasChoices() const
    {
        const ColumnDef *c = isValid() ? columnDef() : nullptr;
        return c && isDropDown(*c);
    }
    QAccessibleInterface *entryList() const
    {
        // Made again when the toolkit let go of it (as it empties its cache).
        if (!m_choices || !QAccessible::accessibleInterface(m_choices))
            m_choices = QAccessible::registerAccessibleInterface(new EntriesAccessible(const_cast<FieldAccessible *>(this), this));
        return QAccessible::accessibleInterface(m_choices);
    }
    // The entries of a list the window has read: a reader's question never reads one, since a
    // reading that fails puts up a message, and the window could close under the question while
    // it waits.
    QList<Choice> choices() const
    {
        const ColumnDef *c = hasChoices() ? columnDef() : nullptr;
        return c ? loadedChoices(*m_store, *c) : QList<Choice>();
    }
    QAccessibleInterface *editorInterface() const
    {
        QWidget *editor = isValid() ? m_view->editor() : nullptr;
        if (!editor || editor->property(kEditedRow).toLongLong() != m_row || editor->property(kEditedObject).toInt() != m_object)
            return nullptr;
        return QAccessible::queryAccessibleInterface(editor);
    }

    QPointer<DataView> m_view;
    QPointer<const DataStore> m_store;
    long m_row;
    int m_object;
    mutable QAccessible::Id m_choices = 0;
};

// When the view's interface lets go of what it made for a reader. At once when the store tells
// it what they describe has gone; once the question under way is answered when a question finds
// it out, since the one asking may be what goes (a field asking its view for its place, or for
// its caption, as its rows scrolled away or its store went).
enum class Release { Now, AfterTheQuestion };

void release(QAccessible::Id id, Release when)
{
    if (when == Release::Now)
        QAccessible::deleteAccessibleInterface(id);
    else
        QMetaObject::invokeMethod(qApp, [id] { QAccessible::deleteAccessibleInterface(id); }, Qt::QueuedConnection);
}

// Where a view keeps the fields whose new values are told at once.
const char kAnnounced[] = "dataview.announced";

// Something of a view that a screen reader reads and that has no widget of its own and no
// children: it only shows.
class ViewLeafAccessible : public QAccessibleInterface {
public:
    explicit ViewLeafAccessible(DataView *view) : m_view(view) {}
    bool isValid() const override { return !m_view.isNull(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_view.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override { return {}; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.readOnly = true;
        return s;
    }

protected:
    QPointer<DataView> m_view;
};

// The header of a grid's column, named by the column's caption. The view's header band draws it;
// a reader finds it through the cells of its column. Made for the store the view shows, and let
// go of by the view's interface when the definition changes.
class ColumnHeaderAccessible : public ViewLeafAccessible {
public:
    ColumnHeaderAccessible(DataView *view, int object) : ViewLeafAccessible(view), m_store(&view->store()), m_object(object) {}
    bool isValid() const override
    {
        return m_view && m_store && &m_view->store() == m_store && m_store->hasDefinition()
            && m_object < m_store->definition().objects.size();
    }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name && isValid() ? objectCaption(*m_view, m_object) : QString();
    }
    QAccessible::Role role() const override { return QAccessible::ColumnHeader; }

private:
    QPointer<const DataStore> m_store;
    int m_object;
};

// The view: its children are its fields in view, row by row, each row's in tab order and then
// the fields that take no tab, in the order they are drawn. The fields that only show (the
// computed ones and the texts the window writes) report their changes as they show them.
// What it makes for a reader (fields, cells, headers) it registers with the toolkit, and
// lets go of as soon as what they describe goes: a row's fields when the row's place changes,
// everything when the definition or the store changes, and everything with the view itself.
void renewLater(DataView *view);

class ViewAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit ViewAccessible(DataView *view) : QAccessibleWidget(view, QAccessible::Form), m_kind(kind()) { watch(); }
    ~ViewAccessible() override { forgetAll(Release::Now); }

    // A form, or a table of rows: as the definition it shows now lays it out.
    QAccessible::Role role() const override
    {
        const DataStore &store = view()->store();
        return !store.hasDefinition() || store.definition().layout() == QLatin1String("freeform") ? QAccessible::Form
                                                                                                   : QAccessible::Table;
    }
    int childCount() const override { return int(items().size()); }
    QAccessibleInterface *child(int index) const override
    {
        const QList<std::pair<long, int>> &list = items();
        if (index < 0 || index >= list.size())
            return nullptr;
        const auto key = list.at(index);
        if (const auto found = m_fields.constFind(key); found != m_fields.constEnd())
            return QAccessible::accessibleInterface(*found);
        auto *field = new FieldAccessible(view(), key.first, key.second);
        m_fields.insert(key, QAccessible::registerAccessibleInterface(field));
        return field;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Worked out before the fields are looked through: working it out may let go of some.
        const QList<std::pair<long, int>> &inView = items();
        for (auto it = m_fields.constBegin(); it != m_fields.constEnd(); ++it) {
            if (QAccessible::accessibleInterface(it.value()) == child)
                return int(inView.indexOf(it.key()));
        }
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        for (int i = 0; i < childCount(); ++i) {
            QAccessibleInterface *c = child(i);
            if (c && c->rect().contains(x, y))
                return c;
        }
        return nullptr;
    }
    // The field whose editor has the focus; a grid's current cell while the grid keeps it.
    QAccessibleInterface *focusChild() const override
    {
        if (keepsFocus(*view()))
            return currentCell();
        for (int i = 0; i < childCount(); ++i) {
            QAccessibleInterface *c = child(i);
            if (c && c->focusChild())
                return c;
        }
        return nullptr;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableInterface && !columns().isEmpty())
            return static_cast<QAccessibleTableInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // A grid as a table: a row for each row of the view, a column for each of its columns across.
    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QAccessibleInterface *cellAt(int row, int column) const override;
    int selectedCellCount() const override { return 0; }
    QList<QAccessibleInterface *> selectedCells() const override { return {}; }
    QString columnDescription(int column) const override
    {
        QAccessibleInterface *h = header(int(columns().value(column, -1)));
        return h ? h->text(QAccessible::Name) : QString();
    }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    int columnCount() const override { return int(columns().size()); }
    int rowCount() const override { return int(view()->store().rowCount()); }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent *) override {}

    // The header of a grid's column (an object of the view); null for an object that is none.
    QAccessibleInterface *header(int object) const
    {
        if (object < 0 || !columns().contains(object))
            return nullptr;
        // Made for the store shown now, whose changes let go of it.
        watch();
        auto found = m_headers.constFind(object);
        if (found == m_headers.constEnd())
            found = m_headers.insert(object, QAccessible::registerAccessibleInterface(new ColumnHeaderAccessible(view(), object)));
        return QAccessible::accessibleInterface(*found);
    }
    // The grid's current cell; null for a view that is no grid, or has no rows.
    QAccessibleInterface *currentCell() const
    {
        const int column = int(columns().indexOf(currentCellObject(*view())));
        return column < 0 ? nullptr : cellAt(int(view()->store().getRow()) - 1, column);
    }

    // The field of a row and object, when it is in view.
    QAccessibleInterface *field(long row, int object) const
    {
        const qsizetype index = items().indexOf(std::pair{row, object});
        return index < 0 ? nullptr : child(int(index));
    }
    // The caption drawn for a field, and the field a caption labels (objects by index); -1 for
    // none.
    int captionOf(int object) const
    {
        items();
        return m_captionOf.value(object, -1);
    }
    int captionedBy(int caption) const
    {
        items();
        return m_captioned.value(caption, -1);
    }

private:
    DataView *view() const { return static_cast<DataView *>(widget()); }
    // What a reader takes the view for: its role, and whether it is a table.
    std::pair<QAccessible::Role, bool> kind() const { return {role(), !columns().isEmpty()}; }
    // A grid's columns across; none for a view the window keeps hidden, which is no table a
    // reader could meet (its headers would be its columns' internal names).
    QList<int> columns() const
    {
        return view()->store().hasDefinition() && !view()->isHidden() ? columnsAcross(view()->store().definition()) : QList<int>();
    }
    void forgetCellsOutOfView() const
    {
        for (const QAccessible::Id id : std::as_const(m_outOfView))
            release(id, Release::AfterTheQuestion);
        m_outOfView.clear();
    }

    // Listens to the store the view shows (again, when the view shows another one now, after
    // letting go of everything made for the one before).
    void watch() const
    {
        DataStore *store = &view()->store();
        if (m_watcher && m_watched == store)
            return;
        forgetAll(Release::AfterTheQuestion);
        // The connections, and a report on its way, go with the watcher.
        m_watcher = std::make_unique<QObject>();
        m_watched = store;
        m_reportPending = false;
        auto *self = const_cast<ViewAccessible *>(this);
        QObject *watcher = m_watcher.get();
        // A recomputation sets several items one after the other: what shows is compared once
        // they are all set.
        QObject::connect(store, &DataStore::changed, watcher, [self, watcher] {
            if (self->m_reportPending)
                return;
            self->m_reportPending = true;
            QMetaObject::invokeMethod(watcher, [self] { self->reportChanges(); }, Qt::QueuedConnection);
        });
        // A row's fields hold another row, or none, once rows are read again or inserted or
        // removed before it.
        QObject::connect(store, &DataStore::rowsReset, watcher, [self] { self->forgetRows(1, Release::Now); });
        QObject::connect(store, &DataStore::rowsInserted, watcher, [self](long first, long) { self->forgetRows(first, Release::Now); });
        QObject::connect(store, &DataStore::rowsRemoved, watcher, [self](long first, long) { self->forgetRows(first, Release::Now); });
        QObject::connect(store, &DataStore::definitionChanged, watcher, [self] {
            self->forgetAll(Release::Now);
            if (self->kind() != self->m_kind)
                renewLater(self->view());
        });
        // A store shown from elsewhere may go while the view lives (the view goes back to its own).
        QObject::connect(store, &QObject::destroyed, watcher, [self] { self->forgetAll(Release::Now); });
        QObject::connect(store, &DataStore::childChanged, watcher, [self](const QString &column) { self->forgetEntries(column); });
    }
    // Lets go of the fields and cells of rows from `first` on, with their drop-downs' entries.
    void forgetRows(long first, Release when) const
    {
        for (auto *made : {&m_fields, &m_outOfView}) {
            for (auto it = made->begin(); it != made->end();) {
                if (it.key().first >= first) {
                    release(it.value(), when);
                    it = made->erase(it);
                } else {
                    ++it;
                }
            }
        }
        // The fields in view are worked out again at the next question.
        m_key.clear();
        m_items.clear();
    }
    // Lets go of everything made for the store and the definition shown until now.
    void forgetAll(Release when) const
    {
        forgetRows(0, when);
        for (const QAccessible::Id id : std::as_const(m_headers))
            release(id, when);
        m_headers.clear();
        m_captionsOf = nullptr;
    }
    // Lets go of the entries of the drop-downs of a column whose list was read again.
    void forgetEntries(const QString &column) const
    {
        for (const auto *made : {&m_fields, &m_outOfView})
            for (const QAccessible::Id id : *made)
                if (auto *field = static_cast<FieldAccessible *>(QAccessible::accessibleInterface(id)); field && field->showsColumn(column))
                    field->forgetEntries();
    }

    void reportChanges()
    {
        m_reportPending = false;
        DataView *v = view();
        if (!v || !v->store().hasDefinition())
            return;
        const ViewDef &def = v->store().definition();
        const QStringList announced = v->property(kAnnounced).toStringList();
        QHash<std::pair<long, int>, QString> shown;
        for (int i = 0; i < childCount(); ++i) {
            auto *field = static_cast<FieldAccessible *>(child(i));
            if (!field || def.objects[field->objectIndex()].type() == ObjectKind::Column)
                continue;
            const std::pair<long, int> key{field->row(), field->objectIndex()};
            const QString text = field->shownText();
            shown.insert(key, text);
            const auto before = m_shown.constFind(key);
            if (before == m_shown.constEnd() || *before == text || !QAccessible::isActive())
                continue;
            if (field->valueInterface()) {
                QAccessibleValueChangeEvent changed(field, field->currentValue());
                QAccessible::updateAccessibility(&changed);
            }
            QAccessibleTextUpdateEvent updated(field, 0, *before, text);
            QAccessible::updateAccessibility(&updated);
            // Told wherever the focus is; the notification is not among the view's fields,
            // which read the value as well.
            if (announced.contains(def.objects[field->objectIndex()].name))
                ui::announce(v, field->text(QAccessible::Name) + QLatin1Char(' ') + text);
        }
        m_shown = shown;
    }

    // What a reader is offered of a view: its columns, its computed fields and the texts the
    // window captioned, those of the detail band once per row.
    static bool offered(const DataView &v, const ObjectDef &o)
    {
        switch (o.type()) {
        case ObjectKind::Column:
            return o.column >= 0;
        case ObjectKind::Compute:
            return o.band() == BandKind::Detail;
        case ObjectKind::Text:
            return o.band() == BandKind::Detail && !v.givenCaption(o.name).isEmpty();
        default:
            return false;
        }
    }

    // The fields in view, worked out again whenever the rows, their values or the scroll
    // position may have changed since the last question.
    const QList<std::pair<long, int>> &items() const
    {
        DataView *v = view();
        watch();
        const DataStore &store = v->store();
        // A view the window keeps hidden (a list it reads from, a form it prints) has no fields
        // to offer: a reader walking the window would meet them under internal names.
        const QList<qint64> key{store.hasDefinition() && !v->isHidden() ? 1 : 0, qint64(store.revision()), store.rowCount(),
                                v->horizontalScrollBar()->value(), v->verticalScrollBar()->value(),
                                v->viewport()->width(), v->viewport()->height()};
        if (key == m_key)
            return m_items;
        m_key = key;
        m_items.clear();
        forgetCellsOutOfView();
        if (!store.hasDefinition() || v->isHidden()) {
            for (const QAccessible::Id id : std::as_const(m_fields))
                release(id, Release::AfterTheQuestion);
            m_fields.clear();
            return m_items;
        }
        const ViewDef &def = store.definition();
        QList<int> order;
        for (int i = 0; i < def.objects.size(); ++i) {
            if (offered(*v, def.objects[i]))
                order.append(i);
        }
        // The captions drawn beside the fields are offered too, each telling which field it
        // labels: a reader's review of the screen reads "已预收 100" and not a bare figure.
        // Worked out again only when the fields or their names may have changed.
        const QList<int> fields = order;
        if (&def != m_captionsOf || fields != m_captionFields || v->givenCaptions() != m_captionNames) {
            m_captionsOf = &def;
            m_captionFields = fields;
            m_captionNames = v->givenCaptions();
            m_captionOf.clear();
            m_captioned.clear();
            for (const int i : fields) {
                const int caption = captionObject(*v, i, fields);
                if (caption < 0 || m_captioned.contains(caption))
                    continue;
                m_captionOf.insert(i, caption);
                m_captioned.insert(caption, i);
            }
        }
        for (const int i : fields) {
            if (const auto caption = m_captionOf.constFind(i); caption != m_captionOf.constEnd())
                order.append(*caption);
        }
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            const int ta = def.objects[a].attrs.integer(QStringLiteral("tabsequence"));
            const int tb = def.objects[b].attrs.integer(QStringLiteral("tabsequence"));
            return (ta > 0 && tb > 0) ? ta < tb : (ta > 0 && tb <= 0);
        });
        const long first = v->firstVisibleRow();
        const long last = v->lastVisibleRow();
        const ViewGeometry g(store, 0, 0);
        for (long row = first; row >= 1 && row <= last; ++row) {
            for (const int i : order) {
                // An n-up line shows several rows: each in the objects of its own copy.
                const int copy = g.objectCopy(def.objects[i]);
                if (copy != 0 && copy != g.copyOf(row))
                    continue;
                if (rowVisible(store, def.objects[i], row) && !v->objectRect(def.objects[i].name, row).isEmpty())
                    m_items.append({row, i});
            }
        }
        // Fields of rows no longer in view are forgotten.
        for (auto it = m_fields.begin(); it != m_fields.end();) {
            if (!m_items.contains(it.key())) {
                release(it.value(), Release::AfterTheQuestion);
                it = m_fields.erase(it);
            } else {
                ++it;
            }
        }
        return m_items;
    }

    mutable QList<qint64> m_key;
    mutable QList<std::pair<long, int>> m_items;
    mutable QHash<int, int> m_captionOf, m_captioned;
    // What the captions were worked out for: the definition, its fields offered and the names
    // the window gave.
    mutable const ViewDef *m_captionsOf = nullptr;
    mutable QList<int> m_captionFields;
    mutable QHash<QString, QString> m_captionNames;
    mutable QHash<std::pair<long, int>, QAccessible::Id> m_fields;
    // Cells a reader asked the table for that are not in view (a column's header is found through
    // the first row's cell), forgotten with the fields in view.
    mutable QHash<std::pair<long, int>, QAccessible::Id> m_outOfView;
    mutable QHash<int, QAccessible::Id> m_headers;
    QHash<std::pair<long, int>, QString> m_shown;
    // The store listened to, and what its connections go with.
    mutable QPointer<DataStore> m_watched;
    mutable std::unique_ptr<QObject> m_watcher;
    mutable bool m_reportPending = false;
    // What the view was when this was made.
    const std::pair<QAccessible::Role, bool> m_kind;
};


QList<std::pair<QAccessibleInterface *, QAccessible::Relation>> FieldAccessible::relations(QAccessible::Relation match) const
{
    QList<std::pair<QAccessibleInterface *, QAccessible::Relation>> related;
    auto *viewInterface = isValid() ? dynamic_cast<ViewAccessible *>(parent()) : nullptr;
    if (!viewInterface)
        return related;
    if (match & QAccessible::Label) {
        if (const int caption = viewInterface->captionOf(m_object); caption >= 0)
            if (QAccessibleInterface *label = viewInterface->field(m_row, caption))
                related.append({label, QAccessible::Label});
    }
    if (match & QAccessible::Labelled) {
        if (const int labelled = viewInterface->captionedBy(m_object); labelled >= 0)
            if (QAccessibleInterface *field = viewInterface->field(m_row, labelled))
                related.append({field, QAccessible::Labelled});
    }
    return related;
}

QAccessibleInterface *ViewAccessible::cellAt(int row, int column) const
{
    const QList<int> across = columns();
    if (row < 0 || row >= rowCount() || column < 0 || column >= across.size())
        return nullptr;
    const std::pair<long, int> key{long(row) + 1, across.at(column)};
    if (QAccessibleInterface *inView = field(key.first, key.second))
        return inView;
    auto found = m_outOfView.constFind(key);
    if (found == m_outOfView.constEnd()) {
        // A reader walking a long list cell by cell keeps only the last of them.
        if (m_outOfView.size() >= 64)
            forgetCellsOutOfView();
        found = m_outOfView.insert(key, QAccessible::registerAccessibleInterface(new FieldAccessible(view(), key.first, key.second)));
    }
    return QAccessible::accessibleInterface(*found);
}

QList<QAccessibleInterface *> FieldAccessible::columnHeaderCells() const
{
    auto *viewInterface = isValid() ? dynamic_cast<ViewAccessible *>(parent()) : nullptr;
    QAccessibleInterface *h = viewInterface ? viewInterface->header(m_object) : nullptr;
    return h ? QList<QAccessibleInterface *>{h} : QList<QAccessibleInterface *>();
}

// The current cell of a grid, for a reader to be told the person is on it.
QAccessibleInterface *currentCellOf(DataView &view)
{
    auto *viewInterface = dynamic_cast<ViewAccessible *>(QAccessible::queryAccessibleInterface(&view));
    return viewInterface ? viewInterface->currentCell() : nullptr;
}

// The field an editor of a view edits, for the editor to sit under; null when the editor is not
// (or no longer) a view's.
QAccessibleInterface *editedField(const QWidget *editor)
{
    const QWidget *viewport = editor->parentWidget();
    auto *view = viewport ? qobject_cast<DataView *>(viewport->parentWidget()) : nullptr;
    if (!view || view->editor() != editor)
        return nullptr;
    auto *viewInterface = dynamic_cast<ViewAccessible *>(QAccessible::queryAccessibleInterface(view));
    return viewInterface ? viewInterface->field(editor->property(kEditedRow).toLongLong(), editor->property(kEditedObject).toInt())
                         : nullptr;
}

// An editor of a view, as a reader finds it: under the field it edits.
class EditorAccessible : public QAccessibleWidget {
public:
    using QAccessibleWidget::QAccessibleWidget;
    QAccessibleInterface *parent() const override
    {
        if (QAccessibleInterface *field = editedField(widget()))
            return field;
        return QAccessibleWidget::parent();
    }
    // Labelled, as the field it edits, by the caption drawn beside it.
    QList<std::pair<QAccessibleInterface *, QAccessible::Relation>> relations(QAccessible::Relation match) const override
    {
        if (QAccessibleInterface *field = editedField(widget()))
            return field->relations(match);
        return QAccessibleWidget::relations(match);
    }
};

// A typed field's editor: its text read, selected and changed as a person would, through the
// line's own checks.
class EditorLineAccessible : public EditorAccessible, public QAccessibleTextInterface, public QAccessibleEditableTextInterface {
public:
    explicit EditorLineAccessible(QLineEdit *line) : EditorAccessible(line, QAccessible::EditableText) {}
    QLineEdit *line() const { return static_cast<QLineEdit *>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name:
            return line()->accessibleName();
        case QAccessible::Value:
            return shown();
        default:
            return EditorAccessible::text(t);
        }
    }
    void setText(QAccessible::Text t, const QString &text) override
    {
        if (t != QAccessible::Value || line()->isReadOnly())
            return;
        QString candidate = text;
        int pos = 0;
        if (line()->validator() && line()->validator()->validate(candidate, pos) != QValidator::Acceptable)
            return;
        line()->setText(candidate);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = EditorAccessible::state();
        s.editable = !line()->isReadOnly();
        s.readOnly = line()->isReadOnly();
        s.selectableText = true;
        s.passwordEdit = line()->echoMode() != QLineEdit::Normal;
        return s;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return EditorAccessible::interface_cast(type);
    }

    void selection(int index, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (index == 0 && line()->hasSelectedText()) {
            *startOffset = line()->selectionStart();
            *endOffset = *startOffset + int(line()->selectedText().size());
        }
    }
    int selectionCount() const override { return line()->hasSelectedText() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int) override { line()->deselect(); }
    void setSelection(int, int startOffset, int endOffset) override { line()->setSelection(startOffset, endOffset - startOffset); }
    int cursorPosition() const override { return line()->cursorPosition(); }
    void setCursorPosition(int position) override { line()->setCursorPosition(position); }
    QString text(int startOffset, int endOffset) const override { return slice(shown(), startOffset, endOffset); }
    int characterCount() const override { return int(shown().size()); }
    QRect characterRect(int offset) const override
    {
        const QString all = shown();
        if (offset < 0 || offset >= all.size())
            return {};
        const QFontMetrics metrics(line()->font());
        const QRect area = line()->contentsRect().marginsRemoved(line()->textMargins());
        const int left = area.left() + metrics.horizontalAdvance(all.left(offset));
        const QRect r(left, area.top(), std::max(1, metrics.horizontalAdvance(all.at(offset))), area.height());
        return QRect(line()->mapToGlobal(r.topLeft()), r.size());
    }
    int offsetAtPoint(const QPoint &point) const override { return line()->cursorPositionAt(line()->mapFromGlobal(point)); }
    void scrollToSubstring(int startIndex, int) override { line()->setCursorPosition(startIndex); }
    QString attributes(int, int *startOffset, int *endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

    void deleteText(int startOffset, int endOffset) override { replaceText(startOffset, endOffset, QString()); }
    void insertText(int offset, const QString &text) override { replaceText(offset, offset, text); }
    void replaceText(int startOffset, int endOffset, const QString &text) override
    {
        if (line()->isReadOnly())
            return;
        line()->setSelection(startOffset, endOffset - startOffset);
        // insert() checks the text as typing would; the editor's own refusal rules apply.
        line()->insert(text);
    }

private:
    // A password is read as the stars it shows.
    QString shown() const { return line()->echoMode() == QLineEdit::Normal ? line()->text() : line()->displayText(); }
};

// A drop-down the view edits a field with: named by the field's caption, reading its choice as
// its value and its text (the toolkit's own would give its choice as its name on Linux, and a
// screen reader reads a drop-down's value from its text), its entries in its list. A new choice,
// by an arrow key or a typed letter, takes the screen reader to that entry of the list, which is
// what it speaks; one made in the opened list is heard there, and again as the drop-down takes
// the focus back.
class EditorComboAccessible : public EditorAccessible, public ShownText, public EntrySource {
public:
    explicit EditorComboAccessible(QComboBox *combo);
    ~EditorComboAccessible() override;
    QComboBox *combo() const { return static_cast<QComboBox *>(widget()); }
    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name:
            return combo()->accessibleName();
        case QAccessible::Value:
            return shownText();
        default:
            return EditorAccessible::text(t);
        }
    }
    QString shownText() const override
    {
        return combo()->isEditable() && combo()->lineEdit() ? combo()->lineEdit()->text() : combo()->currentText();
    }
    QRect shownArea() const override { return rect(); }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return EditorAccessible::interface_cast(type);
    }
    int childCount() const override { return 1; }
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override { return child && child == this->child(0) ? 0 : -1; }
    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    void doAction(const QString &action) override
    {
        if (action == showMenuAction() || action == pressAction())
            combo()->showPopup();
    }

    int entryCount() const override { return combo()->count(); }
    QString entryText(int index) const override { return combo()->itemText(index); }
    bool entryChosen(int index) const override { return combo()->currentIndex() == index; }
    bool entriesEdited() const override { return true; }
    bool hasKeyboard() const override { return combo()->hasFocus(); }

private:
    void chosen(int index);
    void forgetList();

    mutable QAccessible::Id m_list = 0;
    // What the connections to the drop-down go with.
    QObject m_watcher;
};

EditorComboAccessible::EditorComboAccessible(QComboBox *combo) : EditorAccessible(combo, QAccessible::ComboBox)
{
    addControllingSignal(QStringLiteral("currentIndexChanged(int)"));
    QObject::connect(combo, &QComboBox::currentIndexChanged, &m_watcher, [this](int index) { chosen(index); });
    // Entries made for the list as it was filled describe other entries, or none, once it is
    // filled again (its child view's rows read anew).
    QAbstractItemModel *model = combo->model();
    QObject::connect(model, &QAbstractItemModel::rowsInserted, &m_watcher, [this] { forgetList(); });
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, &m_watcher, [this] { forgetList(); });
    QObject::connect(model, &QAbstractItemModel::modelReset, &m_watcher, [this] { forgetList(); });
    QObject::connect(model, &QAbstractItemModel::layoutChanged, &m_watcher, [this] { forgetList(); });
}

EditorComboAccessible::~EditorComboAccessible()
{
    forgetList();
}

void EditorComboAccessible::forgetList()
{
    if (m_list)
        QAccessible::deleteAccessibleInterface(std::exchange(m_list, 0));
}

QAccessibleInterface *EditorComboAccessible::child(int index) const
{
    if (index != 0)
        return nullptr;
    if (!m_list || !QAccessible::accessibleInterface(m_list))
        m_list = QAccessible::registerAccessibleInterface(new EntriesAccessible(const_cast<EditorComboAccessible *>(this), this));
    return QAccessible::accessibleInterface(m_list);
}

void EditorComboAccessible::chosen(int index)
{
    // While the list is open, the list itself reports where the person is in it.
    if (index < 0 || !combo()->hasFocus() || combo()->view()->isVisible() || !QAccessible::isActive())
        return;
    if (QAccessibleInterface *entry = child(0)->child(index)) {
        QAccessibleEvent event(entry, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
}

QAccessibleInterface *viewAccessibilityFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("platform::dataview::DataView")) {
        if (auto *view = qobject_cast<DataView *>(object))
            return new ViewAccessible(view);
    }
    // An editor is known by where it lies (in a view's viewport), since the toolkit may ask for its
    // interface while the editor is being made, before the view has named it. Only the editors'
    // classes are looked at: the toolkit asks for every object, those of other libraries too
    // (a web page's, as it takes the focus).
    if (className != QLatin1String("QComboBox") && className != QLatin1String("QLineEdit"))
        return nullptr;
    if (!object || !object->parent() || !qobject_cast<DataView *>(object->parent()->parent()))
        return nullptr;
    if (className == QLatin1String("QComboBox"))
        return new EditorComboAccessible(static_cast<QComboBox *>(object));
    if (className == QLatin1String("QLineEdit"))
        return new EditorLineAccessible(static_cast<QLineEdit *>(object));
    return nullptr;
}

// A view hands the focus it is given on to the editor of its current field, while the toolkit is
// still giving it: the toolkit's report that the view took the focus then comes after the
// editor's own, and would take a screen reader from the field back to the form. A view reports
// the focus only when it keeps it (it has no editor to hand it to).
// The same, said twice in a row, is said once: a field is not announced again because the
// toolkit confirms a focus it already reported (as it does when the window it is in becomes the
// active one), unless another window had the focus in between.
QPointer<QObject> lastFocused;
QAccessible::Id lastFocusedId = 0;

bool staleFocus(QAccessibleEvent *event)
{
    if (event->type() != QAccessible::Focus)
        return false;
    QObject *object = event->object();
    if (auto *view = qobject_cast<DataView *>(object); view && (view->editor() || QApplication::focusWidget() != view))
        return true;
    // A widget that handed the focus on to one inside it while it was taking it (a sheet's frame
    // to its first control, as Tab comes round) reports after the one that has it.
    QWidget *focused = QApplication::focusWidget();
    if (auto *widget = qobject_cast<QWidget *>(object); widget && event->child() < 0 && focused && focused != widget
        && widget->isAncestorOf(focused))
        return true;
    const QAccessible::Id id = object ? 0 : event->uniqueId();
    if (object ? object == lastFocused : id == lastFocusedId)
        return true;
    lastFocused = object;
    lastFocusedId = id;
    return false;
}

// A view's editor, by where it lies.
bool isViewEditor(const QObject *object)
{
    auto *editor = qobject_cast<const QWidget *>(object);
    return editor && editor->parentWidget() && qobject_cast<DataView *>(editor->parentWidget()->parentWidget());
}

// An editor is filled, selected and shown before it takes the focus, and loses its selection as
// it gives the focus up: what its text does meanwhile is not where the person is. A screen
// reader that heard it would take the editor's caret for the focus arriving in silence, and
// then not announce the focus itself.
bool unfocusedEditorText(QAccessibleEvent *event)
{
    switch (event->type()) {
    case QAccessible::TextCaretMoved:
    case QAccessible::TextSelectionChanged:
    case QAccessible::TextInserted:
    case QAccessible::TextRemoved:
    case QAccessible::TextUpdated:
        break;
    default:
        return false;
    }
    return isViewEditor(event->object()) && !static_cast<QWidget *>(event->object())->hasFocus();
}

// Where an editor's drop-down keeps the choice a reader was last told (its text), and whether a
// new one is to be told.
const char kToldChoice[] = "dataview.toldChoice";
const char kChoicePending[] = "dataview.choicePending";

// Whether a drop-down's new choice is being told (by tellChoice).
bool tellingChoice = false;

// Tells a drop-down editor's choice once what it shows differs from what a reader was told last.
void tellChoice(QComboBox *combo)
{
    combo->setProperty(kChoicePending, false);
    const QVariant told = combo->property(kToldChoice);
    if (!combo->hasFocus() || (told.isValid() && told.toString() == combo->currentText()))
        return;
    combo->setProperty(kToldChoice, combo->currentText());
    tellingChoice = true;
    QAccessibleValueChangeEvent changed(combo, combo->currentText());
    QAccessible::updateAccessibility(&changed);
    tellingChoice = false;
}

// An editor is named and its drop-down filled and set (entry by entry, and again as the list of
// the field reached is read) before and while it takes the focus, and the toolkit tells each step
// as a new name or choice (a drop-down's new value is told as its name and its selection
// changing). A reader hears the editor's name and choice with its focus; after that, a choice is
// told once the steps that set it are done, and only when what the drop-down shows changed.
bool unheardEditorChange(QAccessibleEvent *event)
{
    if (event->type() != QAccessible::NameChanged && event->type() != QAccessible::ValueChanged)
        return false;
    QObject *object = event->object();
    if (!isViewEditor(object))
        return false;
    auto *editor = static_cast<QWidget *>(object);
    if (!editor->hasFocus())
        return true;
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (event->type() != QAccessible::ValueChanged || !combo || tellingChoice)
        return false;
    if (!combo->property(kChoicePending).toBool()) {
        combo->setProperty(kChoicePending, true);
        QMetaObject::invokeMethod(combo, [combo] { tellChoice(combo); }, Qt::QueuedConnection);
    }
    return true;
}

// The choice a drop-down editor shows as its focus is told, which a reader hears with it.
void noteToldChoice(QAccessibleEvent *event)
{
    if (event->type() == QAccessible::Focus && isViewEditor(event->object()))
        if (auto *combo = qobject_cast<QComboBox *>(event->object()))
            combo->setProperty(kToldChoice, combo->currentText());
}

// A field that takes the focus selects its text and places its caret as it takes it, before the
// toolkit reports the focus: a screen reader would take that for the focus arriving in silence,
// and not announce the field when its focus is reported. What a field's caret and selection do is
// told once its focus has been.
bool textBeforeItsFocus(QAccessibleEvent *event)
{
    if (event->type() != QAccessible::TextCaretMoved && event->type() != QAccessible::TextSelectionChanged)
        return false;
    QObject *object = event->object();
    return object && object->isWidgetType() && object == QApplication::focusWidget() && object != lastFocused;
}

// A view that shows a definition of another kind (a form, then a report's table) is another object
// to a screen reader, which keeps what it learnt of an object (its role, its interfaces) for as
// long as the object lives, and would go on reading the table as the form: its interface is let
// go of, and a new one made in its place, each told. Later, not while the old one is at work -
// once for all the changes of one step, or sooner when the view's focus is told first, so that
// the focus is told on the new one only.
const char kRenewing[] = "dataview.renewing";

void renewNow(DataView *view)
{
    view->setProperty(kRenewing, QVariant());
    QAccessibleInterface *old = QAccessible::queryAccessibleInterface(view);
    QAccessibleEvent gone(old, QAccessible::ObjectDestroyed);
    QAccessible::updateAccessibility(&gone);
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(old));
    QAccessibleEvent made(view, QAccessible::ObjectCreated);
    QAccessible::updateAccessibility(&made);
}

void renewLater(DataView *view)
{
    if (view->property(kRenewing).toBool())
        return;
    view->setProperty(kRenewing, true);
    QMetaObject::invokeMethod(view, [view] {
        if (!view->property(kRenewing).toBool())
            return;
        renewNow(view);
        // A reader on the old one is on nothing now: the focus, when the view has it, is told
        // again on the new one (its current cell, for a table).
        if (view->hasFocus() && QAccessible::isActive()) {
            if (lastFocused == view)
                lastFocused = nullptr;
            QAccessibleEvent focus(view, QAccessible::Focus);
            QAccessible::updateAccessibility(&focus);
        }
    }, Qt::QueuedConnection);
}

QAccessible::UpdateHandler nextUpdateHandler = nullptr;

void reportUpdate(QAccessibleEvent *event)
{
    // A grid that keeps the focus itself is where its current cell is: the cell is what takes it,
    // as a table's current cell does.
    if (auto *view = qobject_cast<DataView *>(event->object()); view && event->type() == QAccessible::Focus
                                                              && view->property(kRenewing).toBool())
        renewNow(view);
    if (auto *view = qobject_cast<DataView *>(event->object()); view && event->type() == QAccessible::Focus && keepsFocus(*view)) {
        if (QAccessibleInterface *cell = currentCellOf(*view)) {
            QAccessibleEvent onCell(cell, QAccessible::Focus);
            reportUpdate(&onCell);
            return;
        }
    }
    if (staleFocus(event) || unfocusedEditorText(event) || textBeforeItsFocus(event) || unheardEditorChange(event))
        return;
    noteToldChoice(event);
    if (nextUpdateHandler) {
        nextUpdateHandler(event);
        return;
    }
    // The toolkit reports to the desktop itself when no handler is installed.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(reportUpdate);
}

} // namespace

void installViewAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(viewAccessibilityFactory);
        nextUpdateHandler = QAccessible::installUpdateHandler(reportUpdate);
        QObject::connect(qApp, &QGuiApplication::focusWindowChanged, qApp, [] {
            lastFocused = nullptr;
            lastFocusedId = 0;
        });
        return true;
    }();
    (void)installed;
}

void reportCurrentItem(DataView &view)
{
    if (!QAccessible::isActive())
        return;
    if (QAccessibleInterface *cell = currentCellOf(view)) {
        QAccessibleEvent moved(cell, QAccessible::Focus);
        QAccessible::updateAccessibility(&moved);
    }
}

void reportRefusedEdit(QWidget *editor, const QString &before, const QString &refused)
{
    if (!QAccessible::isActive())
        return;
    const auto [head, tail] = sharedEnds(before, refused);
    const QString inserted = refused.mid(head, refused.size() - head - tail);
    const QString restored = before.mid(head, before.size() - head - tail);
    if (!inserted.isEmpty()) {
        QAccessibleTextRemoveEvent removed(editor, int(head), inserted);
        QAccessible::updateAccessibility(&removed);
    }
    if (!restored.isEmpty()) {
        QAccessibleTextInsertEvent back(editor, int(head), restored);
        QAccessible::updateAccessibility(&back);
    }
}

void announceChanges(DataView &view, const QStringList &objects)
{
    view.setProperty(kAnnounced, objects);
    // Made now, so that it knows what the fields show before the first change.
    if (QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&view))
        iface->childCount();
}

void nameItemEditor(QWidget *editor, long row, int object, const QString &caption)
{
    editor->setAccessibleName(caption);
    editor->setProperty(kEditedRow, qlonglong(row));
    editor->setProperty(kEditedObject, object);
}

QString accessibleCaption(const DataView &view, int column)
{
    const DataStore &store = view.store();
    if (!store.hasDefinition() || column < 1 || column > store.columnCount())
        return {};
    const QString name = store.columnName(column);
    const QString given = view.columnCaption(column);
    if (given != name)
        return ui::spokenCaption(given);
    const ViewDef &def = store.definition();
    const ColumnDef &c = def.columns[column - 1];
    if (c.field >= 0 && c.field < def.objects.size()) {
        const QString beside = ui::spokenCaption(labelBeside(def, def.objects[c.field]));
        if (!beside.isEmpty())
            return beside;
    }
    return name;
}

} // namespace platform::dataview
