// Property queries and assignments by text, over the attributes of a store's definition.
#include "platform/dataview/expression.h"
#include "platform/dataview/store.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <limits>
#include <vector>

namespace platform::dataview {

namespace {

// Attribute names a view knows, whether or not an object carries them.
bool knownAttribute(const QString &a)
{
    static const QStringList exact{
        QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("width"), QStringLiteral("height"),
        QStringLiteral("x1"), QStringLiteral("y1"), QStringLiteral("x2"), QStringLiteral("y2"),
        QStringLiteral("text"), QStringLiteral("expression"), QStringLiteral("color"), QStringLiteral("alignment"),
        QStringLiteral("format"), QStringLiteral("visible"), QStringLiteral("band"), QStringLiteral("tabsequence"),
        QStringLiteral("border"), QStringLiteral("pointer"), QStringLiteral("filename"), QStringLiteral("protect"),
        QStringLiteral("name"), QStringLiteral("type"), QStringLiteral("coltype"), QStringLiteral("dbname"),
        QStringLiteral("key"), QStringLiteral("update"), QStringLiteral("initial"), QStringLiteral("values"),
        QStringLiteral("validation"), QStringLiteral("validationmsg"), QStringLiteral("id"), QStringLiteral("column"),
        QStringLiteral("layer"), QStringLiteral("tag"), QStringLiteral("moveable"), QStringLiteral("resizeable"),
        QStringLiteral("slideleft"), QStringLiteral("slideup"), QStringLiteral("height.autosize"),
        QStringLiteral("copy"), QStringLiteral("transparency"), QStringLiteral("enabled")};
    static const QStringList prefixes{QStringLiteral("edit."), QStringLiteral("editmask."), QStringLiteral("dddw."),
                                      QStringLiteral("ddlb."), QStringLiteral("checkbox."),
                                      QStringLiteral("radiobuttons."), QStringLiteral("font."),
                                      QStringLiteral("pen."), QStringLiteral("brush."), QStringLiteral("background.")};
    return matchesAttributeName(a, exact, prefixes);
}

bool knownViewAttribute(const QString &a)
{
    static const QStringList exact{QStringLiteral("color"), QStringLiteral("units"), QStringLiteral("layout"),
                                   QStringLiteral("readonly"), QStringLiteral("nup.across"), QStringLiteral("sort"),
                                   QStringLiteral("filter"), QStringLiteral("pointer"), QStringLiteral("processing"),
                                   QStringLiteral("fitcolumns")};
    static const QStringList prefixes{QStringLiteral("table."), QStringLiteral("crosstab."), QStringLiteral("print."),
                                      QStringLiteral("grid.")};
    return matchesAttributeName(a, exact, prefixes);
}

const QStringList readOnlyAttributes{QStringLiteral("name"), QStringLiteral("type"), QStringLiteral("coltype"),
                                     QStringLiteral("id"), QStringLiteral("column")};

const QStringList integerAttributes{QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("width"),
                                    QStringLiteral("height"), QStringLiteral("x1"), QStringLiteral("y1"),
                                    QStringLiteral("x2"), QStringLiteral("y2"), QStringLiteral("font.height"),
                                    QStringLiteral("font.weight"), QStringLiteral("tabsequence"),
                                    QStringLiteral("pen.width"), QStringLiteral("edit.limit"),
                                    QStringLiteral("alignment"), QStringLiteral("border")};

const QStringList flagAttributes{QStringLiteral("visible"), QStringLiteral("key"), QStringLiteral("update"),
                                 QStringLiteral("protect"), QStringLiteral("edit.displayonly"),
                                 QStringLiteral("edit.required"), QStringLiteral("edit.password"),
                                 QStringLiteral("edit.autoselect"), QStringLiteral("edit.nilisnull"),
                                 QStringLiteral("font.italic"), QStringLiteral("font.underline"),
                                 QStringLiteral("readonly"), QStringLiteral("fitcolumns")};

const QStringList editStyles{QStringLiteral("edit"), QStringLiteral("editmask"), QStringLiteral("dddw"),
                             QStringLiteral("ddlb"), QStringLiteral("checkbox"), QStringLiteral("radiobuttons")};

// Where a property path lands in a definition.
struct Target {
    enum Kind { None, View, Band, Column, Object, ColumnCount, Objects } kind = None;
    int index = -1;      // band, column or object
    int column = -1;     // for an object that shows a column: that column
    QString attribute;   // lower case
};

Target resolve(const ViewDef &def, const QString &path)
{
    Target t;
    const QString p = path.trimmed();
    static const QRegularExpression viewRe(QStringLiteral("^datawindow\\.(.+)$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression colRe(QStringLiteral("^#(\\d+)\\.(.+)$"));
    if (const auto m = viewRe.match(p); m.hasMatch()) {
        const QString rest = m.captured(1).toLower();
        if (rest == QLatin1String("column.count")) {
            t.kind = Target::ColumnCount;
            return t;
        }
        if (rest == QLatin1String("objects")) {
            t.kind = Target::Objects;
            return t;
        }
        // Bands: header, header[2], detail, summary, footer, header.1, trailer.1
        static const QRegularExpression bandRe(QStringLiteral("^(header|detail|summary|footer|trailer)((?:\\[\\d+\\])|(?:\\.\\d+))?\\.([a-z.]+)$"));
        if (const auto b = bandRe.match(rest); b.hasMatch()) {
            QString band = b.captured(1) + b.captured(2);
            if (band == QLatin1String("header[1]"))
                band = QStringLiteral("header");
            const int i = def.bandIndex(band);
            if (i < 0)
                return t;
            t.kind = Target::Band;
            t.index = i;
            t.attribute = b.captured(3);
            return t;
        }
        if (!knownViewAttribute(rest))
            return t;
        t.kind = Target::View;
        // The filter and sort in force are one attribute each, by either name.
        t.attribute = rest == QLatin1String("table.filter") ? QStringLiteral("filter")
                      : rest == QLatin1String("table.sort") ? QStringLiteral("sort")
                                                             : rest;
        return t;
    }
    if (const auto m = colRe.match(p); m.hasMatch()) {
        const int k = m.captured(1).toInt();
        if (k < 1 || k > def.columns.size())
            return t;
        t.kind = Target::Column;
        t.column = k - 1;
        t.index = def.columns[k - 1].field;
        t.attribute = m.captured(2).toLower();
        return knownAttribute(t.attribute) ? t : Target();
    }
    const qsizetype dot = p.indexOf(QLatin1Char('.'));
    if (dot <= 0)
        return t;
    const QString name = p.left(dot);
    t.attribute = p.mid(dot + 1).toLower();
    if (!knownAttribute(t.attribute))
        return Target();
    const int o = def.objectIndex(name);
    if (o >= 0) {
        t.kind = Target::Object;
        t.index = o;
        t.column = def.objects[o].column;
        return t;
    }
    const int c = def.columnIndex(name);
    if (c >= 0) {
        t.kind = Target::Column;
        t.column = c;
        t.index = def.columns[c].field;
        return t;
    }
    return Target();
}

// Column-level attributes live on the column; the rest on the object that shows it. "type" asks
// the object for its kind; a column's declared type is "coltype".
bool onColumn(const QString &a) { return a != QLatin1String("type") && isColumnAttribute(a); }

QString describeOne(const ViewDef &def, const QString &path)
{
    const Target t = resolve(def, path);
    const QString &a = t.attribute;
    switch (t.kind) {
    case Target::None:
        return QStringLiteral("!");
    case Target::ColumnCount:
        return QString::number(def.columns.size());
    case Target::Objects: {
        QStringList names;
        for (const ObjectDef &o : def.objects)
            names << o.name;
        return names.join(QLatin1Char('\t'));
    }
    case Target::View:
        return def.attrs.get(a, QStringLiteral("?"));
    case Target::Band:
        return def.bands[t.index].attrs.get(a, QStringLiteral("?"));
    case Target::Column:
    case Target::Object: {
        if (t.column >= 0) {
            const ColumnDef &c = def.columns[t.column];
            if (a == QLatin1String("name") && (t.kind == Target::Column || t.index < 0))
                return c.name;
            if (a == QLatin1String("coltype"))
                return colTypeText(c.type, c.length);
            if (a == QLatin1String("id"))
                return QString::number(t.column + 1);
            if (a == QLatin1String("dbname"))
                return c.attrs.get(a, c.name);
            if (a == QLatin1String("edit.style"))
                return c.attrs.get(a, QStringLiteral("edit"));
            if (a == QLatin1String("key") || a == QLatin1String("update"))
                return c.attrs.flag(a) ? QStringLiteral("yes") : QStringLiteral("no");
            if (onColumn(a))
                return c.attrs.get(a, QStringLiteral("?"));
        }
        if (t.index < 0)
            return QStringLiteral("?");
        const ObjectDef &o = def.objects[t.index];
        if (a == QLatin1String("name"))
            return o.name;
        if (a == QLatin1String("type"))
            return o.kind;
        if (a == QLatin1String("band"))
            return o.attrs.get(a, QStringLiteral("detail"));
        return o.attrs.get(a, QStringLiteral("?"));
    }
    }
    return QStringLiteral("!");
}

// Splits "a.b=v c.d='w x'" into (path, value) pairs; false on a syntax fault.
bool splitAssignments(const QString &text, QList<std::pair<QString, QString>> *out, QString *error)
{
    QList<DefinitionLine> lines;
    // The definition reader parses "kind key=value ..." lines; give it a dummy kind.
    QString flat = text;
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    flat.replace(QLatin1Char('\r'), QLatin1Char(' '));
    if (!parseDefinitionText(QStringLiteral("modify ") + flat, &lines, error))
        return false;
    if (lines.size() != 1 || !lines[0].name.isEmpty()) {
        *error = QStringLiteral("incorrect syntax");
        return false;
    }
    for (const auto &[k, v] : lines[0].attributes) {
        out->append({k, v});
    }
    // A bare word without "=" is no assignment.
    const QString check = flat.simplified();
    if (out->isEmpty() && !check.isEmpty()) {
        *error = QStringLiteral("incorrect syntax");
        return false;
    }
    return true;
}

bool validValue(const QString &attribute, const QString &value, QString *error)
{
    const QString head = value.section(QLatin1Char('\t'), 0, 0).trimmed();
    const bool withExpression = value.contains(QLatin1Char('\t'));
    if (withExpression) {
        QString why;
        const Expression e = Expression::parse(value.section(QLatin1Char('\t'), 1), &why);
        if (!e.isValid()) {
            *error = QStringLiteral("bad expression for %1: %2").arg(attribute, why);
            return false;
        }
    }
    if (integerAttributes.contains(attribute)) {
        bool ok = false;
        head.toInt(&ok);
        if (!ok && !(withExpression && head.isEmpty())) {
            *error = QStringLiteral("%1 takes a whole number, not \"%2\"").arg(attribute, head);
            return false;
        }
    } else if (flagAttributes.contains(attribute)) {
        static const QStringList flags{QStringLiteral("yes"), QStringLiteral("no"), QStringLiteral("1"),
                                       QStringLiteral("0"), QStringLiteral("true"), QStringLiteral("false")};
        if (!flags.contains(head.toLower()) && !(withExpression && head.isEmpty())) {
            *error = QStringLiteral("%1 takes yes or no, not \"%2\"").arg(attribute, head);
            return false;
        }
    } else if (attribute == QLatin1String("color") || attribute.endsWith(QLatin1String(".color"))) {
        long n = 0;
        if (!parseColor(head, &n) && !(withExpression && head.isEmpty())) {
            *error = QStringLiteral("%1 takes a colour, not \"%2\"").arg(attribute, head);
            return false;
        }
    } else if (attribute == QLatin1String("edit.style")) {
        if (!editStyles.contains(head.toLower())) {
            *error = QStringLiteral("no edit style \"%1\"").arg(head);
            return false;
        }
    }
    return true;
}

void applyAssignments(ViewDef &def, const QList<std::pair<QString, QString>> &pairs, const QList<Target> &targets)
{
    for (int i = 0; i < pairs.size(); ++i) {
        const Target &t = targets[i];
        QString value = pairs[i].second;
        if (t.attribute == QLatin1String("color") || t.attribute.endsWith(QLatin1String(".color"))) {
            long n = 0;
            const QString head = value.section(QLatin1Char('\t'), 0, 0);
            if (parseColor(head, &n))
                value.replace(0, head.size(), QString::number(n));
        }
        switch (t.kind) {
        case Target::View: def.attrs.set(t.attribute, value); break;
        case Target::Band: def.bands[t.index].attrs.set(t.attribute, value); break;
        case Target::Column:
        case Target::Object:
            if (t.column >= 0 && onColumn(t.attribute))
                def.columns[t.column].attrs.set(t.attribute, value);
            else if (t.index >= 0)
                def.objects[t.index].attrs.set(t.attribute, value);
            break;
        default: break;
        }
    }
}

// In a grid the columns stand side by side: a column made wider or narrower moves the columns to
// its right, with their header texts, keeping the gaps between them. Positions are worked out in
// 64 bits and kept within what a property's integer can hold, whatever widths were assigned.
void reflowGrid(const ViewDef &before, ViewDef &after)
{
    struct Slot { int index; qint64 x; qint64 oldRight; };
    const auto fit = [](qint64 v) {
        return int(std::clamp<qint64>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    };
    std::vector<Slot> cols;
    QHash<QString, int> byName;
    for (int i = 0; i < after.objects.size(); ++i) {
        const ObjectDef &o = after.objects[i];
        if (const QString key = o.name.toCaseFolded(); !byName.contains(key))
            byName.insert(key, i);
        const bool shown = o.attrs.flag(QStringLiteral("visible"), true) || o.attrs.get(QStringLiteral("visible")).contains(QLatin1Char('\t'));
        if ((o.kind != QLatin1String("column") && o.kind != QLatin1String("compute"))
            || o.attrs.get(QStringLiteral("band"), QStringLiteral("detail")).toLower() != QLatin1String("detail") || !shown)
            continue;
        const Attributes &old = before.objects[i].attrs;
        const qint64 x = old.integer(QStringLiteral("x"));
        cols.push_back({i, x, x + old.integer(QStringLiteral("width"))});
    }
    std::sort(cols.begin(), cols.end(), [](const Slot &a, const Slot &b) { return a.x < b.x; });
    qint64 right = 0;
    for (std::size_t k = 0; k < cols.size(); ++k) {
        ObjectDef &o = after.objects[cols[k].index];
        const qint64 gap = k == 0 ? cols[k].x : cols[k].x - cols[k - 1].oldRight;
        const int x = fit(k == 0 ? cols[k].x : right + gap);
        const qint64 delta = qint64(x) - o.attrs.integer(QStringLiteral("x"));
        right = qint64(x) + o.attrs.integer(QStringLiteral("width"));
        if (delta == 0)
            continue;
        o.attrs.set(QStringLiteral("x"), QString::number(x));
        const int header = byName.value((o.name + QStringLiteral("_t")).toCaseFolded(), -1);
        if (header >= 0) {
            Attributes &h = after.objects[header].attrs;
            h.set(QStringLiteral("x"), QString::number(fit(h.integer(QStringLiteral("x")) + delta)));
        }
    }
}

} // namespace

QString DataStore::describe(const QString &properties) const
{
    if (!m_def)
        return QStringLiteral("!");
    QList<DefinitionLine> lines;
    QString error;
    QStringList answers;
    // Several properties are separated by blanks; each answer goes on its own line.
    for (const QString &p : properties.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        answers << describeOne(*m_def, p);
    return answers.join(QLatin1Char('\n'));
}

QString DataStore::modify(const QString &assignments)
{
    if (!m_def)
        return QStringLiteral("No data view");
    QList<std::pair<QString, QString>> pairs;
    QString error;
    if (!splitAssignments(assignments, &pairs, &error))
        return m_lastError = QStringLiteral("Modify: ") + error;
    // Check every assignment before changing anything.
    QList<Target> targets;
    for (const auto &[path, value] : pairs) {
        const Target t = resolve(*m_def, path);
        if (t.kind == Target::None || t.kind == Target::ColumnCount || t.kind == Target::Objects)
            return m_lastError = QStringLiteral("Modify: unknown property \"%1\"").arg(path);
        if (t.kind != Target::View && t.kind != Target::Band && readOnlyAttributes.contains(t.attribute))
            return m_lastError = QStringLiteral("Modify: \"%1\" cannot be changed").arg(path);
        if ((t.kind == Target::Column || t.kind == Target::Object) && t.column < 0 && t.index < 0)
            return m_lastError = QStringLiteral("Modify: unknown property \"%1\"").arg(path);
        if ((t.kind == Target::Column) && !onColumn(t.attribute) && t.index < 0)
            return m_lastError = QStringLiteral("Modify: column %1 is not shown").arg(path);
        if (!validValue(t.attribute, value, &error))
            return m_lastError = QStringLiteral("Modify: ") + error;
        if (t.kind == Target::View && t.attribute == QLatin1String("filter") && !validFilter(value))
            return m_lastError = QStringLiteral("Modify: the filter \"%1\" is no expression").arg(value);
        if (t.kind == Target::View && t.attribute == QLatin1String("sort") && !validSort(value))
            return m_lastError = QStringLiteral("Modify: the sort \"%1\" names no column").arg(value);
        targets << t;
    }
    const std::shared_ptr<const ViewDef> before = m_def;
    auto &after = *editableDefinition();
    applyAssignments(after, pairs, targets);
    bool widthChanged = false;
    for (const Target &t : targets)
        widthChanged |= t.attribute == QLatin1String("width");
    if (widthChanged && after.layout() == QLatin1String("grid"))
        reflowGrid(*before, after);
    // A crosstab is rebuilt from its template at each retrieval: restyle that too.
    if (m_crossTemplate) {
        QList<std::pair<QString, QString>> found;
        QList<Target> where;
        for (const auto &pair : pairs) {
            const Target t = resolve(*m_crossTemplate, pair.first);
            if (t.kind != Target::None && (t.index >= 0 || t.column >= 0 || t.kind == Target::View || t.kind == Target::Band)) {
                found << pair;
                where << t;
            }
        }
        applyAssignments(*m_crossTemplate, found, where);
    }
    m_lastError.clear();
    announce(Change::Definition);
    return {};
}

} // namespace platform::dataview
