#include "platform/dataview/view_accessible.h"

#include "platform/dataview/painter_layout.h"
#include "platform/dataview/view.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QHash>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>

#include <utility>

namespace platform::dataview {

namespace {

QString cleanCaption(QString text)
{
    text = text.trimmed();
    if (text.endsWith(QStringLiteral("：")) || text.endsWith(QLatin1Char(':')))
        text.chop(1);
    // Blanks between two Chinese characters only spread the label over its box.
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isSpace() && !out.isEmpty() && out.back().unicode() >= 0x2e80) {
            qsizetype j = i;
            while (j < text.size() && text.at(j).isSpace())
                ++j;
            if (j < text.size() && text.at(j).unicode() >= 0x2e80) {
                i = j - 1;
                continue;
            }
        }
        out.append(c);
    }
    return out.trimmed();
}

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

QAccessible::Role roleOf(const ColumnDef &c)
{
    switch (c.editStyle()) {
    case EditStyle::DropDownList:
    case EditStyle::DropDownView:
        return QAccessible::ComboBox;
    case EditStyle::CheckBox:
        return QAccessible::CheckBox;
    case EditStyle::RadioButtons:
        return QAccessible::RadioButton;
    default:
        return QAccessible::EditableText;
    }
}

class ViewAccessible;

// One field of one row as drawn: no widget of its own, read from the view each time it is asked.
class FieldAccessible : public QAccessibleInterface {
public:
    FieldAccessible(DataView *view, long row, int object) : m_view(view), m_row(row), m_object(object) {}

    bool isValid() const override
    {
        return m_view && m_view->store().hasDefinition() && m_row >= 1 && m_row <= m_view->store().rowCount()
            && m_object < m_view->store().definition().objects.size();
    }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_view.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        const ObjectDef &o = def().objects[m_object];
        switch (t) {
        case QAccessible::Name:
            return accessibleCaption(*m_view, o.column + 1);
        case QAccessible::Value:
            if (roleOf(column()) == QAccessible::CheckBox)
                return {};
            return columnDisplayText(m_view->store(), o, m_row);
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString &) override {}

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect r = m_view->objectRect(def().objects[m_object].name, m_row);
        return r.isEmpty() ? QRect() : QRect(m_view->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return isValid() ? roleOf(column()) : QAccessible::NoRole; }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        const ObjectDef &o = def().objects[m_object];
        const bool editable = m_view->isEnabled() && !m_view->isReadOnly() && o.attrs.integer(QStringLiteral("tabsequence")) > 0
            && !column().attrs.flag(QStringLiteral("edit.displayonly"));
        s.readOnly = !editable;
        s.focusable = editable;
        s.editable = editable && role() == QAccessible::EditableText;
        s.invisible = !m_view->isVisible() || rect().isEmpty();
        const bool current = m_view->getRow() == m_row && m_view->getColumn() == o.column + 1;
        s.focused = current && m_view->editor() && m_view->editor()->hasFocus();
        s.checkable = role() == QAccessible::CheckBox;
        if (s.checkable) {
            const QVariant value = m_view->store().getItem(m_row, o.column + 1);
            s.checked = sameValue(value, column().attrs.get(QStringLiteral("checkbox.on")));
        }
        return s;
    }

private:
    const ViewDef &def() const { return m_view->store().definition(); }
    const ColumnDef &column() const { return def().columns[def().objects[m_object].column]; }

    QPointer<DataView> m_view;
    long m_row;
    int m_object;
};

