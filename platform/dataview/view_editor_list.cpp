#include "platform/dataview/view_editor.h"

#include "platform/dataview/format.h"
#include "platform/dataview/painter_layout.h"
#include "platform/dataview/store.h"

#include <QComboBox>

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

DropDownListEditor::DropDownListEditor(DataStore &store, int object, QWidget *parent, QObject *keyFilter)
    : ComboEditor(store, object, parent, keyFilter)
{
    for (const CodeEntry &e : parseCodeTable(columnDef().attrs.get(QStringLiteral("values")))) {
        QVariant stored;
        if (!convert(e.stored, &stored))
            stored = e.stored;
        m_combo->addItem(e.shown, stored);
    }
    // Filling picks the first entry; only a person's choice is an edit.
    QObject::connect(m_combo, &QComboBox::currentIndexChanged, m_combo, [this] { notifyEdited(); });
}

DropDownViewEditor::DropDownViewEditor(DataStore &store, int object, QWidget *parent, QObject *keyFilter)
    : ComboEditor(store, object, parent, keyFilter)
{
    const ColumnDef &c = columnDef();
    if (DataStore *child = m_store.child(c.name)) {
        const int dc = child->column(c.attrs.get(QStringLiteral("dddw.datacolumn")));
        const int sc = child->column(c.attrs.get(QStringLiteral("dddw.displaycolumn")));
        for (long r = 1; dc > 0 && sc > 0 && r <= child->rowCount(); ++r)
            m_combo->addItem(generalText(child->getItem(r, sc)), child->getItem(r, dc));
    }
    QObject::connect(m_combo, &QComboBox::currentIndexChanged, m_combo, [this] { notifyEdited(); });
}

} // namespace platform::dataview
