#pragma once

#include "platform/print/placement.h"
#include "platform/print/print_settings.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>

class QPainter;

namespace platform::print {

// The dot-matrix printer's pitches for characters of one byte, widest first: 10, 12 and 15
// characters per inch, and 10 and 12 condensed (17.14 and 20 per inch).
enum class Pitch { Cpi10, Cpi12, Cpi15, Condensed10, Condensed12 };
double pitchInches(Pitch pitch);

// In its Chinese mode the printer sets a character of two GBK bytes 24 dots (1/180 inch) wide,
// followed by the spacing that FS S gives it: it cannot be set narrower.
constexpr int hanziDots = 24;

// A character of one byte in Chinese mode ("€") is half as wide, 12 dots, followed by the
// spacing that FS T gives it: half the spacing of the characters of two bytes (rounded down), so
// that it takes half their advance.
constexpr int hanziHalfAdvance(int hanziAdvance) { return hanziDots / 2 + (hanziAdvance - hanziDots) / 2; }

// How the printer sets one text: the pitch of its characters of one byte, the advance of each
// Chinese character in 1/180 inch (the character and the spacing after it), and whether it is
// emphasised (bold: the head strikes each dot twice, the widths stay).
struct PrinterFont {
    Pitch pitch = Pitch::Condensed10;
    int hanziAdvance = hanziDots;
    bool bold = false;
    friend bool operator==(const PrinterFont &, const PrinterFont &) = default;
};

// The printer's setting for a text set in a font of that size (not bold). The Song face's Latin characters
// are half an em wide and its Chinese ones an em: the pitch is the widest one not wider than half
// an em (the narrowest when none is), and a Chinese character takes an em, or the 24 dots of the
// character when the em is narrower. Set so, what fits its box on the screen fits it on paper;
// a Chinese character below 9.6 points is the exception, wider than its em.
PrinterFont printerFontFor(double points);

// A stretch of characters the printer sets alike: ASCII outside its Chinese mode, or GBK inside
// it. `text` is what prints, character for character with the bytes: a character GBK does not
// hold is "?", and so is a control character. "€", GBK's one single byte outside ASCII, prints
// in Chinese mode, half as wide as a character of two bytes.
struct PrintRun {
    bool chinese = false;
    QString text;
    QByteArray bytes;
    int oneByteHanzi = 0;   // in Chinese mode: how many of its characters take one byte ("€")
};
QList<PrintRun> printRuns(const QString &text);

// The inches the head travels over the text in that setting: ASCII at the pitch, a character of
// two GBK bytes at the Chinese advance, "€" at hanziHalfAdvance(); a character GBK does not hold
// prints as "?".
double printedWidth(const QString &text, const PrinterFont &font);

// A text the printer's own characters cannot set inside its room is printed as a bit image
// (ESC * 39: 24 dots high, 180 dots per inch across), drawn in the view's face with each
// character narrowed alike, down to two thirds of the width the printer gives it: a Chinese
// character keeps 16 of its 24 dots, a Latin one 8 of its 12. Narrower would not read; a text
// that needs more is cut there and ends in "…" so the paper shows that something is missing.
constexpr double narrowestImageScale = 2.0 / 3.0;

// A stretch of text printed from one head position: a whole text, or a word of one; or a whole
// text as a bit image.
struct PaperWord {
    int page = 0;
    int y180 = 0;      // paper fed from the top of the form, 1/180 inch
    int x60 = 0;       // head position, 1/60 inch
    QString text;      // what prints: for an image, the characters it shows
    PrinterFont font;
    int source = 0;    // its text in Paper::texts
    // The bit image, hanziDots rows of 1/180 inch, one column per 1/180 inch, black where the
    // pins strike; null for a word printed in the printer's characters. The head steps by 1/60
    // inch, so the image starts with `lead` blank columns that bring its drawing to the dot.
    QImage image;
    int lead = 0;
    bool cut = false;  // the text did not fit readably: `text` ends in "…" after what fits
    // Where the printed characters (or the image's drawing) start across the paper, and how far
    // they reach.
    double left() const { return x60 / 60.0 + lead / 180.0; }
    double width() const { return image.isNull() ? printedWidth(text, font) : (image.width() - lead) / 180.0; }
};

// The view on paper: every text's words where the printer puts them, offsets included. The
// printer's bytes and the preview are both drawn from it, so the preview shows what prints.
struct Paper {
    int pages = 0;
    QSizeF pageInches;
    QList<PlacedText> texts;   // as the view places them, before the offsets
    QList<PaperWord> words;    // in printing order: page, line, left to right
};

// Lays out the placed texts for the printer shifted by the offsets.
//
// A text prints in its room: its box, from the paper's edge at the most, and short of any text
// of its line (the head's 24 dots down) whose box starts inside its own: where two boxes
// overlap, the one further right keeps its text's place and the other stops one head step
// before it. Texts are set from right to left so that each knows what its right neighbours
// took.
//
// In its room a text takes the printer font of its size, bold when the view's font is; one that
// would run past the room so takes the next narrower pitch that keeps it inside, down to the
// narrowest. Its words keep the distances the view's font gives them and the text is aligned in
// its room by where its last word ends. The head moves in steps of 1/60 inch: each word goes to
// the step nearest its place that keeps it inside the room.
//
// A text that the narrowest font does not keep inside prints as a bit image of its room's height
// and at most its room's width, aligned in it to the dot (see narrowestImageScale). Images need
// the program's fonts: without a GUI application such a text prints at the narrowest font, cut
// where it fits and ending in "…".
Paper layOutPaper(const PrintedPages &pages, const PrintOffsets &offsets = {});

// Draws one page of the paper as the printer prints it, at `dpi` dots per inch of the painter's
// device: each character in the cell the printer gives it, in the view's face narrowed to the cell
// where the face is wider, as tall as the printer's line (its characters do not scale with the
// view's font size); each bit image dot for dot as the printer gets it. Nothing else is drawn:
// the form's own print is on the paper.
void paintPaper(QPainter &painter, const Paper &paper, int page, double dpi);

} // namespace platform::print
