#include "platform/dataview/expression_tree.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

// Whole-column evaluation. The tree is turned into a short list of array operations over
// registers of kChunk rows; columns that the context holds as numbers are read in place, and the
// list runs once per chunk, so temporaries stay in the cache and no QVariant is made per row.
// Parts whose result is a number or a boolean but that have no array form (text functions,
// columns without a numeric fast path) are evaluated row by row into a register; parts whose
// result does not depend on the row are evaluated once. Every array operation mirrors the row
// evaluator's rule for numbers and nulls, so both give the same values.

namespace platform::dataview::expr {

namespace {

// Small enough that a band's registers (a dozen of them, a double and a validity byte a row)
// stay in the first-level cache between the operations that pass them on.
constexpr int kChunk = 256;

// Validity within a chunk: all ones where a row holds a number, 0 where it is null.
using Mask = std::uint64_t;
constexpr Mask kValid = ~Mask(0);

// Whether no byte of a context's validity is 0: a chunk without nulls needs no masks made.
bool allSet(const std::uint8_t *__restrict valid, int len)
{
    std::uint8_t all = 1;
    for (int i = 0; i < len; ++i)
        all &= std::uint8_t(valid[i] != 0);
    return all != 0;
}

// What a node can hold, as far as the tree shows. Number and Bool mean "or null".
enum class Type : std::int8_t { Unset = -1, Null, Number, Bool, Text, Date, Unknown };

bool numericType(Type t) { return t == Type::Number || t == Type::Null; }
bool boolType(Type t) { return t == Type::Bool || t == Type::Null; }

Type merge(Type a, Type b)
{
    if (a == b || b == Type::Null)
        return a;
    if (a == Type::Null)
        return b;
    return Type::Unknown;
}

enum class VOpKind : std::uint8_t {
    Const, View, RowNumber,
    Neg, Add, Sub, Mul, Div, Pow,
    Eq, Ne, Lt, Gt, Le, Ge, Between,
    Not, Truth, And, Or, If,
    Abs, Sign, Floor, Ceil, Sqrt, Mod, Max, Min, Round, Trunc,
    Fallback, FallbackTruth,
};

struct VOp {
    VOpKind kind = VOpKind::Const;
    int dst = -1;
    int a = -1, b = -1, c = -1;             // argument registers
    double value = 0;                       // Const
    bool valid = false;                     // Const
    const double *values = nullptr;         // View: one value per row
    const std::uint8_t *valids = nullptr;   // View: null when every row is valid
    const BoundProgram *bp = nullptr;       // Fallback
    int node = -1;                          // Fallback
    const RowEvaluator *rowEval = nullptr;  // Fallback: the evaluator of bp's binding
};

// Whole numbers are exact in a double only below 2^53; past that the row evaluator's 64-bit
// arithmetic and the array loops part ways.
constexpr double kExactWhole = 9007199254740992.0;

struct Plan {
    std::vector<VOp> ops;
    int registers = 0;
    std::vector<int> fields;          // per program: the register of a computed field, -1 not yet
    std::vector<int> checked;         // registers that may hold whole numbers
    std::vector<char> isChecked;      // per register
};

class ColumnEvaluator {
public:
    ColumnEvaluator(const EvalContext &ctx, const Binding &binding)
        : m_ctx(ctx), m_binding(binding), m_rowEval(ctx, binding), m_n(m_rowEval.rowCount()),
          m_types(binding.programs.size()), m_independent(binding.programs.size()), m_kinds(binding.programs.size()),
          m_sources(std::size_t(std::max(binding.columnCount, 0)))
    {
        for (std::size_t i = 0; i < binding.programs.size(); ++i) {
            const std::size_t nodes = binding.programs[i].program->nodes.size();
            m_types[i].assign(nodes, Type::Unset);
            m_independent[i].assign(nodes, -1);
            m_kinds[i].assign(nodes, -1);
        }
    }

    int rows() const { return m_n; }

    // Whether a numeric node's values are whole numbers (the row evaluator's qint64), reals, null
    // on every row (Neutral), or either kind depending on the row (Mixed). A sum is whole when
    // every term is: for Mixed terms the values tell, so if(c, x - y, 0) over reals that are all
    // whole sums to a whole number where the row evaluator might give the same number as a real.
    enum class NumberKind : std::uint8_t { Neutral, Whole, Real, Mixed };

    // For aggregateAllRowsTogether: whether an aggregate over all rows is worked out by one pass
    // over its numeric argument, as allRows does it, with nothing in that argument that another
    // pass would have to work out first (an aggregate, a computed field) or that lives outside
    // the rows (a context function).
    bool joinable(const BoundProgram &bp, int node)
    {
        const Node &n = nodeOf(bp, node);
        if (n.op != Op::Aggregate || n.level != 0 || n.distinct || n.args.empty() || m_n == 0)
            return false;
        const int arg = n.args[0];
        if (n.fn == Fn::Count && plainColumn(bp, arg))
            return false;  // counted from the column's nulls alone
        return numericType(typeOf(bp, arg)) && selfContained(bp, arg);
    }
    // The aggregate's argument planned into a plan that other evaluators of the same context
    // share; its register.
    int planArgument(Plan &plan, const BoundProgram &bp, int node) { return compile(plan, bp, nodeOf(bp, node).args[0]); }
    NumberKind argumentKind(const BoundProgram &bp, int node) { return numberKind(bp, nodeOf(bp, node).args[0]); }


    // An aggregate over all rows, with the value the row evaluator gives and, but for a sum of
    // terms that may be either kind (see NumberKind), its kind: sums of whole numbers stay whole,
    // count is whole, avg a real. Numeric arguments are worked out chunk by chunk and reduced at
    // once; count of a column only asks which rows are null.
    QVariant allRows(const BoundProgram &bp, int node)
    {
        const Node &n = nodeOf(bp, node);
        const int arg = n.args[0];
        if (n.distinct || m_n == 0)
            return m_rowEval.aggregateOver(bp, node, 0, m_n - 1);
        if (n.fn == Fn::Count) {
            const std::uint8_t *present = nullptr;
            if (presence(bp, arg, &present)) {
                qint64 count = present ? 0 : m_n;  // no mask: every row holds a value
                for (int i = 0; present && i < m_n; ++i)
                    count += present[i] != 0;
                return QVariant(qlonglong(count));
            }
            if (plainColumn(bp, arg)) {
                const int column = bp.resolved[std::size_t(nodeOf(bp, arg).slot)].index;
                qint64 count = 0;
                for (int i = 0; i < m_n; ++i)
                    count += !m_ctx.value(i, column).isNull();
                return QVariant(qlonglong(count));
            }
        }
        if (!numericType(typeOf(bp, arg)))
            return m_rowEval.aggregateOver(bp, node, 0, m_n - 1);
        // The argument chunk by chunk, each reduced while it is in the cache.
        const NumberKind kind = numberKind(bp, arg);
        const bool extreme = n.fn == Fn::Max || n.fn == Fn::Min;
        const bool max = n.fn == Fn::Max;
        const bool checkWhole = kind == NumberKind::Mixed;
        bool haveBest = false;
        double sum = 0, best = 0;
        qint64 count = 0;
        bool integral = true;
        Plan plan;
        const int root = compile(plan, bp, arg);
        execute(plan, root, bp, arg, [&](int, int len, const double *v, const Mask *k) {
            // In row order, as the row evaluator adds them, so that both give the same double.
            for (int i = 0; i < len; ++i) {
                sum += k[i] ? v[i] : 0.0;
                count += qint64(k[i] & 1);
            }
            if (extreme) {
                for (int i = 0; i < len; ++i) {
                    if (k[i] && (!haveBest || (max ? v[i] > best : v[i] < best)))
                        best = v[i];
                    haveBest = haveBest || k[i];
                }
            }
            // Once one term has a fraction the sum is a real: no need to look further.
            for (int i = 0; checkWhole && integral && i < len; ++i)
                integral = !k[i] || v[i] == std::trunc(v[i]);
        });
        return finish(bp, node, kind, sum, best, count, integral);
    }

