/*
 * Wraps a parsed expression program and binds it lazily to an evaluation context, keeping that
 * binding until the context or its column count changes. Parse errors and binding errors are kept
 * apart. Each evaluation call binds first, then passes the bound program to the row evaluator, the
 * column evaluator or the all-rows aggregation pass.
 */
#include "platform/dataview/expression.h"

#include "platform/dataview/expression_tree.h"

#include <algorithm>

namespace platform::dataview {

Expression::Expression() : m_error(QStringLiteral("empty expression")) {}

// The binding is not copied, so the copy binds on its first use.
Expression::Expression(const Expression &other)
    : m_program(other.m_program), m_text(other.m_text), m_error(other.m_error)
{
}

Expression &Expression::operator=(const Expression &other)
{
    if (this != &other) {
        m_program = other.m_program;
        m_text = other.m_text;
        m_error = other.m_error;
        // The old binding was made for the previous program, so it is dropped and made again on
        // next use.
        m_binding.reset();
    }
    return *this;
}

Expression Expression::parse(const QString &text, QString *error)
{
    Expression e;
    e.m_text = text;
    e.m_error.clear();
    e.m_program = expr::parseProgram(text, &e.m_error);
    if (error)
        *error = e.m_error;
    return e;
}

const expr::Binding *Expression::binding(const EvalContext &ctx) const
{
    if (!m_program)
        return nullptr;
    // A context whose column count changed is bound again, so column names are resolved afresh.
    if (!m_binding || m_binding->context != &ctx || m_binding->columnCount != ctx.columnCount())
        m_binding = expr::bindProgram(m_program, ctx);
    return m_binding->error.isEmpty() ? m_binding.get() : nullptr;
}

bool Expression::bind(const EvalContext &ctx, QString *error) const
{
    const expr::Binding *b = binding(ctx);
    // With no program, the parse error is reported; otherwise the binding's error, or empty on
    // success.
    if (error)
        *error = !m_program ? m_error : (b ? QString() : m_binding->error);
    return b != nullptr;
}

QVariant Expression::evaluate(const EvalContext &ctx, int row) const
{
    const expr::Binding *b = binding(ctx);
    if (!b)
        return {};
    const expr::RowEvaluator evaluator(ctx, *b);
    return evaluator.eval(b->programs[0], m_program->root, row);
}

bool Expression::evaluateBool(const EvalContext &ctx, int row) const
{
    return expr::isTrue(evaluate(ctx, row));
}

bool Expression::evaluateNumbers(const EvalContext &ctx, std::vector<double> &out, std::vector<std::uint8_t> &valid) const
{
    const expr::Binding *b = binding(ctx);
    if (!b) {
        // Both outputs are emptied, so a failed bind leaves no earlier values behind.
        out.clear();
        valid.clear();
        return false;
    }
    return expr::evaluateColumn(ctx, *b, out, valid);
}

void Expression::prepareAggregates(const EvalContext &ctx, const std::vector<const Expression *> &expressions)
{
    std::vector<const expr::Binding *> bindings;
    for (const Expression *e : expressions) {
        const expr::Binding *b = e ? e->binding(ctx) : nullptr;
        // Null or unbound expressions are skipped, and duplicate bindings are counted once.
        if (b && std::find(bindings.begin(), bindings.end(), b) == bindings.end())
            bindings.push_back(b);
    }
    expr::aggregateAllRowsTogether(ctx, bindings);
}

} // namespace platform::dataview
