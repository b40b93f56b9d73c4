#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// The captions of data-view columns from table colname, read through sqlca with the column names
// as bound parameters: one query for all the columns a view styles, where a server across a
// network makes every query cost the user a wait. A column has a caption only when the query
// succeeds, exactly one row names it (the names compared as they are written) and its caption is
// not null; no row, several rows and a database error all give none, and a column without one is
// not in the result. Shows nothing, commits and rolls back nothing.
QHash<QString, QString> columnCaptions(const QStringList &columns);
