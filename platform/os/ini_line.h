#pragma once

#include <QStringView>

// One line of an INI file, as both kinds of INI file the program reads take it apart: the GBK
// Quillon.ini of the data folder and the UTF-8 installation settings. They differ only in which
// marks start a comment and in what a value is; the rest is read here once for both.

namespace platform::os::ini {

enum class ValueRule {
    // Everything after the first "=" to the line's end, blanks included (Quillon.ini).
    AsWritten,
    // Blanks around the value dropped, and a pair of double quotes around it, which keep the
    // blanks inside (the installation settings).
    Trimmed,
};

struct Dialect {
    QStringView commentMarks;   // a line whose first non-blank character is one of these
    ValueRule value;
};

struct Line {
    enum Kind {
        Blank,      // nothing but blanks
        Comment,
        Section,    // "[name]"; `closed` false without its "]" or with text after it
        Key,        // "name=value"; the name may be empty
        Other,      // none of these: no "="
    };
    Kind kind = Blank;
    QStringView name;           // the section's or the key's, without the blanks around it
    QStringView value;          // a key's, by the dialect's rule
    bool closed = true;
};

// Blanks are spaces and tabs; the line comes without its line end.
Line readLine(QStringView line, const Dialect &dialect);

QStringView trimBlanks(QStringView text);

} // namespace platform::os::ini
