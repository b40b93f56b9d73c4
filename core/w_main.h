#pragma once

#include "core/login.h"
#include "platform/dataview/store.h"
#include "platform/ui/frame.h"

#include <memory>

class QLabel;
class uo_pcibutton;
class m_main;
namespace platform::browser { class BrowserPane; }

// A thin etched line of the frame's button band.
class FrameLine;

// The program's one frame: a button band with four picture buttons and a title pane, the sheets'
// client area, and a status strip with the date, the login state, the user and a bottom pane.
class w_main : public platform::ui::Frame, public core::LoginIndicators {
    Q_OBJECT
public:
    w_main();
    ~w_main() override;

    // Controls, named as the frame's description names them.
    platform::browser::BrowserPane *ole_title2, *ole_bottom, *ole_count, *ole_hide, *ole_config, *ole_title;
    platform::dataview::DataStore dw_2;  // d_listdw, hidden: the unit settings
    platform::dataview::DataStore dw_1;  // names a view that does not exist; never used
    uo_pcibutton *uo_3, *uo_6, *uo_login, *uo_4;
    QLabel *st_date, *st_user, *st_2, *st_time, *st_zt, *st_1, *st_3;
    FrameLine *ln_1, *ln_2, *ln_3, *ln_4;
    std::unique_ptr<m_main> menu;

    // Events of the frame's start-up.
    void ue_opened();
    void ue_getggconfig();

    // LoginIndicators
    bool hasActiveSheet() const override;
    void showLoggedIn() override;
    void showLoggedOut() override;

    // The date line for a day: "日期：2024-03-05 星期二".
    static QString dateLine(const QDate &day);

protected:
    void open() override;
    void layoutClient() override;
    void changeEvent(QEvent *event) override;
};

// The open main frame, or nullptr.
w_main *theFrame();

namespace core {
// The four shared colours, set once by a frame as it opens.
void setSharedColours();
// Gives controls a plain background of a colour number.
void fillBackground(std::initializer_list<QWidget *> controls, long colour);
} // namespace core
