// The summary band of the receipt report (d_reportsfsj2: a count and four sums over all rows) over
// 1,000,000 rows, as the painter works it out after the rows changed, against the same count and
// sums written as one plain C++ loop over the values. Seven runs of each, taken in turn; the median
// under the name, <name>_min and <name>_max beside it; the ratios are each run's own.
//   summary_seconds         the five computed fields of the summary after a change of one item
//   summary_loop_seconds    the plain loop over the values held in vectors
//   summary_ratio           the two, summary / loop (goal: at most 3)
//   summary_sums_ratio      the four sums alone against their share of the loop
//   summary_repaint_seconds the same fields again with nothing changed (a repaint; best of 7)
// What the fields do beyond the loop: after the change the store checks its rows are still in
// their stored order (the values are then read in place), the expressions run operation by
// operation over blocks of rows, each intermediate with its nulls and checked to be finite as a
// row's evaluation would, each block's results of whole-number arithmetic checked to stay below
// 2^53 (where the row evaluation's integer arithmetic and doubles part; this band has none: its
// one whole number is the constant 0), and the sums are added in row order; the loop does the
// five in one pass over values it knows are plain doubles.
#include "bench/bench_support.h"
#include "platform/dataview/painter_layout.h"
#include "platform/dataview/store.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

using namespace platform::dataview;

namespace {

using bench::best;
using bench::figure;

const int rows = 1000000;

void fill(DataStore &store)
{
    QString text;
    text.reserve(rows * 64);
    for (int i = 1; i <= rows; ++i)
        text += QStringLiteral("X%1\t%2\t内科\tZ%1\t2024-03-05\t张三\t门诊\t\t\t%3\t%4\t现金\t%5\t%6\r\n")
                    .arg(i)
                    .arg(i % 7 ? QStringLiteral("普通收费") : QString())   // some kinds left null
                    .arg(i % 1000 * 1.5)
                    .arg(i % 777 * 2.25)
                    .arg(i % 5 * 10.0)
                    .arg(i % 3 * 1.0);
    store.importText(text);
}

// The values as a hand-written report would hold them.
struct Columns {
    std::vector<double> ybje, grje, yjje, bsje;
    std::vector<std::uint8_t> hasKind, hasYbje, hasGrje, hasYjje, hasBsje;
};

Columns columnsOf(const DataStore &store)
{
    Columns c;
    auto read = [&](const char *name, std::vector<double> &values, std::vector<std::uint8_t> &valid) {
        const int column = store.column(QString::fromLatin1(name));
        for (long r = 1; r <= store.rowCount(); ++r) {
            const QVariant v = store.getItem(r, column);
            values.push_back(v.toDouble());
            valid.push_back(!v.isNull());
        }
    };
    read("ybje", c.ybje, c.hasYbje);
    read("grje", c.grje, c.hasGrje);
    read("yjje", c.yjje, c.hasYjje);
    read("bsje", c.bsje, c.hasBsje);
    const int kind = store.column(QStringLiteral("ylzl"));
    for (long r = 1; r <= store.rowCount(); ++r)
        c.hasKind.push_back(!store.getItem(r, kind).isNull());
    return c;
}

struct Totals {
    double count = 0, ybje = 0, grje = 0, both = 0, owed = 0;
};

// count(ylzl), sum(ybje), sum(grje), sum(ybje + grje), sum(if(grje - yjje - bsje > 0, ..., 0)),
// with the nulls skipped as the expressions skip them.
Totals loop(const Columns &c, bool withCount)
{
    Totals t;
    const std::size_t n = c.ybje.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (withCount)
            t.count += c.hasKind[i];
        if (c.hasYbje[i])
            t.ybje += c.ybje[i];
        if (c.hasGrje[i])
            t.grje += c.grje[i];
        if (c.hasYbje[i] && c.hasGrje[i])
            t.both += c.ybje[i] + c.grje[i];
        if (c.hasGrje[i] && c.hasYjje[i] && c.hasBsje[i]) {
            const double owed = c.grje[i] - c.yjje[i] - c.bsje[i];
            t.owed += owed > 0 ? owed : 0;
        }
    }
    return t;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    DataStore store(QStringLiteral("d_reportsfsj2"));
    fill(store);
    const ViewDef &def = store.definition();
    QList<const ObjectDef *> summary, sums;
    for (const char *name : {"compute_7", "compute_3", "compute_4", "compute_5", "compute_6"}) {
        summary << &def.objects[def.objectIndex(QString::fromLatin1(name))];
        if (summary.size() > 1)
            sums << summary.last();
    }
    const long last = store.rowCount();
    std::vector<double> engine(std::size_t(summary.size()));
    auto compute = [&](const QList<const ObjectDef *> &fields) {
        for (qsizetype i = 0; i < fields.size(); ++i)
            engine[std::size_t(i)] = computedValue(store, *fields[i], last).toDouble();
    };
    // A change of one item before each run: the totals must be worked out again, not remembered.
    double flip = 0;
    auto change = [&] { store.setItem(1, QStringLiteral("bsje"), flip = 1 - flip); };

    const Columns columns = columnsOf(store);
    const Totals expected = loop(columns, true);
    change();
    change();  // back to the values the loop saw
    compute(summary);
    const double wanted[] = {expected.count, expected.ybje, expected.grje, expected.both, expected.owed};
    for (std::size_t i = 0; i < 5; ++i) {
        if (std::fabs(engine[i] - wanted[i]) > 1e-6 * std::max(1.0, std::fabs(wanted[i]))) {
            std::fprintf(stderr, "summary_bench: field %zu is %.17g, the loop says %.17g\n", i, engine[i], wanted[i]);
            return 1;
        }
    }

    // Every total the loop works out is used, so that the compiler drops none of them.
    volatile double sink = 0;
    auto use = [&](const Totals &t) { sink = sink + t.count + t.ybje + t.grje + t.both + t.owed; };
    std::vector<double> summaryRuns, loopRuns, sumsRuns, sumsLoopRuns;
    for (int run = 0; run < 7; ++run) {
        change();
        summaryRuns.push_back(bench::seconds([&] { compute(summary); }));
        loopRuns.push_back(bench::seconds([&] { use(loop(columns, true)); }));
        change();
        sumsRuns.push_back(bench::seconds([&] { compute(sums); }));
        sumsLoopRuns.push_back(bench::seconds([&] { use(loop(columns, false)); }));
    }
    const double repaintSeconds = best(7, [&] { compute(summary); });

    bench::spread("summary_seconds", summaryRuns);
    bench::spread("summary_loop_seconds", loopRuns);
    bench::spread("summary_ratio", bench::ratios(summaryRuns, loopRuns));
    bench::spread("summary_sums_ratio", bench::ratios(sumsRuns, sumsLoopRuns));
    figure("summary_repaint_seconds", repaintSeconds);
    return 0;
}
