#pragma once

#include "utility/work_sheet.h"

// The receipt-entry window, a work sheet of the frame.
class w_sj : public utility::WorkSheet {
    Q_OBJECT
public:
    w_sj();
};