    // What one pass over the rows added up for an aggregate, as its value.
    QVariant finish(const BoundProgram &bp, int node, NumberKind kind, double sum, double best, qint64 count, bool integral)
    {
        const Node &n = nodeOf(bp, node);
        // Whole numbers add up to a whole number as long as a double holds it exactly; past that
        // the row evaluator's 64-bit sum decides.
        bool whole = count == 0 || kind == NumberKind::Whole || kind == NumberKind::Neutral || (kind == NumberKind::Mixed && integral);
        if (whole && n.fn == Fn::Sum && !(std::fabs(sum) < 9007199254740992.0)) {
            if (kind != NumberKind::Mixed)
                return m_rowEval.aggregateOver(bp, node, 0, m_n - 1);
            whole = false;
        }
        switch (n.fn) {
        case Fn::Sum:
            return whole ? QVariant(qlonglong(sum)) : QVariant(sum);
        case Fn::Count:
            return QVariant(qlonglong(count));
        case Fn::Avg:
            return count ? QVariant(sum / double(count)) : QVariant();
        case Fn::Max:
        case Fn::Min:
            if (count == 0)
                return {};
            return whole ? QVariant(qlonglong(best)) : QVariant(best);
        default:
            return {};
        }
    }

    // Runs the plan chunk by chunk, handing each chunk's registers to the sink.
    using RegistersSink = std::function<void(int start, int len, const std::vector<const double *> &values,
                                             const std::vector<const Mask *> &valid)>;
    void executeAll(const Plan &plan, const RegistersSink &sink);

    // The node's value for every row into values/valid (m_n entries each).
    void run(const BoundProgram &bp, int node, double *values, std::uint8_t *valid)
    {
        Plan plan;
        const int root = compile(plan, bp, node);
        execute(plan, root, bp, node, [&](int start, int len, const double *v, const Mask *k) {
            for (int i = 0; i < len; ++i) {
                valid[start + i] = std::uint8_t(k[i] & 1);
                values[start + i] = k[i] ? v[i] : 0.0;
            }
        });
    }

private:
    std::size_t programIndex(const BoundProgram &bp) const { return std::size_t(&bp - m_binding.programs.data()); }
    const Node &nodeOf(const BoundProgram &bp, int node) const { return bp.program->nodes[std::size_t(node)]; }

    bool numericSource(int column, const double **values, const std::uint8_t **valid)
    {
        if (column < 0 || std::size_t(column) >= m_sources.size())
            return false;
        Source &s = m_sources[std::size_t(column)];
        if (!s.asked) {
            s.asked = true;
            s.ok = m_ctx.numericColumn(column, &s.values, &s.valid) && s.values;
        }
        *values = s.values;
        *valid = s.valid;
        return s.ok;
    }

    Type typeOf(const BoundProgram &bp, int node)
    {
        Type &memo = m_types[programIndex(bp)][std::size_t(node)];
        if (memo == Type::Unset)
            memo = inferType(bp, node);
        return memo;
    }

    Type inferType(const BoundProgram &bp, int node)
    {
        const Node &n = nodeOf(bp, node);
        auto arg = [&](std::size_t i) { return typeOf(bp, n.args[i]); };
        switch (n.op) {
        case Op::Constant:
            switch (kindOf(n.constant)) {
            case Kind::Null:
                return Type::Null;
            case Kind::Int:
            case Kind::Real:
                return Type::Number;
            case Kind::Bool:
                return Type::Bool;
            case Kind::Text:
                return Type::Text;
            case Kind::Date:
            case Kind::DateTime:
            case Kind::Time:
                return Type::Date;
            default:
                return Type::Unknown;
            }
        case Op::Name:
        case Op::ColumnNumber: {
            const Slot &slot = bp.resolved[std::size_t(n.slot)];
            const double *v = nullptr;
            const std::uint8_t *k = nullptr;
            if (slot.kind == Slot::Column)
                return numericSource(slot.index, &v, &k) ? Type::Number : Type::Unknown;
            if (slot.kind == Slot::Computed) {
                const BoundProgram &field = m_binding.programs[std::size_t(slot.index)];
                return typeOf(field, field.program->root);
            }
            return slot.kind == Slot::Null ? Type::Null : Type::Unknown;
        }
        case Op::Neg:
        case Op::Sub:
        case Op::Mul:
        case Op::Div:
        case Op::Pow:
            return Type::Number;
        case Op::Add: {
            // Text on either side makes it a join.
            const Type a = arg(0), b = arg(1);
            if (a == Type::Text || a == Type::Unknown || b == Type::Text || b == Type::Unknown)
                return Type::Unknown;
            return Type::Number;
        }
        case Op::Eq:
        case Op::Ne:
        case Op::Lt:
        case Op::Gt:
        case Op::Le:
        case Op::Ge:
        case Op::Like:
        case Op::In:
        case Op::Between:
        case Op::And:
        case Op::Or:
        case Op::Not:
            return Type::Bool;
        case Op::Call:
            return callType(bp, n);
        case Op::Aggregate:
            if (n.fn == Fn::Max || n.fn == Fn::Min)
                return numericType(arg(0)) ? Type::Number : Type::Unknown;
            return Type::Number;
        case Op::Case: {
            const std::size_t whens = n.args.size() - (n.hasElse ? 1 : 0);
            Type t = n.hasElse ? typeOf(bp, n.args.back()) : Type::Null;
            for (std::size_t w = 1; w < whens; ++w)
                t = merge(t, typeOf(bp, nodeOf(bp, n.args[w]).args.back()));
            return t;
        }
        case Op::External:
        case Op::When:
        case Op::Range:
            break;
        }
        return Type::Unknown;
    }

