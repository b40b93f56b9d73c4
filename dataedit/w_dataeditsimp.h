#pragma once

#include "controls/uo_pcibuttonmin.h"
#include "dataedit/st_colkey.h"
#include "platform/dataview/view.h"
#include "platform/ui/window.h"

#include <QList>
#include <QString>

#include <functional>

class QLabel;

// An etched separator line of the button row, placed in layout units.
class DataEditLine : public QWidget {
    Q_OBJECT
public:
    DataEditLine(QWidget *parent, const QString &name, const QColor &colour);
    // Horizontal from (x1, y) to (x2, y), or vertical from (x, y1) to (x, y2); 4 units thick.
    void setHorizontal(int x1, int x2, int y);
    void setVertical(int x, int y1, int y2);
    QRect units() const { return m_units; }

private:
    QRect m_units;
};

// The generic list-and-edit window for one table. A descendant gives its title and the names of
// the table's list view and edit view; the window lists the table, and its buttons add, delete,
// modify and save a row, with a check for a duplicate key before each save.
//
// List mode: dw_1 shows every row of the list view, nothing editable. Edit mode: dw_1 shows the
// edit view with the one row being added or modified. dw_2 keeps the row as last read or
// saved, dw_3 probes the database for another row with the key just entered.
//
// The button operations run on the buttons' clicked(); a descendant extends one by
// overriding its virtual function and calling the inherited one first. The keyboard reaches the
// buttons by Tab from dw_1, and by a key each that clicks an enabled button: Insert 增加,
// Delete 删除, F2 修改, Ctrl+S 保存, Escape 返回 (退出 in list mode).
class w_dataeditsimp : public platform::ui::Window {
    Q_OBJECT

public:
    explicit w_dataeditsimp(const QString &name = QStringLiteral("w_dataeditsimp"), QWidget *parent = nullptr);
    ~w_dataeditsimp() override;

    QString is_listdwname;
    QString is_editdwname;
    long il_dwcolor = 0;   // list header colour; below 1 at opening means gl_dwtitlecolor
    bool ib_ifedit = false;
    QList<st_colkey> st_keys;

    // Asked right before Save or Delete writes anything: false stops the write there, nothing
    // written and the form as it was (the check tells the user why). Unset, every write goes
    // ahead. The settings windows set it to the administrator's right.
    std::function<bool()> writeCheck;

    platform::dataview::DataView *dw_1 = nullptr;
    platform::dataview::DataView *dw_2 = nullptr;
    platform::dataview::DataView *dw_3 = nullptr;
    uo_pcibuttonmin *uo_1 = nullptr;   // 增加
    uo_pcibuttonmin *uo_2 = nullptr;   // 删除
    uo_pcibuttonmin *uo_3 = nullptr;   // 修改
    uo_pcibuttonmin *uo_11 = nullptr;  // 保存
    uo_pcibuttonmin *uo_12 = nullptr;  // 返回
    uo_pcibuttonmin *uo_7 = nullptr;   // 退出
    QLabel *st_3 = nullptr;
    DataEditLine *ln_1 = nullptr, *ln_2 = nullptr, *ln_5 = nullptr, *ln_6 = nullptr, *ln_7 = nullptr,
                 *ln_8 = nullptr;

    // Edit mode for true, list mode for false.
    void uf_changetoedit(bool ifedit);
    // The key filter of the current row of a view (see dataedit/key_filter.h).
    QString uf_currenttofilter(platform::dataview::DataView *dw_getrow);

    // What the buttons' clicks run.
    virtual void ue_add();     // uo_1
    virtual void ue_delete();  // uo_2
    virtual void ue_modify();  // uo_3
    virtual void ue_save();    // uo_11
    virtual void ue_return();  // uo_12
    virtual void ue_exit();    // uo_7

    // Closes the window as the program asks it to go: the question about unsaved changes comes
    // as at any close, and after a Yes that saved everything the window goes (where the user's
    // own close keeps it to show the saved row). False when it stays.
    bool uf_close();

    // Places a button at its x in the row; the row's y and height are fixed.
    void placeButton(uo_pcibuttonmin *button, int x);

protected:
    void open() override;
    bool closeQuery() override;

    // Runs in Save once the key is known to be free, right before the row is written: a
    // descendant's last change to the row. Anything but 1 stops the save, nothing written.
    virtual int wf_beforeupdate() { return 1; }
    // Runs in Save and Delete right before the first write, in the transaction that writes: a
    // descendant takes there what its check before COMMIT relies on. Anything but 1 rolls back
    // and stops, nothing written (the descendant has told the user why).
    virtual int wf_beforewrite() { return 1; }
    // Runs in Save and Delete once the rows are written and before they are committed, in the
    // same transaction: a descendant's check of what the table would then hold. Anything but 1
    // rolls the work back, so nothing is stored (the descendant has told the user why).
    virtual int wf_beforecommit() { return 1; }
    // The edit form of dw_1 has just been given (Add, Modify).
    virtual void wf_editloaded() {}
    // Events of dw_1 that a descendant may extend.
    virtual int ue_itemchanged(long row, int column, const QString &text);
    // A typed text the column cannot take: the window's message for an invalid entry, and the
    // result that keeps the item's value and lets the focus move on. A descendant may hold the
    // focus in a field instead.
    virtual int ue_itemerror(long row, int column);
    // For a descendant's ue_itemchanged that refuses what was typed into a column: the window's
    // message for an invalid entry, and the result that keeps the entry out of the row and the
    // focus in the field for the correction.
    int refuseEntry(int column);
    // The window's message for an invalid entry into a column.
    void tellInvalid(int column);

private:
    // What a button's key does: the button's click when it is enabled and shown; false when not.
    bool pressByKey(uo_pcibuttonmin *button);
    void clicked(long row);
    void doubleClicked(long row);
    // The run-time styling of the list and of the edit form.
    void styleList();
    void styleEdit();
    // The list view, styled, read again from the database.
    void showList(bool styled);
    bool showing(const QString &view) const;
    bool mayWrite() const { return !writeCheck || writeCheck(); }
    // Saves dw_1's pending work: COMMIT, or the driver's text and ROLLBACK when it fails.
    bool commitOrRollback();
    void copyToReference(long row);
};
