#include "utility/caption.h"

#include "utility/globals.h"

#include <QSet>

QHash<QString, QString> columnCaptions(const QStringList &columns)
{
    QStringList names;
    QSet<QString> asked;
    for (const QString &c : columns)
        if (!asked.contains(c)) {
            asked.insert(c);
            names << c;
        }
    if (names.isEmpty())
        return {};
    QStringList markers;
    QVariantList params;
    for (const QString &n : names) {
        markers << QStringLiteral("?");
        params << n;
    }
    platform::db::Cursor rows =
        sqlca.select(QStringLiteral("select colid, colnme from colname where colid in (%1)").arg(markers.join(QLatin1Char(','))), params);
    QHash<QString, QString> found;
    QSet<QString> refused;  // named twice, or without a caption
    while (rows.next()) {
        const QString id = rows.value(0).toString();
        const QVariant caption = rows.value(1);
        if (found.contains(id) || caption.isNull() || !caption.isValid()) {
            found.remove(id);
            refused.insert(id);
        } else if (!refused.contains(id)) {
            found.insert(id, caption.toString());
        }
    }
    // A read that failed part way gives no caption at all, as the single lookups gave none.
    if (sqlca.SQLCode == -1)
        return {};
    return found;
}
