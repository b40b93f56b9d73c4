#include "receipts/w_sj.h"

w_sj::w_sj() : WorkSheet(QStringLiteral("w_sj"), QStringLiteral("新建医疗收据"), 4110, 3116) {}
