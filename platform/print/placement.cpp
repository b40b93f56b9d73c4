#include "platform/print/placement.h"

#include "platform/dataview/format.h"
#include "platform/dataview/painter_layout.h"
#include "platform/dataview/store.h"
#include "platform/text/gbk.h"

#include <QFontMetricsF>
#include <QGuiApplication>

#include <functional>
#include <optional>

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

// Fonts are measured large, so that no hinting of small sizes moves a word.
constexpr double measureDpi = 7200;

// Pieces of the text between runs of two or more blanks, each at the distance from the text's
// start that the measure gives the text before it.
QList<TextWord> splitWords(const QString &text, const std::function<double(const QString &)> &advance)
{
    const qsizetype n = text.size();
    const QChar blank(QLatin1Char(' '));
    auto pairAt = [&](qsizetype k) { return k + 1 < n && text.at(k) == blank && text.at(k + 1) == blank; };
    QList<TextWord> words;
    qsizetype i = 0;
    while (i < n) {
        // A run of blanks, and a blank at the very end, separate or end words; a single blank
        // inside a word is part of it.
        if (text.at(i) == blank && (pairAt(i) || i + 1 == n || (i > 0 && text.at(i - 1) == blank))) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < n && !pairAt(i))
            ++i;
        const qsizetype end = i == n && text.at(n - 1) == blank ? n - 1 : i;
        words.append({text.mid(start, end - start), start == 0 ? 0.0 : advance(text.left(start))});
    }
    return words;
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
        // Fonts (and the geometry of radio-button columns, which measures them) need a GUI
        // application.
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            m_measure.emplace(m_def, measureDpi, measureDpi);
    }

    double inchesX(double units) const { return unitsToInchesX(units, m_cm1000); }
    double inchesY(double units) const { return unitsToInchesY(units, m_cm1000); }

    // The words of a text in the object's font for the row.
    QList<TextWord> wordsOf(const QString &text, const ObjectDef &o, long row, double *points) const
    {
        if (!m_measure) {
            const double h = o.attrs.number(QStringLiteral("font.height"));
            *points = h < 0 ? -h : (h > 0 ? inchesY(h) * 72.0 : 9.0);
            const double halfEm = *points / 144.0;
            return splitWords(text, [halfEm](const QString &s) { return text::gbkLength(s) * halfEm; });
        }
        const QFont font = dataview::objectFont(o.attrs, *m_measure, &m_store, row);
        *points = font.pixelSize() * 72.0 / measureDpi;
        const QFontMetricsF metrics(font);
        return splitWords(text, [&metrics](const QString &s) { return metrics.horizontalAdvance(s) / measureDpi; });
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
            t.left = inchesX(rowNumber(m_store, o.attrs, QStringLiteral("x"), b.row));
            t.top = inchesY(b.topUnits + rowNumber(m_store, o.attrs, QStringLiteral("y"), b.row));
            t.width = inchesX(rowNumber(m_store, o.attrs, QStringLiteral("width"), b.row));
            t.height = inchesY(rowNumber(m_store, o.attrs, QStringLiteral("height"), b.row));
            t.alignment = int(rowNumber(m_store, o.attrs, QStringLiteral("alignment"), b.row));
            t.text = text;
            t.object = o.name;
            t.fontFace = o.attrs.get(QStringLiteral("font.face"));
            t.fontHeight = o.attrs.integer(QStringLiteral("font.height"));
            t.bold = o.attrs.integer(QStringLiteral("font.weight"), 400) >= 600;
            t.words = wordsOf(text, o, b.row, &t.points);
            if (t.words.isEmpty())
                continue;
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
        const double footer = bandHeight(QStringLiteral("footer"));
        // Only a preview needs the page's width, and it draws with a GUI application.
        const double width = m_measure ? m_measure->contentWidth() / measureDpi : 0;
        if (m_def.layout().compare(QLatin1String("freeform"), Qt::CaseInsensitive) == 0) {
            pages.pageInches = QSizeF(width, inchesY(header + detail + summary + footer));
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
        pages.pageInches = QSizeF(width, inchesY(end + summary + footer));
        return pages;
    }

private:
    const DataStore &m_store;
    const ViewDef &m_def;
    bool m_cm1000;
    std::optional<dataview::ViewGeometry> m_measure;
};

} // namespace

PrintedPages placeTexts(const DataStore &store)
{
    if (!store.hasDefinition())
        return {};
    return Placer(store).run();
}

} // namespace platform::print
