#pragma once

// The statement text work of the libpq way: the program writes its values as "?" markers, as ODBC
// does, and PostgreSQL numbers them.

#include <QByteArray>
#include <QString>

#include <functional>

namespace platform::db::pq {

// The statement with the program's "?" markers numbered as PostgreSQL's ($1, $2, ...). The text
// is read as the server's lexer reads it: a "?" inside a literal (an E'' one with its backslash
// escapes), a quoted or plain name, a comment (nested ones too) or a dollar-quoted body stays.
QByteArray numberedMarkers(const QString &sql);

// The statement's text with each "?" marker the server would read as a token replaced by what
// `marker` writes for it (given its number from 1).
QByteArray markersReplaced(const QString &sql, const std::function<void(QByteArray &, int)> &marker);

// Whether a statement without values is read through the server's copy stream: a single SELECT
// that neither locks rows (FOR UPDATE, FOR SHARE ...) nor makes a table (INTO). A statement it
// cannot tell is read the plain way.
bool copyable(const QByteArray &sql);

} // namespace platform::db::pq
