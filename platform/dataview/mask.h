#pragma once

#include <QString>
#include <QVariant>

namespace platform::dataview {

// Edit masks: what a column's editor lets a person type and what value the finished text
// stores. No widget here; the view's editor asks these functions while the person types.
//
//   Numeric  made only of '#', '0', ',' and '.': "###,###.00" takes at most six digits before
//            the point and two after; ',' marks the editor's thousands separators. No sign:
//            every numeric mask of the program holds an amount, a ratio or a count, none of
//            them below zero (a stored negative value is still shown, with its '-'). The value
//            is a double.
//   Date     date and time letters as in display formats ("yyyy-mm-dd", "yy/mm/dd",
//            "hh:mm:ss"): one digit per letter, the other characters fixed in place. The value
//            is a QDate, a QTime or a QDateTime after what the mask holds.
//   Text     positional: '#' a digit, 'a' a letter or digit, 'x' any character, '!' any
//            character shown upper case; other characters are fixed. An empty mask takes any
//            text. The value is the text as shown, fixed characters included.
struct MaskSpec {
    enum class Kind { Text, Numeric, Date };
    Kind kind = Kind::Text;
    QString mask;
    // Numeric masks
    int integerDigits = 0;
    int decimals = 0;
    bool grouping = false;
    // Date masks: which parts the mask holds
    bool hasDate = false;
    bool hasTime = false;
};

MaskSpec parseMask(const QString &mask);

// Whether the editor may hold this text while the person is still typing: a partial text that
// can still become a value is accepted ("", "12.", "2024-0"); a seventh integer digit under
// "###,###.00", a third decimal, a letter in a number or date are refused. Positional masks take
// a blank in a place not yet filled. Dates are checked only by maskValue.
bool maskAccepts(const MaskSpec &spec, const QString &typedText);

// The value a finished text stores. Empty text (and, for dates, a text of blanks or zeros such as
// "0000-00-00") is null with *ok true. A text that is no valid value ("2024-13-40", "-", "12a")
// gives null with *ok false.
QVariant maskValue(const MaskSpec &spec, const QString &text, bool *ok = nullptr);

// What a numeric mask lets a person type, for a message that names the field before it:
// "只能输入不带符号、整数不超过6位、小数不超过2位的数值".
QString numericMaskRule(const MaskSpec &spec);

// The text the editor starts from for a value; null gives an empty text. Numbers are rounded half
// away from zero to the mask's decimals and always show a digit before the point ("0.50" under
// "###,###.00"); a number with more integer digits than the mask allows is still shown whole.
QString maskText(const MaskSpec &spec, const QVariant &value);

// Spin editors: "0~2" is the range 0 to 2 in steps of 1.
struct SpinRange {
    double min = 0;
    double max = 0;
    double step = 1;
};

// False (and *range untouched) unless the text is "min~max" with two numbers and min <= max.
bool parseSpinRange(const QString &text, SpinRange *range);

// One step up (direction > 0) or down (direction < 0) from value, kept inside the range; a value
// already outside is brought to the nearer end. Steps are rounded to the decimals of the step and
// the value, so ten steps of 0.1 from 0 land on 1 exactly.
double clampStep(double value, int direction, const SpinRange &range);

} // namespace platform::dataview
