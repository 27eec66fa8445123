#include "core/expression/expression_program.h"
#include "core/expression/expression_value.h"

#include <QList>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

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

// The numeric form: a flat list of steps over a small stack of doubles. Conditions are doubles
// too (a comparison pushes 1 or 0; any double counts as true unless it is zero, a NaN as true).
enum class NumberCode : quint8 {
    Sample,          // push the sample
    Reference,       // push the point at target in the references
    Constant,        // push k
    Add, Subtract, Multiply, Divide,         // two operands from the stack
    AddK, SubtractK, MultiplyK, DivideK,     // the top with k on the right (DivideK: k is never zero)
    KSubtract, KDivide,                      // k on the left of the top
    Rare, RareK, KRare, // floor division, modulo or power (rareOp) on two operands, the top and k, k and the top
    Negate,
    Absolute,
    Min, Max,        // the chosen value so far and the next argument
    Clamp,           // value, low, high
    RoundDigits,     // round(top, n): roundMode with k the power of ten
    Compare,         // previous, next: 1 or 0 as the comparison (mask of orders) holds
    CompareChain,    // as Compare, but keeps next when it holds; else 0 and jump to target
    Not,
    JumpIfFalse,     // pops the condition
    JumpIfFalseKeep, // keeps the top and jumps when it is false; else pops it
    JumpIfTrueKeep,
    Jump,
    Fail,            // the evaluation has no double result
    End,
};

enum class RoundMode : quint8 { Zero, Negative, Keep, Positive };

struct NumberStep {
    NumberCode code = NumberCode::End;
    quint8 orders = 0;        // Compare: bit order + 1 set for each order (-1, 0, 1, 2) that holds
    Op rareOp = Op::Add;
    RoundMode roundMode = RoundMode::Keep;
    qint32 target = 0;        // jump target
    double k = 0.0;
};

// Numeric forms deeper than this are left to the tree: the stack lives on the caller's stack.
constexpr int kNumberStackSize = 32;

// The steps AddK to KDivide, in that order: an operation of the top with a constant.
enum class ConstantOp : quint8 { Add, Subtract, Multiply, Divide, SubtractFrom, DivideInto };
constexpr int kConstantOps = 6;

// Steps short enough to answer without the step loop, for the shapes conversions and conditions
// mostly have ("value / 10", "T['temp'] * 1.8 + 32", "T['temp'] > 25"): the operand (the sample,
// or one point) through at most two operations with a constant, or through at most one and then
// compared with a constant. It computes exactly what the steps compute.
using DirectForm = ExpressionProgram::Head::Direct;

} // namespace program_internal

using namespace program_internal;

struct ExpressionProgram::Code : ExpressionProgram::Head {
    QList<Node> nodes;
    QList<qint32> lists;
    QList<Op> ops;
    QList<expression_internal::Comparison> comparisons;
    QStringList names;
    qint32 root = -1; // -1: the text does not parse
    QList<NumberStep> numberSteps; // empty: not numeric
    QList<NumberStep> pointSteps;  // the same form over the points read as reals; empty: none
    QList<NumberStep> pointTruthSteps; // the form giving a truth value over those points; empty: none
};

// Inline, and used in this file only: every member reads the parsed form through it.
inline const ExpressionProgram::Code &ExpressionProgram::code() const { return static_cast<const Code &>(*m_code); }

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
        auto left = (this->*next)();
        if (!left)
            return std::nullopt;
        // Most operands stand alone: no list for them.
        if (!acceptWord(word))
            return left;
        QVarLengthArray<qint32, 4> operands;
        operands.append(*left);
        do {
            const auto right = (this->*next)();
            if (!right)
                return std::nullopt;
            operands.append(*right);
        } while (acceptWord(word));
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
        expression_internal::Comparison op;
        if (!acceptComparison(&op))
            return first;
        QVarLengthArray<qint32, 4> operands;
        operands.append(*first);
        QVarLengthArray<expression_internal::Comparison, 4> comparisons;
        do {
            const auto next = bitOr();
            if (!next)
                return std::nullopt;
            operands.append(*next);
            comparisons.append(op);
        } while (acceptComparison(&op));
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
        const auto matchOperator = [this, &operators]() -> const OpToken * {
            for (const OpToken &candidate : operators) {
                if (accept(candidate.token))
                    return &candidate;
            }
            return nullptr;
        };
        const OpToken *matched = matchOperator();
        // Most operands stand alone: no lists for them.
        if (!matched)
            return left;
        QVarLengthArray<qint32, 4> operands;
        operands.append(*left);
        QVarLengthArray<Op, 4> ops;
        do {
            const auto right = (this->*next)();
            if (!right)
                return std::nullopt;
            operands.append(*right);
            ops.append(matched->op);
            matched = matchOperator();
        } while (matched);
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

