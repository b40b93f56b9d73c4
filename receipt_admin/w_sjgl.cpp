#include "receipt_admin/w_sjgl.h"

w_sjgl::w_sjgl() : WorkSheet(QStringLiteral("w_sjgl"), QStringLiteral("医疗收据管理"), 4073, 3012) {}
