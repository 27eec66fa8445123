#pragma once
// Private to core/expression: the values and operators of the expression language, shared by the
// text evaluator (expression.cpp) and the prepared form (expression_program.cpp), so that both
// compute every operator the same way. Nothing outside core/expression includes this header.

#include <QChar>
#include <QLatin1StringView>
#include <QVariant>

#include <limits>
#include <optional>

namespace tmsl::expression_internal {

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

inline Value integerValue(qint64 number) { return {Kind::Integer, number, 0.0}; }
inline Value realValue(double number) { return {Kind::Real, 0, number}; }
inline Value booleanValue(bool truth) { return {Kind::Boolean, truth ? 1 : 0, 0.0}; }
inline Value absentValue() { return {Kind::Absent, 0, 0.0}; }
inline Value errorValue() { return {Kind::Error, 0, 0.0}; }

inline bool isIntegral(const Value &v) { return v.kind == Kind::Integer || v.kind == Kind::Boolean; }
inline bool hasNoValue(const Value &v) { return v.kind == Kind::Absent || v.kind == Kind::Error; }
inline double asReal(const Value &v) { return v.kind == Kind::Real ? v.real : double(v.integer); }

// Only for integers, reals and booleans; a NaN is true.
inline bool truth(const Value &v) { return v.kind == Kind::Real ? v.real != 0.0 : v.integer != 0; }

enum class Op { Add, Subtract, Multiply, Divide, FloorDivide, Modulo, Power, BitAnd, BitOr, BitXor, ShiftLeft, ShiftRight };

enum class Comparison { LessEqual, GreaterEqual, Equal, NotEqual, Less, Greater };

// The usable sample and look-up types; anything else is an error value.
inline Value fromVariant(const QVariant &variant)
{
    // The stored value is read directly: the converting accessors cost more than the rest of an
    // evaluation of a short formula.
    const void *data = variant.constData();
    switch (variant.typeId()) {
    case QMetaType::Bool:
        return booleanValue(*static_cast<const bool *>(data));
    case QMetaType::Int:
        return integerValue(*static_cast<const int *>(data));
    case QMetaType::UInt:
        return integerValue(*static_cast<const uint *>(data));
    case QMetaType::LongLong:
        return integerValue(*static_cast<const qlonglong *>(data));
    case QMetaType::ULongLong: {
        const quint64 number = *static_cast<const qulonglong *>(data);
        if (number <= quint64(kIntegerMax))
            return integerValue(qint64(number));
        return realValue(double(number));
    }
    case QMetaType::Double:
        return realValue(*static_cast<const double *>(data));
    case QMetaType::Float:
        return realValue(double(*static_cast<const float *>(data)));
    default:
        return errorValue();
    }
}

// A qint64, a bool or a finite double; invalid for everything else.
QVariant toVariant(const Value &v);

// -1, 0 or 1 as a is below, equal to or above b; 2 when a NaN makes them unordered.
int compare(const Value &a, const Value &b);
bool holds(Comparison op, int order);

// The integer and rarer real cases of apply, out of line.
Value applyIntegral(Op op, qint64 a, qint64 b, bool bothBoolean);
Value applyRealRare(Op op, double x, double y);
inline Value applyReal(Op op, double x, double y)
{
    switch (op) {
    case Op::Add: return realValue(x + y);
    case Op::Subtract: return realValue(x - y);
    case Op::Multiply: return realValue(x * y);
    case Op::Divide: return y == 0.0 ? errorValue() : realValue(x / y);
    default: return applyRealRare(op, x, y);
    }
}
// Inline: it is most of the work of a conversion formula.
inline Value apply(Op op, const Value &a, const Value &b)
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
Value negate(const Value &v);
Value unaryPlus(const Value &v);
Value invert(const Value &v);
Value logicalNot(const Value &v);

// Without a look-up one operand is the result; with one (threeValued), three-valued logic with
// absent as the third value.
Value logicalAnd(const Value &a, const Value &b, bool threeValued);
Value logicalOr(const Value &a, const Value &b, bool threeValued);

// One link of a comparison chain: decided stays empty until a comparison fails or meets a value
// that is missing; once decided, later links are still evaluated but no longer compared.
void compareLink(std::optional<Value> *decided, const Value &previous, Comparison op, const Value &next);

// Whether abs, min, max, round or clamp accepts that many arguments.
bool builtinTakes(QLatin1StringView name, qsizetype count);

// abs, min, max, round or clamp applied to evaluated arguments; none when the count does not fit
// the function (a syntax error).
std::optional<Value> applyBuiltin(QLatin1StringView name, const Value *arguments, qsizetype count);

bool isDecimal(QChar c);
bool isIdentifierChar(QChar c);

// A number literal starting at *pos (a decimal digit, or a point before one); *pos moves past it.
// None for a malformed literal. With parseOnly the value is not computed (an error value stands in).
std::optional<Value> scanNumber(const QChar *data, qint64 size, qint64 *pos, bool parseOnly);

// The token reader both expression parsers stand on: the position in the text, white space, tokens
// and words, and the nesting count that keeps a hostile text from exhausting the stack.
class ExpressionScanner {
protected:
    ExpressionScanner(const QChar *data, qint64 size) : m_data(data), m_size(size) {}

    // Counts one level of nesting for as long as it lives; false once the limit is passed.
    class Nesting {
    public:
        explicit Nesting(ExpressionScanner *scanner) : m_scanner(scanner) { ++m_scanner->m_depth; }
        ~Nesting() { --m_scanner->m_depth; }
        Nesting(const Nesting &) = delete;
        Nesting &operator=(const Nesting &) = delete;
        explicit operator bool() const { return m_scanner->m_depth <= kMaxNesting; }

    private:
        ExpressionScanner *m_scanner;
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

    // A reference ["name"] or ['name'] with \ and the quote escaped: the name, its quote and where
    // the name starts and how long it is as written; false (position undefined) for anything else.
    bool acceptReference(QString *name, QChar *quote, qint64 *start, qint64 *length)
    {
        if (!accept(QLatin1StringView("[")))
            return false;
        skipSpace();
        *quote = at(m_pos);
        if (*quote != u'"' && *quote != u'\'')
            return false;
        ++m_pos;
        *start = m_pos;
        name->clear();
        for (;;) {
            if (atEnd())
                return false;
            QChar c = m_data[m_pos];
            if (c == *quote)
                break;
            if (c.isNull())
                return false;
            if (c == u'\\') {
                c = at(m_pos + 1);
                if (c != *quote && c != u'\\')
                    return false;
                ++m_pos;
            }
            name->append(c);
            ++m_pos;
        }
        *length = m_pos - *start;
        ++m_pos;
        return !name->isEmpty() && accept(QLatin1StringView("]"));
    }

    const QChar *m_data;
    qint64 m_size;
    qint64 m_pos = 0;
    int m_depth = 0;
};

} // namespace tmsl::expression_internal
