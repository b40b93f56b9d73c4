/*
 * Parses the text form of a data view into a ViewDef and caches loaded views by name.
 * parseDefinitionText gathers statements, where an indented line continues the one above and '#'
 * and blank lines are skipped. parseStatement reads each statement into a kind, an optional name
 * and key=value attributes. parseViewDefinition turns the statements into columns, objects, bands,
 * groups and arguments, checking that names are unique and that each object's band exists.
 * loadView looks for "<name>.view" in the search folders, latest added first, and then in the
 * resources, all under one mutex that also guards the cache.
 */
#include "platform/dataview/definition.h"

#include "platform/os/files.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>

#include <atomic>

namespace platform::dataview {

// A process-wide counter: each call returns a distinct, increasing value starting at 1, and the
// atomic keeps that true across threads.
std::uint64_t Attributes::nextStamp()
{
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

// Letter case and surrounding blanks are ignored. Anything unknown, including an empty text, falls
// back to the plain edit style.
EditStyle editStyleOf(const QString &text)
{
    const QString s = text.trimmed().toLower();
    if (s == QLatin1String("editmask"))
        return EditStyle::EditMask;
    if (s == QLatin1String("ddlb"))
        return EditStyle::DropDownList;
    if (s == QLatin1String("dddw"))
        return EditStyle::DropDownView;
    if (s == QLatin1String("checkbox"))
        return EditStyle::CheckBox;
    if (s == QLatin1String("radiobuttons"))
        return EditStyle::RadioButtons;
    return EditStyle::Edit;
}

ObjectKind objectKindOf(const QString &text)
{
    static const QHash<QString, ObjectKind> kinds{
        {QStringLiteral("column"), ObjectKind::Column},   {QStringLiteral("text"), ObjectKind::Text},
        {QStringLiteral("compute"), ObjectKind::Compute}, {QStringLiteral("picture"), ObjectKind::Picture},
        {QStringLiteral("line"), ObjectKind::Line},       {QStringLiteral("rectangle"), ObjectKind::Rectangle},
        {QStringLiteral("ellipse"), ObjectKind::Ellipse}, {QStringLiteral("button"), ObjectKind::Button},
        {QStringLiteral("groupbox"), ObjectKind::GroupBox},
    };
    // Unlike editStyleOf, this does not trim the text, so " column" gives Other.
    return kinds.value(text.toLower(), ObjectKind::Other);
}

BandKind bandKindOf(const QString &name)
{
    const QString b = name.trimmed().toLower();
    // An empty band name means detail, which is also the band parseViewDefinition assumes for an
    // object that names none.
    if (b.isEmpty() || b == QLatin1String("detail"))
        return BandKind::Detail;
    if (b == QLatin1String("header"))
        return BandKind::Header;
    if (b == QLatin1String("header[2]"))
        return BandKind::Header2;
    if (b == QLatin1String("summary"))
        return BandKind::Summary;
    if (b == QLatin1String("footer"))
        return BandKind::Footer;
    // Group bands are recognised by prefix alone, so "header.1" and "trailer.region" are both
    // Group.
    if (b.startsWith(QLatin1String("header.")) || b.startsWith(QLatin1String("trailer.")))
        return BandKind::Group;
    return BandKind::Other;
}

int Attributes::integer(const QString &key, int fallback) const
{
    bool ok = false;
    const QString v = get(key);
    // A property may carry "default<TAB>expression"; the static part is the default.
    const int n = v.section(QLatin1Char('\t'), 0, 0).trimmed().toInt(&ok);
    return ok ? n : fallback;
}

double Attributes::number(const QString &key, double fallback) const
{
    bool ok = false;
    const double n = get(key).section(QLatin1Char('\t'), 0, 0).trimmed().toDouble(&ok);
    return ok ? n : fallback;
}

bool Attributes::flag(const QString &key, bool fallback) const
{
    // Only the six listed words count; any other text, such as "y", yields the fallback.
    const QString v = get(key).section(QLatin1Char('\t'), 0, 0).trimmed().toLower();
    if (v == QLatin1String("yes") || v == QLatin1String("1") || v == QLatin1String("true"))
        return true;
    if (v == QLatin1String("no") || v == QLatin1String("0") || v == QLatin1String("false"))
        return false;
    return fallback;
}

bool parseColType(const QString &text, ColType *type, int *length)
{
    // The pattern takes a word with an optional length in parentheses, letter case aside.
    // "char(20)", "Decimal ( 2 )" and "long" match; "char(20,2)" does not.
    static const QRegularExpression re(QStringLiteral("^\\s*([a-z]+)\\s*(?:\\(\\s*(\\d+)\\s*\\))?\\s*$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(text);
    if (!m.hasMatch())
        return false;
    const QString base = m.captured(1).toLower();
    const int n = m.captured(2).isEmpty() ? 0 : m.captured(2).toInt();
    static const QHash<QString, ColType> kinds{
        {QStringLiteral("char"), ColType::Char},         {QStringLiteral("varchar"), ColType::Char},
        {QStringLiteral("number"), ColType::Number},     {QStringLiteral("long"), ColType::Long},
        {QStringLiteral("ulong"), ColType::Long},        {QStringLiteral("real"), ColType::Real},
        {QStringLiteral("decimal"), ColType::Decimal},   {QStringLiteral("date"), ColType::Date},
        {QStringLiteral("datetime"), ColType::DateTime}, {QStringLiteral("time"), ColType::Time},
    };
    const auto it = kinds.find(base);
    if (it == kinds.end())
        return false;
    // "char" or "char(0)" is refused because a char column needs a length, while "decimal" alone
    // is taken with length 0. type and length are written only on success.
    if (*it == ColType::Char && n <= 0)
        return false;
    *type = *it;
    *length = n;
    return true;
}

QString colTypeText(ColType type, int length)
{
    // This is close to the inverse of parseColType, except that varchar and ulong come back as
    // char and long.
    switch (type) {
    case ColType::Char: return QStringLiteral("char(%1)").arg(length);
    case ColType::Number: return QStringLiteral("number");
    case ColType::Long: return QStringLiteral("long");
    case ColType::Real: return QStringLiteral("real");
    case ColType::Decimal: return QStringLiteral("decimal(%1)").arg(length);
    case ColType::Date: return QStringLiteral("date");
    case ColType::DateTime: return QStringLiteral("datetime");
    case ColType::Time: return QStringLiteral("time");
    }
    return {};
}

bool isNumeric(ColType type)
{
    return type == ColType::Number || type == ColType::Long || type == ColType::Real || type == ColType::Decimal;
}

bool matchesAttributeName(const QString &name, const QStringList &exact, const QStringList &prefixes)
{
    // The exact names are compared case-sensitively; parseStatement has already lowercased the
    // keys.
    if (exact.contains(name))
        return true;
    // A prefix matches only when something follows it, so "edit." alone is not a column attribute
    // but "edit.limit" is.
    for (const QString &p : prefixes)
        if (name.startsWith(p) && name.size() > p.size())
            return true;
    return false;
}

bool isColumnAttribute(const QString &key)
{
    // On a column line, attributes matching these names go to the ColumnDef, and every other
    // attribute goes to the object that shows the column.
    static const QStringList exact{QStringLiteral("type"), QStringLiteral("coltype"), QStringLiteral("dbname"),
                                   QStringLiteral("key"), QStringLiteral("update"), QStringLiteral("initial"),
                                   QStringLiteral("values"), QStringLiteral("validation"),
                                   QStringLiteral("validationmsg"), QStringLiteral("id")};
    static const QStringList prefixes{QStringLiteral("edit."), QStringLiteral("editmask."), QStringLiteral("dddw."),
                                      QStringLiteral("ddlb."), QStringLiteral("checkbox."),
                                      QStringLiteral("radiobuttons.")};
    return matchesAttributeName(key, exact, prefixes);
}

int ViewDef::columnIndex(const QString &n) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].name.compare(n, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int ViewDef::objectIndex(const QString &n) const
{
    for (int i = 0; i < objects.size(); ++i)
        if (objects[i].name.compare(n, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int ViewDef::bandIndex(BandKind kind) const
{
    // Returns the first band of that kind. Every group band shares BandKind::Group, so only the
    // first of them is found this way.
    for (int i = 0; i < bands.size(); ++i)
        if (bands[i].kind() == kind)
            return i;
    return -1;
}

int ViewDef::bandIndex(const QString &n) const
{
    for (int i = 0; i < bands.size(); ++i)
        if (bands[i].name.compare(n, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QStringList ViewDef::keyColumns() const
{
    QStringList keys;
    // A column is a key when its key attribute reads as a yes-like flag. A bare "key" word on the
    // line was stored as "yes" by parseStatement.
    for (const ColumnDef &c : columns)
        if (c.attrs.flag(QStringLiteral("key")))
            keys << c.name;
    return keys;
}

// The output is written so that readQuoted reads it back unchanged: ~ escapes itself, the double
// quote and the three control characters. For example, a~"b becomes "a~~~"b".
QString quoteValue(const QString &value)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '~': out += QStringLiteral("~~"); break;
        case '"': out += QStringLiteral("~\""); break;
        case '\t': out += QStringLiteral("~t"); break;
        case '\n': out += QStringLiteral("~n"); break;
        case '\r': out += QStringLiteral("~r"); break;
        default: out += c;
        }
    }
    return out + QLatin1Char('"');
}

namespace {

// Reads one token: a quoted text with ~ escapes, or a run up to blank or '='.
struct Cursor {
    // The cursor holds a reference, so the text must outlive it; i is the read position.
    const QString &s;
    qsizetype i = 0;
    void skipBlanks() { while (i < s.size() && s.at(i).isSpace()) ++i; }
    bool atEnd() const { return i >= s.size(); }
    QChar peek() const { return i < s.size() ? s.at(i) : QChar(); }
    bool readQuoted(QString *out, QString *error)
    {
        // The opening quote, single or double, is the only one that closes the text; the other
        // kind is ordinary text inside.
        const QChar quote = s.at(i++);
        out->clear();
        while (i < s.size()) {
            const QChar c = s.at(i++);
            if (c == quote)
                return true;
            // After ~, the letters t, n and r (in either case) become control characters, and any
            // other character stands for itself. A ~ as the very last character is added as plain
            // text, and the missing quote then fails.
            if (c == QLatin1Char('~') && i < s.size()) {
                const QChar e = s.at(i++);
                switch (e.toLower().unicode()) {
                case 't': *out += QLatin1Char('\t'); break;
                case 'n': *out += QLatin1Char('\n'); break;
                case 'r': *out += QLatin1Char('\r'); break;
                default: *out += e;
                }
                continue;
            }
            *out += c;
        }
        *error = QStringLiteral("unterminated quoted text");
        return false;
    }
    QString readWord()
    {
        const qsizetype start = i;
        // The word stops at '=', so "key=value" splits even without blanks around the '='.
        while (i < s.size() && !s.at(i).isSpace() && s.at(i) != QLatin1Char('='))
            ++i;
        return s.mid(start, i - start);
    }
    bool readValue(QString *out, QString *error)
    {
        // An unquoted value runs to the next blank and may itself contain '='.
        if (peek() == QLatin1Char('"') || peek() == QLatin1Char('\''))
            return readQuoted(out, error);
        const qsizetype start = i;
        while (i < s.size() && !s.at(i).isSpace())
            ++i;
        *out = s.mid(start, i - start);
        return true;
    }
};

bool parseStatement(const QString &text, DefinitionLine *line, QString *error)
{
    Cursor c{text};
    c.skipBlanks();
    line->kind = c.readWord().toLower();
    if (line->kind.isEmpty()) {
        *error = QStringLiteral("a line must begin with its kind");
        return false;
    }
    c.skipBlanks();
    // The name, when the next word is not an attribute.
    if (!c.atEnd()) {
        // The position is saved because a word followed by '=' is really the first attribute's
        // key, and the cursor then goes back to read it again.
        const qsizetype save = c.i;
        QString word;
        if (c.peek() == QLatin1Char('"') || c.peek() == QLatin1Char('\'')) {
            if (!c.readQuoted(&word, error))
                return false;
        } else {
            word = c.readWord();
        }
        c.skipBlanks();
        // For example, "column id type=long" gives the name "id", while "table update=yes" gives
        // no name and one attribute.
        if (c.peek() == QLatin1Char('='))
            c.i = save;
        else
            line->name = word;
    }
    for (;;) {
        c.skipBlanks();
        if (c.atEnd())
            return true;
        const QString key = c.readWord().toLower();
        if (key.isEmpty()) {
            *error = QStringLiteral("an attribute has no name");
            return false;
        }
        c.skipBlanks();
        // A key with no '=' is a switch stored as "yes", such as "key" in "column id key
        // type=long".
        QString value = QStringLiteral("yes");
        if (c.peek() == QLatin1Char('=')) {
            ++c.i;
            c.skipBlanks();
            if (!c.readValue(&value, error))
                return false;
        }
        // Attributes are kept in their written order, duplicates included.
        line->attributes.append({key, value});
    }
}

// These kinds become plain objects; column, field, band and the other kinds are handled by their
// own branches.
const QStringList objectKinds{QStringLiteral("text"),      QStringLiteral("compute"), QStringLiteral("picture"),
                              QStringLiteral("line"),      QStringLiteral("rectangle"), QStringLiteral("ellipse"),
                              QStringLiteral("button"),    QStringLiteral("groupbox")};

} // namespace

bool parseDefinitionText(const QString &text, QList<DefinitionLine> *lines, QString *error)
{
    lines->clear();
    const QStringList raw = text.split(QLatin1Char('\n'));
    QString statement;
    int statementLine = 0;
    // An all-blank statement is skipped. An error names the line the statement began on, not the
    // continuation line where the fault may lie.
    auto flush = [&]() -> bool {
        if (statement.trimmed().isEmpty())
            return true;
        DefinitionLine line;
        line.lineNumber = statementLine;
        QString why;
        if (!parseStatement(statement, &line, &why)) {
            *error = QStringLiteral("line %1: %2").arg(statementLine).arg(why);
            return false;
        }
        lines->append(line);
        return true;
    };
    for (int n = 0; n < raw.size(); ++n) {
        QString l = raw[n];
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
        // '#' marks whole-line comments only; neither those lines nor blank lines flush the
        // current statement.
        if (l.trimmed().startsWith(QLatin1Char('#')) || l.trimmed().isEmpty()) {
            if (l.trimmed().isEmpty() && !statement.isEmpty()) {
                // a blank line ends nothing: continuation lines may follow
            }
            continue;
        }
        // A line starting with a blank continues the current statement, joined by one space. An
        // indented line with no statement open starts a new one.
        if (l.at(0).isSpace() && !statement.isEmpty()) {
            statement += QLatin1Char(' ') + l.trimmed();
            continue;
        }
        if (!flush())
            return false;
        statement = l;
        statementLine = n + 1;
    }
    // The last statement has no following line to end it, so it is flushed here.
    return flush();
}

// Colours are held as numbers, whatever form the file wrote them in, so that a property query
// answers a number; the default part of "default<TAB>expression" likewise.
static void normalizeColors(Attributes &attrs)
{
    // Changes are gathered first and applied after the loop, so the attributes are not modified
    // while they are being iterated.
    QList<std::pair<QString, QString>> changed;
    for (auto it = attrs.all().cbegin(); it != attrs.all().cend(); ++it) {
        if (it.key() != QLatin1String("color") && !it.key().endsWith(QLatin1String(".color")))
            continue;
        const QString head = it.value().section(QLatin1Char('\t'), 0, 0);
        long n = 0;
        // For example, "rgb(255,0,0)\tif(x,1,2)" becomes "255\tif(x,1,2)". A head already in
        // number form is left alone.
        if (parseColor(head, &n) && head != QString::number(n)) {
            QString v = it.value();
            v.replace(0, head.size(), QString::number(n));
            changed.append({it.key(), v});
        }
    }
    for (const auto &[key, value] : changed)
        attrs.set(key, value);
}

bool parseViewDefinition(const QString &text, ViewDef *view, QString *error)
{
    QList<DefinitionLine> lines;
    if (!parseDefinitionText(text, &lines, error))
        return false;
    *view = ViewDef();
    // Names as they are taken, so that a view of many thousand objects loads in one pass.
    QHash<QString, int> columnByName, objectByName;
    QSet<QString> bandNames;
    // Lookups use case-folded names, so two names that differ only in letter case clash.
    auto columnOf = [&](const QString &name) { return columnByName.value(name.toCaseFolded(), -1); };
    auto objectTaken = [&](const QString &name) { return objectByName.contains(name.toCaseFolded()); };
    auto addObject = [&](const ObjectDef &o) {
        objectByName.insert(o.name.toCaseFolded(), int(view->objects.size()));
        view->objects.append(o);
    };
    auto fail = [&](const DefinitionLine &l, const QString &why) {
        *error = QStringLiteral("line %1: %2").arg(l.lineNumber).arg(why);
        return false;
    };
    bool seenView = false;
    for (const DefinitionLine &l : lines) {
        if (l.kind == QLatin1String("view")) {
            if (seenView)
                return fail(l, QStringLiteral("a second view line"));
            seenView = true;
            view->name = l.name;
            for (const auto &[k, v] : l.attributes)
                view->attrs.set(k, v);
        } else if (l.kind == QLatin1String("table")) {
            for (const auto &[k, v] : l.attributes)
                view->attrs.set(QStringLiteral("table.") + k, v);
        } else if (l.kind == QLatin1String("argument")) {
            ArgumentDef a{l.name.toLower(), QStringLiteral("string")};
            for (const auto &[k, v] : l.attributes)
                if (k == QLatin1String("type"))
                    a.type = v.toLower();
            if (a.name.isEmpty())
                return fail(l, QStringLiteral("an argument needs a name"));
            view->arguments.append(a);
        } else if (l.kind == QLatin1String("column")) {
            // Column names are lowercased, and a name repeated in another letter case is refused.
            if (l.name.isEmpty() || columnOf(l.name) >= 0)
                return fail(l, QStringLiteral("a column needs a name of its own"));
            ColumnDef c;
            c.name = l.name.toLower();
            ObjectDef o;
            o.kind = QStringLiteral("column");
            o.name = c.name;
            for (const auto &[k, v] : l.attributes)
                (isColumnAttribute(k) ? c.attrs : o.attrs).set(k, v);
            if (!parseColType(c.attrs.get(QStringLiteral("type")), &c.type, &c.length))
                return fail(l, QStringLiteral("column %1 has no valid type").arg(c.name));
            columnByName.insert(c.name.toCaseFolded(), int(view->columns.size()));
            // For example, "column id type=long" has only column attributes and gets no object.
            // Adding "x=10" would create the object "id", which then must fit the band check at
            // the end.
            view->columns.append(c);
            // A column with a place on the view gets the object that shows it.
            if (!o.attrs.all().isEmpty()) {
                if (objectTaken(o.name))
                    return fail(l, QStringLiteral("object %1 defined twice").arg(o.name));
                // The column and its object link both ways by index: the object names its column,
                // and the column names the object that shows it.
                o.column = int(view->columns.size() - 1);
                view->columns.last().field = int(view->objects.size());
                addObject(o);
            }
        } else if (l.kind == QLatin1String("field")) {
            ObjectDef o;
            o.kind = QStringLiteral("column");
            o.name = l.name.toLower();
            for (const auto &[k, v] : l.attributes)
                o.attrs.set(k, v);
            // The field's column attribute names the column, letter case aside. A field with no
            // column attribute or an unknown one is refused.
            o.column = columnOf(o.attrs.get(QStringLiteral("column")));
            if (o.name.isEmpty() || o.column < 0)
                return fail(l, QStringLiteral("field %1 names no column of the view").arg(o.name));
            if (objectTaken(o.name))
                return fail(l, QStringLiteral("object %1 defined twice").arg(o.name));
            // A column keeps the first object that shows it. Later fields for the same column are
            // still added as objects but do not replace it.
            if (view->columns[o.column].field < 0)
                view->columns[o.column].field = int(view->objects.size());
            addObject(o);
        } else if (objectKinds.contains(l.kind)) {
            ObjectDef o;
            o.kind = l.kind;
            o.name = l.name.toLower();
            for (const auto &[k, v] : l.attributes)
                o.attrs.set(k, v);
            if (o.name.isEmpty() || objectTaken(o.name))
                return fail(l, QStringLiteral("a %1 needs a name of its own").arg(l.kind));
            // A compute object must carry a non-empty expression attribute.
            if (o.kind == QLatin1String("compute") && o.attrs.get(QStringLiteral("expression")).isEmpty())
                return fail(l, QStringLiteral("compute %1 has no expression").arg(o.name));
            addObject(o);
        } else if (l.kind == QLatin1String("band")) {
            BandDef b;
            b.name = l.name.toLower();
            for (const auto &[k, v] : l.attributes)
                b.attrs.set(k, v);
            // Band names are lowercased and must be unique, letter case aside.
            if (b.name.isEmpty() || bandNames.contains(b.name.toCaseFolded()))
                return fail(l, QStringLiteral("a band needs a name of its own"));
            bandNames.insert(b.name.toCaseFolded());
            view->bands.append(b);
        } else if (l.kind == QLatin1String("group")) {
            GroupDef g;
            for (const auto &[k, v] : l.attributes) {
                // A level that is not a number becomes 0. "by" lists columns separated by commas,
                // with empty parts dropped, and each one is trimmed and checked below.
                if (k == QLatin1String("level"))
                    g.level = v.toInt();
                else if (k == QLatin1String("by"))
                    g.columns = v.toLower().split(QLatin1Char(','), Qt::SkipEmptyParts);
                else
                    g.attrs.set(k, v);
            }
            for (QString &c : g.columns) {
                c = c.trimmed();
                if (columnOf(c) < 0)
                    return fail(l, QStringLiteral("group by %1: no such column").arg(c));
            }
            view->groups.append(g);
        } else {
            // Any other kind fails the whole parse rather than being ignored.
            return fail(l, QStringLiteral("unknown kind \"%1\"").arg(l.kind));
        }
    }
    // The view line is required and must carry a name, as in "view orders".
    if (!seenView || view->name.isEmpty()) {
        *error = QStringLiteral("no view line");
        return false;
    }
    normalizeColors(view->attrs);
    for (BandDef &b : view->bands)
        normalizeColors(b.attrs);
    for (ObjectDef &o : view->objects)
        normalizeColors(o.attrs);
    // This check comes last because band lines may appear after the objects placed in them. An
    // object without a band attribute lies in detail, so detail must then be declared.
    for (const ObjectDef &o : view->objects) {
        const QString band = o.attrs.get(QStringLiteral("band"), QStringLiteral("detail")).toLower();
        if (!bandNames.contains(band.toCaseFolded())) {
            *error = QStringLiteral("object %1 lies in band %2, which the view does not have").arg(o.name, band);
            return false;
        }
    }
    return true;
}

namespace {
// One mutex guards both the cache and the search paths. loadView holds it for the whole lookup,
// file read included, so concurrent loads of one name parse it only once.
QMutex cacheMutex;
QHash<QString, std::shared_ptr<const ViewDef>> cache;
QStringList searchPaths;
} // namespace

void addViewSearchPath(const QString &folder)
{
    QMutexLocker lock(&cacheMutex);
    // The folder is prepended, so the one added last is searched first; adding a folder again
    // keeps its earlier place.
    if (!searchPaths.contains(folder))
        searchPaths.prepend(folder);
}

std::shared_ptr<const ViewDef> loadView(const QString &name, QString *error)
{
    // Names are trimmed and lowercased, so " Orders" and "orders" share one cache entry.
    const QString key = name.trimmed().toLower();
    QMutexLocker lock(&cacheMutex);
    // A cached view is returned as the same shared object. Failures are never cached, so they are
    // tried again on the next call.
    if (auto it = cache.find(key); it != cache.end())
        return *it;
    QStringList candidates;
    for (const QString &p : std::as_const(searchPaths))
        candidates << QDir(p).filePath(key + QStringLiteral(".view"));
    // The built-in resource copy comes last, so a file in any search folder takes precedence over
    // it.
    candidates << QStringLiteral(":/views/") + key + QStringLiteral(".view");
    for (const QString &path : std::as_const(candidates)) {
        QFile f(path);
        // An empty name skips every candidate and ends in "does not exist". A database file is
        // never opened.
        if (key.isEmpty() || platform::os::isDatabaseFile(path) || !f.open(QIODevice::ReadOnly))
            continue;
        auto view = std::make_shared<ViewDef>();
        QString why;
        // A file that exists but fails to parse stops the search; later candidates are not tried.
        if (!parseViewDefinition(QString::fromUtf8(f.readAll()), view.get(), &why)) {
            if (error)
                *error = QStringLiteral("%1: %2").arg(path, why);
            return nullptr;
        }
        // The file must define the view it is named after; for example, orders.view must say "view
        // orders".
        if (view->name.compare(key, Qt::CaseInsensitive) != 0) {
            if (error)
                *error = QStringLiteral("%1 defines %2").arg(path, view->name);
            return nullptr;
        }
        cache.insert(key, view);
        return view;
    }
    if (error)
        *error = QStringLiteral("Data view \"%1\" does not exist").arg(name);
    return nullptr;
}

bool parseColor(const QString &text, long *value)
{
    const QString t = text.trimmed().toLower();
    // Named system colours map to the constants that toQColor recognises. Plain colours are
    // numbers with red in the low byte.
    static const QHash<QString, long> named{
        {QStringLiteral("windowtext"), WindowText},
        {QStringLiteral("window"), WindowBackground},
        {QStringLiteral("buttonface"), ButtonFace},
        {QStringLiteral("appworkspace"), ApplicationWorkspace},
        {QStringLiteral("transparent"), Transparent},
        {QStringLiteral("black"), 0},
        {QStringLiteral("white"), 16777215},
        {QStringLiteral("blue"), 255L * 65536},
        {QStringLiteral("darkred"), 128},
        {QStringLiteral("red"), 255},
    };
    if (auto it = named.find(t); it != named.end()) {
        *value = *it;
        return true;
    }
    static const QRegularExpression rgb(QStringLiteral("^rgb\\s*\\(\\s*(\\d+)\\s*,\\s*(\\d+)\\s*,\\s*(\\d+)\\s*\\)$"));
    if (const auto m = rgb.match(t); m.hasMatch()) {
        // For example, rgb(1,2,3) gives 1 + 512 + 196608 = 197121, and any part above 255 is
        // refused.
        const int r = m.captured(1).toInt(), g = m.captured(2).toInt(), b = m.captured(3).toInt();
        if (r > 255 || g > 255 || b > 255)
            return false;
        *value = r + 256L * g + 65536L * b;
        return true;
    }
    bool ok = false;
    const long n = t.toLong(&ok);
    // Otherwise a decimal number of at least 0 is taken as it is; text such as "#ff0000" is
    // refused.
    if (!ok || n < 0)
        return false;
    *value = n;
    return true;
}

QColor toQColor(long value)
{
    // The named system constants map to fixed colours. Any other value is split into bytes with
    // red lowest, which reverses the rgb form parseColor builds.
    switch (value) {
    case WindowText: return QColor(Qt::black);
    case ButtonFace: return QColor(240, 240, 240);
    case ApplicationWorkspace: return QColor(171, 171, 171);
    case Transparent: return QColor(Qt::transparent);
    case WindowBackground: return QColor(Qt::white);
    default: return QColor(int(value & 0xff), int((value >> 8) & 0xff), int((value >> 16) & 0xff));
    }
}

} // namespace platform::dataview
