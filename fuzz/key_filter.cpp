// The key filter of the data-edit window: key values of any type and content must come out as a
// filter that selects the row they came from.
#include "fuzz_support.h"

#include "dataedit/key_filter.h"
#include "platform/dataview/definition.h"
#include "platform/dataview/store.h"
#include "platform/dataview/values.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QTime>

#include <cmath>

using namespace platform::dataview;

namespace {

// The column types a key may take; valueOf treats any type starting with c as text.
const char *const types[] = {"char(20)", "number", "long", "real", "decimal(2)", "date", "datetime", "time", "char(255)"};
constexpr int typeCount = sizeof types / sizeof *types;

// Reads one key value of the given type. A how byte divisible by 7 gives null. Otherwise a double
// is read, and its whole part drives the long, date and time values. When the double is not finite
// or is 9e15 or more in size, the next byte stands in.
QVariant valueOf(fuzz::Input &in, const QString &type)
{
    const std::uint8_t how = in.byte();
    if (how % 7 == 0)
        return {};
    const double d = in.number();
    const qint64 whole = std::isfinite(d) && std::fabs(d) < 9e15 ? qint64(d) : qint64(in.byte());
    // Whole modulo 80000 days from 1 January 1900. A negative whole keeps its sign, so -5 gives 27
    // December 1899.
    const QDate date = QDate(1900, 1, 1).addDays(whole % 80000);
    // Whole seconds: key filters of date-times with milliseconds are a known, separate fault.
    const QTime time = QTime(0, 0).addSecs(int(whole % 86400));
    // A text key reads the next NUL-ended piece. The number, real and decimal types fall through
    // to the double, and its whole part is used when it is not finite.
    if (type.startsWith(u'c'))
        return QString::fromUtf8(in.piece());
    if (type == QLatin1String("long"))
        return whole;
    if (type == QLatin1String("date"))
        return date;
    if (type == QLatin1String("datetime"))
        return QDateTime(date, time);
    if (type == QLatin1String("time"))
        return time;
    return std::isfinite(d) ? d : double(whole);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::ensureApplication();
    fuzz::Input in(data, size);
    // One to three key columns.
    const int keyCount = 1 + in.byte() % 3;
    QStringList keyTypes;
    for (int k = 0; k < keyCount; ++k)
        keyTypes << QString::fromLatin1(types[in.byte() % typeCount]);
    // One definition per choice of key types, read once.
    static QHash<QString, std::shared_ptr<const ViewDef>> definitions;
    // A reference into the cache, so assigning def below keeps the parsed definition for later
    // inputs with the same key types.
    std::shared_ptr<const ViewDef> &def = definitions[keyTypes.join(u',')];
    if (!def) {
        QString text = QStringLiteral("view t layout=grid units=layout\n"
                                      "table select=\"select 1\" updatetable=t updatewhere=key\n");
        for (int k = 0; k < keyCount; ++k)
            text += QStringLiteral("column k%1 type=%2 key update\n").arg(k).arg(keyTypes[k]);
        text += QStringLiteral("column bz type=char(50) update\n");
        auto parsed = std::make_shared<ViewDef>();
        QString error;
        fuzz::check(parseViewDefinition(text, parsed.get(), &error), "key view does not load", error);
        def = parsed;
    }
    DataStore store;
    store.setDefinition(def);
    for (int r = 0; r < 3; ++r) {
        const long row = store.insertRow(0);
        for (int k = 0; k < keyCount; ++k)
            store.setItem(row, k + 1, valueOf(in, keyTypes[k]));
    }

    QList<st_colkey> keys = dataedit::keyColumns(store);
    fuzz::check(keys.size() == keyCount, "keyColumns missed a key");
    // Builds the filter for row 2, then records row 2's values in columns 1 to keyCount. The key
    // columns come first in the definition and bz comes last.
    const QString filter = dataedit::keyFilter(keys, store, 2);
    QVariantList wanted;
    for (int k = 1; k <= keyCount; ++k)
        wanted << store.getItem(2, k);
    fuzz::check(store.setFilter(filter) == 1, "the key filter does not parse", filter);
    store.filter();
    // Other rows with equal keys may pass as well. So at least one row must remain, and every
    // remaining row must carry row 2's key values.
    fuzz::check(store.rowCount() >= 1, "the key filter lost its row", filter);
    for (long r = 1; r <= store.rowCount(); ++r)
        for (int k = 1; k <= keyCount; ++k)
            fuzz::check(compareValues(store.getItem(r, k), wanted[k - 1]) == 0, "the key filter kept another row", filter);

    // Any text turned into a literal must parse when compared with itself.
    const QString literal = dataedit::filterLiteral(QString::fromUtf8(in.rest()));
    fuzz::check(store.setFilter(literal + QStringLiteral(" = ") + literal) == 1, "a literal does not parse", literal);
    return 0;
}
