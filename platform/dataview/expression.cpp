#include "platform/dataview/expression.h"

#include "platform/dataview/expression_tree.h"

namespace platform::dataview {

Expression::Expression() : m_error(QStringLiteral("empty expression")) {}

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
    if (!m_binding || m_binding->context != &ctx || m_binding->columnCount != ctx.columnCount())
        m_binding = expr::bindProgram(m_program, ctx);
    return m_binding->error.isEmpty() ? m_binding.get() : nullptr;
}

bool Expression::bind(const EvalContext &ctx, QString *error) const
{
    const expr::Binding *b = binding(ctx);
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
        out.clear();
        valid.clear();
        return false;
    }
    const expr::RowEvaluator evaluator(ctx, *b);
    const std::size_t rows = std::size_t(evaluator.rowCount());
    out.assign(rows, 0.0);
    valid.assign(rows, 0);
    for (std::size_t r = 0; r < rows; ++r) {
        const QVariant v = evaluator.eval(b->programs[0], m_program->root, int(r));
        double d = 0;
        if (expr::numberOf(v, &d)) {
            out[r] = d;
            valid[r] = 1;
        } else if (expr::kindOf(v) == expr::Kind::Bool) {
            out[r] = v.toBool() ? 1.0 : 0.0;
            valid[r] = 1;
        }
    }
    return true;
}

} // namespace platform::dataview
