#include "utility/dw_helpers.h"

#include "platform/dataview/definition.h"
#include "platform/dataview/view.h"
#include "platform/os/files.h"
#include "platform/text/gbk.h"
#include "utility/caption.h"

#include <QStringList>

using platform::dataview::DataStore;
using platform::dataview::quoteValue;

namespace {

int columnCount(const DataStore &store)
{
    return store.describe(QStringLiteral("DataWindow.Column.Count")).toInt();
}

QString columnName(const DataStore &store, int k)
{
    return store.describe(QStringLiteral("#%1.Name").arg(k));
}

const QString kDefaultPicture = QStringLiteral("zwtp.bmp");

void showPicture(DataStore &store, const QString &file, const QString &tag)
{
    // Names come from data: quoted, a quote inside a name stays part of it.
    store.modify(QStringLiteral("p_tp.filename = ") + quoteValue(file));
    store.modify(QStringLiteral("p_tp.tag = ") + quoteValue(tag));
}

} // namespace

void uf_setdwcolname(platform::dataview::DataView *d_source, const QString &s_title)
{
    Q_UNUSED(s_title);
    if (!d_source)
        return;
    DataStore &store = d_source->store();
    const int count = columnCount(store);
    // Only the form's default label "<column>:" is replaced; a caption or other words stay.
    QStringList labelled;
    for (int k = 1; k <= count; ++k) {
        const QString name = columnName(store, k);
        if (store.describe(name + QStringLiteral("_t.Text")).compare(name + QLatin1Char(':'), Qt::CaseInsensitive) == 0)
            labelled << name;
    }
    const QHash<QString, QString> captions = columnCaptions(labelled);
    for (const QString &name : labelled)
        if (captions.contains(name))
            store.modify(name + QStringLiteral("_t.Text=") + quoteValue(captions.value(name)));
}

void uf_ifdwedit(platform::dataview::DataView *d_source, std::optional<bool> b_edit)
{
    if (!d_source)
        return;
    DataStore &store = d_source->store();
    const QString value = b_edit.value_or(false) ? QStringLiteral("no") : QStringLiteral("yes");
    const int count = columnCount(store);
    for (int k = 1; k <= count; ++k)
        store.modify(columnName(store, k) + QStringLiteral(".Edit.DisplayOnly='") + value + QLatin1Char('\''));
}

void uf_listdwpic(platform::dataview::DataView *d_source)
{
    if (!d_source)
        return;
    DataStore &store = d_source->store();
    const long row = store.getRow();
    if (row < 1)
        return;
    const int count = columnCount(store);
    int tp = 0;
    for (int k = 1; k <= count && tp == 0; ++k)
        if (columnName(store, k) == QLatin1String("tp"))
            tp = k;
    if (tp == 0)
        return;

    const QVariant item = store.getItem(row, tp);
    const QString file = item.isNull() ? QString() : item.toString();
    // The name exactly as the row holds it: blanks around it make it another name.
    if (!file.trimmed().isEmpty() && platform::os::fileExists(platform::os::nativePath(file))) {
        showPicture(store, file, file);
        return;
    }
    const QString fallback = platform::os::nativePath(platform::os::currentDirectory() + QStringLiteral("\\Resource\\") + kDefaultPicture);
    showPicture(store, fallback, kDefaultPicture);
}

QString uf_week(const QDate &d_date)
{
    if (!d_date.isValid())
        return {};
    // QDate counts Monday 1 to Sunday 7.
    static const QString days[7] = {QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"), QStringLiteral("四"),
                                    QStringLiteral("五"), QStringLiteral("六"), QStringLiteral("日")};
    return QStringLiteral("星期") + days[d_date.dayOfWeek() - 1];
}

QString uf_change(const QString &s_change)
{
    const QByteArray bytes = platform::text::toGbk(s_change);
    const qsizetype n = bytes.size();
    auto byteAt = [&bytes](qsizetype position) {  // 1-based; position 0 lies before the text
        return position >= 1 ? int(static_cast<unsigned char>(bytes.at(position - 1))) : 0;
    };
    QStringList elements;
    elements.reserve(n);
    for (qsizetype i = 1; i <= n; ++i)
        elements << QString::number(i + byteAt(i) + byteAt(n - i));
    return elements.join(QLatin1Char(','));
}
