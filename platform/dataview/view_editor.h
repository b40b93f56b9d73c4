#pragma once

#include "platform/dataview/definition.h"
#include "platform/dataview/mask.h"

#include <QPointer>
#include <QRect>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

namespace platform::dataview {

class DataStore;

// Where an edit changed a text: how many characters the text before and the text after share at
// the start (head) and, of the rest, at the end (tail).
struct SharedEnds {
    qsizetype head = 0, tail = 0;
};
SharedEnds sharedEnds(const QString &before, const QString &after);

// The in-place editor of one column object, one class per edit style, in the manner of a Qt
// item delegate: create() makes the widget, load() fills it from the item's value (what
// setEditorData does), value() reads back what the person entered, converted for the column
// (what setModelData would store). The view decides when to load, when to accept and what the
// item events answer; the editor only knows its widget and its column.
class ItemEditor {
public:
    // The editor for the column shown by `object` (an index into the store's objects), by the
    // column's edit style; its widget is a child of `parent` and sends its key presses through
    // `keyFilter` first, so that the view sees Tab, Enter and the arrows.
    static std::unique_ptr<ItemEditor> create(DataStore &store, int object, QWidget *parent, QObject *keyFilter);
    virtual ~ItemEditor();
    ItemEditor(const ItemEditor &) = delete;
    ItemEditor &operator=(const ItemEditor &) = delete;

    QWidget *widget() const { return m_widget; }
    int object() const { return m_object; }

    // Shows an item's value; showing is not editing, so `edited` stays quiet.
    void load(const QVariant &value);
    // The entered value converted to the column's type, and the text that stands for it (what
    // itemChanged and itemError receive); false when the column cannot hold it.
    virtual bool value(QVariant *value, QString *text) const = 0;
    // The text editChanged reports while a person edits.
    virtual QString editText() const;
    // Whether a key typed (or a paste) since the value was loaded was refused by a numeric mask:
    // the text then stands for another figure than the one typed ("12.5" under "###,###" reads
    // 125, "-30" reads 30), so it must not be taken as it stands. Empty when nothing was refused,
    // else what the field takes, for the message. A correction after the refused key (a
    // deletion, or text selected afresh and typed over; the whole text selected afresh and
    // replaced, typed or pasted, even by the same figure) forgets it: the text is then what the
    // person made of it.
    virtual QString refusedKeys() const { return QString(); }
    // Selects what the editor shows, so that typing replaces it (editors that show text).
    virtual void selectAll() {}

    // Up and Down: the widget's own (a list, a group of options), or the view's, which moves to
    // the next row unless step() used the key (a spin).
    virtual bool ownsArrowKeys() const { return true; }
    virtual bool step(int direction);
    // PageUp, PageDown, Home and End: the widget's own (a text moves its caret by Home and End),
    // or left to what holds the field, which pages by them. A closed drop-down leaves them: they
    // would change its choice, where a person means to page (its opened list still moves by them,
    // being a widget of its own).
    virtual bool ownsPagingKeys() const { return true; }

    // Puts the widget over the object's box (viewport pixels).
    virtual void place(const QRect &box);

    // Fills a drop-down's entries again from its child view, whose rows were read anew; false
    // for an editor with no such entries, which is made again instead.
    virtual bool refillChoices() { return false; }

    // Called when a person changes the value.
    std::function<void()> edited;

protected:
    ItemEditor(DataStore &store, int object);
    virtual void setEditorData(const QVariant &value) = 0;
    void setWidget(QWidget *widget, QObject *keyFilter);
    void coverPainting();  // an opaque background over the painted item
    void notifyEdited() const;

    const ObjectDef &objectDef() const;
    const ColumnDef &columnDef() const;
    int columnNumber() const;  // 1-based, as the store counts
    // A text or value converted for the column, as setItem would store it.
    bool convert(const QVariant &in, QVariant *out) const;

