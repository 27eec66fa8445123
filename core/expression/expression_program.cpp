#include "core/expression/expression_program.h"
#include "core/expression/expression_value.h"

#include <QList>
#include <QVarLengthArray>

#include <optional>

namespace tmsl {

using namespace expression_internal;

// The node store of a program; named (not anonymous) because Code, which holds it, has linkage.
namespace program_internal {

enum class NodeKind : quint8 {
    Literal,     // literal
    Sample,      // value
    Reference,   // T['name'], name in names[nameIndex]
    Negate,      // -a
    Plus,        // +a
    Invert,      // ~a
    Not,         // not a
    Power,       // a ** b
    Arithmetic,  // a op b op c ...: operands in lists, operators in ops
    And,         // a and b and c ...
    Or,          // a or b or c ...
    Comparison,  // a < b <= c ...: operands in lists, comparisons in comparisons
    Conditional, // a if b else c, ifelse(b, a, c): condition b, then a, else c
    Builtin,     // abs/min/max/round/clamp with operands in lists
};

constexpr const char *kBuiltins[] = {"abs", "min", "max", "round", "clamp"};

struct Node {
    NodeKind kind = NodeKind::Literal;
    quint8 builtin = 0;
    qint32 a = -1;         // first child, or the condition of a conditional
    qint32 b = -1;         // second child, or the branch taken on true
    qint32 c = -1;         // the branch taken on false
    qint32 listStart = 0;  // into lists
    qint32 listCount = 0;
    qint32 opStart = 0;    // into ops or comparisons: entry i joins the result so far and operand i + 1
    qint32 nameIndex = -1; // into names
    Value literal;
};

} // namespace program_internal

using namespace program_internal;

struct ExpressionProgram::Code {
    QString text;
    QList<Node> nodes;
    QList<qint32> lists;
    QList<Op> ops;
    QList<expression_internal::Comparison> comparisons;
    QStringList names;
    qint32 root = -1; // -1: the text does not parse
};

namespace {

template<typename T, qsizetype N>
void appendAll(QList<T> *list, const QVarLengthArray<T, N> &items)
{
    for (const T &item : items)
        list->append(item);
}

// Reads the language's grammar exactly as the text evaluator does, with the same nesting limit,
// and builds the tree instead of computing as it goes. Chains of one precedence level become one
// node with a list, so a long flat sum stays a shallow tree.
class ProgramBuilder : private ExpressionScanner {
public:
    explicit ProgramBuilder(ExpressionProgram::Code *code)
        : ExpressionScanner(code->text.constData(), code->text.size()), m_code(code)
    {
    }

    // One conditional from the start of the text, with nothing but white space after it.
    std::optional<qint32> parseWhole()
    {
        auto result = conditionalExpr();
        if (!result)
            return std::nullopt;
        skipSpace();
        if (m_pos != m_size)
            return std::nullopt;
        return result;
    }

private:
    qint32 add(Node node)
    {
        m_code->nodes.append(node);
        return qint32(m_code->nodes.size() - 1);
    }

    qint32 unaryNode(NodeKind kind, qint32 operand)
    {
        Node node;
        node.kind = kind;
        node.a = operand;
        return add(node);
    }

    // A chain node over operands; a single operand is returned as it is.
    qint32 chainNode(NodeKind kind, const QVarLengthArray<qint32, 4> &operands)
    {
        if (operands.size() == 1)
            return operands.first();
        Node node;
        node.kind = kind;
        node.listStart = qint32(m_code->lists.size());
        node.listCount = qint32(operands.size());
        appendAll(&m_code->lists, operands);
        return add(node);
    }

    std::optional<qint32> conditionalExpr()
    {
        const Nesting nesting(this);
        if (!nesting)
            return std::nullopt;
        skipSpace();
        const auto whenTrue = orExpr();
        if (!whenTrue)
            return std::nullopt;
        if (!acceptSeparateWord(QLatin1StringView("if")))
            return whenTrue;
        const auto condition = orExpr();
        if (!condition)
            return std::nullopt;
        if (!acceptSeparateWord(QLatin1StringView("else")))
            return std::nullopt;
        const auto whenFalse = conditionalExpr();
        if (!whenFalse)
            return std::nullopt;
        Node node;
        node.kind = NodeKind::Conditional;
        node.a = *condition;
        node.b = *whenTrue;
        node.c = *whenFalse;
        return add(node);
    }

    std::optional<qint32> orExpr() { return logicalChain(NodeKind::Or, QLatin1StringView("or"), &ProgramBuilder::andExpr); }
    std::optional<qint32> andExpr() { return logicalChain(NodeKind::And, QLatin1StringView("and"), &ProgramBuilder::notExpr); }

