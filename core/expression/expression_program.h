#pragma once

#include "core/expression/expression.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace tmsl {

// An expression text parsed once and evaluated many times: the form for texts that run on every
// reading (calculated points, alarm conditions, binding conversions).
//
// For every text, sample and look-up, evaluate returns exactly what Expression::evaluate returns
// for the same text. For a text that parses it calls the look-up exactly as the evaluator does:
// never for a branch not taken, once per occurrence of a reference, in the order of the text. A
// text that does not parse (including one nested deeper than the evaluator allows) never has a
// value and never calls the look-up (the evaluator may call it before it meets the fault).
//
// Copies share the parsed form and are cheap; evaluate keeps no state, so one program may be
// evaluated from several threads at once as long as the look-ups allow it.
class ExpressionProgram {
public:
    // The empty text, which never has a value.
    ExpressionProgram();
    explicit ExpressionProgram(const QString &expression);

    const QString &text() const;
    // Whether the text parsed; without that every evaluation gives an invalid QVariant.
    bool parses() const;

    // Same contract as Expression::evaluate with this program's text.
    QVariant evaluate(const QVariant &value, const Expression::Lookup &lookup = {}) const;

    // The names the text reads, each once, in order of first occurrence; empty when it does not
    // parse. A caller that resolves them once can answer by position instead of by name.
    const QStringList &references() const;
    // A position in references() to the point's current value, as Expression::Lookup answers.
    using PositionLookup = std::function<QVariant(qsizetype position)>;
    // The same as evaluate with a look-up by name, asking by position in references().
    QVariant evaluate(const QVariant &value, const PositionLookup &lookup) const;

    // Whether the text reads no point and evaluateNumber can answer for some double samples: the
    // text computes on the sample with numbers only (no point, no integer result from it, "and"
    // and "or" only as conditions).
    bool isNumeric() const;
    // For a caller holding a double (or a float widened to one): true and *result set to exactly
    // evaluate(QVariant(value)).toDouble() when that evaluation gives a double, with any look-up
    // or none. False, with *result untouched, whenever it gives anything else (no value, an
    // integer, a bool) and for every sample when the text is not numeric; the caller then uses
    // evaluate. Allocates nothing and is as thread-safe as evaluate.
    bool evaluateNumber(double value, double *result) const;
    // Whether evaluateNumber answers for every integral sample too (an integer, a truth value),
    // given as the double it holds: the text computes the same for both, since the sample meets
    // only divisions and operands that are never integral ("value / 10", "value * 1.8 + 32"). False
    // for a text that is not numeric and wherever integer arithmetic could differ ("value * 2").
    bool takesIntegersAsReals() const;
    // For a caller holding an integral sample as the double it holds: evaluateNumber where the
    // text takes integers as reals, and where it first adds or subtracts whole constants and the
    // sample is small enough for those sums to be exact ("(value - 32) / 1.8" below 2^53 - 32);
    // false, with *result untouched, for every other sample.
    bool evaluateIntegralAsReal(double value, double *result) const;

    // Whether evaluatePointNumbers can answer for some operands: the text reads points, not the
    // sample, and computes on them with numbers only, as isNumeric tells of the sample.
    bool readsPointsAsNumbers() const;
    // For a caller holding a double for every point the text reads (operands[i] for references()[i],
    // all of them given): true and *result set to exactly evaluate(QVariant(), lookup).toDouble()
    // when that evaluation, with a look-up answering QVariant(operands[i]), gives a double. False,
    // with *result untouched, whenever it gives anything else and for every operand when the text
    // does not read points as numbers; the caller then uses evaluate. Allocates nothing.
    bool evaluatePointNumbers(const double *operands, double *result) const;
    // The same for a text whose value is a truth value, such as a comparison of points
    // ("T['temp'] > 25"): whether evaluatePointTruth can answer for some operands, and true with
    // *result set to exactly evaluate(QVariant(), lookup).toBool() when that evaluation gives a
    // bool. False, with *result untouched, whenever it gives anything else; the caller then uses
    // evaluate. Allocates nothing.
    bool readsPointsAsTruth() const;
    bool evaluatePointTruth(const double *operands, bool *result) const;

