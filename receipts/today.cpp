#include "receipts/today.h"

namespace receipts {

namespace {

std::optional<QDate> g_fixed;

} // namespace

QDate today() { return g_fixed ? *g_fixed : QDate::currentDate(); }

FixedToday::FixedToday(QDate day) : m_previous(g_fixed) { g_fixed = day; }

FixedToday::~FixedToday() { g_fixed = m_previous; }

} // namespace receipts