// The largest magnitude of an integral sample (an integer or a truth value) for which the text has
// the same value as for that sample given as a real: infinity for every one, below zero for none.
// apply computes an operator on reals alike for both as soon as it is a division or the other
// operand is never integral, so the sample may meet only those, or first the addition or
// subtraction of whole constants ("(value - 32) / 1.8"), which is exact in both while the sums stay
// within 2^53; used anywhere else (alone, negated, compared, as a condition or an argument) it could
// tell an integer from a real, and the text is refused. Nothing but the sample node reads the sample.
double integralSampleLimit(const ExpressionProgram::Code &code)
{
    constexpr double kNone = -1.0;
    if (code.root < 0)
        return kNone;
    // Every whole number up to here is a double; a real sample's sums then round nowhere either.
    constexpr qint64 kExact = qint64(1) << 53;
    enum class Form : quint8 {
        Sample,  // the sample itself: an integer for one, a real for the other
        Same,    // the same value for both
        Refused, // may differ
    };
    struct Shape {
        Form form = Form::Same;
        bool neverIntegral = false; // a Same value that is surely neither an integer nor a truth value
        qint64 reach = 0;           // Sample: the magnitudes of the whole constants added to it
        qint64 wholeLiteral = -1;   // an integer literal's magnitude, else below zero
    };
    qint64 largestReach = 0;
    const auto combine = [&largestReach](Op op, Shape left, Shape right) -> Shape {
        if (left.form == Form::Refused || right.form == Form::Refused)
            return {Form::Refused};
        const bool division = op == Op::Divide;
        if (left.form == Form::Sample || right.form == Form::Sample) {
            const Shape &sample = left.form == Form::Sample ? left : right;
            const Shape &other = left.form == Form::Sample ? right : left;
            if (division || (other.form == Form::Same && other.neverIntegral))
                return {Form::Same, true};
            if ((op == Op::Add || op == Op::Subtract) && other.form == Form::Same && other.wholeLiteral >= 0
                && other.wholeLiteral < kExact - sample.reach) {
                Shape sum{Form::Sample};
                sum.reach = sample.reach + other.wholeLiteral;
                largestReach = std::max(largestReach, sum.reach);
                return sum;
            }
            return {Form::Refused};
        }
        // Integral only when both are: apply passes on an operand without a value, and reals win.
        return {Form::Same, division || left.neverIntegral || right.neverIntegral};
    };
    QVarLengthArray<Shape, 32> shapes(code.nodes.size());
    // Children are stored before their parents.
    for (qsizetype i = 0; i < code.nodes.size(); ++i) {
        const Node &node = code.nodes.at(i);
        const auto operandAt = [&](qint32 j) { return shapes[code.lists.at(node.listStart + j)]; };
        Shape shape;
        switch (node.kind) {
        case NodeKind::Literal:
            shape.neverIntegral = !isIntegral(node.literal);
            if (node.literal.kind == Kind::Integer && node.literal.integer > -kExact && node.literal.integer < kExact)
                shape.wholeLiteral = qAbs(node.literal.integer);
            break;
        case NodeKind::Sample:
            shape.form = Form::Sample;
            break;
        case NodeKind::Reference:
            break;
        case NodeKind::Negate:
        case NodeKind::Plus:
            // Both turn an integral value into an integer and keep any other kind.
            shape = shapes[node.a];
            if (shape.form == Form::Sample)
                shape.form = Form::Refused;
            break;
        case NodeKind::Power:
            shape = combine(Op::Power, shapes[node.a], shapes[node.b]);
            break;
        case NodeKind::Arithmetic:
            shape = operandAt(0);
            for (qint32 j = 1; j < node.listCount; ++j)
                shape = combine(code.ops.at(node.opStart + j - 1), shape, operandAt(j));
            break;
        default:
            for (const qint32 child : {node.a, node.b, node.c}) {
                if (child >= 0 && shapes[child].form != Form::Same)
                    shape.form = Form::Refused;
            }
            for (qint32 j = 0; j < node.listCount; ++j) {
                if (operandAt(j).form != Form::Same)
                    shape.form = Form::Refused;
            }
            break;
        }
        shapes[i] = shape;
    }
    if (shapes[code.root].form != Form::Same)
        return kNone;
    return largestReach == 0 ? std::numeric_limits<double>::infinity() : double(kExact - largestReach);
}

// Compiles a parsed program that reads no point into the numeric form. The sample is a real, so
// every operator with it gives a real or an error; the form refuses (nullopt) every node whose
// result could be of another kind, except at the top, where a branch that never gives a real
// becomes Fail. An error anywhere the form evaluates makes the result an error: the operators that
// swallow one ("and", "or", a decided comparison chain) are compiled to jump over the operands
// whose values they ignore, which, reading no point, have no effect either.
//
// The same form serves a text that reads points and not the sample, for points that all hold
// reals: each reference then is a real as the sample is, and is pushed as one from the caller's
// operands. Skipping an operand skips its look-up, which for such a caller has no effect either.
class NumberCompiler {
public:
    // What the form's operands are: the sample, or the points the text reads.
    enum class Reads { Sample, Points };
    // What the form answers: a real, or the truth value of a text such as a comparison (its
    // result 0 or 1), each where the evaluation gives one of that kind, Fail elsewhere.
    enum class Gives { Real, Truth };

    explicit NumberCompiler(const ExpressionProgram::Code &code, Reads reads = Reads::Sample,
                            Gives gives = Gives::Real)
        : m_code(code), m_reads(reads), m_gives(gives), m_dependsOnSample(code.nodes.size(), false)
    {
        const NodeKind operandKind = reads == Reads::Sample ? NodeKind::Sample : NodeKind::Reference;
        // Children are stored before their parents.
        for (qsizetype i = 0; i < code.nodes.size(); ++i) {
            const Node &node = code.nodes.at(i);
            bool depends = node.kind == operandKind;
            for (const qint32 child : {node.a, node.b, node.c})
                depends = depends || (child >= 0 && m_dependsOnSample[child]);
            for (qint32 j = 0; j < node.listCount; ++j)
                depends = depends || m_dependsOnSample[code.lists.at(node.listStart + j)];
            m_dependsOnSample[i] = depends;
        }
    }

