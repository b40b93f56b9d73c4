/*
 * Binds a parsed expression to a data context and evaluates it row by row. bindProgram resolves
 * each slot to a column, an external function or a computed field, parsing computed fields as they
 * are first named into one list whose entry 0 is the expression itself. It then rejects loops
 * among fields and nesting past Expression::kMaxDepth. RowEvaluator walks a program's node tree
 * for one row, reading columns through the context and computed fields through fieldValue, which
 * keeps one value per field in the binding's FieldMemo. Aggregates re-enter eval for each row of
 * their scope, so fields may be evaluated for other rows in the middle of one row's evaluation.
 */
#include "platform/dataview/expression_tree.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>
#include <limits>

namespace platform::dataview::expr {

// --- binding ---------------------------------------------------------------------------------------

namespace {

// The strongly connected parts of the graph of computed fields (uses[p]: the programs p names),
// each handed to `visit` after every part it uses (Tarjan's algorithm, without recursion: a
// chain of fields may be as long as a definition likes).
template <class Visit>
void stronglyConnected(const std::vector<std::vector<int>> &uses, Visit visit)
{
    const std::size_t count = uses.size();
    // index[p] is the visit order of p, -1 until visited; low[p] is the smallest index reachable
    // from p through programs still on the stack, and p heads a part exactly when the two are
    // equal.
    std::vector<int> index(count, -1), low(count, 0);
    std::vector<char> onStack(count, 0);
    std::vector<int> stack, part;
    // calls stands in for the recursion stack: each entry is a program and the position in its use
    // list to follow next, so resuming after a child continues with the following use.
    std::vector<std::pair<int, std::size_t>> calls;  // program, next use to follow
    int next = 0;
    auto enter = [&](int p) {
        index[std::size_t(p)] = low[std::size_t(p)] = next++;
        stack.push_back(p);
        onStack[std::size_t(p)] = 1;
        calls.emplace_back(p, 0);
    };
    for (std::size_t root = 0; root < count; ++root) {
        if (index[root] >= 0)
            continue;
        enter(int(root));
        while (!calls.empty()) {
            const int p = calls.back().first;
            const std::size_t e = calls.back().second;
            const std::vector<int> &out = uses[std::size_t(p)];
            // Follow the next use: an unvisited target is entered as a deeper call, while a target
            // still on the stack lies on the current path and lowers low[p].
            if (e < out.size()) {
                ++calls.back().second;
                const int q = out[e];
                if (index[std::size_t(q)] < 0)
                    enter(q);
                else if (onStack[std::size_t(q)])
                    low[std::size_t(p)] = std::min(low[std::size_t(p)], index[std::size_t(q)]);
                continue;
            }
            // Every use of p is done: return to the caller and pass low[p] up, as the recursive
            // form does after a call returns.
            calls.pop_back();
            if (!calls.empty()) {
                const std::size_t caller = std::size_t(calls.back().first);
                low[caller] = std::min(low[caller], low[std::size_t(p)]);
            }
            if (low[std::size_t(p)] != index[std::size_t(p)])
                continue;
            // p roots a part: everything above it on the stack, down to p, forms it. Parts are
            // emitted when their root finishes, so any part p uses was emitted earlier. Example:
            // with uses {0:[1], 1:[2], 2:[1]}, the part {2, 1} is visited first, then {0}.
            part.clear();
            int q = -1;
            do {
                q = stack.back();
                stack.pop_back();
                onStack[std::size_t(q)] = 0;
                part.push_back(q);
            } while (q != p);
            visit(part);
        }
    }
}

// True when any node calls an external function or now()/today(); bindProgram then turns
// keepFields off, so field values are not kept past one evaluation.
bool readsTheClock(const Program &program)
{
    for (const Node &n : program.nodes) {
        if (n.op == Op::External || (n.op == Op::Call && (n.fn == Fn::Now || n.fn == Fn::Today)))
            return true;
    }
    return false;
}

} // namespace

void FieldMemo::moveTo(std::uint64_t g, int r, int c, int at, std::size_t programs)
{
    // One kept value and one stamp per program; a change in program count resets both vectors.
    if (keptAt.size() != programs) {
        keptAt.assign(programs, 0);
        values.assign(programs, QVariant());
    }
    // A new stamp forgets every kept value at once; when it wraps, the old stamps are cleared.
    if (++stamp == 0) {
        // Zero is never a live stamp, so entries cleared to 0 cannot match the restarted stamp 1.
        std::fill(keptAt.begin(), keptAt.end(), 0u);
        stamp = 1;
    }
    // Records the state the kept values belong to; fieldValue later passes the same four values to
    // holds() to decide whether they still apply.
    generation = g;
    rows = r;
    current = c;
    row = at;
}

// A failure is reported only through binding->error, with programs possibly part filled; the
// returned binding is never null.
std::shared_ptr<const Binding> bindProgram(const std::shared_ptr<const Program> &program, const EvalContext &ctx)
{
    // The binding keeps a pointer to ctx, so the context must outlive the binding and every
    // evaluator using it.
    auto binding = std::make_shared<Binding>();
    binding->context = &ctx;
    binding->columnCount = ctx.columnCount();
    std::vector<BoundProgram> &programs = binding->programs;
    // Program 0 is the expression itself; each program gets one Slot per parser slot, indexed by
    // Node::slot.
    programs.push_back({program, std::vector<Slot>(std::size_t(program->slotCount))});
    std::vector<std::vector<int>> uses(1);  // per program: the computed fields it names
    QHash<QString, int> computed;           // lower-case name -> index in programs

    auto fail = [&](const QString &message) {
        binding->error = message;
        return binding;
    };
    // Computed fields join the list as they are first named, and are bound in turn.
    for (std::size_t p = 0; p < programs.size(); ++p) {
        // programs grows during this loop, so fields named only by other fields are bound too;
        // computed maps each lower-case name to its index, so each field is parsed once.
        const std::shared_ptr<const Program> prog = programs[p].program;
        // keepFields only ever goes from true to false, and one clock-reading program turns it off
        // for the whole binding.
        if (binding->keepFields && readsTheClock(*prog))
            binding->keepFields = false;
        for (const Node &n : prog->nodes) {
            // Only nodes the parser gave a slot need resolving; the rest evaluate without the
            // context.
            if (n.slot < 0)
                continue;
            Slot slot;
            switch (n.op) {
            case Op::ColumnNumber:
                // Column numbers are 0-based here and 1-based in the message: index 3 with three
                // columns reports "no column #4".
                if (n.column >= binding->columnCount)
                    return fail(QStringLiteral("there is no column #%1").arg(n.column + 1));
                slot = {Slot::Column, n.column};
                break;
            case Op::Name: {
                const QString key = n.name.toLower();
                // Case is ignored for computed field names: "Total" and "total" share one entry
                // and one index.
                int index = computed.value(key, -1);
                if (index < 0) {
                    // A context column wins over a computed field of the same name, while a name
                    // already bound as a computed field skips this lookup.
                    const int column = ctx.columnIndex(n.name);
                    if (column >= 0) {
                        slot = {Slot::Column, column};
                        break;
                    }
                    const QString text = ctx.computedExpression(n.name);
                    // A name with neither a column nor a non-blank computed expression is unknown.
                    if (text.trimmed().isEmpty())
                        return fail(QStringLiteral("unknown name \"%1\"").arg(n.name));
                    QString why;
                    std::shared_ptr<const Program> field = parseProgram(text, &why);
                    if (!field)
                        return fail(QStringLiteral("computed field \"%1\": %2").arg(n.name, why));
                    index = int(programs.size());
                    programs.push_back({field, std::vector<Slot>(std::size_t(field->slotCount))});
                    uses.emplace_back();
                    computed.insert(key, index);
                }
                // uses may list a field twice when a program names it twice; the graph search just
                // follows that edge twice.
                uses[p].push_back(index);
                slot = {Slot::Computed, index};
                break;
            }
            case Op::External: {
                // The function is probed with the right number of null arguments and row -1; only
                // the boolean return matters, and its result is discarded.
                QVariantList nulls;
                nulls.resize(qsizetype(n.args.size()));
                QVariant unused;
                if (!ctx.callFunction(n.name, nulls, -1, unused))
                    return fail(QStringLiteral("unknown function \"%1\"").arg(n.name));
                slot = {Slot::External, -1};
                break;
            }
            default:
                continue;
            }
            programs[p].resolved[std::size_t(n.slot)] = slot;
        }
    }

    // A field that reaches itself has no value, and every field is here because the expression
    // reaches it: a loop anywhere among them makes the expression a bind error. The levels add up
    // through the fields used, each part of the graph after the parts it uses.
    int loopMember = -1;
    // depth[p] becomes p's own depth plus the deepest field it uses, capped at kMaxDepth + 1 so
    // long chains cannot overflow. Example: an expression of depth 4 using a field of depth 3 that
    // uses one of depth 2 gives depths 2, 5 and 9.
    std::vector<int> depth(programs.size(), 0);
    stronglyConnected(uses, [&](const std::vector<int> &part) {
        const std::size_t first = std::size_t(part.front());
        // A part of one program is a loop only when that program names itself.
        if (part.size() > 1 || std::find(uses[first].begin(), uses[first].end(), part.front()) != uses[first].end()) {
            // Only the first loop found is reported.
            if (loopMember < 0)
                loopMember = part.front();
            return;
        }
        // The parts used were visited earlier, so their depths are already final.
        int below = 0;
        for (int q : uses[first])
            below = std::max(below, depth[std::size_t(q)]);
        depth[first] = std::min(programs[first].program->depth + below, Expression::kMaxDepth + 1);
    });
    // The message shows the lower-case key under which the field was first named.
    if (loopMember >= 0)
        return fail(QStringLiteral("computed field \"%1\" refers to itself").arg(computed.key(loopMember)));
    // depth[0] covers the expression together with every field it reaches.
    if (depth[0] > Expression::kMaxDepth)
        return fail(QStringLiteral("the computed fields used nest deeper than %1 levels").arg(Expression::kMaxDepth));
    return binding;
}

// --- row evaluation ------------------------------------------------------------------------------

RowEvaluator::RowEvaluator(const EvalContext &ctx, const Binding &binding)
    : m_ctx(ctx), m_binding(binding), m_rows(std::max(ctx.rowCount(), 0)), m_generation(ctx.generation()),
      m_current(ctx.currentRow())
{
    // Without generations nothing tells when the rows change: field values last one evaluation.
    if (m_generation == 0 || !binding.keepFields)
        binding.fields.forget();
}

// Returns the kept value when the memo holds this evaluator's state for row and the field was
// stored under the current stamp; otherwise evaluates the field's root for that row and keeps the
// result.
QVariant RowEvaluator::fieldValue(int program, int row) const
{
    FieldMemo &memo = m_binding.fields;
    const std::size_t p = std::size_t(program);
    // Moving the memo drops every field's kept value at once, so values for only one row are kept
    // at a time.
    if (!memo.holds(m_generation, m_rows, m_current, row))
        memo.moveTo(m_generation, m_rows, m_current, row, m_binding.programs.size());
    else if (memo.keptAt[p] == memo.stamp)
        return memo.values[p];
    const BoundProgram &field = m_binding.programs[p];
    QVariant value = eval(field, field.program->root, row);
    // An aggregate over a group inside the field may have moved the memo to other rows.
    if (!memo.holds(m_generation, m_rows, m_current, row))
        memo.moveTo(m_generation, m_rows, m_current, row, m_binding.programs.size());
    // Storing under the re-established stamp ties the value to row, not to the rows an aggregate
    // visited.
    memo.keptAt[p] = memo.stamp;
    memo.values[p] = value;
    return value;
}

namespace {

// Flips the result of the NOT forms; a null result passes through unflipped.
QVariant negated(const QVariant &result, bool negate)
{
    if (!negate || kindOf(result) == Kind::Null)
        return result;
    return !result.toBool();
}

} // namespace

// Evaluates one node by recursing into its argument nodes; arg(i) evaluates argument i only when
// called, so operands an operator does not need are never evaluated.
QVariant RowEvaluator::eval(const BoundProgram &bp, int node, int row) const
{
    const Node &n = bp.program->nodes[std::size_t(node)];
    auto arg = [&](std::size_t i) { return eval(bp, n.args[i], row); };
    switch (n.op) {
    case Op::Constant:
        return n.constant;
    case Op::Name:
    case Op::ColumnNumber:
        return evalName(bp, n, row);
    case Op::Neg:
        return negate(arg(0));
    case Op::Add:
    case Op::Sub:
    case Op::Mul:
    case Op::Div:
    case Op::Pow:
        return arithmetic(n.op, arg(0), arg(1));
    case Op::Eq:
    case Op::Ne:
    case Op::Lt:
    case Op::Gt:
    case Op::Le:
    case Op::Ge:
        return comparison(n.op, arg(0), arg(1));
    case Op::Like: {
        const QVariant text = arg(0), pattern = arg(1);
        const Kind kt = kindOf(text), kp = kindOf(pattern);
        // Null on either side gives null; two non-null values of which either is not text simply
        // do not match.
        if (kt == Kind::Null || kp == Kind::Null)
            return {};
        const bool match = kt == Kind::Text && kp == Kind::Text && likeMatch(text.toString(), pattern.toString());
        return negated(match, n.negated);
    }
    case Op::In: {
        const QVariant value = arg(0);
        // The list is walked in order and stops at the first equal value, so later items are not
        // evaluated.
        if (kindOf(value) == Kind::Null)
            return {};
        bool found = false;
        for (std::size_t i = 1; i < n.args.size() && !found; ++i)
            found = compareValues(value, arg(i)) == 0;
        return negated(found, n.negated);
    }
    case Op::Between: {
        const QVariant value = arg(0);
        // Both bounds are inclusive: 5 between 1 and 10 gives low 1 and high -1, true; 10 gives
        // high 0, also true.
        const int low = compareValues(value, arg(1)), high = compareValues(value, arg(2));
        if (low == CompareNull || high == CompareNull)
            return {};
        if (low == CompareMismatch || high == CompareMismatch)
            return negated(false, n.negated);
        return negated(low >= 0 && high <= 0, n.negated);
    }
    case Op::And:
        // Both give a plain bool, never null; C++ short-circuiting skips the right operand when
        // the left one decides.
        return isTrue(arg(0)) && isTrue(arg(1));
    case Op::Or:
        return isTrue(arg(0)) || isTrue(arg(1));
    case Op::Not: {
        const QVariant v = arg(0);
        // NOT of anything but a bool, including null, is null.
        if (kindOf(v) != Kind::Bool)
            return {};
        return !v.toBool();
    }
    case Op::Call:
        return evalCall(bp, n, row);
    case Op::Aggregate: {
        // Level 0 covers every row through aggregateAllRows; other levels cover row's group from
        // scopeRange.
        if (n.level == 0)
            return aggregateAllRows(m_ctx, m_binding, bp, node);
        const auto [first, last] = scopeRange(n, row);
        return aggregateOver(bp, node, first, last);
    }
    case Op::Case:
        return evalCase(bp, n, row);
    case Op::External: {
        // Arguments are evaluated for this row and passed with it; a false return from the context
        // makes the call null.
        QVariantList args;
        args.reserve(qsizetype(n.args.size()));
        for (std::size_t i = 0; i < n.args.size(); ++i)
            args.push_back(arg(i));
        QVariant result;
        if (!m_ctx.callFunction(n.name, args, row, result))
            return {};
        return result;
    }
    // When and Range nodes are read only inside evalCase and give null if reached here.
    case Op::When:
    case Op::Range:
        break;
    }
    return {};
}

// Columns outside 0..m_rows-1 give null without reaching the context; computed fields go through
// the memo.
QVariant RowEvaluator::evalName(const BoundProgram &bp, const Node &n, int row) const
{
    const Slot &slot = bp.resolved[std::size_t(n.slot)];
    switch (slot.kind) {
    case Slot::Column:
        if (row < 0 || row >= m_rows)
            return {};
        return m_ctx.value(row, slot.index);
    case Slot::Computed:
        return fieldValue(slot.index, row);
    default:
        return {};
    }
}

// if() evaluates only the chosen branch. Functions handled here need the row or the clock; all
// others go to callScalar.
QVariant RowEvaluator::evalCall(const BoundProgram &bp, const Node &n, int row) const
{
    switch (n.fn) {
    case Fn::If:
        return isTrue(eval(bp, n.args[0], row)) ? eval(bp, n.args[1], row) : eval(bp, n.args[2], row);
    case Fn::GetRow:
        // 1-based: row 0 gives 1, and a row outside the rows gives 0.
        return QVariant(qlonglong(row >= 0 && row < m_rows ? row + 1 : 0));
    case Fn::CurrentRow:
        // Any current row below 0 becomes -1, so with no current row the result is 0.
        return QVariant(qlonglong(std::max(m_ctx.currentRow(), -1) + 1));
    case Fn::RowCount:
        return QVariant(qlonglong(m_rows));
    case Fn::Today:
        return QDate::currentDate();
    case Fn::Now:
        return QDateTime::currentDateTime();
    default:
        break;
    }
    // At most four arguments are evaluated; any beyond the fourth are neither evaluated nor seen
    // by callScalar, which gets the count passed.
    std::array<QVariant, 4> args;
    const int count = int(std::min(n.args.size(), args.size()));
    for (int i = 0; i < count; ++i)
        args[std::size_t(i)] = eval(bp, n.args[std::size_t(i)], row);
    return callScalar(n.fn, args.data(), count);
}

// args[0] is the subject, then When nodes, then the else result when hasElse; each When holds
// candidates followed by its result. The first matching candidate decides and nothing after it is
// evaluated; no match and no else gives null.
QVariant RowEvaluator::evalCase(const BoundProgram &bp, const Node &n, int row) const
{
    const QVariant subject = eval(bp, n.args[0], row);
    const std::size_t whens = n.args.size() - (n.hasElse ? 1 : 0);
    for (std::size_t w = 1; w < whens; ++w) {
        const Node &when = bp.program->nodes[std::size_t(n.args[w])];
        for (std::size_t c = 0; c + 1 < when.args.size(); ++c) {
            const Node &candidate = bp.program->nodes[std::size_t(when.args[c])];
            bool match = false;
            if (candidate.op == Op::Range) {
                const int low = compareValues(subject, eval(bp, candidate.args[0], row));
                const int high = compareValues(subject, eval(bp, candidate.args[1], row));
                // A Range is inclusive: it matches when the subject compares 0 or 1 with the low
                // bound and 0 or -1 with the high one.
                match = (low == 0 || low == 1) && (high == 0 || high == -1);
            } else {
                match = compareValues(subject, eval(bp, when.args[c], row)) == 0;
            }
            if (match)
                return eval(bp, when.args.back(), row);
        }
    }
    return n.hasElse ? eval(bp, n.args.back(), row) : QVariant();
}

// Returns an inclusive row range; {0, -1} is empty, so aggregateOver's loop does not run for a row
// outside the rows.
std::pair<int, int> RowEvaluator::scopeRange(const Node &aggregate, int row) const
{
    if (aggregate.level == 0)
        return {0, m_rows - 1};
    if (row < 0 || row >= m_rows)
        return {0, -1};
    const auto [first, last] = m_ctx.groupRange(aggregate.level, row);
    // The context's group range is clipped to the rows that exist.
    return {std::max(first, 0), std::min(last, m_rows - 1)};
}

namespace {

// Distinct values by what compares equal: 1 and 1.0 are one value, so are a date and the
// date-time at 00:00 of it.
QString distinctKey(const QVariant &v)
{
    double d = 0;
    switch (kindOf(v)) {
    case Kind::Int:
    case Kind::Real:
        numberOf(v, &d);
        // 17 significant digits give distinct doubles distinct keys; the prefix keeps kinds apart,
        // so the number 1 ("n1") and the text "1" ("s1") are two values.
        return u'n' + QString::number(d, 'g', 17);
    case Kind::Date:
        // A date shares the 'd' prefix and the midnight time with the matching date-time, so they
        // are one value.
        return u'd' + QDateTime(v.toDate(), QTime(0, 0)).toString(Qt::ISODateWithMs);
    case Kind::DateTime:
        return u'd' + v.toDateTime().toString(Qt::ISODateWithMs);
    case Kind::Time:
        return u't' + v.toTime().toString(Qt::ISODateWithMs);
    case Kind::Bool:
        return v.toBool() ? QStringLiteral("b1") : QStringLiteral("b0");
    default:
        return u's' + v.toString();
    }
}

} // namespace

// Folds one aggregate over rows first..last, empty when first > last, evaluating the argument node
// for each row.
QVariant RowEvaluator::aggregateOver(const BoundProgram &bp, int node, int first, int last) const
{
    const Node &n = bp.program->nodes[std::size_t(node)];
    const int arg = n.args[0];
    // Every value is added as a double in row order, as the whole-column sum does, so both give
    // the same number; whole numbers also keep an exact integer sum while they fit.
    double sum = 0;
    qint64 wholeSum = 0;
    bool whole = true;
    qint64 counted = 0, numbers = 0;
    QVariant best;
    QSet<QString> seen;
    for (int r = first; r <= last; ++r) {
        const QVariant v = eval(bp, arg, r);
        const Kind k = kindOf(v);
        // Nulls are skipped before distinct filtering, so no aggregate ever counts them.
        if (k == Kind::Null)
            continue;
        if (n.distinct) {
            const QString key = distinctKey(v);
            if (seen.contains(key))
                continue;
            seen.insert(key);
        }
        // counted includes non-numeric values such as text, so count() counts them while avg()
        // divides by numbers only.
        ++counted;
        double d = 0;
        if (numberOf(v, &d)) {
            ++numbers;
            sum += d;
            // The exact sum lasts only while every number is an Int and no addition overflows;
            // after that the double sum is used. Example: 1 and 2 give integer 3, but 1, 2 and 2.5
            // give the double 5.5.
            if (whole && (k != Kind::Int || __builtin_add_overflow(wholeSum, v.toLongLong(), &wholeSum)))
                whole = false;
        }
        if (n.fn == Fn::Max || n.fn == Fn::Min) {
            // The first non-null value starts best; a later one replaces it only when strictly
            // greater (or smaller), so ties keep the earlier value.
            const int c = kindOf(best) == Kind::Null ? 0 : compareValues(v, best);
            if (kindOf(best) == Kind::Null || (n.fn == Fn::Max ? c == 1 : c == -1))
                best = v;
        }
    }
    switch (n.fn) {
    case Fn::Sum:
        // With no numbers whole stays true, so an empty or all-null range sums to integer 0, while
        // avg(), max() and min() give null.
        return whole ? QVariant(qlonglong(wholeSum)) : QVariant(sum);
    case Fn::Count:
        return QVariant(qlonglong(counted));
    case Fn::Avg:
        return numbers == 0 ? QVariant() : QVariant(sum / double(numbers));
    case Fn::Max:
    case Fn::Min:
        return best;
    default:
        return {};
    }
}

} // namespace platform::dataview::expr
