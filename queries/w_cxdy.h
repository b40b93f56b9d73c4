#pragma once

#include "utility/work_sheet.h"

// The query window, a work sheet of the frame.
class w_cxdy : public utility::WorkSheet {
    Q_OBJECT
public:
    w_cxdy();
};
