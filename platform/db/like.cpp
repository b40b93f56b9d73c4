#include "platform/db/like.h"

namespace platform::db {

QString likeLiteral(const QString &text)
{
    QString pattern;
    pattern.reserve(text.size() + 2);
    for (const QChar c : text) {
        if (c == u'%' || c == u'_' || c == kLikeEscape)
            pattern += kLikeEscape;
        pattern += c;
    }
    return pattern;
}

} // namespace platform::db
