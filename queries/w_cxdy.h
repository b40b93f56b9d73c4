#pragma once

#include "core/work_sheet.h"

// The query window, a work sheet of the frame.
class w_cxdy : public core::WorkSheet {
    Q_OBJECT
public:
    w_cxdy();
};