    Type callType(const BoundProgram &bp, const Node &n)
    {
        switch (n.fn) {
        case Fn::If:
            return merge(typeOf(bp, n.args[1]), typeOf(bp, n.args[2]));
        case Fn::Max:
        case Fn::Min:
            return numericType(typeOf(bp, n.args[0])) && numericType(typeOf(bp, n.args[1])) ? Type::Number
                                                                                            : Type::Unknown;
        case Fn::GetRow:
        case Fn::CurrentRow:
        case Fn::RowCount:
        case Fn::Rgb:
        case Fn::Mod:
        case Fn::Abs:
        case Fn::Round:
        case Fn::Truncate:
        case Fn::Int:
        case Fn::Ceiling:
        case Fn::Sign:
        case Fn::Sqrt:
        case Fn::Len:
        case Fn::Pos:
        case Fn::Number:
        case Fn::Dec:
        case Fn::Real:
        case Fn::Long:
        case Fn::Integer:
        case Fn::Year:
        case Fn::Month:
        case Fn::Day:
        case Fn::Hour:
        case Fn::Minute:
        case Fn::Second:
        case Fn::DayNumber:
        case Fn::DaysAfter:
            return Type::Number;
        case Fn::IsNull:
        case Fn::IsNumber:
        case Fn::IsDate:
            return Type::Bool;
        case Fn::Left:
        case Fn::Right:
        case Fn::Mid:
        case Fn::Trim:
        case Fn::LeftTrim:
        case Fn::RightTrim:
        case Fn::Upper:
        case Fn::Lower:
        case Fn::Fill:
        case Fn::Space:
        case Fn::Replace:
        case Fn::String:
            return Type::Text;
        case Fn::Date:
        case Fn::DateTime:
        case Fn::Today:
        case Fn::Now:
        case Fn::RelativeDate:
            return Type::Date;
        default:
            return Type::Unknown;
        }
    }

    // Whether the value is the same for every row, so it can be worked out once.
    bool rowIndependent(const BoundProgram &bp, int node)
    {
        signed char &memo = m_independent[programIndex(bp)][std::size_t(node)];
        if (memo < 0)
            memo = findRowIndependent(bp, node) ? 1 : 0;
        return memo == 1;
    }

    bool findRowIndependent(const BoundProgram &bp, int node)
    {
        const Node &n = nodeOf(bp, node);
        switch (n.op) {
        case Op::Name:
        case Op::ColumnNumber: {
            const Slot &slot = bp.resolved[std::size_t(n.slot)];
            if (slot.kind == Slot::Computed) {
                const BoundProgram &field = m_binding.programs[std::size_t(slot.index)];
                return rowIndependent(field, field.program->root);
            }
            return slot.kind == Slot::Null;
        }
        case Op::External:
            return false;
        case Op::Call:
            if (n.fn == Fn::GetRow)
                return false;
            break;
        case Op::Aggregate:
            // Over all rows the current row does not matter; over a group it does.
            return n.level == 0;
        default:
            break;
        }
        for (int a : n.args) {
            if (!rowIndependent(bp, a))
                return false;
        }
        return true;
    }

    int addOp(Plan &plan, VOp op)
    {
        // Every operation is a pure function of its inputs: one already planned with the same
        // inputs is reused, so "if(a - b > 0, a - b, 0)" works out a - b once.
        for (const VOp &done : plan.ops) {
            if (done.kind == op.kind && done.a == op.a && done.b == op.b && done.c == op.c && done.value == op.value
                && done.valid == op.valid && done.values == op.values && done.valids == op.valids && done.bp == op.bp
                && done.node == op.node && done.rowEval == op.rowEval)
                return done.dst;
        }
        op.dst = plan.registers++;
        plan.ops.push_back(op);
        return op.dst;
    }
    int addOp(Plan &plan, VOpKind kind, int a, int b = -1, int c = -1)
    {
        VOp op;
        op.kind = kind;
        op.a = a;
        op.b = b;
        op.c = c;
        return addOp(plan, op);
    }
    int constant(Plan &plan, double value, bool valid)
    {
        VOp op;
        op.kind = VOpKind::Const;
        op.value = valid ? value : 0.0;
        op.valid = valid;
        return addOp(plan, op);
    }
    int constantOf(Plan &plan, const QVariant &v)
    {
        double d = 0;
        if (numberOf(v, &d))
            return constant(plan, d, true);
        if (kindOf(v) == Kind::Bool)
            return constant(plan, v.toBool() ? 1.0 : 0.0, true);
        return constant(plan, 0, false);
    }
    int view(Plan &plan, const double *values, const std::uint8_t *valid)
    {
        VOp op;
        op.kind = VOpKind::View;
        op.values = values;
        op.valids = valid;
        return addOp(plan, op);
    }
    int fallback(Plan &plan, const BoundProgram &bp, int node, bool truth)
    {
        VOp op;
        op.kind = truth ? VOpKind::FallbackTruth : VOpKind::Fallback;
        op.bp = &bp;
        op.node = node;
        op.rowEval = &m_rowEval;
        return addOp(plan, op);
    }

    // Whether a register's values can reach 2^53 on some row, so that each chunk must look. A
    // constant tells once; a choice holds its branches' values, and each branch that may hold
    // whole numbers is looked at itself.
    static bool mayPassExactWhole(const VOp &op)
    {
        if (op.kind == VOpKind::Const)
            return op.valid && !(std::fabs(op.value) < kExactWhole);
        return op.kind != VOpKind::If;
    }

    int compile(Plan &plan, const BoundProgram &bp, int node)
    {
        const int r = compileNode(plan, bp, node);
        const NumberKind kind = numberKind(bp, node);
        if (typeOf(bp, node) != Type::Bool && (kind == NumberKind::Whole || kind == NumberKind::Mixed)
            && mayPassExactWhole(plan.ops[std::size_t(r)])) {
            plan.isChecked.resize(std::size_t(plan.registers), 0);
            if (!plan.isChecked[std::size_t(r)]) {
                plan.isChecked[std::size_t(r)] = 1;
                plan.checked.push_back(r);
            }
        }
        return r;
    }

    int compileNode(Plan &plan, const BoundProgram &bp, int node)
    {
        const Node &n = nodeOf(bp, node);
        auto numeric = [&](std::size_t i) { return numericType(typeOf(bp, n.args[i])); };
        auto allNumeric = [&] {
            for (std::size_t i = 0; i < n.args.size(); ++i) {
                if (!numeric(i))
                    return false;
            }
            return true;
        };
        auto sub = [&](std::size_t i) { return compile(plan, bp, n.args[i]); };

        switch (n.op) {
        case Op::Constant:
            return constantOf(plan, n.constant);
        case Op::Name:
        case Op::ColumnNumber: {
            const Slot &slot = bp.resolved[std::size_t(n.slot)];
            if (slot.kind == Slot::Computed) {
                // Once per plan, however many others use the field.
                const std::size_t p = std::size_t(slot.index);
                plan.fields.resize(m_binding.programs.size(), -1);
                if (plan.fields[p] < 0) {
                    const BoundProgram &field = m_binding.programs[p];
                    const int r = compile(plan, field, field.program->root);
                    plan.fields[p] = r;
                }
                return plan.fields[p];
            }
            if (slot.kind == Slot::Null)
                return constant(plan, 0, false);
            const double *v = nullptr;
            const std::uint8_t *k = nullptr;
            if (slot.kind == Slot::Column && numericSource(slot.index, &v, &k))
                return view(plan, v, k);
            break;
        }
        case Op::Neg:
            if (numeric(0))
                return addOp(plan, VOpKind::Neg, sub(0));
            break;
        case Op::Add:
        case Op::Sub:
        case Op::Mul:
        case Op::Div:
        case Op::Pow:
            if (allNumeric()) {
                static constexpr VOpKind kinds[] = {VOpKind::Add, VOpKind::Sub, VOpKind::Mul, VOpKind::Div, VOpKind::Pow};
                const VOpKind kind = kinds[int(n.op) - int(Op::Add)];
                const int a = sub(0);
                return addOp(plan, kind, a, sub(1));
            }
            break;
        case Op::Eq:
        case Op::Ne:
        case Op::Lt:
        case Op::Gt:
        case Op::Le:
        case Op::Ge:
            // Booleans compare as 0 and 1 (false before true), as the row evaluator orders them.
            if (allNumeric() || (boolType(typeOf(bp, n.args[0])) && boolType(typeOf(bp, n.args[1])))) {
                static constexpr VOpKind kinds[] = {VOpKind::Eq, VOpKind::Ne, VOpKind::Lt,
                                                    VOpKind::Gt, VOpKind::Le, VOpKind::Ge};
                const VOpKind kind = kinds[int(n.op) - int(Op::Eq)];
                const int a = sub(0);
                return addOp(plan, kind, a, sub(1));
            }
            break;
        case Op::Between:
            if (allNumeric()) {
                const int a = sub(0), b = sub(1);
                const int r = addOp(plan, VOpKind::Between, a, b, sub(2));
                return n.negated ? addOp(plan, VOpKind::Not, r) : r;
            }
            break;
        case Op::And:
        case Op::Or: {
            const int a = compileTruth(plan, bp, n.args[0]);
            return addOp(plan, n.op == Op::And ? VOpKind::And : VOpKind::Or, a, compileTruth(plan, bp, n.args[1]));
        }
        case Op::Not:
            if (boolType(typeOf(bp, n.args[0])))
                return addOp(plan, VOpKind::Not, sub(0));
            break;
        case Op::Call: {
            const int r = compileCall(plan, bp, node);
            if (r >= 0)
                return r;
            break;
        }
        case Op::Aggregate:
            if (typeOf(bp, node) == Type::Number)
                return aggregate(plan, bp, node);
            break;
        default:
            break;
        }
        if (rowIndependent(bp, node))
            return constantOf(plan, m_rowEval.eval(bp, node, -1));
        return fallback(plan, bp, node, false);
    }

