#pragma once

#include <QString>
#include <QVariant>

// Money amounts in Chinese capital numerals. Both functions read the amount through the display
// format "############0.00" (two decimals, rounded half away from zero on the decimal digits, so
// 1.005 is 1.01 however the binary double lies), never from the binary digits of a double.
//
// ad_number is a number (integer or real), a text holding a decimal number, or null. Anything else
// (a date, a text that is no number, infinity, NaN) is no amount and gives the empty string.

// One numeral per digit of the formatted amount, the two decimals included, fitted to ad_len GBK
// bytes (two per numeral): "零" in front for every two missing bytes (an odd shortfall counts as
// one more numeral), or only the rightmost numerals that fit when there are too many (the highest
// digits are dropped). A null amount reads as 0. A negative amount gives the empty string: the
// receipt boxes have no place for a sign, and its digits alone would print a different amount.
QString uf_conversion2(const QVariant &ad_number, int ad_len);

// The full wording with place units: "负" in front of a negative amount, "整" at the end when the
// fen digit is 0, one "零" for a run of zeros. The empty string (no wording) for null, for an amount
// that rounds to zero, and for an amount whose formatted text exceeds 15 characters (1,000,000,000,000
// and more, -100,000,000,000 and less).
QString uf_conversion(const QVariant &ad_number);
