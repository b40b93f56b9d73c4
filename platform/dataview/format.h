#pragma once

#include <QString>
#include <QVariant>

namespace platform::dataview {

// Display formats: one reading of a format text, shared by the screen, print and export, so a
// value shows the same characters wherever it goes.
//
// A null value gives an empty text unless the format has a fourth (null) section. An empty format
// or "[general]" gives the general form of the value.
QString formatValue(const QVariant &value, const QString &format);

// How many decimal places a number format shows (its first section's); -1 for a format that is
// not a number format (empty, general or a date).
int numberFormatDecimals(const QString &format);

// The general form: integers without decimals, other numbers in their shortest round-trip
// decimal form, dates as yyyy-mm-dd, date-times as yyyy-mm-dd hh:mm:ss, times as hh:mm:ss,
// booleans as true/false, text as itself.
QString generalText(const QVariant &value);

// A value as the tab-separated export writes it for a spreadsheet: the general form, but a
// floating-point number in the shortest decimal form of its 15 significant digits, the most a
// spreadsheet keeps. A sum's binary rest goes: 100.27 + 1000.1 is written 1100.37, as the screen
// shows it, not 1100.3700000000001.
QString exportText(const QVariant &value);

// Money and display rounding: half away from zero on the decimal digits a person reads, not on
// the binary double (2.675 to 2 decimals is 2.68). The text has exactly `decimals` decimals (none
// when decimals <= 0) and no sign when it rounds to zero.
QString roundHalfAway(double v, int decimals);
// The same rounding as a number: the double nearest the rounded decimal.
double roundedValue(double v, int decimals);

} // namespace platform::dataview
