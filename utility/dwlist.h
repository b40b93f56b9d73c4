#pragma once

#include <QString>

#include <optional>

namespace platform::dataview {
class DataStore;
class DataView;
}

// Run-time styling of list views (grid, tabular, crosstab): a uniform header band, the current row
// painted in gl_choosecolor, captions from table colname in place of headers that still show the
// bare column name, and per variant read-only columns aligned in their row. Only the definition the
// view holds now is restyled; after loading another one the caller styles again.
//
// ll_bhcolor is the header colour; std::nullopt or a value below 1 keeps the view's own header
// colour. A null view, a view without definition and a view without columns are left alone.
void uf_setdwlist(platform::dataview::DataView *d_source, std::optional<long> ll_bhcolor);
// As uf_setdwlist, without header widths and without column widths.
void uf_setdwlist2(platform::dataview::DataView *d_source, std::optional<long> ll_bhcolor);
// As uf_setdwlist2 on the second header band of a crosstab (where its column headers lie).
void uf_setdwlist5(platform::dataview::DataView *d_source, std::optional<long> ll_bhcolor);
// Header band, colours and captions; the columns keep their editability and header geometry.
void uf_setdwlist4(platform::dataview::DataView *d_source, std::optional<long> ll_bhcolor);
// Captions and read-only columns only.
void uf_setdwlist3(platform::dataview::DataView *d_source);
void uf_setdwlist3cd(platform::dataview::DataStore *d_source);

// Shared with the edit-form styling.

// A text as a quoted property value: single quotes, with the engine's escapes for "~", both quote
// characters and line breaks, so that whatever a caption holds it sets that one property only.
QString quotedPropertyValue(const QString &text);

// N of a declared type "char(N)" when N has at least two digits; -1 otherwise (other types, and
// one-digit lengths, which take the narrowest width anyway).
int declaredCharLength(const QString &colType);

// The background that paints the current row in gl_choosecolor and every other row white, as a
// double-quoted "default<TAB>expression" value.
QString currentRowColorValue();

// The view's column count through "DataWindow.Column.Count"; 0 without a definition.
long viewColumnCount(const platform::dataview::DataStore &store);