    // -1 when the call has no array form.
    int compileCall(Plan &plan, const BoundProgram &bp, int node)
    {
        const Node &n = nodeOf(bp, node);
        auto numeric = [&](std::size_t i) { return numericType(typeOf(bp, n.args[i])); };
        auto sub = [&](std::size_t i) { return compile(plan, bp, n.args[i]); };
        switch (n.fn) {
        case Fn::If: {
            const Type t = typeOf(bp, node);
            if (t != Type::Number && t != Type::Bool && t != Type::Null)
                return -1;
            const int c = compileCondition(plan, bp, n.args[0]);
            const int a = sub(1);
            return addOp(plan, VOpKind::If, c, a, sub(2));
        }
        case Fn::GetRow:
            return addOp(plan, VOpKind::RowNumber, -1);
        case Fn::Abs:
        case Fn::Sign:
        case Fn::Int:
        case Fn::Ceiling:
        case Fn::Sqrt:
            if (!numeric(0))
                return -1;
            switch (n.fn) {
            case Fn::Abs:
                return addOp(plan, VOpKind::Abs, sub(0));
            case Fn::Sign:
                return addOp(plan, VOpKind::Sign, sub(0));
            case Fn::Int:
                return addOp(plan, VOpKind::Floor, sub(0));
            case Fn::Ceiling:
                return addOp(plan, VOpKind::Ceil, sub(0));
            default:
                return addOp(plan, VOpKind::Sqrt, sub(0));
            }
        case Fn::Mod:
        case Fn::Max:
        case Fn::Min:
            if (!numeric(0) || !numeric(1))
                return -1;
            {
                const VOpKind kind = n.fn == Fn::Mod ? VOpKind::Mod : (n.fn == Fn::Max ? VOpKind::Max : VOpKind::Min);
                const int a = sub(0);
                return addOp(plan, kind, a, sub(1));
            }
        case Fn::Round:
        case Fn::Truncate: {
            if (!numeric(0) || (n.args.size() > 1 && !numeric(1)))
                return -1;
            const int a = sub(0);
            const int decimals = n.args.size() > 1 ? sub(1) : constant(plan, 0, true);
            return addOp(plan, n.fn == Fn::Round ? VOpKind::Round : VOpKind::Trunc, a, decimals);
        }
        case Fn::Rgb: {
            if (!numeric(0) || !numeric(1) || !numeric(2))
                return -1;
            // r + g * 256 + b * 65536, in the order the row evaluator works it out.
            const int r = sub(0), g = sub(1), b = sub(2);
            const int green = addOp(plan, VOpKind::Mul, g, constant(plan, 256, true));
            const int red = addOp(plan, VOpKind::Add, r, green);
            const int blue = addOp(plan, VOpKind::Mul, b, constant(plan, 65536, true));
            return addOp(plan, VOpKind::Add, red, blue);
        }
        default:
            return -1;
        }
    }

    // 1 where the node is the boolean true, else 0; never null.
    int compileTruth(Plan &plan, const BoundProgram &bp, int node)
    {
        const Type t = typeOf(bp, node);
        if (t == Type::Bool)
            return addOp(plan, VOpKind::Truth, compile(plan, bp, node));
        return compileCondition(plan, bp, node);
    }

    // A register whose rows are true where they are valid and not 0, as a choice reads its
    // condition: a boolean as it is, without a pass that turns its nulls into false first.
    int compileCondition(Plan &plan, const BoundProgram &bp, int node)
    {
        const Type t = typeOf(bp, node);
        if (t == Type::Bool)
            return compile(plan, bp, node);
        if (t == Type::Unknown)
            return fallback(plan, bp, node, true);
        return constant(plan, 0, true);  // numbers, texts, dates and null are never true
    }

    // An aggregate of numbers: its argument once over all rows, then one sum per scope.
    int aggregate(Plan &plan, const BoundProgram &bp, int node)
    {
        const Node &n = nodeOf(bp, node);
        if (n.level == 0) {
            double value = 0;
            const bool ok = numberOf(aggregateAllRows(m_ctx, m_binding, bp, node), &value);
            return constant(plan, value, ok);
        }
        const bool arrays = !n.distinct && numericType(typeOf(bp, n.args[0]));
        std::unique_ptr<double[]> argValues;
        std::unique_ptr<std::uint8_t[]> argValid;
        if (arrays) {
            argValues.reset(new double[std::size_t(m_n)]);
            argValid.reset(new std::uint8_t[std::size_t(m_n)]);
            run(bp, n.args[0], argValues.get(), argValid.get());
        }
        auto reduce = [&](int first, int last, double *value, bool *ok) {
            if (!arrays) {
                *ok = numberOf(m_rowEval.aggregateOver(bp, node, first, last), value);
                return;
            }
            const double *v = argValues.get();
            const std::uint8_t *k = argValid.get();
            double sum = 0, best = 0;
            qint64 count = 0;
            bool exact = true;
            for (int i = first; i <= last; ++i) {
                if (!k[i])
                    continue;
                if (count == 0 || (n.fn == Fn::Max ? v[i] > best : v[i] < best))
                    best = v[i];
                sum += v[i];
                exact = exact && std::fabs(sum) < kExactWhole && std::fabs(v[i]) < kExactWhole;
                ++count;
            }
            if (!exact) {
                *ok = numberOf(m_rowEval.aggregateOver(bp, node, first, last), value);
                return;
            }
            switch (n.fn) {
            case Fn::Sum:
                *value = sum;
                *ok = true;
                break;
            case Fn::Count:
                *value = double(count);
                *ok = true;
                break;
            case Fn::Avg:
                *value = count ? sum / double(count) : 0.0;
                *ok = count > 0;
                break;
            default:
                *value = best;
                *ok = count > 0;
                break;
            }
        };

        double value = 0;
        bool ok = false;
        auto *values = new double[std::size_t(m_n)];
        auto *valid = new std::uint8_t[std::size_t(m_n)];
        m_keptValues.emplace_back(values);
        m_keptValid.emplace_back(valid);
        for (int r = 0; r < m_n;) {
            const auto [first, last] = m_rowEval.scopeRange(n, r);
            reduce(first, last, &value, &ok);
            // A group covers its rows; a context that answers otherwise is taken row by row.
            const int upto = first <= r && r <= last ? last : r;
            std::fill(values + r, values + upto + 1, ok ? value : 0.0);
            std::fill(valid + r, valid + upto + 1, std::uint8_t(ok));
            r = upto + 1;
        }
        return view(plan, values, valid);
    }

