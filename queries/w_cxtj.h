#pragma once

#include "platform/dataview/view.h"
#include "platform/ui/response_window.h"
#include "queries/st_reportfilter.h"

#include <optional>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The query window's criteria dialog "查询条件": a range of receipt dates, category, visit type,
// doctor, department, cashier, valid or voided receipts and the report to show; for the per-item
// report also the charge items it shows, kept in sfxm.choose. Confirming returns an
// st_reportfilter; cancelling (the button, Esc, the close box) returns nothing.
class w_cxtj : public platform::ui::ResponseWindow {
    Q_OBJECT
public:
    w_cxtj();

    QLabel *p_1;
    QLabel *st_1;
    QLineEdit *em_1;  // start date, yyyy-mm-dd
    QLabel *st_2;
    QLineEdit *em_2;  // end date
    QGroupBox *gb_1;  // 收费类别
    QRadioButton *rb_1, *rb_2, *rb_3;
    QGroupBox *gb_4;  // 就诊类别
    QRadioButton *rb_4, *rb_5, *rb_6, *rb_7;
    QGroupBox *gb_2;  // 收据类别
    QRadioButton *rb_10, *rb_11;
    QLabel *st_4;
    platform::dataview::DataView *dw_1;  // d_dropdownys, the doctor
    QLabel *st_6;
    platform::dataview::DataView *dw_2;  // d_dropdownks, the department
    QLabel *st_3;
    platform::dataview::DataView *dw_3;  // d_dropdownyh, the cashier
    QGroupBox *gb_3;  // 报表类型
    QRadioButton *rb_8, *rb_9;
    platform::dataview::DataView *dw_4;  // d_xzsfxm, the charge items of the per-item report
    QPushButton *cb_3;  // 全选
    QPushButton *cb_4;  // 反选
    QPushButton *cb_1;  // 确定
    QPushButton *cb_2;  // 取消

    QString ls_ylzl = QStringLiteral("全部");
    QString ls_lx = QStringLiteral("全部");

    // A text of a date edit as the dialog reads it: 1900-01-01, the empty date, when it names no
    // day of the calendar.
    static QDate dateOf(const QString &text);
    // A picker's choice as a retrieval pattern: "%%" for 全部.
    static QString pattern(const QString &choice);

protected:
    void open() override;

private:
    void selectAll();
    void invert();
    void ok();
};
