#pragma once

// The parsed form of an expression and its binding to a context; shared by the parser, the
// row evaluator and the whole-column evaluator. Not for use outside expression_*.cpp.

#include "platform/dataview/eval_context.h"
#include "platform/dataview/expression.h"
#include "platform/dataview/values.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <vector>

namespace platform::dataview::expr {

enum class Op : std::uint8_t {
    Constant,
    Name,          // column or computed field, resolved through a slot
    ColumnNumber,  // #k, resolved through a slot
    Neg,
    Add, Sub, Mul, Div, Pow,
    Eq, Ne, Lt, Gt, Le, Ge,
    Like,
    In,            // args: value, candidates...
    Between,       // args: value, low, high
    And, Or, Not,
    Call,          // built-in function `fn`
    Aggregate,     // fn is Sum, Count, Avg, Max or Min; scope in level/distinct
    Case,          // args: subject, When nodes..., else (when hasElse)
    When,          // args: candidates..., result; a candidate may be a Range
    Range,         // args: low, high (inside When only)
    External,      // a function the context serves, resolved through a slot
};

enum class Fn : std::uint8_t {
    None,
    If, GetRow, CurrentRow, RowCount, Rgb,
    Mod, Abs, Round, Truncate, Int, Ceiling, Sign, Sqrt, Max, Min,
    Len, Left, Right, Mid, Trim, LeftTrim, RightTrim, Upper, Lower, Pos, Fill, Space, Replace,
    String, Number, Dec, Real, Long, Integer,
    Date, DateTime, Today, Now, Year, Month, Day, Hour, Minute, Second, DayNumber, RelativeDate,
    DaysAfter,
    IsNull, IsNumber, IsDate,
    Sum, Count, Avg,
};

struct Node {
    Op op = Op::Constant;
    Fn fn = Fn::None;
    bool distinct = false;  // Aggregate
    bool hasElse = false;   // Case
    bool negated = false;   // Like, In, Between written with "not"
    int level = 0;          // Aggregate: 0 for all rows, k for group k
    int slot = -1;          // Name, ColumnNumber, External
    int column = -1;        // ColumnNumber: 0-based
    std::vector<int> args;
    QVariant constant;
    QString name;           // Name and External as written
};

struct Program {
    std::vector<Node> nodes;  // children always precede their parent
    int root = -1;
    int slotCount = 0;
    int depth = 0;            // levels of the tree, the root's included
};

// What a name, #k or context function turned out to be in one context.
struct Slot {
    enum Kind : std::uint8_t { Column, Computed, Null, External } kind = Null;
    int index = -1;  // Column: the column; Computed: index into Binding::programs
};

struct BoundProgram {
    std::shared_ptr<const Program> program;
    std::vector<Slot> resolved;
};

// An aggregate over all rows as worked out at one generation of the context's rows.
struct AllRowsMemo {
    std::uint64_t generation = 0;
    int rows = -1;
    QVariant value;
};

// The values of computed fields for one row, so that a field that several others use is worked
// out once per row. What is kept belongs to a row of one generation of the context's rows, with
// one current row; a context without generations keeps it for one evaluation only.
struct FieldMemo {
    std::uint64_t generation = 0;
    int rows = -1;
    int current = -1;
    int row = -2;
    std::uint32_t stamp = 1;
    std::vector<std::uint32_t> keptAt;  // per program: the stamp its value was kept at
    std::vector<QVariant> values;       // per program

