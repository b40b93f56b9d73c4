#include "queries/w_cxdy.h"

w_cxdy::w_cxdy() : WorkSheet(QStringLiteral("w_cxdy"), QStringLiteral("查询打印"), 4091, 2472) {}