    QList<NumberStep> compile()
    {
        if (m_code.root < 0)
            return {};
        if (m_reads == Reads::Sample && !m_code.names.isEmpty())
            return {};
        if (m_reads == Reads::Points) {
            // A text reading the sample as well is left to the full evaluation.
            if (m_code.names.isEmpty())
                return {};
            for (const Node &node : m_code.nodes) {
                if (node.kind == NodeKind::Sample)
                    return {};
            }
        }
        if (!root(m_code.root))
            return {};
        add({NumberCode::End});
        if (m_maxDepth > kNumberStackSize)
            return {};
        return m_steps;
    }

private:
    enum class Type { Constant, Real, Bool, Truth };
    struct Operand {
        Type type = Type::Real;
        Value constant;
    };
    // What a node's value is used for.
    enum class Use { Value, Condition };

    void add(NumberStep step) { m_steps.append(step); }
    void push(int count = 1)
    {
        m_depth += count;
        m_maxDepth = std::max(m_maxDepth, m_depth);
    }
    void addConstant(double k)
    {
        NumberStep step{NumberCode::Constant};
        step.k = k;
        add(step);
        push();
    }
    qint32 addJump(NumberCode code)
    {
        add({code});
        return qint32(m_steps.size() - 1);
    }
    void land(qint32 jump) { m_steps[jump].target = qint32(m_steps.size()); }

    // The value of a subtree that does not read the sample; none when "and" or "or" in it would
    // give different values with a look-up and without.
    std::optional<Value> fold(qint32 index) const
    {
        const ExpressionProgram::PositionLookup none;
        const ExpressionProgram::PositionLookup some = [](qsizetype) { return QVariant(); };
        const Value twoValued = Evaluator<ExpressionProgram::PositionLookup>(m_code, errorValue(), none).evaluate(index);
        const Value threeValued = Evaluator<ExpressionProgram::PositionLookup>(m_code, errorValue(), some).evaluate(index);
        if (twoValued.kind != threeValued.kind || twoValued.integer != threeValued.integer
            || std::memcmp(&twoValued.real, &threeValued.real, sizeof(double)) != 0)
            return std::nullopt;
        return twoValued;
    }

    static bool isIntegralConstant(const Operand &o) { return o.type == Type::Constant && isIntegral(o.constant); }

    // A constant as a comparison sees it: integers only where the double is exact.
    static std::optional<double> comparable(const Value &v)
    {
        if (v.kind == Kind::Real)
            return v.real;
        const double converted = double(v.integer);
        if (converted >= kTwoTo63 || converted < -kTwoTo63 || qint64(converted) != v.integer)
            return std::nullopt;
        return converted;
    }

    // Pushes a constant operand where a real or a bool stands; false for an integer.
    bool emitValue(Operand *o)
    {
        if (o->type != Type::Constant)
            return true;
        if (o->constant.kind == Kind::Real) {
            addConstant(o->constant.real);
            o->type = Type::Real;
            return true;
        }
        if (o->constant.kind == Kind::Boolean) {
            addConstant(double(o->constant.integer));
            o->type = Type::Bool;
            return true;
        }
        return false;
    }

    void emitFail()
    {
        add({NumberCode::Fail});
        push();
    }

    // A condition is always on the stack after this; a value may come back as a constant not yet
    // pushed (a text such as (1 if True else value) + 2 reads the sample but is one).
    std::optional<Operand> compile(qint32 index, Use use)
    {
        const auto result = compileNode(index, use);
        if (!result || use == Use::Value || result->type != Type::Constant)
            return result;
        addConstant(truth(result->constant) ? 1.0 : 0.0);
        return Operand{Type::Bool, {}};
    }

    std::optional<Operand> compileNode(qint32 index, Use use)
    {
        if (!m_dependsOnSample[index]) {
            const auto value = fold(index);
            if (!value)
                return std::nullopt;
            if (value->kind == Kind::Error) {
                emitFail();
                return Operand{Type::Real, {}};
            }
            if (use == Use::Condition) {
                addConstant(truth(*value) ? 1.0 : 0.0);
                return Operand{Type::Bool, {}};
            }
            return Operand{Type::Constant, *value};
        }
        const Node &node = m_code.nodes.at(index);
        switch (node.kind) {
        case NodeKind::Sample:
            add({NumberCode::Sample});
            push();
            return Operand{Type::Real, {}};
        case NodeKind::Reference: {
            if (m_reads != Reads::Points)
                return std::nullopt;
            NumberStep step{NumberCode::Reference};
            step.target = node.nameIndex;
            add(step);
            push();
            return Operand{Type::Real, {}};
        }
        case NodeKind::Negate:
        case NodeKind::Plus: {
            const auto operand = compile(node.a, Use::Value);
            if (!operand || operand->type != Type::Real)
                return std::nullopt;
            if (node.kind == NodeKind::Negate)
                add({NumberCode::Negate});
            return operand;
        }
        case NodeKind::Not: {
            if (!compile(node.a, Use::Condition))
                return std::nullopt;
            add({NumberCode::Not});
            return Operand{Type::Bool, {}};
        }
        case NodeKind::Power:
            return arithmetic(Op::Power, node.a, node.b);
        case NodeKind::Arithmetic: {
            auto left = compile(operand(node, 0), Use::Value);
            for (qint32 i = 1; left && i < node.listCount; ++i)
                left = combine(m_code.ops.at(node.opStart + i - 1), *left, operand(node, i));
            return left;
        }
        case NodeKind::And:
        case NodeKind::Or:
            return use == Use::Condition ? logical(node) : std::nullopt;
        case NodeKind::Comparison:
            return comparison(node);
        case NodeKind::Conditional:
            return conditional(node, use);
        case NodeKind::Builtin:
            return builtin(node);
        case NodeKind::Literal:
        case NodeKind::Invert:
            break;
        }
        return std::nullopt;
    }

