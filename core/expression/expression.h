#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace tmsl {

// The expression language of conversions, calculated points, alarm conditions and rules.
// Stateless: every call parses the text afresh and keeps nothing.
//
// Decided details: a real literal beyond the range of a double (1e999) stands for infinity, so a
// final result that uses it is invalid; identifier characters are judged per UTF-16 code unit,
// so a letter outside the Basic Multilingual Plane is not one. Nesting deeper than 256 levels
// (parentheses, arguments, conditionals, prefix operators, "not", powers) counts as a syntax error
// for every operation here, so no text can exhaust the stack.
class Expression {
public:
    // A point name to its current value; an invalid or null result means the point has no value.
    using Lookup = std::function<QVariant(const QString &name)>;

    Expression() = delete;

    // Evaluates a text with "value" standing for the sample and T['name'] answered by the look-up
    // (which may be empty). Returns a QVariant holding a qint64, a double or a bool; any failure
    // (syntax, evaluation error, a point without a value, a non-finite real) gives an invalid
    // QVariant with no text. Samples must be bool, int, uint, qint64, quint64, double or float;
    // short, char, long and strings count as unusable (without a look-up even a constant then has
    // no result). With a look-up, "and" and "or" give booleans under three-valued logic, a point
    // without a value being the third; without one they give one of their operands. The look-up is
    // called only during the evaluation itself, never for a branch not taken, and once per
    // occurrence of a reference.
    static QVariant evaluate(const QString &expression, const QVariant &value, const Lookup &lookup = {});

    // The point names the text reads, each once, in order of first occurrence, across every branch.
    // ok (may be null) tells whether the whole text parses; usesValue (may be null) whether "value"
    // occurs. On a failed parse the list keeps what was read before the failure.
    static QStringList references(const QString &expression, bool *ok = nullptr, bool *usesValue = nullptr);

    // The text with every reference to oldName rewritten to newName, quotes and spacing kept; an
    // unparsable text comes back unchanged. The caller must refuse an empty newName, which would
    // make the text unparsable.
    static QString renameReference(const QString &expression, const QString &oldName, const QString &newName);

    // Whether the text parses and contains X if C else Y or ifelse(C, A, B).
    static bool usesConditional(const QString &expression);
};

} // namespace tmsl
