#pragma once

#include "platform/dataview/store.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QMap>
#include <QRect>
#include <QString>
#include <QVariantList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace platform::db { class Transaction; }

namespace platform::dataview {

class ItemEditor;
class ViewGeometry;
struct ObjectDef;
struct PaintOptions;
struct ViewDef;

// The columns of a grid's line as a person reads across it: its column objects of the detail band,
// left to right (object indexes); those drawn with no width left out. Empty for a view that is
// not laid out as a grid.
QList<int> columnsAcross(const ViewDef &def);

// The widget that shows a data view: it paints the store's definition through paintView, scrolls,
// keeps the current row and column and edits the current item in place.
//
// It highlights nothing by itself; a window that wants the current row marked gives the objects
// a row expression through modify (Background.Color="536870912<TAB>if(currentrow()=getrow(),...)").
// Any change of the store (items, rows, modify) repaints at once.
//
// Events are std::function members named after the events the windows handle; an unset one
// behaves as a handler returning 0. Return codes:
//   itemChanged(row, column, text)   0 accept the value, 1 reject it and raise itemError,
//                                    2 reject it silently and keep the focus on the item
//   itemError(row, column, text)     0 reject with the default message (platform::ui::messageBox),
//                                    1 reject without message, 2 accept the value anyway,
//                                    3 reject, put back the item's value and let the focus move
//   rowFocusChanging(current, next)  non-zero keeps the current row
//   clicked(x, y, row, object)       non-zero keeps the focus where it was
// A value the column's type or mask refuses raises itemError without itemChanged. Text of a char
// column that GBK cannot hold (it would be stored and printed as "?") raises neither: the view
// refuses it with its own message naming the column's caption and the character, and the focus
// stays on the item. Database errors come from the store: set store().dbErrorHandler.
// Focus moves with Tab, Shift+Tab and Enter (Enter moves on as Tab does) by the columns'
// tabsequence, and past the last (first) item on to the window's next (previous) control, once
// the item's text is accepted; Up and Down move between rows of a grid, and Left and Right between
// the columns of a grid that keeps the focus itself (a list with nothing to type into). Columns with tabsequence
// 0, display-only columns, a disabled view and a view whose `readonly` property is yes take no
// editing. PageUp and PageDown that a field leaves unused page the view, or what holds it; a closed
// drop-down leaves them and Home and End alike, so that no key meant to page changes a choice.
// A command's key (held with Alt, Ctrl or the logo key, or a function key) that neither the field
// nor any command took gives up the text as a command would: a refused text is told at once.
// The view passes its focus to the current item's editor, so that keys typed after setFocus()
// reach a field. Coming in by Tab it starts at the first item of the current line in tab order,
// by Shift+Tab at the last; coming in otherwise onto an item that takes no editing, at the first
// one that does. Entering a field selects its text, so that typing replaces it.
// loseFocus runs when the keyboard focus leaves the view and its editors (its drop-down lists
// included) for another widget of the program. A view with loseFocus set gives up its text before
// a press elsewhere takes the focus from it, before a press outside its sheet that takes no
// focus (the frame's menu bar and toolbar, whose commands would cover or read the window), and
// before a command's key (F1, a menu's Alt+letter): when the text is refused, the press (with its
// release) or the key is spent, nothing opens or runs, and the focus stays in the field for the
// correction. A refused text always leaves the focus in its field with the text selected,
// whatever was taking the focus away (a key, a click, a command).
class DataView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit DataView(QWidget *parent = nullptr);
    ~DataView() override;

    // --- the store -----------------------------------------------------------------------------
    int setDataObject(const QString &viewName);  // 1, or -1 when there is no such view
    QString dataObject() const;
    int setTransaction(db::Transaction *tr);
    // A retrieval that reads for longer than waitCursorAfterMs shows the wait cursor meanwhile.
    long retrieve(const QVariantList &arguments = {});
    static int waitCursorAfterMs;
    DataStore &store() { return *m_store; }
    const DataStore &store() const { return *m_store; }
    // Shows a store owned elsewhere (nullptr: back to the view's own). Any number of views may
    // show one store: each listens to its signals and adds its own accept-text hook, and leaves
    // the others listening when it detaches or is destroyed.
    void shareStore(DataStore *store);

    // --- position ------------------------------------------------------------------------------
    long getRow() const { return m_store->getRow(); }
    int getColumn() const { return m_column; }   // 1-based data column of the current item, 0 none
    QString getColumnName() const;
    // Moves the focus (accepting the editor's text first); 1, or -1 when refused or out of range.
    int setRow(long row);
    int setColumn(int column);
    int setColumn(const QString &column);
    void scrollToRow(long row);
    long firstVisibleRow() const;
    long lastVisibleRow() const;

