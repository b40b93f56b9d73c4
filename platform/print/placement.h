#pragma once

#include <QList>
#include <QSizeF>
#include <QString>

namespace platform::dataview { class DataStore; }

namespace platform::print {

// A piece of a text that a run of two or more blanks sets apart from the rest, and how far from
// the text's start the view's own font puts it (inches). The blanks print nothing: they are the
// room between the words, as wide as the font makes them ("yyyy      mm     dd" puts the month
// and the day where the screen shows them, whatever the printer's pitch).
struct TextWord {
    QString text;
    double offset = 0;
};

// One text of a printed view where the view places it: the object's box in inches from the
// page's top-left corner, its alignment inside the box and the text as the screen shows it.
// Every destination places from these, so the dot-matrix form and its preview agree on what
// prints and where.
struct PlacedText {
    int page = 0;          // 0-based
    double left = 0;       // inches
    double top = 0;
    double width = 0;
    double height = 0;
    int alignment = 0;     // 0 left, 1 right, 2 centre
    QString text;
    QString object;        // the object's name, for messages and tests
    QString fontFace;
    int fontHeight = 0;    // as the definition writes it (negative: points)
    double points = 9;     // the font's size in points, whichever way the definition gives it
    bool bold = false;
    QList<TextWord> words; // the text's words, at least one; a text without runs of blanks is one
};

// The pages of a printed view and the texts on them.
struct PrintedPages {
    int pages = 0;
    QSizeF pageInches;     // one page: the view's width and the height of its bands
    QList<PlacedText> texts;
};

// The printed texts of a store's view: texts, columns and computed fields that are visible for
// the row (a per-row "default<TAB>expression" property is evaluated for it), with values in
// their display format and code-table columns shown by their display text. Empty texts are left
// out: nothing would print. A free-form view prints one row per page, with its header bands
// above the detail band and its summary and footer bands below; any other layout prints the
// header once, every row's detail band under it and the summary and footer after the last row,
// all on one page. No rows: no page. A page whose texts are all empty still counts: it is
// one form. Words are measured in the object's font as the program shows it (its face names
// resolved by the program's font substitutions); without a GUI application there is no font to
// measure, and a word is then set as the Song face sets it: half an em for a character of one
// GBK byte, an em for one of two.
PrintedPages placeTexts(const dataview::DataStore &store);

// A distance of the view's units in inches: layout units (x: 7/32 of a pixel, y: 1/4 of a
// pixel at 96 dpi) or thousandths of a centimetre. Print geometry is physical, so this never
// follows the screen's dpi.
double unitsToInchesX(double units, bool cm1000);
double unitsToInchesY(double units, bool cm1000);

} // namespace platform::print
