#include "platform/dataview/view_editor.h"

#include "platform/dataview/painter_layout.h"
#include "platform/dataview/store.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QRadioButton>

namespace platform::dataview {

CheckBoxEditor::CheckBoxEditor(DataStore &store, int object, QWidget *parent, QObject *keyFilter)
    : ItemEditor(store, object), m_box(new QCheckBox(parent))
{
    m_box->setText(columnDef().attrs.get(QStringLiteral("checkbox.text")));
    QObject::connect(m_box, &QCheckBox::toggled, m_box, [this] { notifyEdited(); });
    setWidget(m_box, keyFilter);
    coverPainting();
}

void CheckBoxEditor::setEditorData(const QVariant &v)
{
    m_box->setChecked(sameValue(v, columnDef().attrs.get(QStringLiteral("checkbox.on"))));
}

bool CheckBoxEditor::value(QVariant *value, QString *text) const
{
    *text = columnDef().attrs.get(m_box->isChecked() ? QStringLiteral("checkbox.on") : QStringLiteral("checkbox.off"));
    return convert(*text, value);
}

RadioButtonsEditor::RadioButtonsEditor(DataStore &store, int object, QWidget *parent, QObject *keyFilter)
    : ItemEditor(store, object)
{
    auto *panel = new QWidget(parent);
    m_group = new QButtonGroup(panel);
    int id = 0;
    for (const CodeEntry &e : parseCodeTable(columnDef().attrs.get(QStringLiteral("values")))) {
        auto *b = new QRadioButton(e.shown, panel);
        b->setProperty("stored", e.stored);
        // Tab and Enter reach the buttons, not the panel.
        if (keyFilter)
            b->installEventFilter(keyFilter);
        m_group->addButton(b, id++);
        m_buttons << b;
    }
    QObject::connect(m_group, &QButtonGroup::idToggled, panel, [this](int, bool on) {
        if (on)
            notifyEdited();
    });
    panel->setFocusProxy(m_buttons.value(0));
    setWidget(panel, keyFilter);
    coverPainting();
}

// The options sit where the painter draws them; a caption wider than its share of the box
// widens the panel instead of being cut.
void RadioButtonsEditor::place(const QRect &box)
{
    QList<qreal> needs;
    for (const QRadioButton *b : m_buttons)
        needs << b->sizeHint().width();
    const QList<QRectF> cells = radioCells(QRectF(0, 0, box.width(), box.height()), radioColumns(columnDef()), needs);
    QRect area(0, 0, box.width(), box.height());
    for (int i = 0; i < m_buttons.size(); ++i) {
        const QRect cell = cells[i].toAlignedRect();
        m_buttons[i]->setGeometry(cell);
        area |= cell;
    }
    widget()->setGeometry(area.translated(box.topLeft()));
}

void RadioButtonsEditor::setEditorData(const QVariant &v)
{
    for (QRadioButton *b : m_buttons)
        b->setChecked(sameValue(v, b->property("stored").toString()));
}

bool RadioButtonsEditor::value(QVariant *value, QString *text) const
{
    text->clear();
    for (const QRadioButton *b : m_buttons)
        if (b->isChecked())
            *text = b->property("stored").toString();
    if (text->isEmpty()) {
        *value = QVariant();
        return true;
    }
    return convert(*text, value);
}

} // namespace platform::dataview
