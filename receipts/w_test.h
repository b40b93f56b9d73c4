#pragma once

#include "platform/dataview/view.h"
#include "platform/ui/window.h"

class QPushButton;
class QScrollArea;

// Development windows of the receipt subsystem that no menu, window or script opens: a look at
// the print form with an empty row (w_test), a count of the receipts whose serial starts with
// "A" (w_test2), and the form-and-grid pairing of the entry window in a scrolling container
// (vu_sj, vu_sj.h).

class w_test : public platform::ui::Window {
    Q_OBJECT
public:
    w_test();
    platform::dataview::DataView *dw_1 = nullptr; // d_printsjmk, no database

protected:
    void open() override;
};

class w_test2 : public platform::ui::Window {
    Q_OBJECT
public:
    w_test2();
    QPushButton *cb_1 = nullptr;
};
