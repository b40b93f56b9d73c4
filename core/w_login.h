#pragma once

#include "platform/ui/response_window.h"

class QLabel;
class QLineEdit;
class QPushButton;

// The login window: staff ID and password, checked against the user table.
class w_login : public platform::ui::ResponseWindow {
    Q_OBJECT
public:
    w_login();

    QLabel *p_1, *st_10, *st_7, *st_3, *st_1, *st_2, *st_5;
    QLineEdit *sle_2;  // staff ID
    QLineEdit *sle_3;  // password
    QPushButton *cb_1; // 确定
    QPushButton *cb_2; // 取消

protected:
    void open() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void ok();
};
