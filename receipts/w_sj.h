#pragma once

#include "core/work_sheet.h"

// The receipt-entry window, a work sheet of the frame.
class w_sj : public core::WorkSheet {
    Q_OBJECT
public:
    w_sj();
};