    qint32 operand(const Node &node, qint32 i) const { return m_code.lists.at(node.listStart + i); }

    std::optional<Operand> arithmetic(Op op, qint32 leftIndex, qint32 rightIndex)
    {
        const auto left = compile(leftIndex, Use::Value);
        return left ? combine(op, *left, rightIndex) : std::nullopt;
    }

    // left op right, left compiled already (a constant is not on the stack yet).
    std::optional<Operand> combine(Op op, const Operand &left, qint32 rightIndex)
    {
        const auto right = compile(rightIndex, Use::Value);
        if (!right)
            return std::nullopt;
        const bool leftConstant = left.type == Type::Constant;
        const bool rightConstant = right->type == Type::Constant;
        if (leftConstant && rightConstant) {
            const Value result = apply(op, left.constant, right->constant);
            if (result.kind != Kind::Error)
                return Operand{Type::Constant, result};
            emitFail();
            return Operand{Type::Real, {}};
        }
        if (op == Op::BitAnd || op == Op::BitOr || op == Op::BitXor || op == Op::ShiftLeft || op == Op::ShiftRight) {
            // Bitwise operators and shifts take integers only: with a real they are an error.
            const auto real = [](const Operand &o) {
                return o.type == Type::Real || (o.type == Type::Constant && o.constant.kind == Kind::Real);
            };
            if (!real(left) && !real(*right))
                return std::nullopt;
            add({NumberCode::Fail});
            if (!leftConstant && !rightConstant)
                --m_depth;
            return Operand{Type::Real, {}};
        }
        if (left.type == Type::Truth || right->type == Type::Truth)
            return std::nullopt;
        const auto integral = [](const Operand &o) { return o.type == Type::Bool || isIntegralConstant(o); };
        if (op != Op::Divide && integral(left) && integral(*right))
            return std::nullopt;
        const bool rare = op == Op::FloorDivide || op == Op::Modulo || op == Op::Power;
        NumberStep step;
        step.rareOp = op;
        if (leftConstant) {
            step.k = asReal(left.constant);
            step.code = rare ? NumberCode::KRare
                        : op == Op::Add ? NumberCode::AddK
                        : op == Op::Multiply ? NumberCode::MultiplyK
                        : op == Op::Subtract ? NumberCode::KSubtract
                                             : NumberCode::KDivide;
        } else if (rightConstant) {
            step.k = asReal(right->constant);
            step.code = rare ? NumberCode::RareK
                        : op == Op::Add ? NumberCode::AddK
                        : op == Op::Multiply ? NumberCode::MultiplyK
                        : op == Op::Subtract ? NumberCode::SubtractK
                        : step.k == 0.0 ? NumberCode::Fail
                                        : NumberCode::DivideK;
        } else {
            step.code = rare ? NumberCode::Rare
                        : op == Op::Add ? NumberCode::Add
                        : op == Op::Multiply ? NumberCode::Multiply
                        : op == Op::Subtract ? NumberCode::Subtract
                                             : NumberCode::Divide;
            --m_depth;
        }
        add(step);
        return Operand{Type::Real, {}};
    }

    std::optional<Operand> logical(const Node &node)
    {
        QVarLengthArray<qint32, 4> jumps;
        if (!compile(operand(node, 0), Use::Condition))
            return std::nullopt;
        for (qint32 i = 1; i < node.listCount; ++i) {
            jumps.append(addJump(node.kind == NodeKind::And ? NumberCode::JumpIfFalseKeep : NumberCode::JumpIfTrueKeep));
            --m_depth;
            if (!compile(operand(node, i), Use::Condition))
                return std::nullopt;
        }
        for (const qint32 jump : jumps)
            land(jump);
        return Operand{Type::Truth, {}};
    }

    // Pushes an operand of a comparison; a constant as the comparison would see it.
    bool compared(qint32 index)
    {
        const auto o = compile(index, Use::Value);
        if (!o || o->type == Type::Truth)
            return false;
        if (o->type != Type::Constant)
            return true;
        const auto number = comparable(o->constant);
        if (!number)
            return false;
        addConstant(*number);
        return true;
    }