    std::optional<qint32> logicalChain(NodeKind kind, QLatin1StringView word, std::optional<qint32> (ProgramBuilder::*next)())
    {
        QVarLengthArray<qint32, 4> operands;
        auto left = (this->*next)();
        if (!left)
            return std::nullopt;
        operands.append(*left);
        while (acceptWord(word)) {
            const auto right = (this->*next)();
            if (!right)
                return std::nullopt;
            operands.append(*right);
        }
        return chainNode(kind, operands);
    }


    std::optional<qint32> notExpr()
    {
        if (acceptWord(QLatin1StringView("not"))) {
            const Nesting nesting(this);
            if (!nesting)
                return std::nullopt;
            const auto operand = notExpr();
            if (!operand)
                return std::nullopt;
            return unaryNode(NodeKind::Not, *operand);
        }
        const auto first = bitOr();
        if (!first)
            return std::nullopt;
        QVarLengthArray<qint32, 4> operands{*first};
        QVarLengthArray<expression_internal::Comparison, 4> comparisons;
        expression_internal::Comparison op;
        while (acceptComparison(&op)) {
            const auto next = bitOr();
            if (!next)
                return std::nullopt;
            operands.append(*next);
            comparisons.append(op);
        }
        if (operands.size() == 1)
            return first;
        const qint32 node = chainNode(NodeKind::Comparison, operands);
        m_code->nodes[node].opStart = qint32(m_code->comparisons.size());
        appendAll(&m_code->comparisons, comparisons);
        return node;
    }

    struct OpToken {
        QLatin1StringView token;
        Op op;
    };
    static constexpr OpToken kBitOr[] = {{QLatin1StringView("|"), Op::BitOr}};
    static constexpr OpToken kBitXor[] = {{QLatin1StringView("^"), Op::BitXor}};
    static constexpr OpToken kBitAnd[] = {{QLatin1StringView("&"), Op::BitAnd}};
    static constexpr OpToken kShift[] = {{QLatin1StringView("<<"), Op::ShiftLeft}, {QLatin1StringView(">>"), Op::ShiftRight}};
    static constexpr OpToken kSum[] = {{QLatin1StringView("+"), Op::Add}, {QLatin1StringView("-"), Op::Subtract}};
    static constexpr OpToken kProduct[] = {{QLatin1StringView("*"), Op::Multiply},
                                           {QLatin1StringView("//"), Op::FloorDivide},
                                           {QLatin1StringView("/"), Op::Divide},
                                           {QLatin1StringView("%"), Op::Modulo}};

    template<std::size_t N>
    std::optional<qint32> leftToRight(std::optional<qint32> (ProgramBuilder::*next)(), const OpToken (&operators)[N])
    {
        auto left = (this->*next)();
        if (!left)
            return std::nullopt;
        QVarLengthArray<qint32, 4> operands{*left};
        QVarLengthArray<Op, 4> ops;
        for (;;) {
            const OpToken *matched = nullptr;
            for (const OpToken &candidate : operators) {
                if (accept(candidate.token)) {
                    matched = &candidate;
                    break;
                }
            }
            if (!matched)
                break;
            const auto right = (this->*next)();
            if (!right)
                return std::nullopt;
            operands.append(*right);
            ops.append(matched->op);
        }
        if (operands.size() == 1)
            return left;
        const qint32 node = chainNode(NodeKind::Arithmetic, operands);
        m_code->nodes[node].opStart = qint32(m_code->ops.size());
        appendAll(&m_code->ops, ops);
        return node;
    }

    std::optional<qint32> bitOr() { return leftToRight(&ProgramBuilder::bitXor, kBitOr); }
    std::optional<qint32> bitXor() { return leftToRight(&ProgramBuilder::bitAnd, kBitXor); }
    std::optional<qint32> bitAnd() { return leftToRight(&ProgramBuilder::shift, kBitAnd); }
    std::optional<qint32> shift() { return leftToRight(&ProgramBuilder::sum, kShift); }
    std::optional<qint32> sum() { return leftToRight(&ProgramBuilder::product, kSum); }
    std::optional<qint32> product() { return leftToRight(&ProgramBuilder::unary, kProduct); }

    std::optional<qint32> prefixOperand()
    {
        const Nesting nesting(this);
        if (!nesting)
            return std::nullopt;
        return unary();
    }

    std::optional<qint32> unary()
    {
        for (const auto &[sign, kind] : {std::pair{"-", NodeKind::Negate}, std::pair{"+", NodeKind::Plus},
                                         std::pair{"~", NodeKind::Invert}}) {
            if (accept(QLatin1StringView(sign))) {
                const auto operand = prefixOperand();
                return operand ? std::optional<qint32>(unaryNode(kind, *operand)) : std::nullopt;
            }
        }
        const auto base = primary();
        if (!base)
            return std::nullopt;
        if (!accept(QLatin1StringView("**")))
            return base;
        const auto exponent = prefixOperand();
        if (!exponent)
            return std::nullopt;
        Node node;
        node.kind = NodeKind::Power;
        node.a = *base;
        node.b = *exponent;
        return add(node);
    }

