#pragma once

#include <QDate>
#include <QMetaType>
#include <QString>
#include <QVariantList>

namespace queries {

// What the criteria dialog hands the query window: the report to show and, in the order both
// reports declare them, its eight retrieval arguments. The reports compare the pattern fields with
// LIKE ... escape '!': "%%" stands for 全部, and any other pattern is a name chosen on a list as
// platform::db::likeLiteral gives it, which matches only that name even when it holds % or _ (a
// doctor "王%" is not every 王).
struct st_reportfilter {
    QString dwname;
    QDate bdate;
    QDate edate;
    QString ylzl;
    QString lx;
    QString ys;
    QString ks;
    QString sfy;
    QString zf;

    // The retrieval arguments, bound as they are: nothing here ever becomes part of a statement.
    QVariantList arguments() const { return {bdate, edate, ylzl, lx, ys, ks, sfy, zf}; }
};

} // namespace queries

Q_DECLARE_METATYPE(queries::st_reportfilter)
