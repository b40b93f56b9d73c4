#pragma once

#include "platform/dataview/view.h"
#include "receipt_admin/item_slots.h"
#include "receipt_admin/receipt_find.h"
#include "receipts/receipt_shape.h"
#include "receipts/receipt_sheet.h"
#include "utility/work_sheet.h"

#include <QString>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;

// The receipt browser, a work sheet of the frame: one stored receipt at a time in the entry
// window's form and item grid (both disabled), paged through a hidden list of every receipt,
// searched by date or serial, voided and restored.
//
// w_sjgl.cpp builds the controls, lays them out, opens and displays; w_sjgl_actions.cpp holds
// the navigation, the void button and the search; w_sjgl_older.cpp the older entry functions
// the window still carries, which nothing reaches while the form and the grid stay disabled.
class w_sjgl : public utility::WorkSheet {
    Q_OBJECT
public:
    w_sjgl();
    ~w_sjgl() override;

    QWidget *ole_bottomson = nullptr;
    platform::dataview::DataView *dw_8 = nullptr; // d_listsj, hidden: every receipt, the cursor
    platform::dataview::DataView *dw_7 = nullptr; // d_printsj, hidden: the older print form
    platform::dataview::DataView *dw_6 = nullptr; // d_listsjsfxmb, hidden: the items shown
    platform::dataview::DataView *dw_2 = nullptr; // d_retrievesfsjsfxm, the item grid
    platform::dataview::DataView *dw_1 = nullptr; // d_sfsj, the receipt form
    QLabel *st_1 = nullptr;                       // the backdrop
    receipts::FormPane *formPane = nullptr;       // shows dw_1 and dw_2, and scrolls them where they do not fit
    QWidget *ole_config = nullptr;
    QPushButton *cb_7 = nullptr; // 首页
    QPushButton *cb_6 = nullptr; // 上一页
    QPushButton *cb_5 = nullptr; // 下一页
    QPushButton *cb_4 = nullptr; // 尾页
    QPushButton *cb_3 = nullptr; // 查询
    QPushButton *cb_2 = nullptr; // 作废 / 取消作废
    QPushButton *cb_1 = nullptr; // 关闭
    // Names the items of the receipt on screen that the twelve slots cannot show (a fourth item
    // of a category, an item whose charge item is gone or has no known category); hidden when
    // every item is in the grid.
    QLabel *st_more = nullptr;

    QString is_xlh;

    void ue_opened() override;
    int uf_setdisplay();
    void uf_ifzf();

    // The buttons' handlers, callable as a click would run them.
    void clickFirst();
    void clickPrevious();
    void clickNext();
    void clickLast();
    void clickSearch();
    void clickVoid();
    // The search after the dialog: brings the list up to date and shows the receipt found.
    void search(const receipt_admin::st_cxtj &criteria);

    // The serial of the receipt on screen; empty when none is shown.
    QString shownSerial() const { return m_shown; }
    // The text of a form text object (t_je1 ...).
    QString formText(const QString &object) const;
    void layoutControls(QSize units) override;

    // --- older entry functions (w_sjgl_older.cpp) ----------------------------------------------
    void ue_jsje();
    void ue_afteredit();
    void ue_changezy(const QString &lx);
    int uf_jsjeptmz();
    int uf_jsjeptzy();
    int uf_jsjehzmz();
    int uf_jsjehzzy();
    int uf_jehz(double &r_hjje, double &r_zfje);
    int uf_setje(double r_hj, double r_yb, double r_gr);
    QString uf_getxlh();
    int uf_savedata();
    // The item rows the older save appends to and writes (d_listsfsjxm).
    platform::dataview::DataStore &itemRows() { return *m_itemRows; }
    QString printText(const QString &object) const;

protected:
    void open() override;

private:
    void createControls();
    void wireEvents();
    void wireOlderEvents();
    // Shows the stored receipt of this serial: 0, or -1 when it is no longer stored.
    int showReceipt(const QString &xlh);
    void emptyGrid();
    // A search that found nothing, told to a screen reader only.
    void tellNothingFound();
    void setBoxes(const receipts::Numerals &numerals);
    // The list row of the receipt on screen, after the list was read again; 0 when not in it.
    long rowOfShown() const;

    QString m_shown;
    std::unique_ptr<platform::dataview::DataStore> m_storedItems; // d_listsfsjxm: every line stored
    std::unique_ptr<platform::dataview::DataStore> m_itemRows;    // d_listsfsjxm: the older save's rows
};