    std::optional<qint32> primary()
    {
        skipSpace();
        if (atEnd())
            return std::nullopt;
        const QChar c = m_data[m_pos];
        if (isDecimal(c) || (c == u'.' && isDecimal(at(m_pos + 1)))) {
            const auto literal = scanNumber(m_data, m_size, &m_pos, false);
            if (!literal)
                return std::nullopt;
            return literalNode(*literal);
        }
        if (c == u'(') {
            ++m_pos;
            const auto inner = conditionalExpr();
            if (!inner || !accept(QLatin1StringView(")")))
                return std::nullopt;
            return inner;
        }
        if (acceptWord(QLatin1StringView("T")))
            return reference();
        if (acceptWord(QLatin1StringView("value"))) {
            Node node;
            node.kind = NodeKind::Sample;
            return add(node);
        }
        if (acceptWord(QLatin1StringView("True")))
            return literalNode(booleanValue(true));
        if (acceptWord(QLatin1StringView("False")))
            return literalNode(booleanValue(false));
        if (acceptWord(QLatin1StringView("ifelse")))
            return ifElse();
        for (quint8 i = 0; i < std::size(kBuiltins); ++i) {
            if (acceptWord(QLatin1StringView(kBuiltins[i])))
                return callBuiltin(i);
        }
        return std::nullopt;
    }

    qint32 literalNode(Value value)
    {
        Node node;
        node.kind = NodeKind::Literal;
        node.literal = value;
        return add(node);
    }

    std::optional<qint32> ifElse()
    {
        if (!accept(QLatin1StringView("(")))
            return std::nullopt;
        const auto condition = conditionalExpr();
        if (!condition || !accept(QLatin1StringView(",")))
            return std::nullopt;
        const auto whenTrue = conditionalExpr();
        if (!whenTrue || !accept(QLatin1StringView(",")))
            return std::nullopt;
        const auto whenFalse = conditionalExpr();
        if (!whenFalse || !accept(QLatin1StringView(")")))
            return std::nullopt;
        Node node;
        node.kind = NodeKind::Conditional;
        node.a = *condition;
        node.b = *whenTrue;
        node.c = *whenFalse;
        return add(node);
    }

    std::optional<qint32> reference()
    {
        QString name;
        QChar quote;
        qint64 start = 0;
        qint64 length = 0;
        if (!acceptReference(&name, &quote, &start, &length))
            return std::nullopt;
        Node node;
        node.kind = NodeKind::Reference;
        node.nameIndex = qint32(m_code->names.indexOf(name));
        if (node.nameIndex < 0) {
            node.nameIndex = qint32(m_code->names.size());
            m_code->names.append(name);
        }
        return add(node);
    }

    std::optional<qint32> callBuiltin(quint8 builtin)
    {
        if (!accept(QLatin1StringView("(")))
            return std::nullopt;
        QVarLengthArray<qint32, 4> arguments;
        if (!accept(QLatin1StringView(")"))) {
            do {
                const auto argument = conditionalExpr();
                if (!argument)
                    return std::nullopt;
                arguments.append(*argument);
            } while (accept(QLatin1StringView(",")));
            if (!accept(QLatin1StringView(")")))
                return std::nullopt;
        }
        if (!builtinTakes(QLatin1StringView(kBuiltins[builtin]), arguments.size()))
            return std::nullopt;
        Node node;
        node.kind = NodeKind::Builtin;
        node.builtin = builtin;
        node.listStart = qint32(m_code->lists.size());
        node.listCount = qint32(arguments.size());
        appendAll(&m_code->lists, arguments);
        return add(node);
    }

    ExpressionProgram::Code *m_code;
};

// Walks the tree in the order of the text. Its depth is bounded by the nesting limit times the
// number of precedence levels, so recursion is safe here.
// Lookup answers T['name'] given the name's position in the program's references.
template<typename Lookup>
class Evaluator {
public:
    Evaluator(const ExpressionProgram::Code &code, Value sample, const Lookup &lookup)
        : m_code(code), m_sample(sample), m_lookup(lookup)
    {
    }