// The view: its children are its fields in view, row by row, each row's in tab order and then
// the fields that take no tab, in the order they are drawn.
class ViewAccessible : public QAccessibleWidget {
public:
    explicit ViewAccessible(DataView *view)
        : QAccessibleWidget(view, !view->store().hasDefinition() || view->store().definition().layout() == QLatin1String("freeform")
                                      ? QAccessible::Form
                                      : QAccessible::Table)
    {
    }
    ~ViewAccessible() override
    {
        for (const QAccessible::Id id : std::as_const(m_fields))
            QAccessible::deleteAccessibleInterface(id);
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
        for (auto it = m_fields.constBegin(); it != m_fields.constEnd(); ++it) {
            if (QAccessible::accessibleInterface(it.value()) == child)
                return int(items().indexOf(it.key()));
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
    QAccessibleInterface *focusChild() const override
    {
        for (int i = 0; i < childCount(); ++i) {
            QAccessibleInterface *c = child(i);
            if (c && c->state().focused)
                return c;
        }
        return nullptr;
    }

private:
    DataView *view() const { return static_cast<DataView *>(widget()); }

    // The fields in view, worked out again whenever the rows, their values or the scroll
    // position may have changed since the last question.
    const QList<std::pair<long, int>> &items() const
    {
        DataView *v = view();
        const DataStore &store = v->store();
        const QList<qint64> key{store.hasDefinition() ? 1 : 0, qint64(store.revision()), store.rowCount(),
                                v->horizontalScrollBar()->value(), v->verticalScrollBar()->value(),
                                v->viewport()->width(), v->viewport()->height()};
        if (key == m_key)
            return m_items;
        m_key = key;
        m_items.clear();
        if (!store.hasDefinition())
            return m_items;
        const ViewDef &def = store.definition();
        QList<int> order;
        for (int i = 0; i < def.objects.size(); ++i) {
            if (def.objects[i].type() == ObjectKind::Column && def.objects[i].column >= 0)
                order.append(i);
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
                QAccessible::deleteAccessibleInterface(it.value());
                it = m_fields.erase(it);
            } else {
                ++it;
            }
        }
        return m_items;
    }

    mutable QList<qint64> m_key;
    mutable QList<std::pair<long, int>> m_items;
    mutable QHash<std::pair<long, int>, QAccessible::Id> m_fields;
};

// A drop-down the view edits a field with: named by the field's caption, valued by its choice
// (the toolkit's own would give its choice as its name on Linux).
class EditorComboAccessible : public QAccessibleWidget {
public:
    explicit EditorComboAccessible(QComboBox *combo) : QAccessibleWidget(combo, QAccessible::ComboBox)
    {
        addControllingSignal(QStringLiteral("currentIndexChanged(int)"));
    }
    QComboBox *combo() const { return static_cast<QComboBox *>(widget()); }
    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name:
            return combo()->accessibleName();
        case QAccessible::Value:
            return combo()->isEditable() && combo()->lineEdit() ? combo()->lineEdit()->text() : combo()->currentText();
        default:
            return QAccessibleWidget::text(t);
        }
    }
    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    void doAction(const QString &action) override
    {
        if (action == showMenuAction() || action == pressAction())
            combo()->showPopup();
    }
};

QAccessibleInterface *viewAccessibilityFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("platform::dataview::DataView")) {
        if (auto *view = qobject_cast<DataView *>(object))
            return new ViewAccessible(view);
    }
    // Known by where it lies (in a view's viewport), since the toolkit may ask for its interface
    // while the editor is being made, before the view has named it.
    if (className == QLatin1String("QComboBox") && object && object->parent()
        && qobject_cast<DataView *>(object->parent()->parent()))
        return new EditorComboAccessible(static_cast<QComboBox *>(object));
    return nullptr;
}

} // namespace

void installViewAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(viewAccessibilityFactory);
        return true;
    }();
    (void)installed;
}

void nameItemEditor(QWidget *editor, const QString &caption)
{
    editor->setAccessibleName(caption);
}

QString accessibleCaption(const DataView &view, int column)
{
    const DataStore &store = view.store();
    if (!store.hasDefinition() || column < 1 || column > store.columnCount())
        return {};
    const QString name = store.columnName(column);
    const QString given = view.columnCaption(column);
    if (given != name)
        return cleanCaption(given);
    const ViewDef &def = store.definition();
    const ColumnDef &c = def.columns[column - 1];
    if (c.field >= 0 && c.field < def.objects.size()) {
        const QString beside = cleanCaption(labelBeside(def, def.objects[c.field]));
        if (!beside.isEmpty())
            return beside;
    }
    return name;
}

} // namespace platform::dataview
