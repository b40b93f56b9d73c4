#pragma once

#include <QColor>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

namespace platform::dataview {

// A bag of properties by name (lower case), each held as the text it was written or assigned
// with; typed readers interpret it. The names are the property names that describe() and
// modify() use, so one text serves a definition file, a property query and an assignment.
class Attributes {
public:
    bool has(const QString &key) const { return m_map.contains(key.toLower()); }
    QString get(const QString &key, const QString &fallback = {}) const { return m_map.value(key.toLower(), fallback); }
    void set(const QString &key, const QString &value) { m_map.insert(key.toLower(), value); }
    void remove(const QString &key) { m_map.remove(key.toLower()); }
    int integer(const QString &key, int fallback = 0) const;
    double number(const QString &key, double fallback = 0) const;
    bool flag(const QString &key, bool fallback = false) const;
    const QMap<QString, QString> &all() const { return m_map; }

private:
    QMap<QString, QString> m_map;
};

enum class ColType { Char, Number, Long, Real, Decimal, Date, DateTime, Time };

// Column type and length from a declared type text: "char(20)", "number", "long", "real",
// "decimal(2)", "date", "datetime", "time". False for anything else.
bool parseColType(const QString &text, ColType *type, int *length);
QString colTypeText(ColType type, int length);
bool isNumeric(ColType type);

// Attributes of a column that belong to the data rather than to the object showing it: its type,
// database name, key and update flags, initial value, code table, validation and edit style.
bool isColumnAttribute(const QString &key);
// Whether a name is one of `exact` or starts with one of `prefixes` (and goes on after it).
bool matchesAttributeName(const QString &name, const QStringList &exact, const QStringList &prefixes);

struct ColumnDef {
    QString name;      // lower case, the name scripts use
    Attributes attrs;  // type, dbname, key, update, initial, values, edit.*, validation, ...
    ColType type = ColType::Char;
    int length = 0;    // bytes of char(n)
    int field = -1;    // index of the object that shows the column (first copy), -1 none
};

// Every drawable thing of a view. Kinds: column (shows a data column), text, compute, picture,
// line, rectangle, ellipse, button, groupbox.
struct ObjectDef {
    QString kind;
    QString name;
    Attributes attrs;  // band, x, y, width, height, text, expression, color, font.*, visible, ...
    int column = -1;   // for column objects: the data column shown
};

struct BandDef {
    QString name;      // header, header[2], detail, summary, footer, header.1, trailer.1
    Attributes attrs;  // height, color
};

struct ArgumentDef {
    QString name;
    QString type;      // string, number, date, datetime, time, stringlist, numberlist
};

struct GroupDef {
    int level = 1;
    QStringList columns;
    Attributes attrs;
};

// One data view definition, as loaded from its file. View-level attributes include layout
// (freeform, grid, tabular, nup, crosstab), units (layout, cm1000), color, nup.across,
// table.select, table.updatetable, table.updatewhere, sort, filter and the crosstab.* ones.
struct ViewDef {
    QString name;
    Attributes attrs;
    QList<ArgumentDef> arguments;
    QList<ColumnDef> columns;
    QList<BandDef> bands;
    QList<ObjectDef> objects;
    QList<GroupDef> groups;

    int columnIndex(const QString &name) const;   // 0-based, -1
    int objectIndex(const QString &name) const;   // 0-based, -1
    int bandIndex(const QString &name) const;     // 0-based, -1
    QStringList keyColumns() const;
    QString select() const { return attrs.get(QStringLiteral("table.select")); }
    QString updateTable() const { return attrs.get(QStringLiteral("table.updatetable")); }
    QString layout() const { return attrs.get(QStringLiteral("layout"), QStringLiteral("freeform")); }
};

// The value syntax shared by definition files and property assignments: a bare word, or a text
// in single or double quotes where ~ escapes the next character (~" ~' ~~, ~t tab, ~n, ~r).
QString quoteValue(const QString &value);

// Reads "kind name key=value key=value flag" lines; '#' starts a comment line; a line that
// begins with blanks continues the one before. Returns the parsed statements or an error.
struct DefinitionLine {
    int lineNumber = 0;
    QString kind;
    QString name;
    QList<std::pair<QString, QString>> attributes;
};
bool parseDefinitionText(const QString &text, QList<DefinitionLine> *lines, QString *error);

// Builds a definition from its text; false with a message naming the line on a fault.
bool parseViewDefinition(const QString &text, ViewDef *view, QString *error);

// The definition of a named view: from the program's compiled-in views (":/views/<name>.view"),
// or from a folder added with addViewSearchPath(). Loaded once, shared afterwards; null with an
// error when no such view exists or its text is faulty.
std::shared_ptr<const ViewDef> loadView(const QString &name, QString *error = nullptr);
void addViewSearchPath(const QString &folder);

// Colours: property texts hold numbers (r + 256 g + 65536 b) or these system colours.
enum SystemColor : long {
    WindowText = 33554432,
    ButtonFace = 67108864,
    ApplicationWorkspace = 268435456,
    Transparent = 536870912,
    WindowBackground = 1073741824,
};
// "rgb(r,g,b)", a number, or a system colour name (windowtext, window, buttonface,
// appworkspace, transparent) to the number; false when the text is none of these.
bool parseColor(const QString &text, long *value);
QColor toQColor(long value);

} // namespace platform::dataview