    bool holds(std::uint64_t g, int r, int c, int at) const
    {
        return row == at && generation == g && rows == r && current == c;
    }
    void moveTo(std::uint64_t g, int r, int c, int at, std::size_t programs);
    void forget() { rows = -1; }  // no evaluation has -1 rows: nothing kept matches
};

struct Binding {
    const EvalContext *context = nullptr;
    int columnCount = 0;
    QString error;                        // empty when every name resolved
    std::vector<BoundProgram> programs;   // [0] is the expression itself, then computed fields
    // Whether field values may be kept from one evaluation to the next: not when a field reads
    // the clock or a function of the context, which can change while the rows do not.
    bool keepFields = true;
    mutable FieldMemo fields;
    // Aggregates over all rows by program and node (program << 32 | node), kept until the
    // context's generation moves on.
    mutable QHash<quint64, AllRowsMemo> allRows;
};

// Parses text; null with a message when it does not parse.
std::shared_ptr<const Program> parseProgram(const QString &text, QString *error);

// Resolves a program's names against a context (computed fields included).
std::shared_ptr<const Binding> bindProgram(const std::shared_ptr<const Program> &program, const EvalContext &ctx);

// --- values -------------------------------------------------------------------------------------

enum class Kind : std::uint8_t { Null, Int, Real, Text, Date, DateTime, Time, Bool, Other };

Kind kindOf(const QVariant &v);
inline bool isNumberKind(Kind k) { return k == Kind::Int || k == Kind::Real; }
inline bool isTrue(const QVariant &v) { return kindOf(v) == Kind::Bool && v.toBool(); }

// The number a value holds (numbers only), or false.
bool numberOf(const QVariant &v, double *out);

// The engine's one ordering (values.h) as the operators see it: CompareNull when either side is
// null (the comparison is then null), else -1, 0, 1. CompareMismatch is no longer answered: every
// two values have an order.
enum : int { CompareNull = 2, CompareMismatch = 3 };
inline int compareValues(const QVariant &a, const QVariant &b)
{
    if (kindOf(a) == Kind::Null || kindOf(b) == Kind::Null)
        return CompareNull;
    return platform::dataview::compareValues(a, b);
}

QVariant arithmetic(Op op, const QVariant &a, const QVariant &b);
QVariant negate(const QVariant &v);
QVariant comparison(Op op, const QVariant &a, const QVariant &b);
bool likeMatch(const QString &text, const QString &pattern);

// Built-in scalar functions with their arguments evaluated (not if, getrow and the other ones
// that need the row or the context).
QVariant callScalar(Fn fn, const QVariant *args, int count);

// Half away from zero on the decimal digits; negative decimals round to tens, hundreds ...
double roundDecimal(double v, double decimals);
// Toward zero on the decimal digits.
double truncateDecimal(double v, double decimals);

// --- row evaluation -----------------------------------------------------------------------------

class RowEvaluator {
public:
    RowEvaluator(const EvalContext &ctx, const Binding &binding);

    const EvalContext &context() const { return m_ctx; }
    const Binding &binding() const { return m_binding; }
    int rowCount() const { return m_rows; }

    QVariant eval(const BoundProgram &bp, int node, int row) const;
    // An aggregate node over rows first..last (already within the rows).
    QVariant aggregateOver(const BoundProgram &bp, int node, int first, int last) const;
    // Rows of an aggregate's scope for a row, clamped to the rows; empty (first > last) when none.
    std::pair<int, int> scopeRange(const Node &aggregate, int row) const;

private:
    QVariant fieldValue(int program, int row) const;
    QVariant evalCall(const BoundProgram &bp, const Node &n, int row) const;
    QVariant evalName(const BoundProgram &bp, const Node &n, int row) const;
    QVariant evalCase(const BoundProgram &bp, const Node &n, int row) const;

    const EvalContext &m_ctx;
    const Binding &m_binding;
    int m_rows;
    std::uint64_t m_generation;
    int m_current;
};

// Whole-column evaluation (expression_columns.cpp).
bool evaluateColumn(const EvalContext &ctx, const Binding &binding, std::vector<double> &out,
                    std::vector<std::uint8_t> &valid);

// An aggregate node of level 0 (for all rows): its argument worked out for every row at once
// where it is numeric, else row by row; the same value and kind as RowEvaluator::aggregateOver
// over all rows. Kept in the binding while the context's generation (non-zero) and row count stay.
QVariant aggregateAllRows(const EvalContext &ctx, const Binding &binding, const BoundProgram &bp, int node);

// The aggregates over all rows of several bindings to one context that have no value kept for
// the context's generation, worked out in one pass over the rows where their arguments have an
// array form, and kept as aggregateAllRows keeps them. The others are left to aggregateAllRows.
void aggregateAllRowsTogether(const EvalContext &ctx, const std::vector<const Binding *> &bindings);

// The whole-column loop is built twice, for processors with AVX2 and for the others, and the
// processor picks one; a test runs each in turn, since a machine runs only one of them on its own.
// False, with the choice as it was, for a copy this processor cannot run.
enum class ChunkCopy { ByProcessor, Avx2, Baseline };
bool useChunkCopy(ChunkCopy copy);

} // namespace platform::dataview::expr