    // Runs the plan chunk by chunk, handing each chunk of the root's values to the sink.
    using ChunkSink = std::function<void(int start, int len, const double *values, const Mask *valid)>;
    // A chunk where a register that may hold whole numbers reaches 2^53 is worked out row by row
    // (bp and node are what root was compiled from), so the values stay those of evaluate().
    void execute(const Plan &plan, int root, const BoundProgram &bp, int node, const ChunkSink &sink);

    static NumberKind arithmeticKind(NumberKind a, NumberKind b)
    {
        if (a == NumberKind::Neutral || b == NumberKind::Neutral)
            return NumberKind::Neutral;  // null with anything is null
        if (a == NumberKind::Real || b == NumberKind::Real)
            return NumberKind::Real;
        return a == NumberKind::Whole && b == NumberKind::Whole ? NumberKind::Whole : NumberKind::Mixed;
    }

    static NumberKind eitherKind(NumberKind a, NumberKind b)
    {
        if (a == NumberKind::Neutral)
            return b;
        if (b == NumberKind::Neutral || a == b)
            return a;
        return NumberKind::Mixed;
    }

    NumberKind numberKind(const BoundProgram &bp, int node)
    {
        signed char &memo = m_kinds[programIndex(bp)][std::size_t(node)];
        if (memo < 0)
            memo = static_cast<signed char>(findNumberKind(bp, node));
        return NumberKind(memo);
    }

    NumberKind findNumberKind(const BoundProgram &bp, int node)
    {
        const Node &n = nodeOf(bp, node);
        switch (n.op) {
        case Op::Constant: {
            const Kind k = kindOf(n.constant);
            return k == Kind::Int ? NumberKind::Whole : k == Kind::Real ? NumberKind::Real : k == Kind::Null ? NumberKind::Neutral
                                                                                                                : NumberKind::Mixed;
        }
        case Op::Name:
        case Op::ColumnNumber: {
            const Slot &slot = bp.resolved[std::size_t(n.slot)];
            if (slot.kind == Slot::Computed) {
                const BoundProgram &field = m_binding.programs[std::size_t(slot.index)];
                return numberKind(field, field.program->root);
            }
            if (slot.kind == Slot::Null)
                return NumberKind::Neutral;
            const double *values = nullptr;
            const std::uint8_t *valid = nullptr;
            if (slot.kind != Slot::Column || !numericSource(slot.index, &values, &valid))
                return NumberKind::Mixed;
            // A column holds one kind of number: its first value tells which.
            for (int i = 0; i < m_n; ++i) {
                if (!valid || valid[i])
                    return kindOf(m_ctx.value(i, slot.index)) == Kind::Int ? NumberKind::Whole : NumberKind::Real;
            }
            return NumberKind::Neutral;
        }
        case Op::Neg:
            return numberKind(bp, n.args[0]);
        case Op::Add:
        case Op::Sub:
        case Op::Mul:
            return arithmeticKind(numberKind(bp, n.args[0]), numberKind(bp, n.args[1]));
        case Op::Div:
        case Op::Pow:
            return arithmeticKind(arithmeticKind(numberKind(bp, n.args[0]), numberKind(bp, n.args[1])), NumberKind::Real);
        case Op::Call:
            if (n.fn == Fn::If)
                return eitherKind(numberKind(bp, n.args[1]), numberKind(bp, n.args[2]));
            return NumberKind::Mixed;
        case Op::Aggregate:
            return n.fn == Fn::Count ? NumberKind::Whole : n.fn == Fn::Avg ? NumberKind::Real : NumberKind::Mixed;
        default:
            return NumberKind::Mixed;
        }
    }

    // Whether a node's value comes from the row's columns and constants alone.
    bool selfContained(const BoundProgram &bp, int node) const
    {
        const Node &n = nodeOf(bp, node);
        if (n.op == Op::Aggregate || n.op == Op::External)
            return false;
        if ((n.op == Op::Name || n.op == Op::ColumnNumber) && bp.resolved[std::size_t(n.slot)].kind == Slot::Computed)
            return false;
        return std::all_of(n.args.begin(), n.args.end(), [&](int a) { return selfContained(bp, a); });
    }

    // A column read as it is stored (not a computed field, not an expression).
    bool plainColumn(const BoundProgram &bp, int node) const
    {
        const Node &n = nodeOf(bp, node);
        return (n.op == Op::Name || n.op == Op::ColumnNumber) && bp.resolved[std::size_t(n.slot)].kind == Slot::Column;
    }

    // Which rows of a plain column are not null, when the context can tell without making values.
    bool presence(const BoundProgram &bp, int node, const std::uint8_t **present)
    {
        if (!plainColumn(bp, node))
            return false;
        const int column = bp.resolved[std::size_t(nodeOf(bp, node).slot)].index;
        const double *values = nullptr;
        if (numericSource(column, &values, present))
            return true;
        return m_ctx.validColumn(column, present) && *present;
    }

    struct Source {
        bool asked = false;
        bool ok = false;
        const double *values = nullptr;
        const std::uint8_t *valid = nullptr;
    };

