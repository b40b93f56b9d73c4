#pragma once

#include "platform/dataview/view.h"
#include "platform/db/transaction.h"
#include "receipts/receipt.h"
#include "receipts/receipt_sheet.h"
#include "utility/work_sheet.h"

#include <QDate>
#include <QString>

#include <array>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;

// The receipt-entry window, a work sheet of the frame: the receipt form over a dark backdrop, the
// item grid over the form's item band, New / Print / Close under it, and six hidden views (the
// two lookup lists, the two lookups, the item rows to insert and the print form).
//
// w_sj.cpp builds the controls, lays them out and starts receipts; w_sj_edit.cpp holds the edit
// events and the recomputation; w_sj_save.cpp the save; w_sj_print.cpp the Print button.
class w_sj : public utility::WorkSheet {
    Q_OBJECT
public:
    w_sj();

    platform::dataview::DataView *dw_1 = nullptr; // d_sfsj, the receipt form
    platform::dataview::DataView *dw_2 = nullptr; // d_retrievesfsjsfxm, the item grid
    platform::dataview::DataView *dw_3 = nullptr; // d_listsfxm, hidden
    platform::dataview::DataView *dw_4 = nullptr; // d_retrieveks, hidden
    platform::dataview::DataView *dw_5 = nullptr; // d_retrievebxbl, hidden
    platform::dataview::DataView *dw_6 = nullptr; // d_listsfsjxm, hidden
    platform::dataview::DataView *dw_7 = nullptr; // d_printsjmk, hidden
    platform::dataview::DataView *dw_8 = nullptr; // d_listsfxmbxbl, hidden
    QLabel *st_1 = nullptr;
    receipts::FormPane *formPane = nullptr; // shows dw_1 and dw_2, and scrolls them where they do not fit
    QWidget *ole_bottomson = nullptr;
    QWidget *ole_config = nullptr;
    QPushButton *cb_1 = nullptr; // 关闭
    QPushButton *cb_2 = nullptr; // 打印
    QPushButton *cb_3 = nullptr; // 新建

    QString is_ylzl;
    QString is_lx;

    void ue_opened() override;
    void ue_new();
    void ue_jsje();
    void ue_rqchanged();
    void ue_changezy(const QString &lx);
    void ue_afteredit();
    void ue_setxlh(const QString &xlh);
    void ue_typedtotal() { showTypedTotal(); }
    // Declared hooks without behaviour.
    void ue_getggconfig() {}
    void ue_listgg(const QVariantList &) {}
    int uf_setje(double r_hj, std::optional<double> r_gr);
    void uf_setxsw(int xsw);
    QString uf_getxlh();
    QString uf_getxlhday(const QDate &d_date);
    int uf_savedata();

    // The text of a form text object (t_je1 ...), of a print-form text object.
    QString formText(const QString &object) const;
    QString printText(const QString &object) const;
    // The receipt on screen: the form, the grid and the numerals shown.
    receipts::Receipt receipt() const;
    // Whether the current serial came from the allocation (false once one was typed).
    bool serialAllocated() const { return m_serialAllocated; }

    // The layout for the sheet's size, in layout units.
    void layoutControls(QSize units) override;

protected:
    void open() override;
    bool closeQuery() override;

private:
    void createControls();
    void wireEvents();
    void clickNew();
    void clickPrint();   // w_sj_print.cpp
    bool acceptPending();
    // After a save whose outcome was unknown: asks the server what became of it. True when the
    // receipt turned out stored (it is then printed as stored) or not stored (the form is open
    // again and the save runs anew); false, with the cashier told, while it is still unknown.
    bool settleUnknownSave();
    void tellUnknownSave(const QString &error);

    // Edit events (w_sj_edit.cpp).
    int dw_1_itemchanged(long row, int column, const QString &data);
    int dw_2_itemchanged(long row, int column, const QString &data);
    void dw_2_itemfocuschanged(long row, int column);
    int checkTypedSerial(const QString &data);
    void showTypedTotal();
    void setSerialEverywhere(const QString &oldSerial, const QString &newSerial);
    void setBoxes(const receipts::Numerals &boxes);

    receipts::GridColumns m_grid;         // the grid's columns, found once
    receipts::Numerals m_numerals;        // the total in capital numerals, as the form shows them
    bool m_serialAllocated = true;
    bool m_serialRefused = false;
    // The receipt's save went to the server and its outcome is not known: the form stays locked,
    // and the next Print asks the server first instead of storing the receipt a second time.
    bool m_saveUnknown = false;
    platform::db::CommitMark m_unknownSave;
};
