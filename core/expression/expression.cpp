/*
 * Evaluates an expression text by recursive descent, computing values while it reads, with no tree
 * in between. The parser walks the precedence levels from the conditional down to primary, sharing
 * one read position and nesting depth. When the text contains "if", evaluate first runs a
 * parse-only pass that records where the parts of each conditional lie; the second pass of the
 * same parser jumps to the condition and then to the part it selects. references, renameReference
 * and usesConditional run the parse-only pass alone and collect names, spans or conditionals from
 * it.
 */
#include "core/expression/expression.h"
#include "core/expression/expression_value.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <utility>

namespace tmsl {

namespace {

using namespace expression_internal;

// Offsets count from the start of the whole text: for T['ab'] at its beginning, start is 3 and
// length is 2.
struct ReferenceSpan {
    qint64 start = 0;  // just after the opening quote
    qint64 length = 0; // as written, escapes included
    QString name;      // escapes resolved
    QChar quote;
};

// Two kinds of failure are kept apart: nullopt is a syntax error and ends the parse, while an
// error Value is a failed computation that lets reading go on. The parser reads the caller's text
// in place, so that text must outlive it.
class ExpressionParser : private ExpressionScanner {
public:
    // Text positions of one conditional's parts. In "1 if value else 2" whenTrue is 0, condition
    // lies just after "if", whenFalse just after "else", and end is where reading stopped.
    struct Branches {
        qint64 condition = 0;
        qint64 whenTrue = 0;
        qint64 whenFalse = 0;
        qint64 end = 0;
    };

    ExpressionParser(const QString &text, Value sample, Expression::Lookup lookup)
        : ExpressionScanner(text.constData(), text.size()), m_text(text), m_sample(sample), m_lookup(std::move(lookup))
    {
    }

    // Optional outputs of the caller, filled while parsing; a null pointer skips that collection.
    QStringList *names = nullptr;
    bool *usesValue = nullptr;
    QList<ReferenceSpan> *spans = nullptr;

    void setParseOnly(bool parseOnly) { m_parseOnly = parseOnly; }
    bool hasBranches() const { return m_branches && !m_branches->isEmpty(); }

    // One conditional from the start of the text, with nothing but white space after it.
    std::optional<Value> parseWhole()
    {
        // Position and depth restart for the second pass, but the recorded branches stay, because
        // that pass depends on them.
        m_pos = 0;
        m_depth = 0;
        auto result = conditionalExpr();
        if (!result)
            return std::nullopt;
        skipSpace();
        if (m_pos != m_size)
            return std::nullopt;
        return result;
    }

private:
    // The map is created with the first conditional, so other texts allocate none. Keys do not
    // collide: a conditional nested in another's first part starts at least one character later,
    // after a parenthesis or a call.
    void record(qint64 key, Branches branches)
    {
        if (!m_branches)
            m_branches = std::make_unique<QHash<qint64, Branches>>();
        m_branches->insert(key, branches);
    }

    std::optional<Branches> recorded(qint64 key) const
    {
        if (!m_branches)
            return std::nullopt;
        const auto it = m_branches->constFind(key);
        if (it == m_branches->constEnd())
            return std::nullopt;
        return *it;
    }

    std::optional<Value> conditionalExpr()
    {
        const Nesting nesting(this);
        if (!nesting)
            return std::nullopt;
        skipSpace();
        // Taken after the white space, so both passes arrive at the same key.
        const qint64 start = m_pos;
        if (!m_parseOnly) {
            if (const auto branches = recorded(start)) {
                m_pos = branches->condition;
                const auto condition = orExpr();
                if (!condition)
                    return std::nullopt;
                std::optional<Value> result = condition;
                // A condition without a value becomes the result itself, and neither part is
                // evaluated.
                if (!hasNoValue(*condition)) {
                    if (truth(*condition)) {
                        m_pos = branches->whenTrue;
                        // The true part starts where the whole conditional starts, so this must be
                        // orExpr: conditionalExpr would find the same record again and recurse
                        // until the nesting limit.
                        result = orExpr();
                    } else {
                        m_pos = branches->whenFalse;
                        result = conditionalExpr();
                    }
                }
                // Whichever part ran, the caller goes on reading after the whole conditional.
                m_pos = branches->end;
                return result;
            }
        }
        const auto whenTrue = orExpr();
        if (!whenTrue)
            return std::nullopt;
        if (!acceptSeparateWord(QLatin1StringView("if")))
            return whenTrue;
        // The parse-only pass has recorded every conditional; evaluating one unrecorded would
        // evaluate both of its parts.
        if (!m_parseOnly)
            return std::nullopt;
        const qint64 conditionStart = m_pos;
        if (!orExpr())
            return std::nullopt;
        if (!acceptSeparateWord(QLatin1StringView("else")))
            return std::nullopt;
        const qint64 falseStart = m_pos;
        if (!conditionalExpr())
            return std::nullopt;
        // The error value is a placeholder; in the parse-only pass only success or failure of the
        // syntax matters.
        record(start, {conditionStart, start, falseStart, m_pos});
        return errorValue();
    }

