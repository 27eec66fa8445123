#include "core/expression/expression.h"

#include "core/text/decimal_number.h"
#include "core/text/hex_digit.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <cstddef>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

namespace tmsl {

namespace {

constexpr qint64 kIntegerMin = std::numeric_limits<qint64>::min();
constexpr qint64 kIntegerMax = std::numeric_limits<qint64>::max();
// 2 ** 63, the first real that no qint64 reaches.
constexpr double kTwoTo63 = 9223372036854775808.0;
// Texts come from project files and users. A level costs about 2 KB of stack in a release build,
// so the deepest text stays far inside the 8 MB of a default Linux thread.
constexpr int kMaxNesting = 256;

enum class Kind : qint32 { Integer, Real, Boolean, Absent, Error };

struct Value {
    Kind kind = Kind::Error;
    qint64 integer = 0;
    double real = 0.0;
};

Value integerValue(qint64 number) { return {Kind::Integer, number, 0.0}; }
Value realValue(double number) { return {Kind::Real, 0, number}; }
Value booleanValue(bool truth) { return {Kind::Boolean, truth ? 1 : 0, 0.0}; }
Value absentValue() { return {Kind::Absent, 0, 0.0}; }
Value errorValue() { return {Kind::Error, 0, 0.0}; }

bool isIntegral(const Value &v) { return v.kind == Kind::Integer || v.kind == Kind::Boolean; }
bool hasNoValue(const Value &v) { return v.kind == Kind::Absent || v.kind == Kind::Error; }
double asReal(const Value &v) { return v.kind == Kind::Real ? v.real : double(v.integer); }

// Only for integers, reals and booleans; a NaN is true.
bool truth(const Value &v) { return v.kind == Kind::Real ? v.real != 0.0 : v.integer != 0; }

enum class Op { Add, Subtract, Multiply, Divide, FloorDivide, Modulo, Power, BitAnd, BitOr, BitXor, ShiftLeft, ShiftRight };

enum class Comparison { LessEqual, GreaterEqual, Equal, NotEqual, Less, Greater };

Value fromVariant(const QVariant &variant)
{
    switch (variant.typeId()) {
    case QMetaType::Bool:
        return booleanValue(variant.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return integerValue(variant.toLongLong());
    case QMetaType::ULongLong: {
        const quint64 number = variant.toULongLong();
        if (number <= quint64(kIntegerMax))
            return integerValue(qint64(number));
        return realValue(double(number));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return realValue(variant.toDouble());
    default:
        return errorValue();
    }
}

QVariant toVariant(const Value &v)
{
    switch (v.kind) {
    case Kind::Integer:
        return QVariant::fromValue<qint64>(v.integer);
    case Kind::Boolean:
        return QVariant(v.integer != 0);
    case Kind::Real:
        return std::isfinite(v.real) ? QVariant(v.real) : QVariant();
    default:
        return {};
    }
}

// -1, 0 or 1 as a is below, equal to or above b; 2 when a NaN makes them unordered.
int compare(const Value &a, const Value &b)
{
    auto order = [](auto x, auto y) { return x < y ? -1 : (x > y ? 1 : 0); };
    if (isIntegral(a) && isIntegral(b))
        return order(a.integer, b.integer);
    if (!isIntegral(a) && !isIntegral(b)) {
        if (std::isnan(a.real) || std::isnan(b.real))
            return 2;
        return order(a.real, b.real);
    }
    // Mixed: compared exactly, since converting the integer to a double may round it.
    const bool integerFirst = isIntegral(a);
    const qint64 integer = integerFirst ? a.integer : b.integer;
    const double real = integerFirst ? b.real : a.real;
    if (std::isnan(real))
        return 2;
    int integerAgainstReal;
    const double converted = double(integer);
    if (converted != real)
        integerAgainstReal = order(converted, real);
    else if (real >= kTwoTo63)
        integerAgainstReal = -1;
    else
        integerAgainstReal = order(integer, qint64(real));
    return integerFirst ? integerAgainstReal : -integerAgainstReal;
}

bool holds(Comparison op, int order)
{
    switch (op) {
    case Comparison::LessEqual: return order == -1 || order == 0;
    case Comparison::GreaterEqual: return order == 0 || order == 1;
    case Comparison::Equal: return order == 0;
    case Comparison::NotEqual: return order != 0;
    case Comparison::Less: return order == -1;
    case Comparison::Greater: return order == 1;
    }
    return false;
}

std::optional<qint64> integerPower(qint64 base, qint64 exponent)
{
    qint64 result = 1;
    while (exponent > 0) {
        if ((exponent & 1) && __builtin_mul_overflow(result, base, &result))
            return std::nullopt;
        exponent >>= 1;
        // A square that overflows with exponent bits left would make the result overflow too.
        if (exponent > 0 && __builtin_mul_overflow(base, base, &base))
            return std::nullopt;
    }
    return result;
}

double floorQuotient(double x, double y)
{
    const double m = std::fmod(x, y);
    double q = (x - m) / y;
    if (m != 0.0 && ((y < 0) != (m < 0)))
        q -= 1.0;
    if (q == 0.0)
        return std::copysign(0.0, x / y);
    double f = std::floor(q);
    if (q - f > 0.5)
        f += 1.0;
    return f;
}

double floorRemainder(double x, double y)
{
    double m = std::fmod(x, y);
    if (m == 0.0)
        return std::copysign(0.0, y);
    if ((y < 0) != (m < 0))
        m += y;
    return m;
}

Value realPower(double x, double y)
{
    if (x == 0.0 && y < 0 && std::isfinite(y))
        return errorValue();
    if (x < 0 && std::isfinite(x) && std::isfinite(y) && std::floor(y) != y)
        return errorValue();
    const double result = std::pow(x, y);
    if (!std::isfinite(result) && !std::isinf(x) && !std::isinf(y))
        return errorValue();
    return realValue(result);
}

Value applyIntegral(Op op, qint64 a, qint64 b, bool bothBoolean)
{
    qint64 result = 0;
    switch (op) {
    case Op::Add:
        return __builtin_add_overflow(a, b, &result) ? errorValue() : integerValue(result);
    case Op::Subtract:
        return __builtin_sub_overflow(a, b, &result) ? errorValue() : integerValue(result);
    case Op::Multiply:
        return __builtin_mul_overflow(a, b, &result) ? errorValue() : integerValue(result);
    case Op::FloorDivide: {
        if (b == 0 || (a == kIntegerMin && b == -1))
            return errorValue();
        qint64 q = a / b;
        if (a % b != 0 && ((a < 0) != (b < 0)))
            --q;
        return integerValue(q);
    }
    case Op::Modulo: {
        if (b == 0)
            return errorValue();
        if (b == -1)
            return integerValue(0);
        qint64 r = a % b;
        if (r != 0 && ((r < 0) != (b < 0)))
            r += b;
        return integerValue(r);
    }
    case Op::Power: {
        if (b < 0)
            return realPower(double(a), double(b));
        const auto power = integerPower(a, b);
        return power ? integerValue(*power) : errorValue();
    }
    case Op::BitAnd:
    case Op::BitOr:
    case Op::BitXor: {
        result = op == Op::BitAnd ? (a & b) : op == Op::BitOr ? (a | b) : (a ^ b);
        return bothBoolean ? booleanValue(result != 0) : integerValue(result);
    }
    case Op::ShiftLeft: {
        if (b < 0)
            return errorValue();
        if (a == 0)
            return integerValue(0);
        if (b >= 64)
            return errorValue();
        result = qint64(quint64(a) << b);
        return (result >> b) == a ? integerValue(result) : errorValue();
    }
    case Op::ShiftRight:
        if (b < 0)
            return errorValue();
        return integerValue(a >> std::min<qint64>(b, 63));
    case Op::Divide:
        break;
    }
    return errorValue();
}

Value applyReal(Op op, double x, double y)
{
    switch (op) {
    case Op::Add: return realValue(x + y);
    case Op::Subtract: return realValue(x - y);
    case Op::Multiply: return realValue(x * y);
    case Op::Divide: return y == 0.0 ? errorValue() : realValue(x / y);
    case Op::FloorDivide: return y == 0.0 ? errorValue() : realValue(floorQuotient(x, y));
    case Op::Modulo: return y == 0.0 ? errorValue() : realValue(floorRemainder(x, y));
    case Op::Power: return realPower(x, y);
    default: return errorValue(); // bitwise operators and shifts take integers only
    }
}

Value apply(Op op, const Value &a, const Value &b)
{
    if (a.kind == Kind::Error)
        return a;
    if (a.kind == Kind::Absent)
        return b.kind == Kind::Error ? b : a;
    if (hasNoValue(b))
        return b;
    if (op != Op::Divide && isIntegral(a) && isIntegral(b))
        return applyIntegral(op, a.integer, b.integer, a.kind == Kind::Boolean && b.kind == Kind::Boolean);
    return applyReal(op, asReal(a), asReal(b));
}

Value negate(const Value &v)
{
    if (v.kind == Kind::Real)
        return realValue(-v.real);
    if (!isIntegral(v))
        return v;
    return v.integer == kIntegerMin ? errorValue() : integerValue(-v.integer);
}

// Halves away from zero, as std::round does.
Value roundBuiltin(const Value &x)
{
    if (isIntegral(x))
        return integerValue(x.integer);
    if (!std::isfinite(x.real))
        return errorValue();
    const double rounded = std::round(x.real);
    if (std::fabs(rounded) >= kTwoTo63)
        return errorValue();
    return integerValue(qint64(rounded));
}

Value roundBuiltin(const Value &x, const Value &digits)
{
    if (!isIntegral(digits))
        return errorValue();
    const qint64 n = digits.integer;
    if (isIntegral(x)) {
        if (n >= 0)
            return integerValue(x.integer);
        if (n < -18)
            return integerValue(0);
        const double scale = std::pow(10.0, double(-n));
        const double rounded = std::round(double(x.integer) / scale) * scale;
        if (!std::isfinite(rounded) || std::fabs(rounded) >= kTwoTo63)
            return errorValue();
        return integerValue(qint64(rounded));
    }
    if (!std::isfinite(x.real))
        return errorValue();
    if (n < -300)
        return realValue(0.0);
    if (n < 0) {
        const double scale = std::pow(10.0, double(-n));
        return realValue(std::round(x.real / scale) * scale);
    }
    if (n > 300)
        return x;
    const double scale = std::pow(10.0, double(n));
    const double scaled = x.real * scale;
    if (!std::isfinite(scaled))
        return x;
    return realValue(std::round(scaled) / scale);
}

bool isHex(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}
bool isOctal(QChar c) { return c.unicode() >= '0' && c.unicode() <= '7'; }
bool isBinary(QChar c) { return c.unicode() == '0' || c.unicode() == '1'; }
bool isDecimal(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

// Judged per UTF-16 code unit: a surrogate is neither a letter nor a number.
bool isIdentifierChar(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
    return c.isLetterOrNumber();
}

struct ReferenceSpan {
    qint64 start = 0;  // just after the opening quote
    qint64 length = 0; // as written, escapes included
    QString name;      // escapes resolved
    QChar quote;
};

class ExpressionParser {
public:
    struct Branches {
        qint64 condition = 0;
        qint64 whenTrue = 0;
        qint64 whenFalse = 0;
        qint64 end = 0;
    };

    ExpressionParser(const QString &text, Value sample, Expression::Lookup lookup)
        : m_text(text), m_sample(sample), m_lookup(std::move(lookup)), m_data(m_text.constData()), m_size(m_text.size())
    {
    }

    QStringList *names = nullptr;
    bool *usesValue = nullptr;
    QList<ReferenceSpan> *spans = nullptr;

    void setParseOnly(bool parseOnly) { m_parseOnly = parseOnly; }
    bool hasBranches() const { return m_branches && !m_branches->isEmpty(); }

    // One conditional from the start of the text, with nothing but white space after it.
    std::optional<Value> parseWhole()
    {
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
    // Counts one level of nesting for as long as it lives; false once the limit is passed.
    class Nesting {
    public:
        explicit Nesting(ExpressionParser *parser) : m_parser(parser) { ++m_parser->m_depth; }
        ~Nesting() { --m_parser->m_depth; }
        Nesting(const Nesting &) = delete;
        Nesting &operator=(const Nesting &) = delete;
        explicit operator bool() const { return m_parser->m_depth <= kMaxNesting; }

    private:
        ExpressionParser *m_parser;
    };

    QChar at(qint64 pos) const { return pos < m_size ? m_data[pos] : QChar(); }
    bool atEnd() const { return m_pos >= m_size; }

    void skipSpace()
    {
        while (m_pos < m_size && m_data[m_pos].isSpace())
            ++m_pos;
    }

    bool continuesWith(QLatin1StringView token) const
    {
        if (m_size - m_pos < token.size())
            return false;
        for (qsizetype i = 0; i < token.size(); ++i) {
            if (m_data[m_pos + i].unicode() != char16_t(uchar(token.data()[i])))
                return false;
        }
        return true;
    }

    bool accept(QLatin1StringView token)
    {
        skipSpace();
        if (!continuesWith(token))
            return false;
        m_pos += token.size();
        return true;
    }

    // A word ends where no identifier character follows.
    bool acceptWord(QLatin1StringView word)
    {
        skipSpace();
        if (!continuesWith(word))
            return false;
        const qint64 after = m_pos + word.size();
        if (after < m_size && isIdentifierChar(m_data[after]))
            return false;
        m_pos = after;
        return true;
    }

    // "if" and "else" must not run on from an identifier either, so 1if is not a conditional.
    bool acceptSeparateWord(QLatin1StringView word)
    {
        skipSpace();
        if (m_pos > 0 && isIdentifierChar(m_data[m_pos - 1]))
            return false;
        return acceptWord(word);
    }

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
        const qint64 start = m_pos;
        if (!m_parseOnly) {
            if (const auto branches = recorded(start)) {
                m_pos = branches->condition;
                const auto condition = orExpr();
                if (!condition)
                    return std::nullopt;
                std::optional<Value> result = condition;
                if (!hasNoValue(*condition)) {
                    if (truth(*condition)) {
                        m_pos = branches->whenTrue;
                        result = orExpr();
                    } else {
                        m_pos = branches->whenFalse;
                        result = conditionalExpr();
                    }
                }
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
        record(start, {conditionStart, start, falseStart, m_pos});
        return errorValue();
    }

    std::optional<Value> orExpr()
    {
        auto left = andExpr();
        if (!left)
            return std::nullopt;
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

    // Without a look-up one operand is the result; with one, three-valued logic with absent as
    // the third value.
    Value logicalAnd(const Value &a, const Value &b) const
    {
        if (!m_lookup)
            return hasNoValue(a) || !truth(a) ? a : b;
        if (a.kind == Kind::Error)
            return a;
        if (a.kind != Kind::Absent && !truth(a))
            return booleanValue(false);
        if (hasNoValue(b))
            return b;
        if (!truth(b))
            return booleanValue(false);
        return a.kind == Kind::Absent ? a : booleanValue(true);
    }

    Value logicalOr(const Value &a, const Value &b) const
    {
        if (!m_lookup)
            return hasNoValue(a) || truth(a) ? a : b;
        if (a.kind == Kind::Error)
            return a;
        if (a.kind != Kind::Absent && truth(a))
            return booleanValue(true);
        if (hasNoValue(b))
            return b;
        if (truth(b))
            return booleanValue(true);
        return a.kind == Kind::Absent ? a : booleanValue(false);
    }

    bool acceptComparison(Comparison *op)
    {
        static constexpr struct {
            QLatin1StringView token;
            Comparison op;
        } kComparisons[] = {
            {QLatin1StringView("<="), Comparison::LessEqual}, {QLatin1StringView(">="), Comparison::GreaterEqual},
            {QLatin1StringView("=="), Comparison::Equal},     {QLatin1StringView("!="), Comparison::NotEqual},
            {QLatin1StringView("<"), Comparison::Less},       {QLatin1StringView(">"), Comparison::Greater},
        };
        for (const auto &comparison : kComparisons) {
            if (accept(comparison.token)) {
                *op = comparison.op;
                return true;
            }
        }
        return false;
    }

    std::optional<Value> notExpr()
    {
        if (acceptWord(QLatin1StringView("not"))) {
            const Nesting nesting(this);
            if (!nesting)
                return std::nullopt;
            const auto operand = notExpr();
            if (!operand)
                return std::nullopt;
            return hasNoValue(*operand) ? *operand : booleanValue(!truth(*operand));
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
            // Once decided, the rest of the chain is still evaluated but no longer compared.
            if (!decided) {
                if (hasNoValue(previous) || hasNoValue(*next))
                    decided = previous.kind == Kind::Error || next->kind == Kind::Error ? errorValue() : absentValue();
                else if (!holds(op, compare(previous, *next)))
                    decided = booleanValue(false);
            }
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

    std::optional<Value> bitOr() { return leftToRight(&ExpressionParser::bitXor, kBitOr); }
    std::optional<Value> bitXor() { return leftToRight(&ExpressionParser::bitAnd, kBitXor); }
    std::optional<Value> bitAnd() { return leftToRight(&ExpressionParser::shift, kBitAnd); }
    std::optional<Value> shift() { return leftToRight(&ExpressionParser::sum, kShift); }
    std::optional<Value> sum() { return leftToRight(&ExpressionParser::product, kSum); }
    std::optional<Value> product() { return leftToRight(&ExpressionParser::unary, kProduct); }

    std::optional<Value> prefixOperand()
    {
        const Nesting nesting(this);
        if (!nesting)
            return std::nullopt;
        return unary();
    }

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
            return isIntegral(*operand) ? integerValue(operand->integer) : *operand;
        }
        if (accept(QLatin1StringView("~"))) {
            const auto operand = prefixOperand();
            if (!operand)
                return std::nullopt;
            if (isIntegral(*operand))
                return integerValue(~operand->integer);
            return operand->kind == Kind::Real ? errorValue() : *operand;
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
        if (!accept(QLatin1StringView("[")))
            return std::nullopt;
        skipSpace();
        const QChar quote = at(m_pos);
        if (quote != u'"' && quote != u'\'')
            return std::nullopt;
        ++m_pos;
        const qint64 start = m_pos;
        QString name;
        for (;;) {
            if (atEnd())
                return std::nullopt;
            QChar c = m_data[m_pos];
            if (c == quote)
                break;
            if (c.isNull())
                return std::nullopt;
            if (c == u'\\') {
                c = at(m_pos + 1);
                if (c != quote && c != u'\\')
                    return std::nullopt;
                ++m_pos;
            }
            name.append(c);
            ++m_pos;
        }
        const qint64 length = m_pos - start;
        ++m_pos;
        if (name.isEmpty() || !accept(QLatin1StringView("]")))
            return std::nullopt;
        // A set beside the list keeps texts with many references linear.
        if (names && !m_namesSeen.contains(name)) {
            m_namesSeen.insert(name);
            names->append(name);
        }
        if (spans)
            spans->append({start, length, name, quote});
        if (m_parseOnly || !m_lookup)
            return errorValue();
        const QVariant result = m_lookup(name);
        if (!result.isValid() || result.isNull())
            return absentValue();
        return fromVariant(result);
    }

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
        const qsizetype count = arguments.size();
        const bool countFits = name == QLatin1StringView("abs") ? count == 1
                               : name == QLatin1StringView("round") ? (count == 1 || count == 2)
                               : name == QLatin1StringView("clamp") ? count == 3
                                                                    : count >= 2;
        if (!countFits)
            return std::nullopt;

        std::optional<Value> absent;
        for (const Value &argument : arguments) {
            if (argument.kind == Kind::Error)
                return errorValue();
            if (argument.kind == Kind::Absent)
                absent = argument;
        }
        if (absent)
            return *absent;

        if (name == QLatin1StringView("abs")) {
            const Value &x = arguments[0];
            if (x.kind == Kind::Real)
                return realValue(std::fabs(x.real));
            return x.integer == kIntegerMin ? errorValue() : integerValue(x.integer < 0 ? -x.integer : x.integer);
        }
        if (name == QLatin1StringView("min") || name == QLatin1StringView("max")) {
            const bool isMin = name == QLatin1StringView("min");
            Value chosen = arguments[0];
            for (qsizetype i = 1; i < count; ++i) {
                const int order = compare(arguments[i], chosen);
                if (isMin ? order == -1 : (order == 1 || order == 2))
                    chosen = arguments[i];
            }
            return chosen;
        }
        if (name == QLatin1StringView("round"))
            return count == 1 ? roundBuiltin(arguments[0]) : roundBuiltin(arguments[0], arguments[1]);
        // clamp
        const Value &x = arguments[0];
        const Value &lo = arguments[1];
        const Value &hi = arguments[2];
        if (compare(lo, hi) > 0)
            return errorValue();
        if (compare(x, lo) == -1)
            return lo;
        const int againstHi = compare(x, hi);
        return againstHi == -1 || againstHi == 0 ? x : hi;
    }

    // Skips a run of digits with single underscores between them; false when none was there.
    bool skipDigits(bool (*isDigit)(QChar))
    {
        if (atEnd() || !isDigit(m_data[m_pos]))
            return false;
        ++m_pos;
        for (;;) {
            if (m_pos < m_size && isDigit(m_data[m_pos]))
                ++m_pos;
            else if (at(m_pos) == u'_' && isDigit(at(m_pos + 1)))
                m_pos += 2;
            else
                return true;
        }
    }

    Q_NEVER_INLINE std::optional<Value> number()
    {
        const qint64 start = m_pos;
        const QChar prefix = at(start + 1).toLower();
        if (m_data[start] == u'0' && (prefix == u'x' || prefix == u'o' || prefix == u'b'))
            return radixNumber(prefix == u'x' ? 16 : prefix == u'o' ? 8 : 2);

        const bool integerDigits = skipDigits(isDecimal);
        const qint64 integerEnd = m_pos;
        bool isReal = false;
        if (at(m_pos) == u'.') {
            ++m_pos;
            const bool fractionDigits = skipDigits(isDecimal);
            if (!integerDigits && !fractionDigits)
                return std::nullopt;
            isReal = true;
        }
        const QChar e = at(m_pos);
        if (e == u'e' || e == u'E') {
            const qint64 exponentStart = m_pos;
            ++m_pos;
            if (at(m_pos) == u'+' || at(m_pos) == u'-')
                ++m_pos;
            if (skipDigits(isDecimal))
                isReal = true;
            else
                m_pos = exponentStart; // not an exponent: the e is left for the caller to refuse
        }
        const QChar after = at(m_pos);
        if (after == u'j' || after == u'J')
            return std::nullopt;

        if (!isReal) {
            qint64 integer = 0;
            bool fits = true;
            bool allZero = true;
            qint64 digits = 0;
            for (qint64 i = start; i < integerEnd; ++i) {
                if (m_data[i] == u'_')
                    continue;
                ++digits;
                const int digit = hexDigitValue(m_data[i].unicode());
                allZero = allZero && digit == 0;
                if (fits && (__builtin_mul_overflow(integer, qint64(10), &integer)
                             || __builtin_add_overflow(integer, qint64(digit), &integer)))
                    fits = false;
            }
            if (digits > 1 && m_data[start] == u'0' && !allZero)
                return std::nullopt;
            if (m_parseOnly)
                return errorValue();
            return fits ? integerValue(integer) : errorValue();
        }
        if (m_parseOnly)
            return errorValue();
        QVarLengthArray<char, 64> ascii;
        for (qint64 i = start; i < m_pos; ++i) {
            if (m_data[i] != u'_')
                ascii.append(char(m_data[i].unicode()));
        }
        // Overflow gives infinity and underflow zero or a subnormal, which is what a literal means;
        // the process locale (which may use a decimal comma) plays no part.
        return realValue(decimalToDouble(QByteArrayView(ascii.constData(), ascii.size())));
    }

    Q_NEVER_INLINE std::optional<Value> radixNumber(int radix)
    {
        bool (*isDigit)(QChar) = radix == 16 ? isHex : radix == 8 ? isOctal : isBinary;
        m_pos += 2;
        if (at(m_pos) == u'_' && isDigit(at(m_pos + 1)))
            ++m_pos;
        const qint64 digitsStart = m_pos;
        if (!skipDigits(isDigit))
            return std::nullopt;
        const QChar after = at(m_pos);
        if (m_pos < m_size && isIdentifierChar(after))
            return std::nullopt;
        if (m_parseOnly)
            return errorValue();
        qint64 integer = 0;
        for (qint64 i = digitsStart; i < m_pos; ++i) {
            if (m_data[i] == u'_')
                continue;
            if (__builtin_mul_overflow(integer, qint64(radix), &integer)
                || __builtin_add_overflow(integer, qint64(hexDigitValue(m_data[i].unicode())), &integer))
                return errorValue();
        }
        return integerValue(integer);
    }

    const QString &m_text;
    Value m_sample;
    Expression::Lookup m_lookup;
    const QChar *m_data;
    qint64 m_size;
    qint64 m_pos = 0;
    bool m_parseOnly = false;
    // Keyed by where a conditional starts, or for ifelse by the position after the word.
    std::unique_ptr<QHash<qint64, Branches>> m_branches;
    QSet<QString> m_namesSeen;
    int m_depth = 0;
};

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
        if (span.name != oldName)
            continue;
        QString written = newName;
        written.replace(u'\\', QLatin1StringView("\\\\"));
        written.replace(span.quote, QString(u'\\') + span.quote);
        renamed.append(QStringView(expression).sliced(copied, span.start - copied));
        renamed.append(written);
        copied = span.start + span.length;
    }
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
    return parser.parseWhole().has_value() && parser.hasBranches();
}

} // namespace tmsl
