#pragma once

#include "platform/ui/response_window.h"
#include "receipt_admin/receipt_find.h"

#include <QMetaType>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

Q_DECLARE_METATYPE(receipt_admin::st_cxtj)

// The receipt browser's search dialog "查询条件": a date and a part of a serial. Confirming
// returns an st_cxtj; cancelling (the button, Esc, the close box) returns nothing.
class w_cxtj2 : public platform::ui::ResponseWindow {
    Q_OBJECT
public:
    w_cxtj2();

    QLineEdit *sle_1;  // the serial text
    QLabel *st_2;
    QPushButton *cb_2; // 取消
    QPushButton *cb_1; // 确定
    QLineEdit *em_1;   // the date, yyyy-mm-dd
    QLabel *st_1;
    QLabel *p_1;
    QGroupBox *gb_1;

    // The record the dialog hands back for the texts of its two fields.
    static receipt_admin::st_cxtj criteria(const QString &dateText, const QString &serialText);

protected:
    void open() override;

private:
    void ok();
};
