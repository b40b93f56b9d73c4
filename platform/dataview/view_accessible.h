#pragma once

class QString;
class QWidget;

namespace platform::dataview {

class DataView;

// What a screen reader learns of a data view through Qt's accessibility (AT-SPI on Linux): the
// view is a form (or, for a grid, a table) whose children are its fields as drawn, one for each
// column object of each row in view, named by the caption the person sees beside the field and
// valued by the text it shows. The editor of the current field carries the same name, so that a
// drop-down is announced by its caption and not by the value it holds.
//
// Installed once, by the first view made; every view gets it from its definition.
void installViewAccessibility();

// Names the editor of a field by the field's caption.
void nameItemEditor(QWidget *editor, const QString &caption);

// The name a field of a column goes by: the caption the window gives it, else the label named
// after it ("xm_t"), else the label drawn beside it (to its left on the same line, with no other
// field between), else the column's name; without a trailing colon and without the blanks that
// spread a short Chinese label over its box ("姓    名").
QString accessibleCaption(const DataView &view, int column);

} // namespace platform::dataview
