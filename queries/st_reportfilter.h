#pragma once

#include <QDate>
#include <QMetaType>
#include <QString>
#include <QVariantList>

namespace queries {

// The reports compare the pattern fields with LIKE ... escape '!': a name chosen on a list must
// match only itself, even when it holds % or _ (a doctor "王%" is not every 王).
inline constexpr QChar kLikeEscape = u'!';

// A chosen name as a pattern that matches exactly that name.
inline QString exactPattern(const QString &name)
{
    QString pattern;
    pattern.reserve(name.size() + 2);
    for (const QChar c : name) {
        if (c == u'%' || c == u'_' || c == kLikeEscape)
            pattern += kLikeEscape;
        pattern += c;
    }
    return pattern;
}

// What the criteria dialog hands the query window: the report to show and, in the order both
// reports declare them, its eight retrieval arguments. "%%" in a pattern field stands for 全部;
// any other pattern comes from exactPattern.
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