    std::optional<Value> orExpr()
    {
        auto left = andExpr();
        if (!left)
            return std::nullopt;
        // No short circuit: the right operand is read and evaluated even when the left one
        // decides, because reading it is what moves the position past it. Its look-ups therefore
        // happen too.
        while (acceptWord(QLatin1StringView("or"))) {
            const auto right = andExpr();
            if (!right)
                return std::nullopt;
            left = logicalOr(*left, *right);
        }
        return left;
    }

    std::optional<Value> andExpr()
    {
        auto left = notExpr();
        if (!left)
            return std::nullopt;
        while (acceptWord(QLatin1StringView("and"))) {
            const auto right = notExpr();
            if (!right)
                return std::nullopt;
            left = logicalAnd(*left, *right);
        }
        return left;
    }

    // The presence of a look-up, not its answers, selects three-valued logic.
    Value logicalAnd(const Value &a, const Value &b) const { return expression_internal::logicalAnd(a, b, bool(m_lookup)); }
    Value logicalOr(const Value &a, const Value &b) const { return expression_internal::logicalOr(a, b, bool(m_lookup)); }


    // "not" binds looser than a comparison, so "not 1 == 2" negates the comparison. Each "not"
    // takes a nesting level, which bounds a long run of them.
    std::optional<Value> notExpr()
    {
        if (acceptWord(QLatin1StringView("not"))) {
            const Nesting nesting(this);
            if (!nesting)
                return std::nullopt;
            const auto operand = notExpr();
            if (!operand)
                return std::nullopt;
            return logicalNot(*operand);
        }
        const auto first = bitOr();
        if (!first)
            return std::nullopt;
        Value previous = *first;
        std::optional<Value> decided;
        bool chained = false;
        Comparison op;
        while (acceptComparison(&op)) {
            chained = true;
            const auto next = bitOr();
            if (!next)
                return std::nullopt;
            // Neighbours are compared pairwise and the middle operand is evaluated once: "1 <
            // value < 5" with 3 links 1 to 3, then 3 to 5. If decided is still empty after the
            // last link, the chain is true.
            compareLink(&decided, previous, op, *next);
            previous = *next;
        }
        if (!chained)
            return first;
        return decided ? *decided : booleanValue(true);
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
    // "//" before "/"; "**" never reaches here, the power in unary takes it first.
    static constexpr OpToken kProduct[] = {{QLatin1StringView("*"), Op::Multiply},
                                           {QLatin1StringView("//"), Op::FloorDivide},
                                           {QLatin1StringView("/"), Op::Divide},
                                           {QLatin1StringView("%"), Op::Modulo}};

    // Reads one precedence level: an operand from the next tighter level, then operator and
    // operand pairs folded from the left. "10 - 4 - 3" gives 6, then 3. An error value does not
    // stop the loop, so the rest of the syntax is still checked.
    template<std::size_t N>
    std::optional<Value> leftToRight(std::optional<Value> (ExpressionParser::*next)(), const OpToken (&operators)[N])
    {
        auto left = (this->*next)();
        if (!left)
            return std::nullopt;
        for (;;) {
            const OpToken *matched = nullptr;
            for (const OpToken &candidate : operators) {
                if (accept(candidate.token)) {
                    matched = &candidate;
                    break;
                }
            }
            if (!matched)
                return left;
            const auto right = (this->*next)();
            if (!right)
                return std::nullopt;
            left = apply(matched->op, *left, *right);
        }
    }

    // From here each level takes its operands from the next one, loosest first. Since shift reads
    // sums, "1 + 2 << 3" is 3 << 3, which is 24.
    std::optional<Value> bitOr() { return leftToRight(&ExpressionParser::bitXor, kBitOr); }
    std::optional<Value> bitXor() { return leftToRight(&ExpressionParser::bitAnd, kBitXor); }
    std::optional<Value> bitAnd() { return leftToRight(&ExpressionParser::shift, kBitAnd); }
    std::optional<Value> shift() { return leftToRight(&ExpressionParser::sum, kShift); }
    std::optional<Value> sum() { return leftToRight(&ExpressionParser::product, kSum); }
    std::optional<Value> product() { return leftToRight(&ExpressionParser::unary, kProduct); }

    // Signs and exponents recurse without parentheses, so they need their own nesting level to
    // stay under the limit.
    std::optional<Value> prefixOperand()
    {
        const Nesting nesting(this);
        if (!nesting)
            return std::nullopt;
        return unary();
    }

    // A power binds tighter than a sign on its left, so "-2 ** 2" is -4. The exponent is read by
    // unary again, which allows "2 ** -1" and groups to the right: "2 ** 3 ** 2" is 2 ** 9, or
    // 512.
    std::optional<Value> unary()
    {
        if (accept(QLatin1StringView("-"))) {
            const auto operand = prefixOperand();
            return operand ? std::optional<Value>(negate(*operand)) : std::nullopt;
        }
        if (accept(QLatin1StringView("+"))) {
            const auto operand = prefixOperand();
            if (!operand)
                return std::nullopt;
            return unaryPlus(*operand);
        }
        if (accept(QLatin1StringView("~"))) {
            const auto operand = prefixOperand();
            if (!operand)
                return std::nullopt;
            return invert(*operand);
        }
        const auto base = primary();
        if (!base)
            return std::nullopt;
        if (!accept(QLatin1StringView("**")))
            return base;
        const auto exponent = prefixOperand();
        if (!exponent)
            return std::nullopt;
        return apply(Op::Power, *base, *exponent);
    }

    // Kept small: every nesting level passes through it, the rarer primaries live in helpers.
    std::optional<Value> primary()
    {
        skipSpace();
        if (atEnd())
            return std::nullopt;
        const QChar c = m_data[m_pos];
        // A leading point starts a number only when a digit follows, as in ".5".
        if (isDecimal(c) || (c == u'.' && isDecimal(at(m_pos + 1))))
            return number();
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
            if (usesValue)
                *usesValue = true;
            return m_parseOnly ? errorValue() : m_sample;
        }
        if (acceptWord(QLatin1StringView("True")))
            return m_parseOnly ? errorValue() : booleanValue(true);
        if (acceptWord(QLatin1StringView("False")))
            return m_parseOnly ? errorValue() : booleanValue(false);
        if (acceptWord(QLatin1StringView("ifelse")))
            return ifElse();
        for (const char *name : {"abs", "min", "max", "round", "clamp"}) {
            if (acceptWord(QLatin1StringView(name)))
                return callBuiltin(QLatin1StringView(name));
        }
        return std::nullopt;
    }

