#pragma once

#include "dataedit/st_colkey.h"

#include <QList>
#include <QString>

namespace platform::dataview { class DataStore; }

namespace dataedit {

// The key columns of a view, in its column order: every column whose Key property reads "yes".
QList<st_colkey> keyColumns(const platform::dataview::DataStore &view);

// The filter text that selects `row` of `view` by the key columns `keys`, and each key's value
// text left in its s_values. Empty when the row does not exist or there is no key.
//
// Terms are "(key = value) " for the first key and "and(key = value)" for each further one.
// The text always selects the row it was made from in the view's own filter language:
//  - a text value is quoted with its quotes and tildes escaped, so any value stays one literal;
//  - a null value gives an explicit isnull(key) term instead of losing the terms before it;
//  - dates, date-times and times are compared through the language's own conversions, since
//    a bare 2024-01-05 would read as a subtraction.
QString keyFilter(QList<st_colkey> &keys, const platform::dataview::DataStore &view, long row);

// A text as a quoted literal of the filter language.
QString filterLiteral(const QString &text);

} // namespace dataedit
