#include "platform/dataview/view_editor.h"

#include "platform/dataview/format.h"
#include "platform/dataview/painter_layout.h"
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
    // The editor writes in the font the painter uses for the object, so what is edited reads as
    // what was shown.
    const ViewDef &def = m_store.definition();
    widget->setFont(objectFont(objectDef().attrs, ViewGeometry(def, 0, 0), &m_store, m_store.getRow()));
    if (keyFilter)
        widget->installEventFilter(keyFilter);
    // Tab reaches the view, which hands its focus on to the editor of its current item: the
    // editors themselves take the focus only from a click, or the window's tab order would pass
    // through them wherever Qt put them in its focus chain.
    for (QWidget *w : widget->findChildren<QWidget *>())
        if (w->focusPolicy() & Qt::TabFocus)
            w->setFocusPolicy(Qt::ClickFocus);
    if (widget->focusPolicy() & Qt::TabFocus)
        widget->setFocusPolicy(Qt::ClickFocus);
}

void ItemEditor::coverPainting()
{
    // What the painter drew of the item lies beneath: hide it, or the two sets of captions mix.
    QColor back = m_widget->parentWidget() ? m_widget->parentWidget()->palette().color(QPalette::Base) : QColor(Qt::white);
    QColor viewColor;
    if (rowColor(m_store, m_store.definition().attrs, QStringLiteral("color"), 0, &viewColor) && viewColor.alpha() > 0)
        back = viewColor;
    QPalette palette = m_widget->palette();
    palette.setColor(QPalette::Window, back);
    m_widget->setPalette(palette);
    m_widget->setAutoFillBackground(true);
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
