#include "platform/dataview/expression_tree.h"

#include <QLocale>

#include <algorithm>
#include <cstring>

namespace platform::dataview::expr {

namespace {

// Texts come from view definitions and from users typing a filter; these bound the recursion of
// the parser and of every later walk over the tree, so no text can exhaust the stack.
constexpr int kMaxNesting = 200;   // parentheses and calls inside each other
constexpr int kMaxDepth = Expression::kMaxDepth;  // levels of the tree, long chains of a + b + c included

struct FunctionInfo {
    const char *name;
    Fn fn;
    int minArgs;
    int maxArgs;
};

constexpr FunctionInfo kFunctions[] = {
    {"if", Fn::If, 3, 3},
    {"getrow", Fn::GetRow, 0, 0},
    {"currentrow", Fn::CurrentRow, 0, 0},
    {"rowcount", Fn::RowCount, 0, 0},
    {"rgb", Fn::Rgb, 3, 3},
    {"mod", Fn::Mod, 2, 2},
    {"abs", Fn::Abs, 1, 1},
    {"round", Fn::Round, 1, 2},
    {"truncate", Fn::Truncate, 1, 2},
    {"int", Fn::Int, 1, 1},
    {"ceiling", Fn::Ceiling, 1, 1},
    {"sign", Fn::Sign, 1, 1},
    {"sqrt", Fn::Sqrt, 1, 1},
    {"max", Fn::Max, 1, 2},
    {"min", Fn::Min, 1, 2},
    {"len", Fn::Len, 1, 1},
    {"left", Fn::Left, 2, 2},
    {"right", Fn::Right, 2, 2},
    {"mid", Fn::Mid, 2, 3},
    {"trim", Fn::Trim, 1, 1},
    {"lefttrim", Fn::LeftTrim, 1, 1},
    {"righttrim", Fn::RightTrim, 1, 1},
    {"upper", Fn::Upper, 1, 1},
    {"lower", Fn::Lower, 1, 1},
    {"pos", Fn::Pos, 2, 3},
    {"fill", Fn::Fill, 2, 2},
    {"space", Fn::Space, 1, 1},
    {"replace", Fn::Replace, 4, 4},
    {"string", Fn::String, 1, 2},
    {"number", Fn::Number, 1, 1},
    {"dec", Fn::Dec, 1, 1},
    {"real", Fn::Real, 1, 1},
    {"long", Fn::Long, 1, 1},
    {"integer", Fn::Integer, 1, 1},
    {"date", Fn::Date, 1, 3},
    {"datetime", Fn::DateTime, 1, 2},
    {"today", Fn::Today, 0, 0},
    {"now", Fn::Now, 0, 0},
    {"year", Fn::Year, 1, 1},
    {"month", Fn::Month, 1, 1},
    {"day", Fn::Day, 1, 1},
    {"hour", Fn::Hour, 1, 1},
    {"minute", Fn::Minute, 1, 1},
    {"second", Fn::Second, 1, 1},
    {"daynumber", Fn::DayNumber, 1, 1},
    {"relativedate", Fn::RelativeDate, 2, 2},
    {"daysafter", Fn::DaysAfter, 2, 2},
    {"isnull", Fn::IsNull, 1, 1},
    {"isnumber", Fn::IsNumber, 1, 1},
    {"isdate", Fn::IsDate, 1, 1},
    {"sum", Fn::Sum, 1, 1},
    {"count", Fn::Count, 1, 1},
    {"avg", Fn::Avg, 1, 1},
};

const FunctionInfo *findFunction(const QString &name)
{
    for (const FunctionInfo &f : kFunctions) {
        if (name.compare(QLatin1String(f.name), Qt::CaseInsensitive) == 0)
            return &f;
    }
    return nullptr;
}

bool isAggregateCapable(Fn fn)
{
    return fn == Fn::Sum || fn == Fn::Count || fn == Fn::Avg || fn == Fn::Max || fn == Fn::Min;
}

// Words that are operators can never be names.
bool isReserved(const QString &word)
{
    static const char *const words[] = {"and", "or", "not", "like", "in", "between"};
    for (const char *w : words) {
        if (word.compare(QLatin1String(w), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

enum class Tok { End, Number, String, Word, Hash, Symbol };

struct Token {
    Tok type = Tok::End;
    int pos = 0;       // 0-based offset in the text
    QString text;      // Word and Symbol as written
    QVariant value;    // Number, String; Hash: the column number
};

bool isWordStart(QChar c) { return c.isLetter() || c == u'_' || c == u'$'; }
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

class Lexer {
public:
    explicit Lexer(const QString &text) : m_s(text) {}

    bool run(std::vector<Token> *out, QString *error)
    {
        const int n = int(m_s.size());
        int i = 0;
        while (true) {
            while (i < n && m_s[i].isSpace())
                ++i;
            Token t;
            t.pos = i;
            if (i >= n) {
                out->push_back(t);
                return true;
            }
            const QChar c = m_s[i];
            if (isDigit(c) || (c == u'.' && i + 1 < n && isDigit(m_s[i + 1]))) {
                if (!number(&i, &t, error))
                    return false;
            } else if (c == u'\'' || c == u'"') {
                if (!string(&i, &t, error))
                    return false;
            } else if (isWordStart(c)) {
                const int start = i;
                while (i < n && isWordChar(m_s[i]))
                    ++i;
                t.type = Tok::Word;
                t.text = m_s.mid(start, i - start);
            } else if (c == u'#') {
                const int start = ++i;
                while (i < n && isDigit(m_s[i]))
                    ++i;
                bool ok = false;
                const int k = m_s.mid(start, i - start).toInt(&ok);
                if (!ok || k < 1) {
                    *error = QStringLiteral("a column number must follow # at %1").arg(t.pos + 1);
                    return false;
                }
                t.type = Tok::Hash;
                t.value = k;
            } else {
                static const char *const symbols[] = {"<>", "!=", "<=", ">=", "+", "-", "*", "/", "^",
                                                      "=",  "<",  ">",  "(",  ")", ","};
                const char *found = nullptr;
                for (const char *sym : symbols) {
                    const int len = int(std::strlen(sym));
                    if (QStringView(m_s).mid(i, len) == QLatin1String(sym)) {
                        found = sym;
                        break;
                    }
                }
                if (!found) {
                    *error = QStringLiteral("unexpected \"%1\" at %2").arg(c).arg(i + 1);
                    return false;
                }
                t.type = Tok::Symbol;
                t.text = QLatin1String(found);
                i += int(t.text.size());
            }
            out->push_back(t);
        }
    }

private:
    bool number(int *pos, Token *t, QString *error)
    {
        const int n = int(m_s.size());
        int i = *pos;
        bool integral = true;
        while (i < n && isDigit(m_s[i]))
            ++i;
        if (i < n && m_s[i] == u'.') {
            integral = false;
            ++i;
            while (i < n && isDigit(m_s[i]))
                ++i;
        }
        if (i < n && (m_s[i] == u'e' || m_s[i] == u'E')) {
            int j = i + 1;
            if (j < n && (m_s[j] == u'+' || m_s[j] == u'-'))
                ++j;
            if (j < n && isDigit(m_s[j])) {
                integral = false;
                i = j;
                while (i < n && isDigit(m_s[i]))
                    ++i;
            }
        }
        const QString digits = m_s.mid(*pos, i - *pos);
        bool ok = false;
        if (integral) {
            const qint64 v = digits.toLongLong(&ok);
            if (ok)
                t->value = QVariant(qlonglong(v));
        }
        if (!ok) {
            const double v = QLocale::c().toDouble(digits, &ok);
            if (!ok) {
                *error = QStringLiteral("bad number \"%1\" at %2").arg(digits).arg(*pos + 1);
                return false;
            }
            t->value = v;
        }
        t->type = Tok::Number;
        *pos = i;
        return true;
    }

    // The tilde escapes inside quotes: ~" ~' ~~ and ~t ~n ~r; before any other character it
    // stands for that character.
    bool string(int *pos, Token *t, QString *error)
    {
        const int n = int(m_s.size());
        const QChar quote = m_s[*pos];
        QString out = QLatin1String("");
        int i = *pos + 1;
        while (i < n && m_s[i] != quote) {
            QChar c = m_s[i++];
            if (c == u'~') {
                if (i >= n)
                    break;
                c = m_s[i++];
                if (c == u't')
                    c = u'\t';
                else if (c == u'n')
                    c = u'\n';
                else if (c == u'r')
                    c = u'\r';
            }
            out += c;
        }
        if (i >= n) {
            *error = QStringLiteral("unterminated text starting at %1").arg(*pos + 1);
            return false;
        }
        t->type = Tok::String;
        t->value = out;
        *pos = i + 1;
        return true;
    }

    const QString &m_s;
};

class Parser {
public:
    explicit Parser(std::vector<Token> tokens) : m_tokens(std::move(tokens)) {}

    std::shared_ptr<Program> run(QString *error)
    {
        m_program = std::make_shared<Program>();
        const int root = parseOr();
        if (root >= 0 && peek().type != Tok::End)
            unexpected(peek());
        if (!m_error.isEmpty()) {
            *error = m_error;
            return nullptr;
        }
        m_program->root = root;
        m_program->depth = m_depth[std::size_t(root)];
        m_program->slotCount = m_slots;
        return m_program;
    }

private:
    const Token &peek(int ahead = 0) const
    {
        const std::size_t i = std::min(m_pos + std::size_t(ahead), m_tokens.size() - 1);
        return m_tokens[i];
    }
    const Token &next()
    {
        const Token &t = peek();
        if (m_pos + 1 < m_tokens.size())
            ++m_pos;
        return t;
    }
    static bool isSymbol(const Token &t, const char *s) { return t.type == Tok::Symbol && t.text == QLatin1String(s); }
    static bool isWord(const Token &t, const char *w)
    {
        return t.type == Tok::Word && t.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }

    int fail(const QString &message)
    {
        if (m_error.isEmpty())
            m_error = message;
        return -1;
    }
    int unexpected(const Token &t)
    {
        if (t.type == Tok::End)
            return fail(QStringLiteral("unexpected end of expression"));
        QString what = t.text;
        if (t.type == Tok::Number || t.type == Tok::String)
            what = t.value.toString();
        else if (t.type == Tok::Hash)
            what = u'#' + t.value.toString();
        return fail(QStringLiteral("unexpected \"%1\" at %2").arg(what).arg(t.pos + 1));
    }
    bool expectSymbol(const char *s)
    {
        if (isSymbol(peek(), s)) {
            next();
            return true;
        }
        unexpected(peek());
        return false;
    }

    int add(Node node)
    {
        int depth = 1;
        for (int a : node.args)
            depth = std::max(depth, m_depth[std::size_t(a)] + 1);
        if (depth > kMaxDepth)
            return fail(QStringLiteral("expression nested too deeply"));
        m_program->nodes.push_back(std::move(node));
        m_depth.push_back(depth);
        return int(m_program->nodes.size()) - 1;
    }
    int add(Op op, std::vector<int> args)
    {
        Node n;
        n.op = op;
        n.args = std::move(args);
        return add(std::move(n));
    }

    struct Nesting {
        explicit Nesting(Parser *p) : parser(p) { ++parser->m_nesting; }
        ~Nesting() { --parser->m_nesting; }
        Parser *parser;
    };

    int parseOr()
    {
        Nesting guard(this);
        if (m_nesting > kMaxNesting)
            return fail(QStringLiteral("expression nested too deeply"));
        int left = parseAnd();
        while (left >= 0 && isWord(peek(), "or")) {
            next();
            const int right = parseAnd();
            if (right < 0)
                return -1;
            left = add(Op::Or, {left, right});
        }
        return left;
    }

    int parseAnd()
    {
        int left = parseNot();
        while (left >= 0 && isWord(peek(), "and")) {
            next();
            const int right = parseNot();
            if (right < 0)
                return -1;
            left = add(Op::And, {left, right});
        }
        return left;
    }

    int parseNot()
    {
        int nots = 0;
        while (isWord(peek(), "not")) {
            next();
            ++nots;
        }
        int operand = parseComparison();
        for (; nots > 0 && operand >= 0; --nots)
            operand = add(Op::Not, {operand});
        return operand;
    }

    int parseComparison()
    {
        static const struct {
            const char *symbol;
            Op op;
        } comparisons[] = {{"=", Op::Eq}, {"<>", Op::Ne}, {"!=", Op::Ne}, {"<", Op::Lt},
                           {">", Op::Gt}, {"<=", Op::Le}, {">=", Op::Ge}};
        int left = parseAdditive();
        while (left >= 0) {
            const Token &t = peek();
            bool matched = false;
            for (const auto &c : comparisons) {
                if (isSymbol(t, c.symbol)) {
                    next();
                    const int right = parseAdditive();
                    if (right < 0)
                        return -1;
                    left = add(c.op, {left, right});
                    matched = true;
                    break;
                }
            }
            if (matched)
                continue;
            const bool negated = isWord(t, "not")
                && (isWord(peek(1), "like") || isWord(peek(1), "in") || isWord(peek(1), "between"));
            const Token &word = negated ? peek(1) : t;
            if (isWord(word, "like")) {
                next();
                if (negated)
                    next();
                const int pattern = parseAdditive();
                if (pattern < 0)
                    return -1;
                left = addNegatable(Op::Like, {left, pattern}, negated);
            } else if (isWord(word, "in")) {
                next();
                if (negated)
                    next();
                left = parseInList(left, negated);
            } else if (isWord(word, "between")) {
                next();
                if (negated)
                    next();
                const int low = parseAdditive();
                if (low < 0)
                    return -1;
                if (!isWord(peek(), "and"))
                    return unexpected(peek());
                next();
                const int high = parseAdditive();
                if (high < 0)
                    return -1;
                left = addNegatable(Op::Between, {left, low, high}, negated);
            } else {
                break;
            }
        }
        return left;
    }

    int addNegatable(Op op, std::vector<int> args, bool negated)
    {
        Node n;
        n.op = op;
        n.args = std::move(args);
        n.negated = negated;
        return add(std::move(n));
    }

    int parseInList(int value, bool negated)
    {
        Nesting guard(this);
        if (!expectSymbol("("))
            return -1;
        std::vector<int> args{value};
        while (true) {
            const int item = parseOr();
            if (item < 0)
                return -1;
            args.push_back(item);
            if (isSymbol(peek(), ","))
                next();
            else if (isSymbol(peek(), ")"))
                break;
            else
                return unexpected(peek());
        }
        next();
        return addNegatable(Op::In, std::move(args), negated);
    }

    int parseAdditive()
    {
        int left = parseMultiplicative();
        while (left >= 0 && (isSymbol(peek(), "+") || isSymbol(peek(), "-"))) {
            const Op op = isSymbol(next(), "+") ? Op::Add : Op::Sub;
            const int right = parseMultiplicative();
            if (right < 0)
                return -1;
            left = add(op, {left, right});
        }
        return left;
    }

    int parseMultiplicative()
    {
        int left = parsePower();
        while (left >= 0 && (isSymbol(peek(), "*") || isSymbol(peek(), "/"))) {
            const Op op = isSymbol(next(), "*") ? Op::Mul : Op::Div;
            const int right = parsePower();
            if (right < 0)
                return -1;
            left = add(op, {left, right});
        }
        return left;
    }

    // Left to right, like the other binary operators: 2 ^ 3 ^ 2 is 64. A sign binds tighter
    // than ^, so -2 ^ 2 is 4.
    int parsePower()
    {
        int left = parseUnary();
        while (left >= 0 && isSymbol(peek(), "^")) {
            next();
            const int right = parseUnary();
            if (right < 0)
                return -1;
            left = add(Op::Pow, {left, right});
        }
        return left;
    }

    int parseUnary()
    {
        int minus = 0;
        while (isSymbol(peek(), "-") || isSymbol(peek(), "+")) {
            if (isSymbol(next(), "-"))
                ++minus;
        }
        int operand = parsePrimary();
        for (; minus > 0 && operand >= 0; --minus)
            operand = add(Op::Neg, {operand});
        return operand;
    }

    int parsePrimary()
    {
        const Token &t = peek();
        switch (t.type) {
        case Tok::Number:
        case Tok::String: {
            next();
            Node n;
            n.constant = t.value;
            return add(std::move(n));
        }
        case Tok::Hash: {
            next();
            Node n;
            n.op = Op::ColumnNumber;
            n.column = t.value.toInt() - 1;
            n.slot = m_slots++;
            return add(std::move(n));
        }
        case Tok::Symbol:
            if (isSymbol(t, "(")) {
                next();
                const int inner = parseOr();
                if (inner < 0 || !expectSymbol(")"))
                    return -1;
                return inner;
            }
            return unexpected(t);
        case Tok::Word: {
            if (isWord(t, "true") || isWord(t, "false")) {
                next();
                Node n;
                n.constant = isWord(t, "true");
                return add(std::move(n));
            }
            if (isReserved(t.text))
                return unexpected(t);
            const Token word = next();
            if (isSymbol(peek(), "("))
                return parseCall(word);
            Node n;
            n.op = Op::Name;
            n.name = word.text;
            n.slot = m_slots++;
            return add(std::move(n));
        }
        case Tok::End:
            break;
        }
        return unexpected(t);
    }

    int parseCall(const Token &word)
    {
        Nesting guard(this);
        if (m_nesting > kMaxNesting)
            return fail(QStringLiteral("expression nested too deeply"));
        next();  // (
        if (isWord(word, "case"))
            return parseCase(word);

        const FunctionInfo *info = findFunction(word.text);
        std::vector<int> args;
        bool scoped = false;
        int level = 0;
        bool distinct = false;
        if (isSymbol(peek(), ")")) {
            next();
        } else {
            while (true) {
                const int arg = parseOr();
                if (arg < 0)
                    return -1;
                args.push_back(arg);
                if (isWord(peek(), "for")) {
                    if (!info || !isAggregateCapable(info->fn) || args.size() != 1)
                        return fail(QStringLiteral("\"for\" at %1 belongs to sum, count, avg, max or min of one value")
                                        .arg(peek().pos + 1));
                    next();
                    if (!parseScope(&level, &distinct))
                        return -1;
                    scoped = true;
                    if (!expectSymbol(")"))
                        return -1;
                    break;
                }
                if (isSymbol(peek(), ",")) {
                    next();
                    continue;
                }
                if (!expectSymbol(")"))
                    return -1;
                break;
            }
        }

        Node n;
        n.args = std::move(args);
        const int count = int(n.args.size());
        if (!info) {
            n.op = Op::External;
            n.name = word.text;
            n.slot = m_slots++;
            return add(std::move(n));
        }
        if (count < info->minArgs || count > info->maxArgs || (info->fn == Fn::Date && count == 2)) {
            QString takes;
            if (info->fn == Fn::Date)
                takes = QStringLiteral("1 or 3 arguments");
            else if (info->minArgs == info->maxArgs)
                takes = QStringLiteral("%1 argument%2").arg(info->minArgs).arg(info->minArgs == 1 ? QString() : QStringLiteral("s"));
            else
                takes = QStringLiteral("%1 to %2 arguments").arg(info->minArgs).arg(info->maxArgs);
            return fail(QStringLiteral("%1 at %2 takes %3").arg(word.text).arg(word.pos + 1).arg(takes));
        }
        n.fn = info->fn;
        const bool aggregate = isAggregateCapable(info->fn) && (count == 1 || scoped);
        n.op = aggregate ? Op::Aggregate : Op::Call;
        n.level = level;
        n.distinct = distinct;
        return add(std::move(n));
    }

    // for all [distinct] | for group k [distinct]
    bool parseScope(int *level, bool *distinct)
    {
        if (isWord(peek(), "all")) {
            next();
            *level = 0;
        } else if (isWord(peek(), "group")) {
            next();
            const Token &k = peek();
            if (k.type != Tok::Number || k.value.typeId() != QMetaType::LongLong || k.value.toLongLong() < 1
                || k.value.toLongLong() > 1000) {
                unexpected(k);
                return false;
            }
            next();
            *level = int(k.value.toLongLong());
        } else {
            unexpected(peek());
            return false;
        }
        if (isWord(peek(), "distinct")) {
            next();
            *distinct = true;
        }
        return true;
    }

    // case(x when a, b then r when lo to hi then r ... else r)
    int parseCase(const Token &word)
    {
        std::vector<int> args;
        const int subject = parseOr();
        if (subject < 0)
            return -1;
        args.push_back(subject);
        while (isWord(peek(), "when")) {
            next();
            std::vector<int> when;
            while (true) {
                const int value = parseOr();
                if (value < 0)
                    return -1;
                if (isWord(peek(), "to")) {
                    next();
                    const int high = parseOr();
                    if (high < 0)
                        return -1;
                    const int range = add(Op::Range, {value, high});
                    if (range < 0)
                        return -1;
                    when.push_back(range);
                } else {
                    when.push_back(value);
                }
                if (!isSymbol(peek(), ","))
                    break;
                next();
            }
            if (!isWord(peek(), "then"))
                return unexpected(peek());
            next();
            const int result = parseOr();
            if (result < 0)
                return -1;
            when.push_back(result);
            const int w = add(Op::When, std::move(when));
            if (w < 0)
                return -1;
            args.push_back(w);
        }
        if (args.size() == 1)
            return fail(QStringLiteral("case at %1 needs a \"when\"").arg(word.pos + 1));
        bool hasElse = false;
        if (isWord(peek(), "else")) {
            next();
            const int otherwise = parseOr();
            if (otherwise < 0)
                return -1;
            args.push_back(otherwise);
            hasElse = true;
        }
        if (!expectSymbol(")"))
            return -1;
        Node n;
        n.op = Op::Case;
        n.args = std::move(args);
        n.hasElse = hasElse;
        return add(std::move(n));
    }

    std::vector<Token> m_tokens;
    std::size_t m_pos = 0;
    std::shared_ptr<Program> m_program;
    std::vector<int> m_depth;
    int m_nesting = 0;
    int m_slots = 0;
    QString m_error;
};

// Parts that depend on nothing but constants are worked out once here: RGB(255, 255, 255) is
// then a number, and the whole-column evaluation sees a constant instead of a call per row.
class NoRows final : public EvalContext {
public:
    int columnIndex(const QString &) const override { return -1; }
    int columnCount() const override { return 0; }
    QVariant value(int, int) const override { return {}; }
    int rowCount() const override { return 0; }
    int currentRow() const override { return -1; }
};

bool foldable(const Node &n)
{
    switch (n.op) {
    case Op::Name:
    case Op::ColumnNumber:
    case Op::External:
    case Op::Aggregate:
    case Op::When:
    case Op::Range:
    case Op::Constant:
        return false;
    case Op::Call:
        return n.fn != Fn::GetRow && n.fn != Fn::CurrentRow && n.fn != Fn::RowCount && n.fn != Fn::Today
            && n.fn != Fn::Now;
    default:
        return true;
    }
}

void foldConstants(const std::shared_ptr<Program> &program)
{
    std::vector<Node> &nodes = program->nodes;
    std::vector<char> constant(nodes.size(), 0);
    Binding binding;
    binding.programs.push_back({program, {}});
    const NoRows noRows;
    const RowEvaluator evaluator(noRows, binding);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        Node &n = nodes[i];
        const bool argsConstant = std::all_of(n.args.begin(), n.args.end(), [&](int a) { return constant[std::size_t(a)]; });
        if (n.op == Op::Constant) {
            constant[i] = 1;
        } else if (n.op == Op::When || n.op == Op::Range) {
            constant[i] = argsConstant;
        } else if (argsConstant && foldable(n)) {
            const QVariant v = evaluator.eval(binding.programs[0], int(i), -1);
            n = Node();
            n.constant = v;
            constant[i] = 1;
        }
    }
}

} // namespace

std::shared_ptr<const Program> parseProgram(const QString &text, QString *error)
{
    std::vector<Token> tokens;
    QString message;
    Lexer lexer(text);
    if (!lexer.run(&tokens, &message)) {
        *error = message;
        return nullptr;
    }
    if (tokens.size() == 1) {
        *error = QStringLiteral("empty expression");
        return nullptr;
    }
    Parser parser(std::move(tokens));
    std::shared_ptr<Program> program = parser.run(&message);
    if (!program) {
        *error = message;
        return nullptr;
    }
    foldConstants(program);
    return program;
}

} // namespace platform::dataview::expr
