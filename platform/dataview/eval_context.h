#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <cstdint>
#include <utility>

namespace platform::dataview {

// Values throughout the data-view engine are QVariants:
//   invalid QVariant  null
//   double / qint64   numbers (integers stay qint64 until arithmetic mixes them with doubles)
//   QString           text
//   QDate, QDateTime, QTime
//   bool              results of comparisons and logic
//
// Rows are 0-based positions in the primary buffer on this side; the 1-based numbers that the
// windows' scripts see (getrow(), currentrow()) are made at the edge.

// What an expression can see of the rows it is evaluated against. The store implements it; so
// does anything else that wants expressions over its own rows (the crosstab, tests).
class EvalContext {
public:
    virtual ~EvalContext() = default;

    // Column by name (case-insensitive), 0-based; -1 when the name is no column.
    virtual int columnIndex(const QString &name) const = 0;
    virtual int columnCount() const = 0;
    virtual QVariant value(int row, int column) const = 0;
    virtual int rowCount() const = 0;
    // The current row, 0-based; -1 when there is none.
    virtual int currentRow() const = 0;

    // The expression text of a computed field, so that one computed field may use another by name;
    // empty when the name is not a computed field.
    virtual QString computedExpression(const QString &name) const
    {
        Q_UNUSED(name);
        return {};
    }

    // First and last row (inclusive) of the group of `level` (1 = outermost) that holds `row`;
    // level 0 or a view without groups: all rows.
    virtual std::pair<int, int> groupRange(int level, int row) const
    {
        Q_UNUSED(level);
        Q_UNUSED(row);
        return {0, rowCount() - 1};
    }

    // Functions the expression language does not know itself (the crosstab's, a view's own):
    // true with the result when the context handles the call.
    virtual bool callFunction(const QString &name, const QVariantList &args, int row, QVariant &result) const
    {
        Q_UNUSED(name);
        Q_UNUSED(args);
        Q_UNUSED(row);
        Q_UNUSED(result);
        return false;
    }

    // Fast path for whole-column arithmetic: when a column is stored as numbers, its values and
    // validity for every primary row. values[i] is the value of row i; valid[i] is 0 for null.
    // Contexts that cannot offer it return false and are read through value().
    virtual bool numericColumn(int column, const double **values, const std::uint8_t **valid) const
    {
        Q_UNUSED(column);
        Q_UNUSED(values);
        Q_UNUSED(valid);
        return false;
    }

    // Fast path for counting: for any column, valid[i] is 0 where row i is null. Contexts that
    // cannot offer it return false and are read through value().
    virtual bool validColumn(int column, const std::uint8_t **valid) const
    {
        Q_UNUSED(column);
        Q_UNUSED(valid);
        return false;
    }

    // A number that changes whenever rows or values change, so that what is worked out over all
    // rows (sum(x for all), count(...)) is kept until then; 0 when the context keeps none, and
    // then nothing is kept.
    virtual std::uint64_t generation() const { return 0; }
};

} // namespace platform::dataview
