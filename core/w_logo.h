#pragma once

#include "platform/ui/window.h"

class QLabel;
class QPushButton;

// The About box: product title, picture, notice and the unit the installation belongs to.
class w_logo : public platform::ui::Window {
    Q_OBJECT
public:
    w_logo();

    QLabel *p_1, *st_1, *st_7, *st_3, *st_10, *st_11;
    QPushButton *cb_1;

protected:
    void open() override;
    void keyPressEvent(QKeyEvent *event) override;
};