    Value evaluate(qint32 index) const
    {
        const Node &node = m_code.nodes.at(index);
        switch (node.kind) {
        case NodeKind::Literal:
            return node.literal;
        case NodeKind::Sample:
            return m_sample;
        case NodeKind::Reference: {
            if (!m_lookup)
                return errorValue();
            const QVariant result = m_lookup(node.nameIndex);
            if (!result.isValid() || result.isNull())
                return absentValue();
            return fromVariant(result);
        }
        case NodeKind::Negate:
            return negate(evaluate(node.a));
        case NodeKind::Plus:
            return unaryPlus(evaluate(node.a));
        case NodeKind::Invert:
            return invert(evaluate(node.a));
        case NodeKind::Not:
            return logicalNot(evaluate(node.a));
        case NodeKind::Power: {
            const Value base = evaluate(node.a);
            return apply(Op::Power, base, evaluate(node.b));
        }
        case NodeKind::Arithmetic: {
            Value left = leafOrEvaluate(operand(node, 0));
            for (qint32 i = 1; i < node.listCount; ++i)
                left = apply(m_code.ops.at(node.opStart + i - 1), left, leafOrEvaluate(operand(node, i)));
            return left;
        }
        case NodeKind::And:
        case NodeKind::Or: {
            const bool threeValued = bool(m_lookup);
            Value left = evaluate(operand(node, 0));
            for (qint32 i = 1; i < node.listCount; ++i) {
                const Value right = evaluate(operand(node, i));
                left = node.kind == NodeKind::And ? logicalAnd(left, right, threeValued) : logicalOr(left, right, threeValued);
            }
            return left;
        }
        case NodeKind::Comparison: {
            Value previous = evaluate(operand(node, 0));
            std::optional<Value> decided;
            for (qint32 i = 1; i < node.listCount; ++i) {
                const Value next = evaluate(operand(node, i));
                compareLink(&decided, previous, m_code.comparisons.at(node.opStart + i - 1), next);
                previous = next;
            }
            return decided ? *decided : booleanValue(true);
        }
        case NodeKind::Conditional: {
            const Value condition = evaluate(node.a);
            if (hasNoValue(condition))
                return condition;
            return evaluate(truth(condition) ? node.b : node.c);
        }
        case NodeKind::Builtin: {
            QVarLengthArray<Value, 4> arguments;
            for (qint32 i = 0; i < node.listCount; ++i)
                arguments.append(evaluate(operand(node, i)));
            const auto result = applyBuiltin(QLatin1StringView(kBuiltins[node.builtin]), arguments.constData(), arguments.size());
            return result ? *result : errorValue();
        }
        }
        return errorValue();
    }

private:
    qint32 operand(const Node &node, qint32 i) const { return m_code.lists.at(node.listStart + i); }

    // Literals and the sample are most operands of a conversion formula; they need no call.
    Value leafOrEvaluate(qint32 index) const
    {
        const Node &node = m_code.nodes.at(index);
        if (node.kind == NodeKind::Literal)
            return node.literal;
        if (node.kind == NodeKind::Sample)
            return m_sample;
        return evaluate(index);
    }

    const ExpressionProgram::Code &m_code;
    Value m_sample;
    const Lookup &m_lookup;
};

// Has the meaning of an empty look-up, as Expression::evaluate gives it.
template<typename Lookup>
QVariant run(const ExpressionProgram::Code &code, const QVariant &value, const Lookup &lookup)
{
    const Value sample = fromVariant(value);
    if ((!lookup && sample.kind == Kind::Error) || code.root < 0)
        return {};
    return toVariant(Evaluator<Lookup>(code, sample, lookup).evaluate(code.root));
}

// A look-up by name seen as one by position.
struct NamedLookup {
    const ExpressionProgram::Code &code;
    const Expression::Lookup &lookup;
    explicit operator bool() const { return bool(lookup); }
    QVariant operator()(qint32 position) const { return lookup(code.names.at(position)); }
};

std::shared_ptr<const ExpressionProgram::Code> emptyCode()
{
    static const auto code = std::make_shared<const ExpressionProgram::Code>();
    return code;
}

} // namespace

ExpressionProgram::ExpressionProgram() : m_code(emptyCode()) {}

ExpressionProgram::ExpressionProgram(const QString &expression)
{
    auto code = std::make_shared<Code>();
    code->text = expression;
    ProgramBuilder builder(code.get());
    if (const auto root = builder.parseWhole()) {
        code->root = *root;
    } else {
        // Nothing of a refused text is kept but the text itself.
        code->nodes.clear();
        code->lists.clear();
        code->ops.clear();
        code->comparisons.clear();
        code->names.clear();
    }
    code->nodes.squeeze();
    code->lists.squeeze();
    m_code = std::move(code);
}

const QString &ExpressionProgram::text() const { return m_code->text; }

bool ExpressionProgram::parses() const { return m_code->root >= 0; }

QVariant ExpressionProgram::evaluate(const QVariant &value, const Expression::Lookup &lookup) const
{
    return run(*m_code, value, NamedLookup{*m_code, lookup});
}

QVariant ExpressionProgram::evaluate(const QVariant &value, const PositionLookup &lookup) const
{
    return run(*m_code, value, lookup);
}

const QStringList &ExpressionProgram::references() const { return m_code->names; }

} // namespace tmsl
