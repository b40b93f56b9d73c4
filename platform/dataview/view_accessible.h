#pragma once

#include <QStringList>

class QString;
class QWidget;

namespace platform::dataview {

class DataView;

// What a screen reader learns of a data view through Qt's accessibility (AT-SPI on Linux): the
// view is a form (or, for a grid, a table), named as the window names the view widget, whose
// children are its fields as drawn, one for each column object of each row in view, then its
// computed fields and the texts the window captioned (those it writes values into), and the
// captions drawn beside them, each a label related to the field it labels. Each is named
// by the caption the person sees beside it and offers the text it shows (and its value, for an
// amount); a value drawn cut (see cutText) describes itself by its whole text, as its tooltip
// shows it; a drop-down also offers its entries, the one chosen marked selected. The editor of the
// current field lies under that field and carries the same name, so that a drop-down is announced
// by its caption and not by the value it holds.
// A grid is also a table, as a toolkit's table view is: a row for each of its rows, a column for
// each of its columns across (columnsAcross), each cell named by what it holds and found under its
// column's header, named by the column's caption. While the grid keeps the focus itself (a list,
// nothing in it typed into) its current cell is what has it.
//
// Installed once, by the first view made; every view gets it from its definition.
void installViewAccessibility();

// The fields (objects of the view, by name) whose new value a screen reader is told at once,
// wherever the focus is, as "caption value": a total that follows what is typed elsewhere.
void announceChanges(DataView &view, const QStringList &objects);

// Tells a screen reader that the current item of a grid that keeps the focus itself (a list,
// nothing in it typed into) moved: the cell it is on now has the focus.
void reportCurrentItem(DataView &view);

// Tells a screen reader that a key an editor refused is gone again: the toolkit reports the key
// typed (and the selection it replaced) before it checks it, and nothing when it takes it back.
// `before` is the text as it stood, `refused` the text the key would have made.
void reportRefusedEdit(QWidget *editor, const QString &before, const QString &refused);

// Names the editor of a field (a row and an object of the view) by the field's caption and ties
// it to that field.
void nameItemEditor(QWidget *editor, long row, int object, const QString &caption);

// The name a field of a column goes by: the caption the window gives it, else the label named
// after it ("xm_t"), else the label drawn beside it (to its left on the same line, with no other
// field between), else the column's name; without a trailing colon and without the blanks that
// spread a short Chinese label over its box ("姓    名").
QString accessibleCaption(const DataView &view, int column);

} // namespace platform::dataview