    std::optional<Operand> comparison(const Node &node)
    {
        QVarLengthArray<qint32, 4> jumps;
        if (!compared(operand(node, 0)))
            return std::nullopt;
        for (qint32 i = 1; i < node.listCount; ++i) {
            if (!compared(operand(node, i)))
                return std::nullopt;
            NumberStep step{i + 1 < node.listCount ? NumberCode::CompareChain : NumberCode::Compare};
            const Comparison op = m_code.comparisons.at(node.opStart + i - 1);
            for (int order = -1; order <= 2; ++order) {
                if (holds(op, order))
                    step.orders |= quint8(1u << (order + 1));
            }
            add(step);
            --m_depth;
            if (step.code == NumberCode::CompareChain)
                jumps.append(qint32(m_steps.size() - 1));
        }
        for (const qint32 jump : jumps)
            land(jump);
        return Operand{Type::Bool, {}};
    }

    // The condition of a conditional: known when it does not read the sample (true, false or an
    // error), else decided at run time by the code just added, or refused by the numeric form.
    enum class Decision { False, True, AtRun, Error, Refused };
    Decision decide(qint32 condition)
    {
        if (m_dependsOnSample[condition])
            return compile(condition, Use::Condition) ? Decision::AtRun : Decision::Refused;
        const auto value = fold(condition);
        if (!value)
            return Decision::Refused;
        if (value->kind == Kind::Error)
            return Decision::Error;
        return truth(*value) ? Decision::True : Decision::False;
    }

    std::optional<Operand> conditional(const Node &node, Use use)
    {
        switch (decide(node.a)) {
        case Decision::Refused:
            return std::nullopt;
        case Decision::Error:
            emitFail();
            return Operand{Type::Real, {}};
        case Decision::True:
            return compile(node.b, use);
        case Decision::False:
            return compile(node.c, use);
        case Decision::AtRun:
            break;
        }
        const qint32 toElse = addJump(NumberCode::JumpIfFalse);
        --m_depth;
        const int depth = m_depth;
        auto whenTrue = compile(node.b, use);
        if (!whenTrue || !emitValue(&*whenTrue))
            return std::nullopt;
        const qint32 toEnd = addJump(NumberCode::Jump);
        land(toElse);
        m_depth = depth;
        auto whenFalse = compile(node.c, use);
        if (!whenFalse || !emitValue(&*whenFalse))
            return std::nullopt;
        land(toEnd);
        if (use == Use::Condition)
            return Operand{Type::Truth, {}};
        if (whenTrue->type != whenFalse->type)
            return std::nullopt;
        return whenTrue;
    }

    // Pushes an argument that must be a real.
    bool realArgument(qint32 index)
    {
        auto o = compile(index, Use::Value);
        if (!o)
            return false;
        if (o->type == Type::Constant) {
            if (o->constant.kind != Kind::Real)
                return false;
            addConstant(o->constant.real);
            return true;
        }
        return o->type == Type::Real;
    }

    std::optional<Operand> builtin(const Node &node)
    {
        const QLatin1StringView name(kBuiltins[node.builtin]);
        if (name == QLatin1StringView("abs")) {
            if (!realArgument(operand(node, 0)))
                return std::nullopt;
            add({NumberCode::Absolute});
        } else if (name == QLatin1StringView("min") || name == QLatin1StringView("max")) {
            for (qint32 i = 0; i < node.listCount; ++i) {
                if (!realArgument(operand(node, i)))
                    return std::nullopt;
                if (i > 0) {
                    add({name == QLatin1StringView("min") ? NumberCode::Min : NumberCode::Max});
                    --m_depth;
                }
            }
        } else if (name == QLatin1StringView("clamp")) {
            for (qint32 i = 0; i < 3; ++i) {
                if (!realArgument(operand(node, i)))
                    return std::nullopt;
            }
            add({NumberCode::Clamp});
            m_depth -= 2;
        } else {
            // round with one argument gives an integer; digits must be a known integer.
            if (node.listCount != 2 || m_dependsOnSample[operand(node, 1)])
                return std::nullopt;
            const auto digits = fold(operand(node, 1));
            if (!digits || !isIntegral(*digits))
                return std::nullopt;
            const auto x = compile(operand(node, 0), Use::Value);
            if (!x || x->type != Type::Real)
                return std::nullopt;
            const qint64 n = digits->integer;
            NumberStep step{NumberCode::RoundDigits};
            if (n < -300) {
                step.roundMode = RoundMode::Zero;
            } else if (n < 0) {
                step.roundMode = RoundMode::Negative;
                step.k = std::pow(10.0, double(-n));
            } else if (n > 300) {
                step.roundMode = RoundMode::Keep;
            } else {
                step.roundMode = RoundMode::Positive;
                step.k = std::pow(10.0, double(n));
            }
            add(step);
        }
        return Operand{Type::Real, {}};
    }

