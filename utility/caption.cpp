#include "utility/caption.h"

#include "utility/globals.h"

QString columnCaption(const QString &column, bool *found)
{
    QVariantList row;
    sqlca.selectInto(QStringLiteral("select colnme from colname where colid = ?"), {column}, row);
    const bool ok = sqlca.SQLCode == 0 && row.value(0).isValid() && !row.value(0).isNull();
    if (found)
        *found = ok;
    return ok ? row.value(0).toString() : QString();
}
