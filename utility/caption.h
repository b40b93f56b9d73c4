#pragma once

#include <QString>

// The caption of a data-view column from table colname: one single-row query through sqlca with
// the column name as a bound parameter. A caption only when the query succeeds and the caption is
// not null; no row, several rows and a database error all give none (found false). Shows nothing,
// commits and rolls back nothing.
QString columnCaption(const QString &column, bool *found);