    // The whole text, or a branch whose value is the result: a branch that never gives a real
    // (a constant integer or bool, a comparison) becomes Fail.
    bool root(qint32 index)
    {
        const Node &node = m_code.nodes.at(index);
        if (!m_dependsOnSample[index]) {
            const auto value = fold(index);
            if (!value)
                return false;
            if (m_gives == Gives::Real && value->kind == Kind::Real)
                addConstant(value->real);
            else if (m_gives == Gives::Truth && value->kind == Kind::Boolean)
                addConstant(value->integer != 0 ? 1.0 : 0.0);
            else
                emitFail();
            return true;
        }
        if (node.kind == NodeKind::Conditional) {
            switch (decide(node.a)) {
            case Decision::Refused:
                return false;
            case Decision::Error:
                emitFail();
                return true;
            case Decision::True:
                return root(node.b);
            case Decision::False:
                return root(node.c);
            case Decision::AtRun:
                break;
            }
            const qint32 toElse = addJump(NumberCode::JumpIfFalse);
            --m_depth;
            const int depth = m_depth;
            if (!root(node.b))
                return false;
            const qint32 toEnd = addJump(NumberCode::Jump);
            land(toElse);
            m_depth = depth;
            if (!root(node.c))
                return false;
            land(toEnd);
            return true;
        }
        const qsizetype mark = m_steps.size();
        const int depth = m_depth;
        const auto result = compile(index, Use::Value);
        if (!result || result->type == Type::Truth)
            return false;
        if (result->type == Type::Constant) {
            if (m_gives == Gives::Real && result->constant.kind == Kind::Real)
                addConstant(result->constant.real);
            else if (m_gives == Gives::Truth && result->constant.kind == Kind::Boolean)
                addConstant(result->constant.integer != 0 ? 1.0 : 0.0);
            else
                emitFail();
        } else if (result->type != (m_gives == Gives::Real ? Type::Real : Type::Bool)) {
            m_steps.resize(mark);
            m_depth = depth;
            emitFail();
        }
        return true;
    }

    const ExpressionProgram::Code &m_code;
    Reads m_reads;
    Gives m_gives;
    std::vector<bool> m_dependsOnSample; // on the form's operands
    QList<NumberStep> m_steps;
    int m_depth = 0;
    int m_maxDepth = 0;
};

// -1, 0 or 1 as x is below, equal to or above y, 2 when unordered: the order compare gives two reals.
inline int numberOrder(double x, double y)
{
    if (x < y)
        return -1;
    if (x > y)
        return 1;
    return x == y ? 0 : 2;
}

// The top of the stack stays in a register (top); the values under it live in an array on the
// caller's stack, above a spare bottom slot that popping the last value reads. A text that starts
// with the sample starts after its step, with the sample on top.
// points holds the operands of a form over points, by position in the references; null for one
// over the sample.
inline bool runNumber(const NumberStep *steps, double sample, const double *points, double *result)
{
    double stack[kNumberStackSize + 1];
    stack[0] = 0.0;
    double *below = stack; // the value under the top
    double top = sample;
    const NumberStep *step = steps->code == NumberCode::Sample ? steps + 1 : steps;
    for (;; ++step) {
        switch (step->code) {
        case NumberCode::Sample: *++below = top; top = sample; break;
        case NumberCode::Reference: *++below = top; top = points[step->target]; break;
        case NumberCode::Constant: *++below = top; top = step->k; break;
        case NumberCode::Add: top = *below-- + top; break;
        case NumberCode::Subtract: top = *below-- - top; break;
        case NumberCode::Multiply: top = *below-- * top; break;
        case NumberCode::Divide:
            if (top == 0.0)
                return false;
            top = *below-- / top;
            break;
        case NumberCode::AddK: top = top + step->k; break;
        case NumberCode::SubtractK: top = top - step->k; break;
        case NumberCode::MultiplyK: top = top * step->k; break;
        case NumberCode::DivideK: top = top / step->k; break;
        case NumberCode::KSubtract: top = step->k - top; break;
        case NumberCode::KDivide:
            if (top == 0.0)
                return false;
            top = step->k / top;
            break;
        case NumberCode::Rare:
        case NumberCode::RareK:
        case NumberCode::KRare: {
            double x = top;
            double y = step->k;
            if (step->code == NumberCode::Rare) {
                x = *below--;
                y = top;
            } else if (step->code == NumberCode::KRare) {
                x = step->k;
                y = top;
            }
            const Value value = applyRealRare(step->rareOp, x, y);
            if (value.kind != Kind::Real)
                return false;
            top = value.real;
            break;
        }
        case NumberCode::Negate: top = -top; break;
        case NumberCode::Absolute: top = std::fabs(top); break;
        case NumberCode::Min: {
            const double chosen = *below--;
            if (!(top < chosen))
                top = chosen;
            break;
        }
        case NumberCode::Max: {
            const double chosen = *below--;
            if (numberOrder(top, chosen) < 1)
                top = chosen;
            break;
        }
        case NumberCode::Clamp: {
            const double high = top;
            const double low = *below--;
            const double x = *below--;
            if (numberOrder(low, high) >= 1)
                return false;
            if (x < low)
                top = low;
            else if (x <= high)
                top = x;
            break;
        }
        case NumberCode::RoundDigits:
            if (!std::isfinite(top))
                return false;
            switch (step->roundMode) {
            case RoundMode::Zero: top = 0.0; break;
            case RoundMode::Negative: top = std::round(top / step->k) * step->k; break;
            case RoundMode::Keep: break;
            case RoundMode::Positive: {
                const double scaled = top * step->k;
                if (std::isfinite(scaled))
                    top = std::round(scaled) / step->k;
                break;
            }
            }
            break;
        case NumberCode::Compare:
        case NumberCode::CompareChain: {
            const double previous = *below--;
            const bool holdsNow = (step->orders >> (numberOrder(previous, top) + 1)) & 1u;
            if (step->code == NumberCode::Compare) {
                top = holdsNow ? 1.0 : 0.0;
            } else if (!holdsNow) {
                top = 0.0;
                step = steps + step->target - 1;
            }
            break;
        }
        case NumberCode::Not: top = top != 0.0 ? 0.0 : 1.0; break;
        case NumberCode::JumpIfFalse: {
            const bool holdsNow = top != 0.0;
            top = *below--;
            if (!holdsNow)
                step = steps + step->target - 1;
            break;
        }
        case NumberCode::JumpIfFalseKeep:
            if (!(top != 0.0))
                step = steps + step->target - 1;
            else
                top = *below--;
            break;
        case NumberCode::JumpIfTrueKeep:
            if (top != 0.0)
                step = steps + step->target - 1;
            else
                top = *below--;
            break;
        case NumberCode::Jump: step = steps + step->target - 1; break;
        case NumberCode::Fail: return false;
        case NumberCode::End:
            if (!std::isfinite(top))
                return false;
            *result = top;
            return true;
        }
    }
}

