#pragma once

#include <QVariant>

namespace platform::dataview {

// The one ordering of values in the engine: sort, groups, find, filter, the crosstab and the
// comparison operators of expressions all use it. -1, 0 or 1.
//
// It is a strict weak order over every value, so a sort of anything is well defined:
//   null  <  true/false  <  numbers  <  dates and date-times  <  times  <  texts  <  anything else
// Numbers compare by value whatever their type (1 = 1.0); a date is its date-time at 00:00;
// texts compare by code point, case and all. A text never reads as a number: "10" sorts before
// "9" in a text column, and for that to stay consistent "5" is a text, not 5, next to a number.
int compareValues(const QVariant &a, const QVariant &b);

} // namespace platform::dataview
