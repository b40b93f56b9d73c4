#pragma once

#include <QChar>
#include <QString>

namespace platform::db {

// The escape character of every LIKE the program binds a pattern to (`like ? escape '!'`). "!"
// rather than the usual backslash: a backslash in a string literal is read differently by
// PostgreSQL servers with standard_conforming_strings off.
inline constexpr QChar kLikeEscape = u'!';

// The text as a LIKE pattern that matches exactly that text: '%', '_' and the escape character
// itself each stand behind the escape character.
QString likeLiteral(const QString &text);

} // namespace platform::db
