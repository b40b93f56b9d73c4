#include "platform/db/script.h"

#include "platform/db/transaction.h"

namespace platform::db {

QStringList splitScript(const QString &script)
{
    QStringList statements;
    QString current;
    bool quoted = false;
    const qsizetype n = script.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = script.at(i);
        if (!quoted && c == QLatin1Char('-') && i + 1 < n && script.at(i + 1) == QLatin1Char('-')) {
            while (i < n && script.at(i) != QLatin1Char('\n'))
                ++i;
            current += QLatin1Char('\n');
            continue;
        }
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char(';')) {
            if (!current.trimmed().isEmpty())
                statements << current.trimmed();
            current.clear();
            continue;
        }
        current += c;
    }
    if (!current.trimmed().isEmpty())
        statements << current.trimmed();
    return statements;
}

int runScript(Transaction &tr, const QString &script)
{
    for (const QString &statement : splitScript(script)) {
        if (tr.execute(statement) != 0) {
            const QString text = tr.SQLErrText;
            const QString state = tr.SQLState;
            tr.rollback();
            tr.SQLCode = Failure;
            tr.SQLErrText = text;
            tr.SQLState = state;
            return -1;
        }
    }
    return tr.commit();
}

} // namespace platform::db