// Each operation rounds on its own, as in the step loop: where the target fuses a product with
// the sum after it, the product is made to leave its register first.
inline double rounded(double x)
{
#if defined(__FP_FAST_FMA)
    volatile double held = x;
    return held;
#else
    return x;
#endif
}

// One step from AddK to KDivide on x; false where the step fails.
template<ConstantOp op>
inline bool applyConstant(double &x, double k)
{
    if constexpr (op == ConstantOp::Add)
        x = rounded(x + k);
    else if constexpr (op == ConstantOp::Subtract)
        x = rounded(x - k);
    else if constexpr (op == ConstantOp::Multiply)
        x = rounded(x * k);
    else if constexpr (op == ConstantOp::Divide)
        x = rounded(x / k);
    else if constexpr (op == ConstantOp::SubtractFrom)
        x = rounded(k - x);
    else {
        if (x == 0.0)
            return false;
        x = rounded(k / x);
    }
    return true;
}

// The operations in order, each with its constant.
template<ConstantOp... ops>
inline bool applyConstants(double &x, const double *k)
{
    [[maybe_unused]] int at = 0;
    return (applyConstant<ops>(x, k[at++]) && ...);
}

// The operand through the operations, then End.
template<ConstantOp... ops>
bool runDirectChain(const DirectForm &form, double x, double *result)
{
    if (!applyConstants<ops...>(x, form.k) || !std::isfinite(x))
        return false;
    *result = x;
    return true;
}

// The operand through the operations, compared with the constant (on the left when constantFirst),
// then End, which a comparison's 1 or 0 always passes.
template<bool constantFirst, ConstantOp... ops>
bool runDirectComparison(const DirectForm &form, double x, double *result)
{
    if (!applyConstants<ops...>(x, form.k))
        return false;
    const int order = constantFirst ? numberOrder(form.compared, x) : numberOrder(x, form.compared);
    *result = (form.orders >> (order + 1)) & 1u ? 1.0 : 0.0;
    return true;
}

template<std::size_t... i>
constexpr std::array<DirectForm::Run, sizeof...(i)> oneOpChains(std::index_sequence<i...>)
{
    return {&runDirectChain<ConstantOp(i)>...};
}

template<std::size_t... i>
constexpr std::array<DirectForm::Run, sizeof...(i)> twoOpChains(std::index_sequence<i...>)
{
    return {&runDirectChain<ConstantOp(i / kConstantOps), ConstantOp(i % kConstantOps)>...};
}

template<bool constantFirst, std::size_t... i>
constexpr std::array<DirectForm::Run, sizeof...(i)> oneOpComparisons(std::index_sequence<i...>)
{
    return {&runDirectComparison<constantFirst, ConstantOp(i)>...};
}

std::optional<ConstantOp> constantOpOf(NumberCode code)
{
    switch (code) {
    case NumberCode::AddK: return ConstantOp::Add;
    case NumberCode::SubtractK: return ConstantOp::Subtract;
    case NumberCode::MultiplyK: return ConstantOp::Multiply;
    case NumberCode::DivideK: return ConstantOp::Divide;
    case NumberCode::KSubtract: return ConstantOp::SubtractFrom;
    case NumberCode::KDivide: return ConstantOp::DivideInto;
    default: return std::nullopt;
    }
}

