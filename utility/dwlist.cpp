#include "utility/dwlist.h"

#include "platform/dataview/store.h"
#include "platform/dataview/view.h"
#include "utility/caption.h"
#include "utility/globals.h"

using platform::dataview::DataStore;
using platform::dataview::DataView;

namespace {

constexpr int headerBandHeight = 88;
constexpr int rowY = 12;             // header texts and columns, inside their bands
constexpr int headerTextHeight = 56;
constexpr int headerTextWidth = 300;
const QString fontHeight = QStringLiteral("'-9'");

// What each member of the family does beyond captions; the steps keep one order in all of them.
struct ListStyle {
    bool headerBand = false;          // band height and colour, detail colour
    QString band = QStringLiteral("Header");
    bool headerGeometry = false;      // y, height and font of the header texts
    bool headerWidth = false;
    bool rowBackground = false;       // current-row colour behind each column
    bool columnY = false;
    bool widthByType = false;
    bool readOnly = false;
    bool columnFont = false;
};

int listWidth(const QString &colType)
{
    const int n = declaredCharLength(colType);
    if (n > 50)
        return 1200;
    if (n > 30)
        return 600;
    if (n >= 10)
        return 400;
    return 300;
}

void set(DataStore &s, const QString &assignment)
{
    // A rejected assignment changes nothing, and the styling goes on with the next one.
    s.modify(assignment);
}

// Replaces each header that still shows the bare column name (letter case aside) by its caption,
// the captions read at once.
void applyCaptions(DataStore &s, long count)
{
    QStringList bare;
    for (long k = 1; k <= count; ++k) {
        const QString name = s.describe(QStringLiteral("#%1.Name").arg(k));
        if (s.describe(name + QStringLiteral("_t.Text")).compare(name, Qt::CaseInsensitive) == 0)
            bare << name;
    }
    const QHash<QString, QString> captions = columnCaptions(bare);
    for (const QString &name : bare)
        if (captions.contains(name))
            set(s, name + QStringLiteral("_t.Text=") + quotedPropertyValue(captions.value(name)));
}

void styleList(DataStore *s, const ListStyle &style, std::optional<long> headerColor)
{
    if (!s)
        return;
    const long count = viewColumnCount(*s);
    if (count < 1)
        return;
    const QString rowColor = currentRowColorValue();
    if (style.headerBand) {
        std::optional<long> color = headerColor;
        if (!color || *color < 1) {
            // The view's own colour, given back unchanged. A header without a colour of its own,
            // or with a colour expression, is better left as it is than painted black.
            bool ok = false;
            const long own = s->describe(QStringLiteral("DataWindow.Header.Color")).toLong(&ok);
            color = ok ? std::optional<long>(own) : std::nullopt;
        }
        const QString band = QStringLiteral("DataWindow.") + style.band;
        set(*s, band + QStringLiteral(".Height=") + QString::number(headerBandHeight));
        if (color)
            set(*s, band + QStringLiteral(".Color=") + QString::number(*color));
        set(*s, QStringLiteral("DataWindow.Detail.Color=") + rowColor);
    }
    applyCaptions(*s, count);
    for (long k = 1; k <= count; ++k) {
        const QString name = s->describe(QStringLiteral("#%1.Name").arg(k));
        const QString header = name + QStringLiteral("_t.");
        if (style.headerGeometry) {
            set(*s, header + QStringLiteral("Y=") + QString::number(rowY));
            if (style.headerWidth)
                set(*s, header + QStringLiteral("Width=") + QString::number(headerTextWidth));
            set(*s, header + QStringLiteral("Height=") + QString::number(headerTextHeight));
            set(*s, header + QStringLiteral("Font.Height=") + fontHeight);
        }
        if (style.rowBackground) {
            set(*s, name + QStringLiteral(".Background.Mode=0"));
            set(*s, name + QStringLiteral(".Background.Color=") + rowColor);
        }
        if (style.columnY)
            set(*s, name + QStringLiteral(".Y=") + QString::number(rowY));
        if (style.widthByType) {
            const int width = listWidth(s->describe(QStringLiteral("#%1.ColType").arg(k)));
            set(*s, name + QStringLiteral(".Width=") + QString::number(width));
        }
        if (style.readOnly)
            set(*s, name + QStringLiteral(".Edit.DisplayOnly='yes'"));
        if (style.columnFont)
            set(*s, name + QStringLiteral(".Font.Height=") + fontHeight);
    }
}

DataStore *storeOf(DataView *view) { return view ? &view->store() : nullptr; }

} // namespace

QString quotedPropertyValue(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('\'');
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '~': out += QStringLiteral("~~"); break;
        case '\'': out += QStringLiteral("~'"); break;
        case '"': out += QStringLiteral("~\""); break;
        case '\t': out += QStringLiteral("~t"); break;
        case '\n': out += QStringLiteral("~n"); break;
        case '\r': out += QStringLiteral("~r"); break;
        default: out += c;
        }
    }
    out += QLatin1Char('\'');
    return out;
}

int declaredCharLength(const QString &colType)
{
    // The digits between "char(" and the closing parenthesis.
    if (!colType.startsWith(QLatin1String("char")) || colType.size() < 8)
        return -1;
    const QString digits = colType.mid(5, colType.size() - 6);
    if (digits.size() < 2)
        return -1;
    bool ok = false;
    const int n = digits.toInt(&ok);
    return ok ? n : 0;
}

QString currentRowColorValue()
{
    return QStringLiteral("\"536870912\tif(currentrow()=getrow(),%1,RGB(255,255,255))\"").arg(gl_choosecolor);
}

long viewColumnCount(const DataStore &store)
{
    return store.describe(QStringLiteral("DataWindow.Column.Count")).toLong();
}

void uf_setdwlist(DataView *d_source, std::optional<long> ll_bhcolor)
{
    ListStyle style;
    style.headerBand = style.headerGeometry = style.headerWidth = style.rowBackground = true;
    style.columnY = style.widthByType = style.readOnly = style.columnFont = true;
    styleList(storeOf(d_source), style, ll_bhcolor);
}

void uf_setdwlist2(DataView *d_source, std::optional<long> ll_bhcolor)
{
    ListStyle style;
    style.headerBand = style.headerGeometry = style.rowBackground = true;
    style.columnY = style.readOnly = style.columnFont = true;
    styleList(storeOf(d_source), style, ll_bhcolor);
}

void uf_setdwlist5(DataView *d_source, std::optional<long> ll_bhcolor)
{
    ListStyle style;
    style.headerBand = style.headerGeometry = style.rowBackground = true;
    style.band = QStringLiteral("Header[2]");
    style.columnY = style.readOnly = style.columnFont = true;
    styleList(storeOf(d_source), style, ll_bhcolor);
}

void uf_setdwlist4(DataView *d_source, std::optional<long> ll_bhcolor)
{
    ListStyle style;
    style.headerBand = style.rowBackground = true;
    style.columnY = style.columnFont = true;
    styleList(storeOf(d_source), style, ll_bhcolor);
}

void uf_setdwlist3(DataView *d_source)
{
    ListStyle style;
    style.readOnly = true;
    styleList(storeOf(d_source), style, std::nullopt);
}

void uf_setdwlist3cd(DataStore *d_source)
{
    ListStyle style;
    style.readOnly = true;
    styleList(d_source, style, std::nullopt);
}