    // --- editing -------------------------------------------------------------------------------
    // Puts the editor's text into the current item through itemChanged/itemError: 1, or -1 when
    // the text was refused (the editor keeps it). Also the view's accept-text hook on its store.
    int acceptText();
    QWidget *editor() const;
    bool isReadOnly() const;

    // What messages call a column: the window's caption for it, else the text of the label named
    // after it with "_t" ("xm_t") without its trailing colon, else the column's name.
    QString columnCaption(int column) const;
    // Captions by column name, for a window whose labels are not named after their columns; by
    // object name, for a text the window writes values into (a screen reader then reads it, by
    // that caption).
    void setColumnCaptions(const QHash<QString, QString> &captions) { m_captions = captions; }
    // The caption the window gave a column or object; empty when it gave none.
    QString givenCaption(const QString &name) const { return m_captions.value(name); }
    const QHash<QString, QString> &givenCaptions() const { return m_captions; }

    // --- geometry ------------------------------------------------------------------------------
    // Where an object is drawn for a row, in viewport pixels; empty when that row is not in view.
    QRect objectRect(const QString &objectName, long row) const;
    // The paint options of the view's current scroll position.
    PaintOptions screenOptions() const;

    // --- events --------------------------------------------------------------------------------
    std::function<int(long row, int column, const QString &text)> itemChanged;
    std::function<int(long row, int column, const QString &text)> itemError;
    std::function<void(long row, int column)> itemFocusChanged;
    std::function<int(long currentRow, long newRow)> rowFocusChanging;
    std::function<void(long currentRow)> rowFocusChanged;
    std::function<void(long row, int column, const QString &text)> editChanged;
    std::function<int(int x, int y, long row, const QString &object)> clicked;
    std::function<int(int x, int y, long row, const QString &object)> doubleClicked;
    std::function<void()> loseFocus;

    // What the paper prints for a value, for a view that shows what a printed form prints: see
    // PaintOptions::printedText. Screen only: the view's painting, tooltips and accessible texts.
    std::function<QString(const QString &object, long row, const QString &value)> printedText;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What an editor was made for: the item, the column's attributes that shape an editor, and
    // the reading of a drop-down's child rows its entries come from (none without loaded rows).
    // The same editor serves while all of it stays; rows read anew only refill its entries.
    struct EditorIdentity {
        int object = -1;
        long row = 0;
        QMap<QString, QString> editAttributes;
        std::optional<std::uint64_t> childRows;

        bool sameBesidesChildRows(const EditorIdentity &other) const
        {
            return object == other.object && row == other.row && editAttributes == other.editAttributes;
        }
        bool operator==(const EditorIdentity &) const = default;
    };

    struct Hit {
        long row = 0;
        int object = -1;
    };
    class PressGuard;

    void attach(DataStore *store);
    void detach();
    void storeChanged();
    void updateScrollBars();
    void endChangeBurst();
    void ensureCurrent();
    int focusObject(long row, int column) const;   // object index of a column for a row, -1
    bool editable(int object, long row) const;
    QList<int> tabOrder() const;
    static long rowOnLine(const ViewGeometry &g, const ObjectDef &o, long line);
    bool moveFocus(int direction);                 // Tab order; +1 or -1
    bool edgeItem(int direction, long *row, int *column) const;  // first (+1) or last (-1) editable item
    bool leave(int direction);                     // on to the window's next or previous control
    bool contains(const QWidget *widget) const;    // the view, its editors and their pop-ups
    void focusMoved(QWidget *old, QWidget *now);
    void focusEditor(Qt::FocusReason reason);
    bool moveRow(int delta);
    bool moveAcross(int direction);                // to the grid's column left (-1) or right (+1)
    bool goTo(long row, int column);
    void syncEditor(bool forceRebuild = false);
    void placeEditor();
    void destroyEditor();
    EditorIdentity editorIdentity(int object, long row) const;
    void buildEditor(int object, long row);
    void loadEditor();
    int raiseItemError(long row, int column, const QString &text, bool convertible, const QVariant &value);
    void editorEdited();
    void keepFocusForCorrection();
    Hit hitTest(const QPoint &pos) const;

    std::unique_ptr<DataStore> m_own;
    DataStore *m_store = nullptr;
    int m_column = 0;
    bool m_inChange = false;
    // Changes of the store in this pass through the event loop; past kMeasuredPerBurst fitted
    // widths wait for its end (m_widthsStale).
    static constexpr int kMeasuredPerBurst = 16;
    int m_burstChanges = 0;
    bool m_widthsStale = false;
    bool m_dirty = false;
    bool m_accepting = false;
    bool m_refused = false;
    bool m_holdFocus = false;
    bool m_selectOnRelease = false;

    std::unique_ptr<ItemEditor> m_editor;
    int m_editObject = -1;
    long m_editRow = 0;
    EditorIdentity m_editIdentity;
    QHash<QString, QString> m_captions;
};

} // namespace platform::dataview