// The direct form of steps whose operand step is operandCode (Sample or Reference); a form without
// run where the steps are of another shape.
DirectForm directForm(const QList<NumberStep> &steps, NumberCode operandCode)
{
    const auto codeAt = [&](qsizetype at) { return at < steps.size() ? steps.at(at).code : NumberCode::Fail; };
    DirectForm form;
    qsizetype at = 0;
    // Constant, operand, ...: the constant waits below for a comparison.
    const bool constantFirst = codeAt(0) == NumberCode::Constant && codeAt(1) == operandCode;
    if (constantFirst)
        form.compared = steps.at(at++).k;
    if (codeAt(at) != operandCode)
        return {};
    form.operand = operandCode == NumberCode::Reference ? steps.at(at).target : 0;
    ++at;
    QVarLengthArray<ConstantOp, 2> ops;
    while (ops.size() < 2) {
        const auto op = constantOpOf(codeAt(at));
        if (!op)
            break;
        form.k[ops.size()] = steps.at(at++).k;
        ops.append(*op);
    }
    bool compares = false;
    if (!constantFirst && codeAt(at) == NumberCode::Constant && codeAt(at + 1) == NumberCode::Compare) {
        form.compared = steps.at(at++).k;
        compares = true;
    } else if (constantFirst) {
        if (codeAt(at) != NumberCode::Compare)
            return {};
        compares = true;
    }
    if (compares)
        form.orders = steps.at(at++).orders;
    if (codeAt(at) != NumberCode::End || at + 1 != steps.size())
        return {};

    static constexpr auto chains1 = oneOpChains(std::make_index_sequence<kConstantOps>());
    static constexpr auto chains2 = twoOpChains(std::make_index_sequence<kConstantOps * kConstantOps>());
    static constexpr auto comparedAfter = oneOpComparisons<false>(std::make_index_sequence<kConstantOps>());
    static constexpr auto comparedBefore = oneOpComparisons<true>(std::make_index_sequence<kConstantOps>());
    const auto index = [](ConstantOp op) { return std::size_t(op); };
    if (compares && ops.size() == 0)
        form.run = constantFirst ? &runDirectComparison<true> : &runDirectComparison<false>;
    else if (compares && ops.size() == 1)
        form.run = (constantFirst ? comparedBefore : comparedAfter)[index(ops[0])];
    else if (ops.size() == 0)
        form.run = &runDirectChain<>;
    else if (ops.size() == 1)
        form.run = chains1[index(ops[0])];
    else if (!compares)
        form.run = chains2[index(ops[0]) * kConstantOps + index(ops[1])];
    return form.run ? form : DirectForm{};
}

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
    code->numberSteps = NumberCompiler(*code).compile();
    code->pointSteps = NumberCompiler(*code, NumberCompiler::Reads::Points).compile();
    code->pointTruthSteps =
        NumberCompiler(*code, NumberCompiler::Reads::Points, NumberCompiler::Gives::Truth).compile();
    // A text of another kind compiles to a form that fails at once: none is kept, so that such a
    // text is told not to read points as truth values.
    if (!code->pointTruthSteps.isEmpty() && code->pointTruthSteps.constFirst().code == NumberCode::Fail)
        code->pointTruthSteps.clear();
    code->integralLimit = code->numberSteps.isEmpty() ? -1.0 : integralSampleLimit(*code);
    code->numberDirect = directForm(code->numberSteps, NumberCode::Sample);
    code->pointDirect = directForm(code->pointSteps, NumberCode::Reference);
    code->pointTruthDirect = directForm(code->pointTruthSteps, NumberCode::Reference);
    m_code = std::move(code);
}

bool ExpressionProgram::parses() const { return code().root >= 0; }

// A numeric text on a number sample is most conversions; the numeric form gives the same double
// without building values for the tree.
bool ExpressionProgram::evaluateSampleAsNumber(const QVariant &value, double *result) const
{
    if (code().numberSteps.isEmpty())
        return false;
    double number = 0.0;
    const int type = value.typeId();
    if (type == QMetaType::Double) {
        if (!evaluateNumber(*static_cast<const double *>(value.constData()), &number))
            return false;
    } else {
        const Value sample = type == QMetaType::LongLong
                                 ? integerValue(*static_cast<const qlonglong *>(value.constData()))
                                 : fromVariant(value);
        if (sample.kind == Kind::Real) {
            if (!evaluateNumber(sample.real, &number))
                return false;
        } else if (!isIntegral(sample) || !evaluateIntegralAsReal(double(sample.integer), &number)) {
            return false;
        }
    }
    *result = number;
    return true;
}

QVariant ExpressionProgram::evaluateFully(const QVariant &value, const Expression::Lookup &lookup) const
{
    double number = 0.0;
    if (evaluateSampleAsNumber(value, &number))
        return number;
    return run(code(), value, NamedLookup{code(), lookup});
}

QVariant ExpressionProgram::evaluateFully(const QVariant &value, const PositionLookup &lookup) const
{
    double number = 0.0;
    if (evaluateSampleAsNumber(value, &number))
        return number;
    return run(code(), value, lookup);
}

const QStringList &ExpressionProgram::references() const { return code().names; }

bool ExpressionProgram::isNumeric() const { return !code().numberSteps.isEmpty(); }

bool ExpressionProgram::evaluateNumberInSteps(double value, double *result) const
{
    const QList<NumberStep> &steps = code().numberSteps;
    return !steps.isEmpty() && runNumber(steps.constData(), value, nullptr, result);
}

bool ExpressionProgram::readsPointsAsNumbers() const { return !code().pointSteps.isEmpty(); }

bool ExpressionProgram::evaluatePointNumbersInSteps(const double *operands, double *result) const
{
    const QList<NumberStep> &steps = code().pointSteps;
    return !steps.isEmpty() && runNumber(steps.constData(), 0.0, operands, result);
}

bool ExpressionProgram::readsPointsAsTruth() const { return !code().pointTruthSteps.isEmpty(); }

bool ExpressionProgram::evaluatePointTruthInSteps(const double *operands, double *result) const
{
    const QList<NumberStep> &steps = code().pointTruthSteps;
    return !steps.isEmpty() && runNumber(steps.constData(), 0.0, operands, result);
}

} // namespace tmsl
