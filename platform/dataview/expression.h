#pragma once

#include "platform/dataview/eval_context.h"

#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <vector>

namespace platform::dataview {

namespace expr {
struct Program;
struct Binding;
} // namespace expr

// One expression of the views' language: computed fields, property expressions (visible, x,
// color ...), find and filter. The text is parsed once; names are resolved against a context on
// first use and kept while that context keeps its column layout, so evaluating a row costs a walk
// over the parsed tree and no lookups by name.
//
// Nothing here throws. A text that does not parse gives an invalid expression with a message;
// a name or function the context does not know is a bind error. Both evaluate to null.
//
// Language notes a caller may need:
//   - Names are looked up as columns first, then as computed fields (computedExpression), whose
//     texts are parsed once per binding. An expression that reaches a computed field referring
//     to itself, directly or through others, is a bind error. Each computed field is worked out once per row, however
//     many others use it; the value is kept until the context's rows or values change.
//   - An expression whose levels, counted through the computed fields it uses, go deeper than
//     kMaxDepth is a bind error.
//   - A condition (if, and, or, not, evaluateBool) holds only for the boolean true: null, numbers
//     and text never do. not(null) is null.
//   - Arithmetic, comparison and most functions give null when an operand is null; + with a text
//     on either side joins texts; division by zero and a power that is no finite number give null.
//   - number(), dec(), real(), long() and integer() of a text that is no number give 0.
//   - sum and count of no values give 0; avg, max and min give null.
//   - now() is a date-time; today() a date.
//
// An Expression is a value: copies share the parsed tree and are independent of each other
// afterwards. One object must not be evaluated from two threads at once (binding is cached in it);
// give each thread its own copy.
class Expression {
public:
    // Levels one evaluation may descend: an expression's own tree, and the trees of the computed
    // fields it reaches, one below the other. It bounds the recursion of every walk over them,
    // so that no definition can exhaust the stack.
    static constexpr int kMaxDepth = 1000;

    Expression();  // invalid, as if parsed from an empty text
    // A copy shares the parsed tree but binds anew: what a binding keeps (field values of the
    // last row, aggregates) is written as it evaluates, so two copies never share one.
    Expression(const Expression &other);
    Expression &operator=(const Expression &other);
    Expression(Expression &&) noexcept = default;
    Expression &operator=(Expression &&) noexcept = default;

    static Expression parse(const QString &text, QString *error = nullptr);

    bool isValid() const { return m_program != nullptr; }
    QString error() const { return m_error; }
    QString text() const { return m_text; }

    // Resolves names and the context's own functions now, so a definition can report a bad
    // expression when it is loaded. Later evaluations reuse the binding. A function that is not
    // built in is offered to ctx.callFunction() once with null arguments (as many as written) and
    // row -1: a context answers true for every name it serves, whatever the arguments.
    bool bind(const EvalContext &ctx, QString *error = nullptr) const;

    // The binding is kept for the last context (by address and column count). A context whose
    // column names or computed-field texts change without that showing must call this.
    void forgetBinding() const { m_binding.reset(); }

    // The value for one row (0-based). A row outside the context reads its columns as null;
    // row-independent parts (constants, aggregates for all rows, currentrow()) still evaluate.
    QVariant evaluate(const EvalContext &ctx, int row) const;

    // True only when the value is the boolean true: what find and filter keep.
    bool evaluateBool(const EvalContext &ctx, int row) const;

    // The value for every row 0..rowCount()-1 at once, as numbers: out[i] is the value of row i
    // and valid[i] 0 where it is null or no number (text, a date); true and false give 1 and 0.
    // The results equal evaluate() row by row. Arithmetic, comparisons, if, and/or/not and the
    // common numeric functions run as loops over the columns that offer numericColumn(); every
    // other part is evaluated row by row. False (and both vectors empty) for an invalid or
    // unbindable expression.
    bool evaluateNumbers(const EvalContext &ctx, std::vector<double> &out, std::vector<std::uint8_t> &valid) const;

    // Works out the aggregates over all rows (sum(x for all), count(...) ...) of several
    // expressions in one pass over the rows and keeps each as its expression keeps its own, so
    // that a band of totals evaluated one field after another reads the rows once, not once per
    // field. The values are those evaluate() gives; what has no numeric form is left to it.
    static void prepareAggregates(const EvalContext &ctx, const std::vector<const Expression *> &expressions);

private:
    const expr::Binding *binding(const EvalContext &ctx) const;

    std::shared_ptr<const expr::Program> m_program;
    QString m_text;
    QString m_error;
    mutable std::shared_ptr<const expr::Binding> m_binding;
};

} // namespace platform::dataview
