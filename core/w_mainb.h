#pragma once

#include "platform/ui/frame.h"

#include <memory>

class QLabel;
class QTimer;
class uo_pcibutton;
class m_main;

// A second frame with a lower button band, no pages and a running clock. Nothing in the system
// opens it; its buttons and menu act on the main frame.
class w_mainb : public platform::ui::Frame {
    Q_OBJECT
public:
    w_mainb();
    ~w_mainb() override;

    uo_pcibutton *uo_3, *uo_6, *uo_login, *uo_4;
    QLabel *st_date, *st_user, *st_2, *st_time, *st_zt, *st_1, *st_3;
    QWidget *ln_1, *ln_2, *ln_3, *ln_4;
    std::unique_ptr<m_main> menu;

protected:
    void open() override;
    void layoutClient() override;
    void timerEvent(QTimerEvent *event) override;

private:
    int m_clock = 0;
};
