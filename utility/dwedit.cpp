#include "utility/dwedit.h"

#include "platform/dataview/store.h"
#include "platform/dataview/view.h"
#include "platform/os/files.h"
#include "platform/text/gbk.h"
#include "utility/caption.h"
#include "utility/dwlist.h"
#include "utility/globals.h"

#include <QFile>

#include <memory>
#include <optional>

using platform::dataview::DataStore;
using platform::dataview::DataView;

namespace {

constexpr int labelX = 23;
constexpr int labelY = 66;
constexpr int labelWidth = 430;
constexpr int labelHeight = 60;
constexpr int fieldX = 463;
constexpr int fieldY = 62;
constexpr int fieldHeight = 72;
constexpr int rowStep = 104;
constexpr int buttonGap = 10;
constexpr int keyLabelColor = 128;
const QString fullWidthColon = QStringLiteral("：");

enum class CaptionSource { Table, Caller, File };

int fieldWidth(const QString &colType)
{
    const int n = declaredCharLength(colType);
    if (n > 120)
        return 1600;
    if (n > 50)
        return 1200;
    if (n > 20)
        return 800;
    return 400;
}

void set(DataStore &s, const QString &assignment)
{
    // A rejected assignment (no such object, a property the edit style lacks) changes nothing.
    s.modify(assignment);
}

bool isDefaultLabel(const DataStore &s, const QString &name)
{
    return s.describe(name + QStringLiteral("_t.Text")).compare(name + QLatin1Char(':'), Qt::CaseInsensitive) == 0;
}

// The entries of "colname.txt", through the view that describes the file's columns.
std::unique_ptr<DataStore> captionFile()
{
    auto entries = std::make_unique<DataStore>(QStringLiteral("d_colname"));
    QFile file(QStringLiteral("colname.txt"));
    if (entries->hasDefinition() && !platform::os::isDatabaseFile(file.fileName()) && file.open(QIODevice::ReadOnly))
        entries->importText(platform::text::fromGbk(file.readAll()));
    return entries;
}

// The caption column of the first entry for name (exact, letter case counts); nullopt when there
// is no entry, a null QString when the entry has no caption.
std::optional<QString> fileEntry(const DataStore &entries, const QString &name)
{
    for (long row = 1; row <= entries.rowCount(); ++row) {
        if (entries.getItem(row, QStringLiteral("colid")).toString() == name) {
            const QVariant caption = entries.getItem(row, QStringLiteral("colname"));
            return caption.isNull() ? QString() : caption.toString();
        }
    }
    return std::nullopt;
}

void styleEditForm(DataView *view, CaptionSource source, const QHash<QString, QString> &captions)
{
    if (!view)
        return;
    DataStore &s = view->store();
    const long count = viewColumnCount(s);
    if (count < 1)
        return;
    set(s, QStringLiteral("DataWindow.Color=") + QString::number(gl_color));
    std::unique_ptr<DataStore> entries;
    if (source == CaptionSource::File)
        entries = captionFile();
    QHash<QString, QString> fromTable;
    if (source == CaptionSource::Table) {
        QStringList labelled;
        for (long k = 1; k <= count; ++k) {
            const QString name = s.describe(QStringLiteral("#%1.Name").arg(k));
            if (isDefaultLabel(s, name))
                labelled << name;
        }
        fromTable = columnCaptions(labelled);
    }

    int r = 0;  // the row the next laid-out column takes
    for (long k = 1; k <= count; ++k) {
        const QString name = s.describe(QStringLiteral("#%1.Name").arg(k));
        const QString label = name + QStringLiteral("_t");

        switch (source) {
        case CaptionSource::Table:
            if (fromTable.contains(name) && isDefaultLabel(s, name))
                set(s, label + QStringLiteral(".Text=") + quotedPropertyValue(fromTable.value(name)));
            break;
        case CaptionSource::Caller:
            if (isDefaultLabel(s, name) && captions.contains(name))
                set(s, label + QStringLiteral(".Text=") + quotedPropertyValue(captions.value(name) + fullWidthColon));
            break;
        case CaptionSource::File: {
            const std::optional<QString> caption = fileEntry(*entries, name);
            if (!caption)
                continue;  // no entry: the column keeps its design place and look
            if (!caption->isNull())
                set(s, label + QStringLiteral(".Text=") + quotedPropertyValue(*caption + fullWidthColon));
            break;
        }
        }

        const int rowLabelY = labelY + rowStep * r;
        const int rowFieldY = fieldY + rowStep * r;
        set(s, label + QStringLiteral(".X=") + QString::number(labelX));
        set(s, label + QStringLiteral(".Y=") + QString::number(rowLabelY));
        set(s, label + QStringLiteral(".Width=") + QString::number(labelWidth));
        set(s, label + QStringLiteral(".Height=") + QString::number(labelHeight));

        // Check boxes and radio buttons keep their own frame and background.
        const QString style = s.describe(name + QStringLiteral(".edit.style"));
        if (style.compare(QLatin1String("checkbox"), Qt::CaseInsensitive) != 0
            && style.compare(QLatin1String("radiobuttons"), Qt::CaseInsensitive) != 0) {
            set(s, name + QStringLiteral(".Border=2"));
            set(s, name + QStringLiteral(".Background.Mode=0"));
            set(s, name + QStringLiteral(".Background.Color='%1'").arg(gl_dweditcolor));
        }

        const int width = fieldWidth(s.describe(QStringLiteral("#%1.ColType").arg(k)));
        set(s, name + QStringLiteral(".X=") + QString::number(fieldX));
        set(s, name + QStringLiteral(".Y=") + QString::number(rowFieldY));
        set(s, name + QStringLiteral(".Width=") + QString::number(width));
        set(s, name + QStringLiteral(".Height=") + QString::number(fieldHeight));

        for (const QLatin1String button : {QLatin1String("tp"), QLatin1String("spjj")}) {
            if (name != button)
                continue;
            set(s, QStringLiteral("b_%1.x=%2").arg(button).arg(fieldX + width + buttonGap));
            set(s, QStringLiteral("b_%1.y=%2").arg(button).arg(rowFieldY - buttonGap));
        }

        if (s.describe(QStringLiteral("#%1.Key").arg(k)) == QLatin1String("yes"))
            set(s, label + QStringLiteral(".Color=") + QString::number(keyLabelColor));
        if (s.describe(QStringLiteral("#%1.edit.Required").arg(k)) == QLatin1String("yes"))
            set(s, label + QStringLiteral(".Color=") + QString::number(keyLabelColor));
        ++r;
    }
}

} // namespace

void uf_setdwedit(DataView *d_source) { styleEditForm(d_source, CaptionSource::Table, {}); }

void uf_setdweditnew(DataView *d_source, const QHash<QString, QString> &captions)
{
    styleEditForm(d_source, CaptionSource::Caller, captions);
}

void uf_setdweditbak(DataView *d_source) { styleEditForm(d_source, CaptionSource::File, {}); }