    Q_NEVER_INLINE std::optional<Value> ifElse()
    {
        // The key is the position after the word, before the parenthesis. Evaluation works from
        // the recorded positions and does not read the parenthesis or commas again.
        const qint64 key = m_pos;
        if (!m_parseOnly) {
            const auto branches = recorded(key);
            if (!branches)
                return std::nullopt;
            m_pos = branches->condition;
            const auto condition = conditionalExpr();
            if (!condition)
                return std::nullopt;
            std::optional<Value> result = condition;
            if (!hasNoValue(*condition)) {
                m_pos = truth(*condition) ? branches->whenTrue : branches->whenFalse;
                result = conditionalExpr();
            }
            m_pos = branches->end;
            return result;
        }
        if (!accept(QLatin1StringView("(")))
            return std::nullopt;
        Branches branches;
        branches.condition = m_pos;
        if (!conditionalExpr() || !accept(QLatin1StringView(",")))
            return std::nullopt;
        branches.whenTrue = m_pos;
        if (!conditionalExpr() || !accept(QLatin1StringView(",")))
            return std::nullopt;
        branches.whenFalse = m_pos;
        if (!conditionalExpr() || !accept(QLatin1StringView(")")))
            return std::nullopt;
        branches.end = m_pos;
        record(key, branches);
        return errorValue();
    }

    // After the marker T: [ quoted name ].
    Q_NEVER_INLINE std::optional<Value> reference()
    {
        QString name;
        QChar quote;
        qint64 start = 0;
        qint64 length = 0;
        if (!acceptReference(&name, &quote, &start, &length))
            return std::nullopt;
        // A set beside the list keeps texts with many references linear.
        if (names && !m_namesSeen.contains(name)) {
            m_namesSeen.insert(name);
            names->append(name);
        }
        // Unlike names, spans keeps repeated references, since a rename has to rewrite each
        // occurrence.
        if (spans)
            spans->append({start, length, name, quote});
        // Returning before the look-up keeps the parse-only pass free of calls to it. Without a
        // look-up a reference is an error, not an absent value.
        if (m_parseOnly || !m_lookup)
            return errorValue();
        const QVariant result = m_lookup(name);
        if (!result.isValid() || result.isNull())
            return absentValue();
        return fromVariant(result);
    }

