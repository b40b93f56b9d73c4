#include "platform/print/placement.h"

#include "platform/dataview/format.h"
#include "platform/dataview/painter_layout.h"
#include "platform/dataview/store.h"

namespace platform::print {

using dataview::DataStore;
using dataview::ObjectDef;
using dataview::ViewDef;

double unitsToInchesX(double units, bool cm1000)
{
    return cm1000 ? units / 2540.0 : units * 7.0 / 32.0 / 96.0;
}

double unitsToInchesY(double units, bool cm1000)
{
    return cm1000 ? units / 2540.0 : units / 4.0 / 96.0;
}

namespace {

double rowNumber(const DataStore &store, const dataview::Attributes &attrs, const QString &key, long row)
{
    const QVariant v = dataview::rowProperty(store, attrs, key, row);
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        return ok ? d : 0;
    }
    return v.toDouble();
}

// The text an object shows for a row, as the screen shows it.
QString objectText(const DataStore &store, const ObjectDef &o, long row)
{
    if (o.kind == QLatin1String("text"))
        return dataview::rowProperty(store, o.attrs, QStringLiteral("text"), row).toString();
    if (row < 1)
        return {};
    if (o.kind == QLatin1String("column"))
        return dataview::columnDisplayText(store, o, row);
    if (o.kind == QLatin1String("compute")) {
        const QString format = dataview::rowProperty(store, o.attrs, QStringLiteral("format"), row).toString();
        return dataview::formatValue(store.evaluate(o.attrs.get(QStringLiteral("expression")), row), format);
    }
    return {};
}

bool printsText(const ObjectDef &o)
{
    return o.kind == QLatin1String("text") || o.kind == QLatin1String("compute")
        || o.kind == QLatin1String("column");
}

// A line break or tab in a value would move the print head on its own; on the form it is a blank.
QString singleLine(QString s)
{
    for (QChar &c : s)
        if (c.unicode() < 0x20)
            c = QLatin1Char(' ');
    return s;
}

struct BandPlacement {
    QString band;
    double topUnits;   // the band's top on the page, in the view's units
    long row;          // the row its objects are evaluated for; 0 for none
};

class Placer {
public:
    explicit Placer(const DataStore &store)
        : m_store(store)
        , m_def(store.definition())
        , m_cm1000(m_def.attrs.get(QStringLiteral("units")).compare(QLatin1String("cm1000"), Qt::CaseInsensitive) == 0)
    {
    }

    double bandHeight(const QString &band) const
    {
        const int i = m_def.bandIndex(band);
        return i < 0 ? 0 : m_def.bands[i].attrs.integer(QStringLiteral("height"));
    }

    void place(int page, const BandPlacement &b, QList<PlacedText> *out) const
    {
        for (const ObjectDef &o : m_def.objects) {
            if (!printsText(o))
                continue;
            if (dataview::ViewGeometry::bandOf(o) != b.band || !dataview::rowVisible(m_store, o, b.row))
                continue;
            const QString text = singleLine(objectText(m_store, o, b.row));
            if (text.trimmed().isEmpty())
                continue;
            PlacedText t;
            t.page = page;
            t.left = unitsToInchesX(rowNumber(m_store, o.attrs, QStringLiteral("x"), b.row), m_cm1000);
            t.top = unitsToInchesY(b.topUnits + rowNumber(m_store, o.attrs, QStringLiteral("y"), b.row), m_cm1000);
            t.width = unitsToInchesX(rowNumber(m_store, o.attrs, QStringLiteral("width"), b.row), m_cm1000);
            t.height = unitsToInchesY(rowNumber(m_store, o.attrs, QStringLiteral("height"), b.row), m_cm1000);
            t.alignment = int(rowNumber(m_store, o.attrs, QStringLiteral("alignment"), b.row));
            t.text = text;
            t.object = o.name;
            t.fontFace = o.attrs.get(QStringLiteral("font.face"));
            t.fontHeight = o.attrs.integer(QStringLiteral("font.height"));
            t.bold = o.attrs.integer(QStringLiteral("font.weight"), 400) >= 600;
            out->append(t);
        }
    }

    PrintedPages run() const
    {
        PrintedPages pages;
        QList<PlacedText> &out = pages.texts;
        const long rows = m_store.rowCount();
        if (rows == 0)
            return pages;
        const double header1 = bandHeight(QStringLiteral("header"));
        const double header = header1 + bandHeight(QStringLiteral("header[2]"));
        const double detail = bandHeight(QStringLiteral("detail"));
        const double summary = bandHeight(QStringLiteral("summary"));
        if (m_def.layout().compare(QLatin1String("freeform"), Qt::CaseInsensitive) == 0) {
            for (long row = 1; row <= rows; ++row) {
                const int page = int(row - 1);
                place(page, {QStringLiteral("header"), 0, row}, &out);
                place(page, {QStringLiteral("header[2]"), header1, row}, &out);
                place(page, {QStringLiteral("detail"), header, row}, &out);
                place(page, {QStringLiteral("summary"), header + detail, row}, &out);
                place(page, {QStringLiteral("footer"), header + detail + summary, row}, &out);
            }
            pages.pages = int(rows);
            return pages;
        }
        place(0, {QStringLiteral("header"), 0, 1}, &out);
        place(0, {QStringLiteral("header[2]"), header1, 1}, &out);
        for (long row = 1; row <= rows; ++row)
            place(0, {QStringLiteral("detail"), header + detail * double(row - 1), row}, &out);
        const double end = header + detail * double(rows);
        place(0, {QStringLiteral("summary"), end, rows}, &out);
        place(0, {QStringLiteral("footer"), end + summary, rows}, &out);
        pages.pages = 1;
        return pages;
    }

private:
    const DataStore &m_store;
    const ViewDef &m_def;
    bool m_cm1000;
};

} // namespace

PrintedPages placeTexts(const DataStore &store)
{
    if (!store.hasDefinition())
        return {};
    return Placer(store).run();
}

} // namespace platform::print