    const EvalContext &m_ctx;
    const Binding &m_binding;
    const RowEvaluator m_rowEval;
    const int m_n;
    std::vector<std::vector<Type>> m_types;
    std::vector<std::vector<signed char>> m_independent;
    std::vector<std::vector<signed char>> m_kinds;  // NumberKind per node, -1 not yet known
    std::vector<Source> m_sources;
    std::vector<std::unique_ptr<double[]>> m_keptValues;
    std::vector<std::unique_ptr<std::uint8_t[]>> m_keptValid;
};

// --- the array loops ---------------------------------------------------------------------------

using Values = double *__restrict;
using Valid = Mask *__restrict;
using InValues = const double *__restrict;
using InValid = const Mask *__restrict;

// A double's bits, and a double made of bits: the masks pick values with integer arithmetic,
// which the compiler keeps in vector registers beside the doubles.
inline std::uint64_t bitsOf(double x)
{
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

inline double doubleOf(std::uint64_t bits)
{
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// All ones where the test holds. Made from 1.0 or 0.0 (1.0's bits have bit 61 set, 0.0's none)
// rather than from the bool: the compiler then makes one comparison of doubles for two rows,
// where a bool widened to 64 bits kept the loop to one row a step.
inline Mask maskOf(bool b)
{
    const double t = b ? 1.0 : 0.0;
    return 0 - (bitsOf(t) >> 61);
}

// A double's exponent field: all ones for an infinity or NaN; 1023 + e for a magnitude in
// [2^e, 2^(e+1)).
inline std::uint64_t exponentField(double x) { return (bitsOf(x) >> 52) & 0x7ffU; }

// All ones where x is finite: the exponent read with arithmetic rather than a comparison, so that
// the loops around it stay vector loops (SSE2 has no comparison of 64-bit integers).
inline Mask finiteMask(double x) { return ((exponentField(x) + 1) >> 11) - 1; }

// Each operation is one pass over the chunk, writing values and masks together: both are eight
// bytes a row, so no pass has to narrow or widen one to the other.
template <class F>
void unary(Values d, Valid k, InValues a, InValid ka, int len, F f)
{
    for (int i = 0; i < len; ++i) {
        d[i] = f(a[i]);
        k[i] = ka[i];
    }
}

template <class F>
void binary(Values d, Valid k, InValues a, InValid ka, InValues b, InValid kb, int len, F f)
{
    for (int i = 0; i < len; ++i) {
        d[i] = f(a[i], b[i]);
        k[i] = ka[i] & kb[i];
    }
}

// A comparison's result is 1 or 0.
template <class F>
void comparison(Values d, Valid k, InValues a, InValid ka, InValues b, InValid kb, int len, F f)
{
    const std::uint64_t one = bitsOf(1.0);
    for (int i = 0; i < len; ++i) {
        d[i] = doubleOf(maskOf(f(a[i], b[i])) & one);
        k[i] = ka[i] & kb[i];
    }
}

// A result that is not finite is no number.
template <class F>
void finiteBinary(Values d, Valid k, InValues a, InValid ka, InValues b, InValid kb, int len, F f)
{
    for (int i = 0; i < len; ++i) {
        const double x = f(a[i], b[i]);
        d[i] = x;
        k[i] = ka[i] & kb[i] & finiteMask(x);
    }
}

// Whether every register that may hold whole numbers stays below 2^53 in this chunk: past it the
// doubles are no longer the whole numbers evaluate() gives.
bool chunkExact(const Plan &plan, int len, const std::vector<const double *> &values, const std::vector<const Mask *> &valid)
{
    // |v| >= 2^53, or NaN, is an exponent field of at least 1023 + 53: read with arithmetic and
    // without an early way out, so that the loop runs in vector registers.
    static_assert(kExactWhole == 9007199254740992.0, "2^53, the exponent field 1076");
    std::uint64_t inexact = 0;
    for (const int r : plan.checked) {
        const double *__restrict v = values[std::size_t(r)];
        const Mask *__restrict k = valid[std::size_t(r)];
        for (int i = 0; i < len; ++i)
            inexact |= k[i] & ((exponentField(v[i]) + (2048U - 1076U)) >> 11);
        if (inexact)
            return false;
    }
    return true;
}

void ColumnEvaluator::execute(const Plan &plan, int root, const BoundProgram &rootProgram, int rootNode,
                              const ChunkSink &sink)
{
    std::vector<double> rowValues;
    std::vector<Mask> rowValid;
    executeAll(plan, [&](int start, int len, const std::vector<const double *> &values,
                         const std::vector<const Mask *> &valid) {
        if (chunkExact(plan, len, values, valid)) {
            sink(start, len, values[std::size_t(root)], valid[std::size_t(root)]);
            return;
        }
        rowValues.resize(kChunk);
        rowValid.resize(kChunk);
        for (int i = 0; i < len; ++i) {
            const QVariant v = m_rowEval.eval(rootProgram, rootNode, start + i);
            double x = 0;
            if (numberOf(v, &x)) {
                rowValues[std::size_t(i)] = x;
                rowValid[std::size_t(i)] = kValid;
            } else {
                rowValues[std::size_t(i)] = kindOf(v) == Kind::Bool && v.toBool() ? 1.0 : 0.0;
                rowValid[std::size_t(i)] = maskOf(kindOf(v) == Kind::Bool);
            }
        }
        sink(start, len, rowValues.data(), rowValid.data());
    });
}

// Every operation of the plan over the chunk of rows from start, in turn. Built twice below, for
// the processors with 256-bit vector registers and for the others; the two give the same doubles
// (the same operations of IEEE arithmetic in the same order, four rows a step instead of two).
__attribute__((always_inline)) inline void runChunkOps(const Plan &plan, int start, int len, double *ownValues,
                                                       Mask *ownValid, const Mask *allValid, const double **values,
                                                       const Mask **valid)
{
    for (const VOp &op : plan.ops) {
        const std::size_t r = std::size_t(op.dst);
        double *d = &ownValues[r * kChunk];
        Mask *k = &ownValid[r * kChunk];
        const double *a = op.a >= 0 ? values[std::size_t(op.a)] : nullptr;
        const Mask *ka = op.a >= 0 ? valid[std::size_t(op.a)] : nullptr;
        const double *b = op.b >= 0 ? values[std::size_t(op.b)] : nullptr;
        const Mask *kb = op.b >= 0 ? valid[std::size_t(op.b)] : nullptr;
        const double *c = op.c >= 0 ? values[std::size_t(op.c)] : nullptr;
        const Mask *kc = op.c >= 0 ? valid[std::size_t(op.c)] : nullptr;
        switch (op.kind) {
        case VOpKind::Const:
            break;
        case VOpKind::View:
            // The values are read where the context keeps them; the nulls are widened to
            // masks only in a chunk that has one.
            values[r] = op.values + start;
            valid[r] = allValid;
            if (op.valids && !allSet(op.valids + start, len)) {
                const std::uint8_t *__restrict present = op.valids + start;
                for (int i = 0; i < len; ++i)
                    k[i] = maskOf(present[i] != 0);
                valid[r] = k;
            }
            break;
        case VOpKind::RowNumber:
            for (int i = 0; i < len; ++i) {
                d[i] = double(start + i + 1);
                k[i] = kValid;
            }
            break;
        case VOpKind::Neg:
            unary(d, k, a, ka, len, [](double x) { return -x; });
            break;
        // Arithmetic whose result is not finite gives no number, as in the row evaluator.
        case VOpKind::Add:
            finiteBinary(d, k, a, ka, b, kb, len, [](double x, double y) { return x + y; });
            break;
        case VOpKind::Sub:
            finiteBinary(d, k, a, ka, b, kb, len, [](double x, double y) { return x - y; });
            break;
        case VOpKind::Mul:
            finiteBinary(d, k, a, ka, b, kb, len, [](double x, double y) { return x * y; });
            break;
        // Division by zero gives infinity or NaN, so it is no number here too.
        case VOpKind::Div:
            finiteBinary(d, k, a, ka, b, kb, len, [](double x, double y) { return x / y; });
            break;
        case VOpKind::Pow:
            finiteBinary(d, k, a, ka, b, kb, len, [](double x, double y) { return std::pow(x, y); });
            break;
        // Plain comparisons: the arithmetic above marks a result that is not finite as no number,
        // so no NaN it could make reaches them.
        case VOpKind::Eq:
            comparison(d, k, a, ka, b, kb, len, [](double x, double y) { return x == y; });
            break;
        case VOpKind::Ne:
            comparison(d, k, a, ka, b, kb, len, [](double x, double y) { return x < y || x > y; });
            break;
        case VOpKind::Lt:
            comparison(d, k, a, ka, b, kb, len, [](double x, double y) { return x < y; });
            break;
        case VOpKind::Gt:
            comparison(d, k, a, ka, b, kb, len, [](double x, double y) { return x > y; });
            break;
        case VOpKind::Le:
            comparison(d, k, a, ka, b, kb, len, [](double x, double y) { return x <= y; });
            break;
        case VOpKind::Ge:
            comparison(d, k, a, ka, b, kb, len, [](double x, double y) { return x >= y; });
            break;
        case VOpKind::Between:
            for (int i = 0; i < len; ++i) {
                d[i] = double(a[i] >= b[i] && a[i] <= c[i]);
                k[i] = ka[i] & kb[i] & kc[i];
            }
            break;
        case VOpKind::Not:
            unary(d, k, a, ka, len, [](double x) { return double(x == 0); });
            break;
        // The logic and the choice are written without branches (both sides read, one kept)
        // so that the compiler turns them into vector loops.
        case VOpKind::Truth:
            for (int i = 0; i < len; ++i) {
                d[i] = doubleOf(ka[i] & maskOf(a[i] != 0) & bitsOf(1.0));
                k[i] = kValid;
            }
            break;
        case VOpKind::And:
            for (int i = 0; i < len; ++i) {
                d[i] = (a[i] != 0) & (b[i] != 0) ? 1.0 : 0.0;
                k[i] = kValid;
            }
            break;
        case VOpKind::Or:
            for (int i = 0; i < len; ++i) {
                d[i] = (a[i] != 0) | (b[i] != 0) ? 1.0 : 0.0;
                k[i] = kValid;
            }
            break;
        case VOpKind::If:
            // a is the condition (true where valid and not 0), b and c the branches.
            for (int i = 0; i < len; ++i) {
                const Mask yes = ka[i] & maskOf(a[i] != 0);
                d[i] = doubleOf((bitsOf(b[i]) & yes) | (bitsOf(c[i]) & ~yes));
                k[i] = (kb[i] & yes) | (kc[i] & ~yes);
            }
            break;
        case VOpKind::Abs:
            unary(d, k, a, ka, len, [](double x) { return std::fabs(x); });
            break;
        case VOpKind::Sign:
            unary(d, k, a, ka, len, [](double x) { return double((x > 0) - (x < 0)); });
            break;
        case VOpKind::Floor:
            unary(d, k, a, ka, len, [](double x) { return std::floor(x); });
            break;
        case VOpKind::Ceil:
            unary(d, k, a, ka, len, [](double x) { return std::ceil(x); });
            break;
        case VOpKind::Sqrt:
            for (int i = 0; i < len; ++i) {
                d[i] = a[i] < 0 ? 0.0 : std::sqrt(a[i]);
                k[i] = ka[i] & maskOf(!(a[i] < 0));
            }
            break;
        case VOpKind::Mod:
            for (int i = 0; i < len; ++i) {
                d[i] = std::fmod(a[i], b[i]);
                k[i] = ka[i] & kb[i] & maskOf(b[i] != 0);
            }
            break;
        case VOpKind::Max:
        case VOpKind::Min: {
            const bool max = op.kind == VOpKind::Max;
            for (int i = 0; i < len; ++i) {
                d[i] = (max ? a[i] >= b[i] : a[i] <= b[i]) ? a[i] : b[i];
                k[i] = ka[i] & kb[i] & maskOf(!std::isnan(a[i]) && !std::isnan(b[i]));
            }
            break;
        }
        case VOpKind::Round:
        case VOpKind::Trunc: {
            const bool round = op.kind == VOpKind::Round;
            for (int i = 0; i < len; ++i) {
                k[i] = ka[i] & kb[i];
                d[i] = k[i] ? (round ? roundDecimal(a[i], b[i]) : truncateDecimal(a[i], b[i])) : 0.0;
            }
            break;
        }
        case VOpKind::Fallback:
            for (int i = 0; i < len; ++i) {
                const QVariant v = op.rowEval->eval(*op.bp, op.node, start + i);
                double x = 0;
                if (numberOf(v, &x)) {
                    d[i] = x;
                    k[i] = kValid;
                } else if (kindOf(v) == Kind::Bool) {
                    d[i] = v.toBool() ? 1.0 : 0.0;
                    k[i] = kValid;
                } else {
                    d[i] = 0;
                    k[i] = 0;
                }
            }
            break;
        case VOpKind::FallbackTruth:
            for (int i = 0; i < len; ++i) {
                d[i] = isTrue(op.rowEval->eval(*op.bp, op.node, start + i)) ? 1.0 : 0.0;
                k[i] = kValid;
            }
            break;
        }
    }
}

using ChunkRunner = void (*)(const Plan &, int, int, double *, Mask *, const Mask *, const double **, const Mask **);

__attribute__((target("avx2"))) void runChunkAvx2(const Plan &plan, int start, int len, double *ownValues, Mask *ownValid,
                                                  const Mask *allValid, const double **values, const Mask **valid)
{
    runChunkOps(plan, start, len, ownValues, ownValid, allValid, values, valid);
}

void runChunkBaseline(const Plan &plan, int start, int len, double *ownValues, Mask *ownValid, const Mask *allValid,
                      const double **values, const Mask **valid)
{
    runChunkOps(plan, start, len, ownValues, ownValid, allValid, values, valid);
}

bool hasAvx2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

ChunkRunner byProcessor() { return hasAvx2() ? runChunkAvx2 : runChunkBaseline; }

// The copy the chunks run through: the processor's (chosen at the first use), unless a test chose.
std::atomic<ChunkRunner> chunkRunner{nullptr};

ChunkRunner currentRunner()
{
    ChunkRunner runner = chunkRunner.load(std::memory_order_relaxed);
    if (!runner) {
        runner = byProcessor();
        chunkRunner.store(runner, std::memory_order_relaxed);
    }
    return runner;
}

} // namespace

bool useChunkCopy(ChunkCopy copy)
{
    switch (copy) {
    case ChunkCopy::ByProcessor: chunkRunner = byProcessor(); return true;
    case ChunkCopy::Baseline: chunkRunner = runChunkBaseline; return true;
    case ChunkCopy::Avx2:
        if (!hasAvx2())
            return false;
        chunkRunner = runChunkAvx2;
        return true;
    }
    return false;
}

namespace {

void ColumnEvaluator::executeAll(const Plan &plan, const RegistersSink &sink)
{
    const std::size_t registers = std::size_t(plan.registers);
    std::vector<double> ownValues(registers * kChunk);
    std::vector<Mask> ownValid(registers * kChunk);
    const std::vector<Mask> allValid(kChunk, kValid);
    std::vector<const double *> values(registers);
    std::vector<const Mask *> valid(registers);
    for (const VOp &op : plan.ops) {
        const std::size_t r = std::size_t(op.dst);
        values[r] = &ownValues[r * kChunk];
        valid[r] = &ownValid[r * kChunk];
        if (op.kind == VOpKind::Const) {
            std::fill_n(&ownValues[r * kChunk], kChunk, op.value);
            std::fill_n(&ownValid[r * kChunk], kChunk, maskOf(op.valid));
        }
    }

    const ChunkRunner runChunk = currentRunner();
    for (int start = 0; start < m_n; start += kChunk) {
        const int len = std::min(kChunk, m_n - start);
        runChunk(plan, start, len, ownValues.data(), ownValid.data(), allValid.data(), values.data(), valid.data());
        sink(start, len, values, valid);
    }
}

} // namespace

QVariant aggregateAllRows(const EvalContext &ctx, const Binding &binding, const BoundProgram &bp, int node)
{
    const std::uint64_t generation = ctx.generation();
    const int rows = ctx.rowCount();
    const quint64 key = (quint64(&bp - binding.programs.data()) << 32) | quint32(node);
    if (generation != 0) {
        const auto it = binding.allRows.constFind(key);
        if (it != binding.allRows.constEnd() && it->generation == generation && it->rows == rows)
            return it->value;
    }
    ColumnEvaluator evaluator(ctx, binding);
    const QVariant value = evaluator.allRows(bp, node);
    if (generation != 0)
        binding.allRows.insert(key, AllRowsMemo{generation, rows, value});
    return value;
}

namespace {

// Several sums and counts over one chunk, each in row order as allRows adds them, side by side:
// the additions of different sums do not wait for each other.
template <int M>
void addUp(int len, const double *const *v, const Mask *const *k, double *sum, qint64 *count)
{
    double s[M];
    qint64 c[M];
    for (int j = 0; j < M; ++j) {
        s[j] = sum[j];
        c[j] = count[j];
    }
    // A null row adds 0.0, picked by a mask rather than a branch: a branch per sum and row kept
    // the sums waiting on its jumps and left too few registers for M sums.
    for (int i = 0; i < len; ++i) {
        for (int j = 0; j < M; ++j) {
            s[j] += doubleOf(bitsOf(v[j][i]) & k[j][i]);
            c[j] += qint64(k[j][i] & 1);
        }
    }
    for (int j = 0; j < M; ++j) {
        sum[j] = s[j];
        count[j] = c[j];
    }
}

} // namespace

void aggregateAllRowsTogether(const EvalContext &ctx, const std::vector<const Binding *> &bindings)
{
    const std::uint64_t generation = ctx.generation();
    const int rows = ctx.rowCount();
    if (generation == 0 || rows <= 0)
        return;
    using NumberKind = ColumnEvaluator::NumberKind;
    struct Pending {
        ColumnEvaluator *evaluator;
        const Binding *binding;
        const BoundProgram *bp;
        int node;
        quint64 key;
        int reg;
        NumberKind kind;
        bool extreme, max;
        bool haveBest = false, integral = true;
    };
    std::vector<std::unique_ptr<ColumnEvaluator>> evaluators;
    std::vector<Pending> pending;
    Plan plan;
    for (const Binding *b : bindings) {
        ColumnEvaluator *evaluator = nullptr;
        for (std::size_t p = 0; p < b->programs.size(); ++p) {
            const BoundProgram &bp = b->programs[p];
            const std::vector<Node> &nodes = bp.program->nodes;
            for (int node = 0; node < int(nodes.size()); ++node) {
                const Node &n = nodes[std::size_t(node)];
                if (n.op != Op::Aggregate || n.level != 0)
                    continue;
                const quint64 key = (quint64(p) << 32) | quint32(node);
                const auto it = b->allRows.constFind(key);
                if (it != b->allRows.constEnd() && it->generation == generation && it->rows == rows)
                    continue;
                if (!evaluator) {
                    evaluators.push_back(std::make_unique<ColumnEvaluator>(ctx, *b));
                    evaluator = evaluators.back().get();
                }
                if (!evaluator->joinable(bp, node))
                    continue;
                const int reg = evaluator->planArgument(plan, bp, node);
                pending.push_back({evaluator, b, &bp, node, key, reg, evaluator->argumentKind(bp, node),
                                   n.fn == Fn::Max || n.fn == Fn::Min, n.fn == Fn::Max});
            }
        }
    }
    if (pending.empty())
        return;

    const std::size_t m = pending.size();
    std::vector<double> sums(m, 0.0), best(m, 0.0);
    std::vector<qint64> counts(m, 0);
    std::vector<const double *> v(m);
    std::vector<const Mask *> k(m);
    // A chunk past 2^53 in a whole-number register leaves these aggregates to their own path,
    // which works such chunks out row by row.
    bool exact = true;
    evaluators.front()->executeAll(plan, [&](int, int len, const std::vector<const double *> &values,
                                             const std::vector<const Mask *> &valid) {
        if (!exact || !chunkExact(plan, len, values, valid)) {
            exact = false;
            return;
        }
        for (std::size_t j = 0; j < m; ++j) {
            v[j] = values[std::size_t(pending[j].reg)];
            k[j] = valid[std::size_t(pending[j].reg)];
        }
        // Each sum waits for its previous addition: six side by side in one pass cost the time of
        // one, where a pass per four would wait twice over for a band of five or six.
        for (std::size_t j = 0; j < m; j += 6) {
            switch (std::min<std::size_t>(6, m - j)) {
            case 6: addUp<6>(len, &v[j], &k[j], &sums[j], &counts[j]); break;
            case 5: addUp<5>(len, &v[j], &k[j], &sums[j], &counts[j]); break;
            case 4: addUp<4>(len, &v[j], &k[j], &sums[j], &counts[j]); break;
            case 3: addUp<3>(len, &v[j], &k[j], &sums[j], &counts[j]); break;
            case 2: addUp<2>(len, &v[j], &k[j], &sums[j], &counts[j]); break;
            default: addUp<1>(len, &v[j], &k[j], &sums[j], &counts[j]); break;
            }
        }
        for (std::size_t j = 0; j < m; ++j) {
            Pending &p = pending[j];
            const double *x = v[j];
            const Mask *ok = k[j];
            if (p.extreme) {
                for (int i = 0; i < len; ++i) {
                    if (ok[i] && (!p.haveBest || (p.max ? x[i] > best[j] : x[i] < best[j])))
                        best[j] = x[i];
                    p.haveBest = p.haveBest || ok[i];
                }
            }
            for (int i = 0; p.kind == NumberKind::Mixed && p.integral && i < len; ++i)
                p.integral = !ok[i] || x[i] == std::trunc(x[i]);
        }
    });
    if (!exact)
        return;
    for (std::size_t j = 0; j < m; ++j) {
        const Pending &p = pending[j];
        const QVariant value = p.evaluator->finish(*p.bp, p.node, p.kind, sums[j], best[j], counts[j], p.integral);
        p.binding->allRows.insert(p.key, AllRowsMemo{generation, rows, value});
    }
}

bool evaluateColumn(const EvalContext &ctx, const Binding &binding, std::vector<double> &out,
                    std::vector<std::uint8_t> &valid)
{
    ColumnEvaluator evaluator(ctx, binding);
    const std::size_t rows = std::size_t(evaluator.rows());
    out.resize(rows);
    valid.resize(rows);
    if (rows > 0)
        evaluator.run(binding.programs[0], binding.programs[0].program->root, out.data(), valid.data());
    return true;
}

} // namespace platform::dataview::expr
