#pragma once

#include "utility/work_sheet.h"

// The receipt browser, a work sheet of the frame.
class w_sjgl : public utility::WorkSheet {
    Q_OBJECT
public:
    w_sjgl();
};