    DataStore &m_store;

private:
    int m_object;
    QPointer<QWidget> m_widget;
    bool m_loading = false;
};

// Edit and edit mask: a line edit with the mask's validator (a number column's numeric edit
// format validates as a mask does), a password echo, a GBK byte limit and, for a mask with a
// spin range, Up and Down stepping through the range.
class LineEditor : public ItemEditor {
public:
    LineEditor(DataStore &store, int object, QWidget *parent, QObject *keyFilter);
    bool value(QVariant *value, QString *text) const override;
    QString editText() const override;
    QString refusedKeys() const override;
    void selectAll() override;
    bool ownsArrowKeys() const override { return false; }
    bool step(int direction) override;

protected:
    void setEditorData(const QVariant &value) override;

private:
    struct Edit {
        enum Kind { Added, Deleted, Replaced } kind;
        qsizetype from, to;  // the characters of the text before that the edit took away
    };
    static Edit editOf(const QString &before, const QString &after);
    void limitText();
    bool masked() const { return columnDef().editStyle() == EditStyle::EditMask; }

    QLineEdit *m_edit;
    MaskSpec m_numeric;         // the numeric mask or edit format that guards the typing, if any
    bool m_refused = false;     // a key was refused since the value was loaded or the text corrected
    QString m_refusedText;      // the text that the refused key met
    Edit m_refusedEdit{};       // what the refused key would have done to it
    QString m_shown;            // the text as it stood before the change being validated
    QString m_typed;            // the text as the last edit left it
    // The person's input to the field (keys, presses, the input method's), counted, so that a
    // selection made by a later input than the refused key tells a selection made afresh from
    // the one the refused key met (the field puts that back itself).
    int m_input = 0;
    int m_refusedInput = -1;    // the input the refused key came in
    bool m_wholeSelected = false;  // the whole text stands selected
    int m_selectedInput = -1;   // the input that made the selection standing
};

// One entry a drop-down column offers: the text shown and the value stored (as the code table
// writes it for a drop-down list, as the child view holds it for a drop-down view).
struct Choice {
    QString shown;
    QVariant stored;
};
// The entries of a drop-down column, in order: its code table, or its child view's rows (read
// from the database first when the child has none yet).
QList<Choice> columnChoices(DataStore &store, const ColumnDef &column);
// The same from what is read already: the child's rows only when the child has been made, never a
// reading (which may fail and show a message) on behalf of whoever asks.
QList<Choice> loadedChoices(const DataStore &store, const ColumnDef &column);

// Drop-down list and drop-down view: a combo box of shown texts over stored values.
class ComboEditor : public ItemEditor {
public:
    bool value(QVariant *value, QString *text) const override;
    bool ownsPagingKeys() const override { return false; }

protected:
    ComboEditor(DataStore &store, int object, QWidget *parent, QObject *keyFilter);
    void setEditorData(const QVariant &value) override;

    QComboBox *m_combo;
};

// ddlb: the code table of the column ("shown<TAB>stored/..."), stored values in the column's type.
class DropDownListEditor : public ComboEditor {
public:
    DropDownListEditor(DataStore &store, int object, QWidget *parent, QObject *keyFilter);
};

// dddw: the rows of the column's child view, its display column shown over its data column.
class DropDownViewEditor : public ComboEditor {
public:
    DropDownViewEditor(DataStore &store, int object, QWidget *parent, QObject *keyFilter);
    bool refillChoices() override;

private:
    void fill();
};

// checkbox: the column's checkbox.on and checkbox.off values.
class CheckBoxEditor : public ItemEditor {
public:
    CheckBoxEditor(DataStore &store, int object, QWidget *parent, QObject *keyFilter);
    bool value(QVariant *value, QString *text) const override;

protected:
    void setEditorData(const QVariant &value) override;

private:
    QCheckBox *m_box;
};

// radiobuttons: one option per code-table entry, laid out as the painter lays them out
// (radioCells), each as wide as its caption needs.
class RadioButtonsEditor : public ItemEditor {
public:
    RadioButtonsEditor(DataStore &store, int object, QWidget *parent, QObject *keyFilter);
    bool value(QVariant *value, QString *text) const override;
    void place(const QRect &box) override;

protected:
    void setEditorData(const QVariant &value) override;

private:
    QButtonGroup *m_group;
    QList<QRadioButton *> m_buttons;
};

} // namespace platform::dataview
