#pragma once

#include "core/work_sheet.h"

// The receipt browser, a work sheet of the frame.
class w_sjgl : public core::WorkSheet {
    Q_OBJECT
public:
    w_sjgl();
};
