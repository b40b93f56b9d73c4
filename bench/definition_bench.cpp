// Large definitions: loading one of many objects, and computed fields that use one another.
//   definition_parse_20000_seconds   a view of 20,000 computed fields read from its text
//   computed_chain_bind_seconds      binding an expression over a chain of 490 fields (near the
//                                    depth limit) and evaluating it for one row
//   computed_doubling_row_seconds    24 fields that each use the next twice, for one row
//   computed_fields_rows_seconds     the doubling fields over 10,000 rows, row by row
#include "bench/bench_support.h"
#include "platform/dataview/definition.h"
#include "platform/dataview/expression.h"
#include "platform/dataview/store.h"

#include <QCoreApplication>

#include <cstdio>
#include <memory>

using namespace platform::dataview;

namespace {

using bench::best;
using bench::figure;

// A view with column a and computed fields: c0 .. c{chain-1} each one more than the next, and
// f0 .. f23 each the next one twice.
QString viewText(int chain)
{
    QString text = QStringLiteral("view big\nband detail height=80\ncolumn a type=long x=0 y=0 width=10 height=10\n");
    for (int i = 0; i < chain; ++i)
        text += QStringLiteral("compute c%1 band=detail x=%1 y=0 width=10 height=10 expression=\"%2\"\n")
                    .arg(i)
                    .arg(i + 1 < chain ? QStringLiteral("c%1 + 1").arg(i + 1) : QStringLiteral("a"));
    for (int i = 0; i < 24; ++i)
        text += QStringLiteral("compute f%1 band=detail x=%1 y=0 width=10 height=10 expression=\"%2\"\n")
                    .arg(i)
                    .arg(i + 1 < 24 ? QStringLiteral("f%1 + f%1").arg(i + 1) : QStringLiteral("a"));
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);

    const QString big = viewText(20000);
    auto def = std::make_shared<ViewDef>();
    const double parseSeconds = best(3, [&] {
        def = std::make_shared<ViewDef>();
        QString error;
        if (!parseViewDefinition(big, def.get(), &error))
            std::fprintf(stderr, "definition_bench: %s\n", qPrintable(error));
    });

    auto chainDef = std::make_shared<ViewDef>();
    QString error;
    if (!parseViewDefinition(viewText(490), chainDef.get(), &error)) {
        std::fprintf(stderr, "definition_bench: %s\n", qPrintable(error));
        return 1;
    }
    DataStore store;
    store.setDefinition(chainDef);
    const int rows = 10000;
    for (int r = 1; r <= rows; ++r) {
        store.insertRow(0);
        store.setItem(r, 1, r);
    }
    volatile double sink = 0;
    const double chainSeconds = best(5, [&] {
        const Expression e = Expression::parse(QStringLiteral("c0"));
        sink = sink + e.evaluate(store, 0).toDouble();
    });
    if (Expression::parse(QStringLiteral("c0")).evaluate(store, 0).toLongLong() != 490) {
        std::fprintf(stderr, "definition_bench: the chain gives the wrong value\n");
        return 1;
    }
    const double doublingSeconds = best(5, [&] {
        const Expression e = Expression::parse(QStringLiteral("f0"));
        sink = sink + e.evaluate(store, 0).toDouble();
    });
    const Expression doubling = Expression::parse(QStringLiteral("f0"));
    const double rowsSeconds = best(3, [&] {
        for (int r = 0; r < rows; ++r)
            sink = sink + doubling.evaluate(store, r).toDouble();
    });

    figure("definition_parse_20000_seconds", parseSeconds);
    figure("computed_chain_bind_seconds", chainSeconds);
    figure("computed_doubling_row_seconds", doublingSeconds);
    figure("computed_fields_rows_seconds", rowsSeconds);
    return 0;
}
