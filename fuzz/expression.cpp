// The expression language: computed fields, property expressions, find, filter and sort texts.
#include "sample_store.h"

#include "platform/dataview/expression.h"
#include "platform/dataview/values.h"

#include <cmath>
#include <vector>

using namespace platform::dataview;

namespace {

// Parses the text and binds it to the store, then evaluates it on rows -1 through rowCount(). Only
// rows 0 to rowCount()-1 are kept. For those rows the numeric column-wise results are compared
// with the row-wise ones.
void evaluateEverywhere(const DataStore &store, const QString &text)
{
    QString error;
    const Expression e = Expression::parse(text, &error);
    // A text that does not parse or does not bind ends the check; such texts are only fuzzed for
    // crashes.
    if (!e.isValid())
        return;
    if (!e.bind(store, &error))
        return;
    std::vector<QVariant> values;
    for (int row = -1; row <= store.rowCount(); ++row) {
        const QVariant v = e.evaluate(store, row);
        e.evaluateBool(store, row);
        if (row >= 0 && row < store.rowCount())
            values.push_back(v);
    }
    // The column-wise evaluation agrees with the row-wise one (below 2^53, where doubles still
    // hold every integer and both ways must round alike).
    std::vector<double> numbers;
    std::vector<std::uint8_t> valid;
    // When evaluateNumbers declines there is nothing to compare.
    if (!e.evaluateNumbers(store, numbers, valid))
        return;
    fuzz::check(numbers.size() == values.size() && valid.size() == values.size(), "evaluateNumbers row count", text);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const QVariant &v = values[i];
        // Bool counts as a number here, so true is compared as 1.
        const bool isNumber = v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong
                              || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::Bool;
        if (!isNumber) {
            fuzz::check(!valid[i], "evaluateNumbers gives a number where evaluate gives none", text);
            continue;
        }
        const double d = v.toDouble();
        // Skipped are infinite and NaN results, values of 2^53 or more in size (for example 2^53 +
        // 1, which a double cannot hold exactly) and rows the column-wise pass marks invalid.
        if (!std::isfinite(d) || std::fabs(d) >= 9007199254740992.0 || !valid[i])
            continue;
        fuzz::check(numbers[i] == d || (std::isnan(numbers[i]) && std::isnan(d)),
                    "evaluateNumbers differs from evaluate",
                    text + QStringLiteral(": ") + QString::number(numbers[i], 'g', 17) + QStringLiteral(" vs ")
                        + QString::number(d, 'g', 17));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Built once and reused by every input of the run, so the calls in the loop must leave its
    // rows as they are.
    static const std::unique_ptr<DataStore> store = fuzz::sampleStore();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const QString &text : fuzz::decodings(bytes)) {
        evaluateEverywhere(*store, text);
        // The search runs with the start and end rows given in both orders.
        store->find(text, 1, store->rowCount());
        store->find(text, store->rowCount(), 1);
        store->evaluate(text, 1);
    }
    // Filter and sort change the rows: on a store of its own.
    const QString text = QString::fromUtf8(bytes);
    auto own = fuzz::sampleStore();
    if (own->setFilter(text) == 1) {
        own->filter();
        // The sample store has 5 rows. Filtering only moves rows between shown and filtered, so
        // the two counts must add up to 5 again.
        fuzz::check(own->rowCount() + own->filteredCount() == 5, "filter lost rows", text);
    }
    if (own->setSort(text) == 1) {
        own->sort();
        fuzz::check(own->rowCount() + own->filteredCount() == 5, "sort lost rows", text);
    }
    return 0;
}