    // Arguments are all evaluated before the call. An empty list passes the syntax here;
    // applyBuiltin gets the count, and a nullopt from it fails the whole parse.
    Q_NEVER_INLINE std::optional<Value> callBuiltin(QLatin1StringView name)
    {
        if (!accept(QLatin1StringView("(")))
            return std::nullopt;
        QVarLengthArray<Value, 4> arguments;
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
        return applyBuiltin(name, arguments.constData(), arguments.size());
    }

    Q_NEVER_INLINE std::optional<Value> number() { return scanNumber(m_data, m_size, &m_pos, m_parseOnly); }

    const QString &m_text;
    Value m_sample;
    Expression::Lookup m_lookup;
    bool m_parseOnly = false;
    // Keyed by where a conditional starts, or for ifelse by the position after the word.
    std::unique_ptr<QHash<qint64, Branches>> m_branches;
    QSet<QString> m_namesSeen;
};

// A cheap filter that may say yes too often: it covers "ifelse" as well, and a name such as
// T['lift'] merely costs one extra pass.
bool mentionsIf(const QString &text) { return text.contains(QLatin1StringView("if")); }

} // namespace

QVariant Expression::evaluate(const QString &expression, const QVariant &value, const Lookup &lookup)
{
    const Value sample = fromVariant(value);
    if (!lookup && sample.kind == Kind::Error)
        return {};
    ExpressionParser parser(expression, sample, lookup);
    // Recording every conditional first lets the evaluation skip the parts it does not take.
    if (mentionsIf(expression)) {
        parser.setParseOnly(true);
        // A syntax error found here returns before any look-up. A text without "if" has no such
        // pass, so "T['a'] +" asks for a and then fails.
        if (!parser.parseWhole())
            return {};
        parser.setParseOnly(false);
    }
    const auto result = parser.parseWhole();
    return result ? toVariant(*result) : QVariant();
}

QStringList Expression::references(const QString &expression, bool *ok, bool *usesValue)
{
    QStringList names;
    // Cleared first, because the parser only ever sets it to true.
    if (usesValue)
        *usesValue = false;
    ExpressionParser parser(expression, errorValue(), {});
    parser.names = &names;
    parser.usesValue = usesValue;
    parser.setParseOnly(true);
    const bool parsed = parser.parseWhole().has_value();
    if (ok)
        *ok = parsed;
    return names;
}

QString Expression::renameReference(const QString &expression, const QString &oldName, const QString &newName)
{
    QList<ReferenceSpan> spans;
    ExpressionParser parser(expression, errorValue(), {});
    parser.spans = &spans;
    parser.setParseOnly(true);
    if (!parser.parseWhole())
        return expression;
    // Built front to back in one pass, which equals replacing the spans from the last to the
    // first but stays linear when a text repeats the name many times.
    QString renamed;
    qint64 copied = 0;
    for (const ReferenceSpan &span : std::as_const(spans)) {
        // Names are compared with escapes resolved, so another spelling of the same name matches
        // too.
        if (span.name != oldName)
            continue;
        QString written = newName;
        // Backslashes are doubled before the quote is escaped; the other order would double the
        // backslash just added. Between single quotes, it's is written as it\'s.
        written.replace(u'\\', QLatin1StringView("\\\\"));
        written.replace(span.quote, QString(u'\\') + span.quote);
        // Copies the untouched text since the last replacement. Renaming a to bc in "T['a'] + 1"
        // appends "T['", then "bc", and sets copied to 4; the tail "'] + 1" follows after the
        // loop.
        renamed.append(QStringView(expression).sliced(copied, span.start - copied));
        renamed.append(written);
        copied = span.start + span.length;
    }
    // A name starts after at least the marker, bracket and quote, so a replacement always leaves
    // copied above zero, and zero means that nothing matched.
    if (copied == 0)
        return expression;
    renamed.append(QStringView(expression).sliced(copied));
    return renamed;
}

bool Expression::usesConditional(const QString &expression)
{
    if (!mentionsIf(expression))
        return false;
    ExpressionParser parser(expression, errorValue(), {});
    parser.setParseOnly(true);
    // The recorded branches decide, so "if" inside a point name does not count as a conditional.
    return parser.parseWhole().has_value() && parser.hasBranches();
}

} // namespace tmsl
