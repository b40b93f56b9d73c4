#include "platform/dataview/view_editor.h"

#include "platform/dataview/format.h"
#include "platform/dataview/store.h"

namespace platform::dataview {

std::unique_ptr<ItemEditor> ItemEditor::create(DataStore &store, int object, QWidget *parent, QObject *keyFilter)
{
    const ViewDef &def = store.definition();
    switch (def.columns[def.objects[object].column].editStyle()) {
    case EditStyle::DropDownList:
        return std::make_unique<DropDownListEditor>(store, object, parent, keyFilter);
    case EditStyle::DropDownView:
        return std::make_unique<DropDownViewEditor>(store, object, parent, keyFilter);
    case EditStyle::CheckBox:
        return std::make_unique<CheckBoxEditor>(store, object, parent, keyFilter);
    case EditStyle::RadioButtons:
        return std::make_unique<RadioButtonsEditor>(store, object, parent, keyFilter);
    case EditStyle::Edit:
    case EditStyle::EditMask:
        break;
    }
    return std::make_unique<LineEditor>(store, object, parent, keyFilter);
}

ItemEditor::ItemEditor(DataStore &store, int object) : m_store(store), m_object(object) {}

ItemEditor::~ItemEditor()
{
    delete m_widget.data();
}

void ItemEditor::setWidget(QWidget *widget, QObject *keyFilter)
{
    m_widget = widget;
    if (keyFilter)
        widget->installEventFilter(keyFilter);
}

void ItemEditor::load(const QVariant &value)
{
    m_loading = true;
    setEditorData(value);
    m_loading = false;
}

void ItemEditor::notifyEdited() const
{
    if (!m_loading && edited)
        edited();
}

QString ItemEditor::editText() const
{
    QVariant v;
    QString text;
    value(&v, &text);
    return text;
}

bool ItemEditor::step(int)
{
    return false;
}

void ItemEditor::place(const QRect &box)
{
    m_widget->setGeometry(box);
}

const ObjectDef &ItemEditor::objectDef() const
{
    return m_store.definition().objects[m_object];
}

const ColumnDef &ItemEditor::columnDef() const
{
    return m_store.definition().columns[objectDef().column];
}

int ItemEditor::columnNumber() const
{
    return objectDef().column + 1;
}

bool ItemEditor::convert(const QVariant &in, QVariant *out) const
{
    return m_store.convertForColumn(columnNumber(), in, out);
}

} // namespace platform::dataview