    // The parsed form; opaque outside expression_program.cpp.
    struct Code;
    // The part of it that the inline members below read, so that the shapes most conversions and
    // conditions have ("value / 10", "T['temp'] > 25") cost one call; opaque outside them too.
    struct Head {
        // Steps short enough to answer by one function (see expression_program.cpp); run is null
        // where the steps have no such form.
        struct Direct {
            using Run = bool (*)(const Direct &form, double operand, double *result);
            Run run = nullptr;
            qint32 operand = 0; // the point's position in the operands; 0 for the sample
            quint8 orders = 0;  // the orders a comparison holds for
            double k[2] = {};   // the constants of the operations, in order
            double compared = 0.0;
        };
        QString text;
        Direct numberDirect;
        Direct pointDirect;
        Direct pointTruthDirect;
        // Numeric, and an integral sample up to this magnitude computes as its real (infinity for
        // every one, below zero for none).
        double integralLimit = -1.0;
    };

private:
    const Code &code() const;
    // evaluate's answer for a double or 64-bit integer sample that the numeric form's one function
    // takes, as evaluateSampleAsNumber gives it; false for everything else.
    bool evaluateDirect(const QVariant &value, double *result) const;
    // QVariant(number), made in place: the same variant without a call into Qt per reading.
    static QVariant realVariant(double number);
    // evaluate for the samples evaluateDirect does not answer.
    QVariant evaluateFully(const QVariant &value, const Expression::Lookup &lookup) const;
    QVariant evaluateFully(const QVariant &value, const PositionLookup &lookup) const;
    bool evaluateSampleAsNumber(const QVariant &value, double *result) const;
    bool evaluateNumberInSteps(double value, double *result) const;
    bool evaluatePointNumbersInSteps(const double *operands, double *result) const;
    bool evaluatePointTruthInSteps(const double *operands, double *result) const;

    // Always a Code.
    std::shared_ptr<const Head> m_code;
};

inline const QString &ExpressionProgram::text() const { return m_code->text; }

inline bool ExpressionProgram::takesIntegersAsReals() const
{
    return m_code->integralLimit == std::numeric_limits<double>::infinity();
}

inline bool ExpressionProgram::evaluateNumber(double value, double *result) const
{
    const Head::Direct &direct = m_code->numberDirect;
    return direct.run ? direct.run(direct, value, result) : evaluateNumberInSteps(value, result);
}

// A built-in type carries its id in its interface, read without a call.
inline bool ExpressionProgram::evaluateDirect(const QVariant &value, double *result) const
{
    const Head &head = *m_code;
    const Head::Direct &direct = head.numberDirect;
    const QVariant::Private &sample = value.data_ptr();
    if (!direct.run || sample.packedType == 0)
        return false;
    switch (sample.typeInterface()->typeId.loadRelaxed()) {
    case QMetaType::Double:
        return direct.run(direct, *static_cast<const double *>(sample.storage()), result);
    case QMetaType::LongLong: {
        const double number = double(*static_cast<const qlonglong *>(sample.storage()));
        return std::fabs(number) <= head.integralLimit && direct.run(direct, number, result);
    }
    default:
        return false;
    }
}

inline QVariant ExpressionProgram::realVariant(double number)
{
    QVariant variant;
    // Field by field: a whole Private written through the stack would be read back in one piece
    // before its halves are stored.
    QVariant::Private &made = variant.data_ptr();
    made.packedType = quintptr(QMetaType::fromType<double>().iface()) >> 2;
    made.is_null = false;
    made.set(number);
    return variant;
}

inline QVariant ExpressionProgram::evaluate(const QVariant &value, const Expression::Lookup &lookup) const
{
    double number = 0.0;
    if (evaluateDirect(value, &number))
        return realVariant(number);
    return evaluateFully(value, lookup);
}

inline QVariant ExpressionProgram::evaluate(const QVariant &value, const PositionLookup &lookup) const
{
    double number = 0.0;
    if (evaluateDirect(value, &number))
        return realVariant(number);
    return evaluateFully(value, lookup);
}

inline bool ExpressionProgram::evaluateIntegralAsReal(double value, double *result) const
{
    // A NaN is never integral, and fails the comparison.
    return std::fabs(value) <= m_code->integralLimit && evaluateNumber(value, result);
}

inline bool ExpressionProgram::evaluatePointNumbers(const double *operands, double *result) const
{
    const Head::Direct &direct = m_code->pointDirect;
    return direct.run ? direct.run(direct, operands[direct.operand], result)
                      : evaluatePointNumbersInSteps(operands, result);
}

inline bool ExpressionProgram::evaluatePointTruth(const double *operands, bool *result) const
{
    const Head::Direct &direct = m_code->pointTruthDirect;
    double truth = 0.0;
    if (!(direct.run ? direct.run(direct, operands[direct.operand], &truth)
                     : evaluatePointTruthInSteps(operands, &truth)))
        return false;
    *result = truth != 0.0;
    return true;
}

} // namespace tmsl
