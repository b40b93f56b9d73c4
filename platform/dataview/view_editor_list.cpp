#include "platform/dataview/view_editor.h"

#include "platform/dataview/format.h"
#include "platform/dataview/painter_layout.h"
#include "platform/dataview/store.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace platform::dataview {

ComboEditor::ComboEditor(DataStore &store, int object, QWidget *parent, QObject *keyFilter)
    : ItemEditor(store, object), m_combo(new QComboBox(parent))
{
    setWidget(m_combo, keyFilter);
}

void ComboEditor::setEditorData(const QVariant &v)
{
    int index = -1;
    for (int i = 0; i < m_combo->count(); ++i)
        if (m_combo->itemData(i) == v || sameValue(v, generalText(m_combo->itemData(i))))
            index = i;
    m_combo->setCurrentIndex(index);
}

bool ComboEditor::value(QVariant *value, QString *text) const
{
    *value = m_combo->currentIndex() >= 0 ? m_combo->currentData() : QVariant();
    *text = generalText(*value);
    return convert(*value, value);
}

namespace {

// The entries of a drop-down column from its code table, or from its child's rows (none without
// a child).
QList<Choice> choicesFrom(const ColumnDef &column, const DataStore *child)
{
    QList<Choice> choices;
    if (column.editStyle() == EditStyle::DropDownList) {
        for (const CodeEntry &e : parseCodeTable(column.attrs.get(QStringLiteral("values"))))
            choices.append({e.shown, e.stored});
    } else if (child) {
        const int dc = child->column(column.attrs.get(QStringLiteral("dddw.datacolumn")));
        const int sc = child->column(column.attrs.get(QStringLiteral("dddw.displaycolumn")));
        for (long r = 1; dc > 0 && sc > 0 && r <= child->rowCount(); ++r)
            choices.append({generalText(child->getItem(r, sc)), child->getItem(r, dc)});
    }
    return choices;
}

} // namespace

QList<Choice> columnChoices(DataStore &store, const ColumnDef &column)
{
    return choicesFrom(column, column.editStyle() == EditStyle::DropDownView ? store.child(column.name) : nullptr);
}

QList<Choice> loadedChoices(const DataStore &store, const ColumnDef &column)
{
    return choicesFrom(column, column.editStyle() == EditStyle::DropDownView ? store.loadedChild(column.name) : nullptr);
}

DropDownListEditor::DropDownListEditor(DataStore &store, int object, QWidget *parent, QObject *keyFilter)
    : ComboEditor(store, object, parent, keyFilter)
{
    for (const Choice &c : columnChoices(m_store, columnDef())) {
        QVariant stored;
        if (!convert(c.stored, &stored))
            stored = c.stored;
        m_combo->addItem(c.shown, stored);
    }
    // Filling picks the first entry; only a person's choice is an edit.
    QObject::connect(m_combo, &QComboBox::currentIndexChanged, m_combo, [this] { notifyEdited(); });
}

DropDownViewEditor::DropDownViewEditor(DataStore &store, int object, QWidget *parent, QObject *keyFilter)
    : ComboEditor(store, object, parent, keyFilter)
{
    fill();
    QObject::connect(m_combo, &QComboBox::currentIndexChanged, m_combo, [this] { notifyEdited(); });
}

void DropDownViewEditor::fill()
{
    for (const Choice &c : columnChoices(m_store, columnDef()))
        m_combo->addItem(c.shown, c.stored);
}

bool DropDownViewEditor::refillChoices()
{
    // Emptying and filling the list moves its choice: that is no person's edit, and the value
    // is loaded again after.
    const QSignalBlocker quiet(m_combo);
    m_combo->clear();
    fill();
    return true;
}

} // namespace platform::dataview
