#pragma once

#include <QColor>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

namespace platform::dataview {

// A bag of properties by name (lower case), each held as the text it was written or assigned
// with; typed readers interpret it. The names are the property names that describe() and
// modify() use, so one text serves a definition file, a property query and an assignment.
class Attributes {
public:
    bool has(const QString &key) const { return m_map.contains(key.toLower()); }
    QString get(const QString &key, const QString &fallback = {}) const { return m_map.value(key.toLower(), fallback); }
    void set(const QString &key, const QString &value)
    {
        m_map.insert(key.toLower(), value);
        m_stamp = nextStamp();
    }
    void remove(const QString &key)
    {
        m_map.remove(key.toLower());
        m_stamp = nextStamp();
    }
    int integer(const QString &key, int fallback = 0) const;
    double number(const QString &key, double fallback = 0) const;
    bool flag(const QString &key, bool fallback = false) const;
    const QMap<QString, QString> &all() const { return m_map; }

    // Changes with every set and remove, and is never the same for two different contents, so a
    // value derived from the texts can be kept beside them and checked against it.
    std::uint64_t stamp() const { return m_stamp; }

private:
    static std::uint64_t nextStamp();

    QMap<QString, QString> m_map;
    std::uint64_t m_stamp = 0;  // the empty bag
};

// A value worked out from a text (or from a bag of texts) and kept until that text changes: the
// definitions keep their words as written, for describe and modify, and the paint and edit
// loops read the typed values.
template <typename T>
class Derived {
public:
    // From an attribute bag: kept while its stamp stays.
    template <typename F>
    T get(const Attributes &attrs, F derive) const
    {
        if (!m_valid || m_stamp != attrs.stamp()) {
            m_value = derive(attrs);
            m_stamp = attrs.stamp();
            m_valid = true;
        }
        return m_value;
    }
    // From a text: kept while the text is the one seen (a shared copy of it is held, so another
    // text can never sit at the same address).
    template <typename F>
    T get(const QString &text, F derive) const
    {
        if (!m_valid || text.constData() != m_seen.constData() || text.size() != m_seen.size()) {
            m_value = derive(text);
            m_seen = text;
            m_valid = true;
        }
        return m_value;
    }

private:
    mutable T m_value{};
    mutable std::uint64_t m_stamp = 0;
    mutable QString m_seen;
    mutable bool m_valid = false;
};

// A column's edit style ("edit.style"): edit (also when none is given), editmask, ddlb, dddw,
// checkbox, radiobuttons.
enum class EditStyle { Edit, EditMask, DropDownList, DropDownView, CheckBox, RadioButtons };
EditStyle editStyleOf(const QString &text);

// The kinds of drawable objects; Other for a word the definitions do not use.
enum class ObjectKind { Column, Text, Compute, Picture, Line, Rectangle, Ellipse, Button, GroupBox, Other };
ObjectKind objectKindOf(const QString &text);

// The bands a view is painted in: header, header[2], detail, summary, footer. Group headers and
// trailers (header.1, trailer.1) are Group; any other name Other.
enum class BandKind { Header, Header2, Detail, Summary, Footer, Group, Other };
BandKind bandKindOf(const QString &name);  // an empty name is the detail band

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

    EditStyle editStyle() const
    {
        return m_style.get(attrs, [](const Attributes &a) { return editStyleOf(a.get(QStringLiteral("edit.style"))); });
    }

private:
    Derived<EditStyle> m_style;
};

// Every drawable thing of a view. Kinds: column (shows a data column), text, compute, picture,
// line, rectangle, ellipse, button, groupbox.
struct ObjectDef {
    QString kind;
    QString name;
    Attributes attrs;  // band, x, y, width, height, text, expression, color, font.*, visible, ...
    int column = -1;   // for column objects: the data column shown

    ObjectKind type() const { return m_kind.get(kind, objectKindOf); }
    BandKind band() const
    {
        return m_band.get(attrs, [](const Attributes &a) { return bandKindOf(a.get(QStringLiteral("band"))); });
    }

private:
    Derived<ObjectKind> m_kind;
    Derived<BandKind> m_band;
};

struct BandDef {
    QString name;      // header, header[2], detail, summary, footer, header.1, trailer.1
    Attributes attrs;  // height, color

    BandKind kind() const { return m_kind.get(name, bandKindOf); }

private:
    Derived<BandKind> m_kind;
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
// table.select, table.updatetable, table.updatewhere, sort, filter, fitcolumns and the crosstab.*
// ones.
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
    int bandIndex(BandKind kind) const;           // the first band of the kind, -1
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
