/*
 * Holds the fast evaluation calls of ExpressionProgram, which take and give plain doubles or truth
 * values, to the result of the general evaluate: the same type and the same bits, or a refusal.
 * Texts come from fixed tables, shared case rows, the fuzz corpus and a seeded generator, and are
 * run over fixed lists of samples. The helpers that compare return a description of the first
 * difference or an empty string, so a test slot only checks for emptiness and adds the text to the
 * message. A program that refuses everything would agree too easily, so many slots also pin the
 * predicates such as isNumeric, or count the texts that were accepted.
 */
#include "core/expression/expression_program.h"
#include "tests/core/expression/expression_cases.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"

#include <QRandomGenerator>
#include <QTest>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

using namespace tmsl;
using namespace expression_cases;

namespace {

// Samples a device may deliver, with the edges of the double range and the non-finite ones.
QList<double> numberSamples()
{
    using Limits = std::numeric_limits<double>;
    // The order matters to differenceOverPairings, which pairs samples by their distance in this
    // list. Both signs of zero and of NaN are here because results are compared by their bits.
    // 9223372036854775808.0 is one past the largest qlonglong, while its negative is exactly the
    // smallest one.
    return {
        0.0, -0.0, 1.0, -1.0, 0.1, 0.5, -0.5, 1.5, 2.5, -2.5, 1.8, 32.0, 100.0, 250.0, -40.0, 3.0, 7.0, 10.0,
        1e15 + 0.3, 9007199254740992.0, 9007199254740993.0, 9223372036854775808.0, -9223372036854775808.0,
        1e300, -1e300, 1e308, Limits::max(), -Limits::max(), Limits::min(), -Limits::min(), Limits::denorm_min(),
        1e-300, Limits::quiet_NaN(), -Limits::quiet_NaN(), Limits::infinity(), -Limits::infinity(),
    };
}

// Seventeen significant digits tell any two finite doubles apart, and the bits do the same for
// NaNs, whose sign and payload the decimal text does not give. For 1.0 the bits read
// 0x3ff0000000000000.
QString shown(double number)
{
    // Copying the bytes is the defined way to read the bits of a double; a cast between pointer
    // types would break the aliasing rules.
    quint64 bits = 0;
    std::memcpy(&bits, &number, sizeof bits);
    return QString::number(number, 'g', 17) + QStringLiteral(" (0x") + QString::number(bits, 16) + u')';
}

// What a fast answer (answered, with actual written over untouched) got wrong against the full
// evaluation's wanted value; empty when it is exact.
QString answerDifference(const QString &where, const QVariant &wanted, bool answered, double actual, double untouched)
{
    // Only a result of type double asks for an answer. If evaluate gives an integer or a truth
    // value, the fast call must refuse, even where the value would convert to a double without
    // loss.
    if (wanted.typeId() == QMetaType::Double) {
        const double number = wanted.toDouble();
        if (!answered)
            return where + QStringLiteral("no number instead of ") + shown(number);
        // Bits are compared because == would call 0.0 and -0.0 equal and a NaN different from
        // itself.
        if (std::memcmp(&number, &actual, sizeof number) != 0)
            return where + shown(actual) + QStringLiteral(" instead of ") + shown(number);
    } else if (answered) {
        // The type name of the wanted value goes into the message, since the difference lies in
        // the type and not in the number.
        return where + shown(actual) + QStringLiteral(" instead of no number (")
               + QString::fromLatin1(wanted.metaType().name()) + u')';
    } else if (std::memcmp(&actual, &untouched, sizeof actual) != 0) {
        // A caller may keep an earlier value in the result across a refusal, so a refusal that
        // still changes it counts as a difference.
        return where + QStringLiteral("result written without an answer");
    }
    // Reached by an exact number, and by a refusal that left the mark in place.
    return {};
}

// Empty when evaluateNumber answers exactly as evaluate for the sample, with a look-up and
// without: the same double bit for bit, or false (and the result untouched) for anything else.
// A text outside the numeric form never has an answer.
QString numberDifference(const ExpressionProgram &program, double sample)
{
    // Without a numeric form the refusal is all there is to check, so evaluate is not run for such
    // a text.
    if (!program.isNumeric()) {
        double result = 0.0;
        return program.evaluateNumber(sample, &result) ? QStringLiteral("answered for a text that is not numeric") : QString();
    }
    // This look-up gives an invalid variant for any name. It makes evaluate take its overload with
    // a look-up, which has to agree with the plain one for a text that depends on the sample
    // alone.
    const Expression::Lookup someLookup = [](const QString &) { return QVariant(); };
    const QVariant expected = program.evaluate(QVariant(sample));
    const QVariant expectedWithLookup = program.evaluate(QVariant(sample), someLookup);
    // The mark is a value that is not among the samples, so that a sample copied into the result
    // by a refusal shows up.
    constexpr double untouched = 12345.678;
    double actual = untouched;
    const bool answered = program.evaluateNumber(sample, &actual);
    const QString where = QStringLiteral("sample ") + shown(sample) + QStringLiteral(": ");
    // The fast call runs once and its single answer is held against both full evaluations.
    for (const QVariant &wanted : {expected, expectedWithLookup}) {
        const QString difference = answerDifference(where, wanted, answered, actual, untouched);
        if (!difference.isEmpty())
            return difference;
    }
    return {};
}

// Stops at the first sample that differs. The problem text already names that sample, with its
// bits.
QString numberDifference(const ExpressionProgram &program)
{
    for (const double sample : numberSamples()) {
        const QString problem = numberDifference(program, sample);
        if (!problem.isEmpty())
            return problem;
    }
    return {};
}

// Integral samples a device may deliver, with the edges of each type and the integers a double
// cannot hold.
QList<QVariant> integralSamples()
{
    // The types matter as much as the values: int, uint, qlonglong, qulonglong and bool may each
    // take another way through evaluate. 9007199254740993 is 2^53 + 1, the first positive integer
    // that a double cannot hold, and 9223372036854775808 fits only the unsigned type.
    return {
        QVariant(0), QVariant(1), QVariant(-1), QVariant(10), QVariant(253), QVariant(-40),
        QVariant(std::numeric_limits<int>::min()), QVariant(std::numeric_limits<int>::max()),
        QVariant(std::numeric_limits<uint>::max()), QVariant(qlonglong(0)), QVariant(qlonglong(-7)),
        QVariant(qlonglong(9007199254740993)), QVariant(qlonglong(-9007199254740993)),
        QVariant(std::numeric_limits<qlonglong>::min()), QVariant(std::numeric_limits<qlonglong>::max()),
        QVariant(qulonglong(0)), QVariant(qulonglong(9223372036854775808ull)),
        QVariant(std::numeric_limits<qulonglong>::max()), QVariant(true), QVariant(false),
    };
}

// The value an integral sample holds, widened to a real.
double realOf(const QVariant &sample)
{
    // Unsigned 64-bit values are taken out first because those above 2^63 - 1 do not fit the
    // qlonglong used at the end. The int and uint samples do fit it.
    if (sample.typeId() == QMetaType::ULongLong)
        return double(sample.toULongLong());
    if (sample.typeId() == QMetaType::Bool)
        return sample.toBool() ? 1.0 : 0.0;
    // Widening may round: 9007199254740993 becomes 9007199254740992.0. Such samples show whether a
    // text really computes on reals from its first step.
    return double(sample.toLongLong());
}

// Empty when both are one value of one type, doubles bit for bit.
QString variantDifference(const QVariant &actual, const QVariant &expected)
{
    // The type name is part of the shown value because an integer 3 and a double 3 print the same
    // digits.
    const QString shownActual = QString::fromLatin1(actual.metaType().name()) + u' ' + actual.toString();
    const QString shownExpected = QString::fromLatin1(expected.metaType().name()) + u' ' + expected.toString();
    // Types are compared before values, since QVariant's == converts between numeric types and
    // would take an integer 1 and a double 1.0 for equal.
    if (actual.typeId() != expected.typeId())
        return shownActual + QStringLiteral(" instead of ") + shownExpected;
    if (actual.typeId() == QMetaType::Double) {
        const double a = actual.toDouble();
        const double b = expected.toDouble();
        // As with plain numbers, the bits decide, so that equal NaNs pass and zeros of different
        // sign do not.
        if (std::memcmp(&a, &b, sizeof a) != 0)
            return shown(a) + QStringLiteral(" instead of ") + shown(b);
        return {};
    }
    // Types other than double have no hidden differences of this kind, so QVariant's own
    // comparison is enough.
    return actual == expected ? QString() : shownActual + QStringLiteral(" instead of ") + shownExpected;
}

// Empty when a text that takes integers as reals gives every integral sample what evaluate gives
// it, through evaluateNumber on its real, and what evaluate gives that real.
QString integralDifference(const ExpressionProgram &program)
{
    // A text that makes no such promise passes unchecked. Callers therefore pin the predicate for
    // each row or count how many texts make the promise.
    if (!program.takesIntegersAsReals())
        return {};
    // Taking integers as reals only has a use through evaluateNumber, so the promise must imply
    // the numeric form.
    if (!program.isNumeric())
        return QStringLiteral("takes integers as reals without a numeric form");
    for (const QVariant &sample : integralSamples()) {
        const QString where = QStringLiteral("sample ") + QString::fromLatin1(sample.metaType().name()) + u' '
                              + sample.toString() + QStringLiteral(": ");
        // The reference is evaluate on the sample in its own integral type. For value / 10 and an
        // int 253 that is the real 25.3, and both ways below must arrive at the same bits.
        const QVariant expected = program.evaluate(sample);
        // First the full evaluation is given the widened sample, which shows whether widening
        // alone changes the type or the value of the result.
        const QString asReal = variantDifference(program.evaluate(QVariant(realOf(sample))), expected);
        if (!asReal.isEmpty())
            return where + asReal;
        double result = 0.0;
        // Then the fast call is tried as a user of it would, falling back to evaluate on the
        // original sample when it refuses. A refusal therefore never counts as a difference here;
        // only a wrong answer does.
        const QVariant fast = program.evaluateNumber(realOf(sample), &result) ? QVariant(result) : program.evaluate(sample);
        const QString numbered = variantDifference(fast, expected);
        if (!numbered.isEmpty())
            return where + numbered;
    }
    return {};
}

// Every point takes every sample above, each beside the others in several pairings: the first
// difference check finds for count points, or empty.
QString differenceOverPairings(qsizetype count, const std::function<QString(const QList<double> &)> &check)
{
    const QList<double> samples = numberSamples();
    // Operand i takes the sample at first + i * stride, wrapped around the list. Stride 0 gives
    // all operands the same value, so that a / b becomes x / x; stride 1 pairs neighbours such as
    // 0.0 and -0.0; stride 5 from the first sample pairs 0.0 with 0.5, and stride 11 pairs it with
    // 32.0. As first runs over the whole list, each operand meets each sample at each stride.
    // Callers handle a count of 0 themselves, since it would only repeat one check on an empty
    // list.
    for (const qsizetype stride : {qsizetype(0), qsizetype(1), qsizetype(5), qsizetype(11)}) {
        for (qsizetype first = 0; first < samples.size(); ++first) {
            QList<double> operands;
            for (qsizetype i = 0; i < count; ++i)
                operands.append(samples.at((first + i * stride) % samples.size()));
            const QString problem = check(operands);
            if (!problem.isEmpty())
                return problem;
        }
    }
    return {};
}

// "points 1 2.5: ", the start of a difference found with these operands.
QString pointsWhere(const QList<double> &operands)
{
    // The operands are listed in the order of the program's references(), so the n-th number
    // belongs to the n-th name.
    QString where = QStringLiteral("points");
    for (const double operand : operands)
        where += u' ' + shown(operand);
    return where + QStringLiteral(": ");
}

// Empty when evaluatePointNumbers answers exactly as evaluate with a look-up that gives the points
// those reals, by name and by position: the same double bit for bit, or false (and the result
// untouched) for anything else. A text that does not read points as numbers never has an answer.
QString pointNumberDifference(const ExpressionProgram &program, const QList<double> &operands)
{
    constexpr double untouched = 12345.678;
    double actual = untouched;
    // Only a pointer is passed, with no length, so operands must hold one real for each entry of
    // references(), in that order. The overload below sizes them so.
    const bool answered = program.evaluatePointNumbers(operands.constData(), &actual);
    if (!program.readsPointsAsNumbers())
        return answered ? QStringLiteral("answered for a text that does not read points as numbers") : QString();
    // This list ties the three ways of reading a point together: its index is the place in
    // operands, the position given to the position look-up, and what the look-up by name searches
    // for.
    const QStringList &names = program.references();
    // A name outside references() would give index -1, which at() does not accept, so this also
    // relies on evaluate asking only for listed names.
    const Expression::Lookup byName = [&](const QString &name) { return QVariant(operands.at(names.indexOf(name))); };
    const ExpressionProgram::PositionLookup byPosition = [&](qsizetype at) { return QVariant(operands.at(at)); };
    const QString where = pointsWhere(operands);
    // The sample is left invalid because these texts compute on points alone. The name look-up and
    // the position look-up must both agree with the one fast answer.
    for (const QVariant &wanted : {program.evaluate(QVariant(), byName), program.evaluate(QVariant(), byPosition)}) {
        const QString difference = answerDifference(where, wanted, answered, actual, untouched);
        if (!difference.isEmpty())
            return difference;
    }
    return {};
}

// Against every pairing of the samples.
QString pointNumberDifference(const ExpressionProgram &program)
{
    const qsizetype count = program.references().size();
    // A text without points has no operands to pass. The null pointer is fine only because the
    // call must refuse before it reads any operand.
    if (count == 0) {
        double result = 0.0;
        return program.evaluatePointNumbers(nullptr, &result) ? QStringLiteral("answered for a text reading no point")
                                                              : QString();
    }
    // The program is captured by reference, which is sound because the check is run before this
    // call returns and is not stored.
    return differenceOverPairings(count, [&](const QList<double> &operands) {
        return pointNumberDifference(program, operands);
    });
}

// Empty when evaluatePointTruth answers exactly as evaluate with a look-up that gives the points
// those reals, by name and by position: the same truth value, or false (and the result untouched)
// for anything else. A text that does not read points as truth values never has an answer.
QString pointTruthDifference(const ExpressionProgram &program, const QList<double> &operands)
{
    // Both untouched marks, so that a write of either value is seen.
    for (const bool untouched : {false, true}) {
        bool actual = untouched;
        const bool answered = program.evaluatePointTruth(operands.constData(), &actual);
        // The refusal is checked for both marks, hence continue and not a return after the first
        // one.
        if (!program.readsPointsAsTruth()) {
            if (answered)
                return QStringLiteral("answered for a text that does not read points as truth values");
            continue;
        }
        const QStringList &names = program.references();
        // Points are given as reals here too, so a comparison sees the same operands in evaluate
        // as in the fast call.
        const Expression::Lookup byName = [&](const QString &name) {
            return QVariant(operands.at(names.indexOf(name)));
        };
        const ExpressionProgram::PositionLookup byPosition = [&](qsizetype at) { return QVariant(operands.at(at)); };
        const QString where = pointsWhere(operands);
        for (const QVariant &wanted :
             {program.evaluate(QVariant(), byName), program.evaluate(QVariant(), byPosition)}) {
            // The type decides, as it does for numbers: a result of 1 or 1.0 is no truth value,
            // and the fast call must refuse it.
            if (wanted.typeId() == QMetaType::Bool) {
                if (!answered)
                    return where + QStringLiteral("no truth value instead of ") + wanted.toString();
                if (actual != wanted.toBool())
                    return where + QVariant(actual).toString() + QStringLiteral(" instead of ") + wanted.toString();
            } else if (answered) {
                return where + QVariant(actual).toString() + QStringLiteral(" instead of no truth value (")
                       + QString::fromLatin1(wanted.metaType().name()) + u')';
            } else if (actual != untouched) {
                // A truth value has no spare state to serve as a mark. A refusal that writes false
                // goes unseen while the mark is false and is caught in the round where it is true.
                return where + QStringLiteral("result written without an answer");
            }
        }
    }
    return {};
}

// Against every pairing of the samples.
QString pointTruthDifference(const ExpressionProgram &program)
{
    // The same rule as for point numbers: without references the call gets a null pointer and must
    // refuse.
    const qsizetype count = program.references().size();
    if (count == 0) {
        bool result = false;
        return program.evaluatePointTruth(nullptr, &result) ? QStringLiteral("answered for a text reading no point")
                                                            : QString();
    }
    return differenceOverPairings(count, [&](const QList<double> &operands) {
        return pointTruthDifference(program, operands);
    });
}

QStringList caseTexts()
{
    QStringList texts;
    for (const EvaluationRow &row : evaluationRows())
        texts.append(row.text);
    // Texts that do not parse belong here as well, because the fast calls must refuse them rather
    // than answer from a half-built program.
    texts.append(syntaxErrors());
    for (const ReferenceRow &row : referenceRows())
        texts.append(row.text);
    // A rename row gives two texts, the one before and the one after the rename, and both are
    // expressions in their own right.
    for (const RenameRow &row : renameRows())
        texts.append({row.text, row.expected});
    // The tables share some texts or may come to do so; each needs only one run over the samples.
    texts.removeDuplicates();
    return texts;
}

// The case texts and the fuzz target's seeds.
QStringList caseAndCorpusTexts()
{
    QStringList texts = caseTexts();
    // Duplicates are kept here on purpose of the callers' guard: two slots take a list longer than
    // caseTexts() as proof that the corpus was found, and dropping seeds that equal a case text
    // could shorten it.
    for (const auto &[name, bytes] : test::fuzzCorpus(__FILE__, QStringLiteral("expression")))
        texts.append(QString::fromUtf8(bytes));
    return texts;
}

// Random texts over the whole language, heavy on the sample, so that most of them are numeric
// and every operator meets reals, integers, bools, zeros and non-finite values.
class TextGenerator {
public:
    // What the texts compute on: the sample, or the points a and b in its place.
    enum class Reads { Sample, Points };

    // The seed is fixed by each test, so a build meets the same texts in each run and a failure
    // can be repeated.
    explicit TextGenerator(quint32 seed, Reads reads = Reads::Sample) : m_random(seed), m_reads(reads) {}

    // The depth bounds the length of a text. A node has at most three operands, so four levels
    // give at most 3^4 = 81 leaves.
    QString text() { return expression(4); }

private:
    // The result lies in 0 to count - 1 and is used directly as an array index, so count must be
    // above 0.
    int pick(int count) { return int(m_random.bounded(count)); }

    QString leaf()
    {
        // An entry listed several times is drawn more often: value fills 3 of the 22 places. 1e999
        // is past the double range, the difference in parentheses is there to make a NaN, and
        // 1e-320 is a subnormal number.
        static const char *const kLeaves[] = {
            "value", "value", "value", "0", "1", "2", "-3", "0.0", "-0.0", "0.1", "1.8", "32", "100", "2.5",
            "1e999", "True", "False", "9223372036854775807", "9007199254740993", "1e-320", "(1e999 - 1e999)", "0x10",
        };
        const QString chosen = QString::fromLatin1(kLeaves[pick(int(std::size(kLeaves)))]);
        // The two points are written with different quotes, so both spellings of a reference get
        // parsed.
        if (m_reads == Reads::Points && chosen == u"value")
            return pick(2) ? QStringLiteral("T['a']") : QStringLiteral("T[\"b\"]");
        return chosen;
    }

    QString expression(int depth)
    {
        // At depth 0 a leaf is forced, which ends the recursion. Above it one node in five becomes
        // a leaf early, so short texts turn up among the deep ones.
        if (depth == 0 || pick(5) == 0)
            return leaf();
        // Both operands are drawn before the shape is known, even if the shape uses only the
        // first. Moving these draws would change the texts that a seed gives, and with them the
        // counts that some tests require.
        const QString a = expression(depth - 1);
        const QString b = expression(depth - 1);
        static const char *const kBinary[] = {" + ", " - ", " * ", " / ", " // ", " % ", " ** ", " & ", " | ", " ^ ", " << ",
                                              " >> ", " < ", " <= ", " == ", " != ", " > ", " >= ", " and ", " or "};
        // Four of the twelve numbers go to the binary operators, and the last one, 11, reaches the
        // chained comparison in default. Each shape is closed by parentheses or by a call, so a
        // nested text stays one operand wherever it is put.
        switch (pick(12)) {
        case 0:
        case 1:
        case 2:
        case 3:
            return u'(' + a + QString::fromLatin1(kBinary[pick(int(std::size(kBinary)))]) + b + u')';
        case 4: {
            static const char *const kUnary[] = {"-", "+", "~", "not "};
            return u'(' + QString::fromLatin1(kUnary[pick(int(std::size(kUnary)))]) + a + u')';
        }
        case 5:
            return u'(' + a + QStringLiteral(" if ") + expression(depth - 1) + QStringLiteral(" else ") + b + u')';
        case 6:
            return QStringLiteral("ifelse(") + expression(depth - 1) + u',' + a + u',' + b + u')';
        case 7:
            return QStringLiteral("abs(") + a + u')';
        case 8:
            return (pick(2) ? QStringLiteral("min(") : QStringLiteral("max(")) + a + u',' + b
                   + (pick(2) ? u',' + expression(depth - 1) : QString()) + u')';
        case 9: {
            // The digits cover the forms that round takes, counts of digits far outside the
            // decimal range of a double such as -400 and 400, and two that keep a text from having
            // a numeric form, 1.5 and value.
            static const char *const kDigits[] = {"", ", 0", ", 2", ", -1", ", -400", ", 400", ", 1.5", ", True", ", value"};
            return QStringLiteral("round(") + a + QString::fromLatin1(kDigits[pick(int(std::size(kDigits)))]) + u')';
        }
        case 10:
            return QStringLiteral("clamp(") + a + u',' + b + u',' + expression(depth - 1) + u')';
        default:
            return u'(' + a + QStringLiteral(" < ") + b + QStringLiteral(" <= ") + expression(depth - 1) + u')';
        }
    }

    QRandomGenerator m_random;
    Reads m_reads;
};

} // namespace

// Qt Test runs a slot once for each row that its twin ending in _data adds, and once if it has no
// twin. The slots share no state, so their order does not matter and each can be run alone.
class TstExpressionNumber : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Formulas of conversions and conditions: they take the numeric form and answer as evaluate.
    void numericTextsAnswerAsEvaluate_data()
    {
        // Having a numeric form does not mean that each sample gets an answer. value > 1 is in the
        // table although its result is a truth value, so evaluateNumber must refuse it for each
        // sample.
        QTest::addColumn<QString>("expression");
        for (const char *text : {
                 "value * 0.1", "(value - 32) / 1.8", "100 / value if value != 0 else 0", "value", "-value", "+value",
                 "value * 2", "2 - value", "1 / value", "value // 0.5", "7 // value", "value % 3", "-7.5 % value",
                 "value ** 2", "2 ** value", "value ** 0.5", "value ** -1", "value / 0", "value // 0", "value & 1",
                 "value + 9223372036854775807 + 1", "(value > 0) * 2.5", "(value > 0) / 2", "abs(value) * 1.0",
                 "min(value, 0.5)", "max(value, -1.5, 2.5)", "clamp(value, -1.0, 1.0)", "clamp(value, 1.0, -1.0)",
                 "round(value, 2)", "round(value, -2)", "round(value, 400)", "round(value, -400)", "round(value, True)",
                 "value if value > 0 else 0", "value if 0 < value < 10 else -1.0", "ifelse(value, value, 1.5)",
                 "value * 3 if value > 1 and value < 5 or value == -1 else value", "value if not value else 2.5",
                 "value if value < 0 < 1 / value else 1.5", "value if (1 / value > 1) or True else 0.5",
                 "1.5 if value == 9007199254740992 else 2.5", "1.5 if value < True else 2.5",
                 "value > 1", "not value", "(1 // 0) + value", "1.5 if 1 // 0 else value", "value if True else 1 // 0",
                 "value * 1e999", "value - value", "ifelse(value > 0, 1, 2.5)", "(value if value else 1.0) ** 2",
                 "min(value, 1.0) if value else max(value, 1.0)"}) {
            QTest::newRow(text) << QString::fromLatin1(text);
        }
    }
    void numericTextsAnswerAsEvaluate()
    {
        QFETCH(QString, expression);
        // The predicate is pinned first, because numberDifference is also satisfied by a text that
        // has no numeric form and is refused.
        QVERIFY(ExpressionProgram(expression).isNumeric());
        const QString problem = numberDifference(ExpressionProgram(expression));
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    // Texts whose result could be an integer, a bool or depend on a point are left to evaluate.
    void otherTextsAreLeftToEvaluate_data()
    {
        // Several rows are near twins of numeric ones. min(value, 0.5) is numeric, but min(value,
        // 1) may give back the integer 1; and 9007199254740993, unlike 9007199254740992, cannot be
        // compared exactly as a double.
        QTest::addColumn<QString>("expression");
        for (const char *text : {"", "value +", "T['a'] * value", "round(value)", "value and 2.5", "value or 1.0",
                                 "~value", "value if value > 0 else 0.5 if True else T['x']", "round(value, 1.5)",
                                 "round(value, value)", "min(value, 1)", "clamp(value, 0, 10)",
                                 "(value > 0) + True", "-(value > 1)", "(value if value else 1) * 2",
                                 "value < 9007199254740993"}) {
            QTest::newRow(text) << QString::fromLatin1(text);
        }
    }
    void otherTextsAreLeftToEvaluate()
    {
        QFETCH(QString, expression);
        const ExpressionProgram program(expression);
        QVERIFY(!program.isNumeric());
        double result = 0.0;
        // The refusal holds for the text and not for the result: min(value, 1) is refused at 0.5
        // too, where the outcome would be a real.
        for (const double sample : numberSamples())
            QVERIFY(!program.evaluateNumber(sample, &result));
    }

    // Conversions of integer readings: the common forms compute on reals and are answered by the
    // numeric form; integer arithmetic, comparisons and the bare sample are left to evaluate.
    void integralSamplesComputeAsTheirReals_data()
    {
        // What counts is whether the integer meets a real, or a true division, in its first
        // operation. value - 32 / 1.8 subtracts the real 17.77... and is taken; (value - 32) / 1.8
        // first subtracts two integers and is not. In the same way value // 2.0 is taken and value
        // // 2 is not.
        QTest::addColumn<QString>("expression");
        QTest::addColumn<bool>("takes");
        const auto row = [](const char *text, bool takes) { QTest::newRow(text) << QString::fromLatin1(text) << takes; };
        row("value / 10", true);
        row("value * 0.1", true);
        row("value * 1.8 + 32", true);
        row("value * 0.5", true);
        row("0.5 * value", true);
        row("value / 10 - 40", true);
        row("(value / 10) * 2", true);
        row("value / 0", true);
        row("value / value", true);
        row("value * 1e999", true);
        row("value ** 0.5", true);
        row("-(value * 0.1)", true);
        row("100 / value if value != 0 else 0", false);
        row("value", false);
        row("-value", false);
        row("+value", false);
        row("value * 2", false);
        row("value + 1", false);
        row("value - 32 / 1.8", true);
        row("(value - 32) / 1.8", false);
        row("value // 2.0", true);
        row("value // 2", false);
        row("value % 3", false);
        row("value ** 2", false);
        row("value > 25", false);
        row("abs(value) * 1.0", false);
        row("round(value * 0.1, 2)", true);
        row("round(value, 2) * 0.1", false);
        row("T['a'] / 10", false);
        row("", false);
        row("value +", false);
    }
    void integralSamplesComputeAsTheirReals()
    {
        QFETCH(QString, expression);
        QFETCH(bool, takes);
        // For the rows marked false this line is the whole test, since integralDifference passes
        // them without a check.
        QCOMPARE(ExpressionProgram(expression).takesIntegersAsReals(), takes);
        const QString problem = integralDifference(ExpressionProgram(expression));
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    void wholeConstantsBoundTheIntegralSamples_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<qint64>("sample");
        QTest::addColumn<bool>("answered");
        // Up to 2^53 in magnitude a double holds each integer exactly; beyond it some are rounded.
        // Whole constants are added as integers by evaluate, so the answer on reals is only the
        // same while no step can leave this range. The magnitudes of the constants are taken off
        // the limit: 32 leaves 2^53 - 32, and + 5 - 7 leaves 2^53 - 12, not the net 2. The limit
        // holds for negative samples as well, which is why -2^53 + 31 is refused.
        const qint64 exact = qint64(1) << 53;
        const auto row = [](const char *name, const char *text, qint64 sample, bool answered) {
            QTest::newRow(name) << QString::fromLatin1(text) << sample << answered;
        };
        row("fahrenheit", "(value - 32) / 1.8", 250, true);
        row("fahrenheit at its limit", "(value - 32) / 1.8", exact - 32, true);
        row("fahrenheit past its limit", "(value - 32) / 1.8", exact - 31, false);
        row("negative past its limit", "(value - 32) / 1.8", -exact + 31, false);
        row("constants add up", "(value + 5 - 7) / 3", exact - 12, true);
        row("constants add up, past", "(value + 5 - 7) / 3", exact - 11, false);
        // With no whole constant there is no integer step that could go wrong: the sample is
        // widened once by either way, so even the largest qint64 is answered.
        row("no constant, no limit", "value / 10", std::numeric_limits<qint64>::max(), true);
        row("a real constant needs none", "(value - 32.0) / 1.8", std::numeric_limits<qint64>::max(), true);
        // The last three rows are refused for their shape, as 250 is far inside the limit. The
        // first has an integer result; the others put a negation or a multiplication between the
        // subtraction and the division.
        row("an integer result", "value - 32", 250, false);
        row("negated", "-(value - 32) / 1.8", 250, false);
        row("multiplied by a whole number", "(value - 32) * 2 / 1.8", 250, false);
    }
    void wholeConstantsBoundTheIntegralSamples()
    {
        QFETCH(QString, expression);
        QFETCH(qint64, sample);
        QFETCH(bool, answered);
        const ExpressionProgram program(expression);
        double result = 0.0;
        QCOMPARE(program.evaluateIntegralAsReal(double(sample), &result), answered);
        // evaluate gets the sample as an integer, so its own subtraction is exact. For 250 both
        // ways compute 218 / 1.8, about 121.1.
        if (answered)
            QCOMPARE(result, program.evaluate(QVariant::fromValue(sample)).toDouble());
    }

    void integralSamplesAgreeOnCaseAndGeneratedTexts()
    {
        QStringList texts = caseAndCorpusTexts();
        TextGenerator generator(20261219);
        for (int i = 0; i < 20000; ++i)
            texts.append(generator.text());
        // integralDifference returns at once for a text that does not take integers as reals, so
        // the texts that do are counted over the case rows, the corpus and the generated ones
        // together.
        int taken = 0;
        for (const QString &text : std::as_const(texts)) {
            const ExpressionProgram program(text);
            taken += program.takesIntegersAsReals() ? 1 : 0;
            const QString problem = integralDifference(program);
            QVERIFY2(problem.isEmpty(), qPrintable(text + QStringLiteral(": ") + problem));
        }
        // Otherwise the comparison above would check almost nothing.
        QVERIFY2(taken > 500, qPrintable(QString::number(taken)));
    }

    void agreesWithEvaluateOnCaseTexts()
    {
        for (const QString &text : caseTexts()) {
            const QString problem = numberDifference(ExpressionProgram(text));
            QVERIFY2(problem.isEmpty(), qPrintable(text + QStringLiteral(": ") + problem));
        }
    }

    void agreesWithEvaluateOnFuzzCorpus()
    {
        const auto seeds = test::fuzzCorpus(__FILE__, QStringLiteral("expression"));
        // With no seeds the loop below would run no check and the slot would pass.
        QVERIFY2(!seeds.isEmpty(), "fuzz/corpus/expression not found");
        for (const auto &[name, bytes] : seeds) {
            const QString problem = numberDifference(ExpressionProgram(QString::fromUtf8(bytes)));
            // A seed is reported by its name, as its bytes may be long or unprintable.
            QVERIFY2(problem.isEmpty(), qPrintable(name + QStringLiteral(": ") + problem));
        }
    }

    void agreesWithEvaluateOnGeneratedTexts()
    {
        TextGenerator generator(20261217);
        int numeric = 0;
        constexpr int kTexts = 20000;
        for (int i = 0; i < kTexts; ++i) {
            const QString text = generator.text();
            const ExpressionProgram program(text);
            numeric += program.isNumeric() ? 1 : 0;
            const QString problem = numberDifference(program);
            QVERIFY2(problem.isEmpty(), qPrintable(text + QStringLiteral(": ") + problem));
        }
        // Otherwise the comparison above would mostly check refusals.
        QVERIFY2(numeric * 4 > kTexts, qPrintable(QString::number(numeric)));
    }
    // Calculated points: formulas over points that hold reals take the numeric form of points.
    void pointTextsAnswerAsEvaluate_data()
    {
        // The points are taken to hold reals, so T['a'] * 2 is numeric, while its result for an
        // integer sample would be an integer. T['temp'] > 25 is marked true as well: it computes
        // on reals, but evaluatePointNumbers must refuse its truth value.
        QTest::addColumn<QString>("expression");
        QTest::addColumn<bool>("numeric");
        const auto row = [](const char *text, bool numeric) {
            QTest::newRow(text) << QString::fromLatin1(text) << numeric;
        };
        row("T['temp'] * 1.8 + 32", true);
        row("T['temp'] > 25", true);
        row("T['a'] / T['b']", true);
        row("(T['a'] + T['b']) / 2", true);
        row("T['a'] * 2", true);
        row("T['a'] - T['a']", true);
        row("T['a'] // 0.5 + T['b'] % 3", true);
        row("T['a'] ** T['b']", true);
        row("T['a'] - T['b'] if T['a'] > T['b'] else 0.0", true);
        row("T['a'] if T['b'] else 1.5", true);
        row("T['a'] if 0 < T['b'] < 10 else -1.0", true);
        row("T['a'] * 3 if T['a'] > 1 and T['b'] < 5 or T['a'] == -1 else T['b']", true);
        row("min(T['a'], T['b'], 1.5)", true);
        row("max(T['a'], -1.5)", true);
        row("clamp(T['a'], T['b'], 10.0)", true);
        row("abs(T['a'] - T['b'])", true);
        row("round(T['a'] * 0.1, 2)", true);
        row("T['a'] / 0", true);
        row("1.5 if 1 // 0 else T['a']", true);
        row("T['a'] * value", false);
        row("value", false);
        row("T['a'] and 2.5", false);
        row("~T['a']", false);
        row("round(T['a'])", false);
        row("min(T['a'], 1)", false);
        row("T['a'] & 1", true);
        row("T['a'] +", false);
        row("", false);
    }
    void pointTextsAnswerAsEvaluate()
    {
        QFETCH(QString, expression);
        QFETCH(bool, numeric);
        // Pinning the form keeps a row from passing merely because the program refuses it.
        QCOMPARE(ExpressionProgram(expression).readsPointsAsNumbers(), numeric);
        const QString problem = pointNumberDifference(ExpressionProgram(expression));
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    void pointNumbersAgreeOnCaseTextsAndFuzzCorpus()
    {
        const QStringList texts = caseAndCorpusTexts();
        // caseAndCorpusTexts adds the seeds behind the case texts, so an equal length means that
        // none were found.
        QVERIFY2(texts.size() > caseTexts().size(), "fuzz/corpus/expression not found");
        for (const QString &text : texts) {
            const QString problem = pointNumberDifference(ExpressionProgram(text));
            QVERIFY2(problem.isEmpty(), qPrintable(text + QStringLiteral(": ") + problem));
        }
    }

    void pointNumbersAgreeOnGeneratedTexts()
    {
        TextGenerator generator(20261220, TextGenerator::Reads::Points);
        int numeric = 0;
        // A generated text may consist of constants alone and then cannot be answered from points.
        // The share is therefore measured against the texts that read a point, of which more than
        // a fifth must be numeric.
        int readingPoints = 0;
        constexpr int kTexts = 20000;
        for (int i = 0; i < kTexts; ++i) {
            const QString text = generator.text();
            const ExpressionProgram program(text);
            numeric += program.readsPointsAsNumbers() ? 1 : 0;
            readingPoints += program.references().isEmpty() ? 0 : 1;
            const QString problem = pointNumberDifference(program);
            QVERIFY2(problem.isEmpty(), qPrintable(text + QStringLiteral(": ") + problem));
        }
        // Otherwise the comparison above would mostly check refusals.
        QVERIFY2(numeric * 5 > readingPoints, qPrintable(QStringLiteral("%1 of %2").arg(numeric).arg(readingPoints)));
    }

    // Calculated truth values: comparisons of points that hold reals take the numeric form too.
    void pointTruthAnswersAsEvaluate_data()
    {
        // A chain such as 0 < T['a'] < T['b'] <= 10 has the truth form, but two comparisons joined
        // by and do not. True on its own is marked false because it reads no point.
        QTest::addColumn<QString>("expression");
        QTest::addColumn<bool>("truth");
        const auto row = [](const char *text, bool truth) { QTest::newRow(text) << QString::fromLatin1(text) << truth; };
        row("T['temp'] > 25", true);
        row("T['a'] <= T['b']", true);
        row("0 < T['a'] < T['b'] <= 10", true);
        row("T['a'] == -0.0", true);
        row("T['a'] != T['a']", true);
        row("not T['a'] > 1", true);
        row("T['a'] > 1 if T['b'] else False", true);
        row("T['a'] / T['b'] > 0.5", true);
        row("T['a'] / 0 > 1", true);
        row("T['a'] > 1 and T['b'] < 2", false);
        row("T['a'] * 1.8 + 32", false);
        row("T['a'] > value", false);
        row("value > 25", false);
        row("T['a'] > ", false);
        row("True", false);
        row("", false);
    }
    void pointTruthAnswersAsEvaluate()
    {
        QFETCH(QString, expression);
        QFETCH(bool, truth);
        // As in the tables above, the form is pinned apart from the answers, since a refusal alone
        // would satisfy pointTruthDifference.
        QCOMPARE(ExpressionProgram(expression).readsPointsAsTruth(), truth);
        const QString problem = pointTruthDifference(ExpressionProgram(expression));
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    void pointTruthAgreesOnCaseTextsAndFuzzCorpus()
    {
        const QStringList texts = caseAndCorpusTexts();
        QVERIFY2(texts.size() > caseTexts().size(), "fuzz/corpus/expression not found");
        for (const QString &text : texts) {
            const QString problem = pointTruthDifference(ExpressionProgram(text));
            QVERIFY2(problem.isEmpty(), qPrintable(text + QStringLiteral(": ") + problem));
        }
    }

    void pointTruthAgreesOnGeneratedTexts()
    {
        // A seed of its own gives this slot other texts than the point number slot gets.
        TextGenerator generator(20261221, TextGenerator::Reads::Points);
        for (int i = 0; i < 20000; ++i) {
            const QString text = generator.text();
            const QString problem = pointTruthDifference(ExpressionProgram(text));
            QVERIFY2(problem.isEmpty(), qPrintable(text + QStringLiteral(": ") + problem));
        }
    }

    // The shapes conversions and conditions mostly have, an operand with one or two constants,
    // over constants that meet every edge: zeros of both signs, non-finite ones, truth values,
    // integers a double cannot hold and the ends of the double range. Each shape is written over
    // the sample and over a point, and checked as a number, as an integral sample and as a truth.
    void shortShapesAnswerAsEvaluate_data()
    {
        // K and C are placeholders that the test fills in, and value is later exchanged for a
        // point. The letters are matched by case and occur in none of the constants, so no
        // replacement touches the outcome of an earlier one.
        QTest::addColumn<QString>("shape");
        for (const char *shape :
             {"value * K", "K * value", "value / K", "K / value", "value + K", "K + value", "value - K", "K - value",
              "value * K + C", "value / K - C", "C - value * K", "(value + K) * C", "(K - value) / C", "C / (value - K)",
              "K / value + C", "value * K * C", "value", "value > K", "K < value", "value == K", "value != K",
              "value <= K", "K >= value", "value / K > C", "C <= value * K", "K - value == C", "C > K / value",
              "value * K + C > 1", "value + K + C + 1"})
            QTest::newRow(shape) << QString::fromLatin1(shape);
    }
    void shortShapesAnswerAsEvaluate()
    {
        QFETCH(QString, shape);
        // With the four offsets these 18 constants give 72 texts for each shape. 5e-324 is the
        // smallest positive double. The NaN is in parentheses so that it stays one operand next to
        // * or /; the bare minus signs need none, as no shape raises to a power.
        const QStringList constants{"0", "-0.0", "0.1", "1.0", "1.8", "10", "-2", "32", "5e-324", "1e308", "-1e308",
                                    "1e999", "-1e999", "(1e999 - 1e999)", "True", "False", "9007199254740993",
                                    "9223372036854775807"};
        const QStringList offsets{"32", "-0.5", "0.0", "1e999"};
        for (const QString &factor : constants) {
            for (const QString &offset : offsets) {
                QString text = shape;
                // For value * K + C with 1.8 and 32 this gives value * 1.8 + 32.
                text.replace(QLatin1Char('K'), factor).replace(QLatin1Char('C'), offset);
                QString overPoint = text;
                // The point form is made from the filled-in text, so both programs have the same
                // constants: here T['a'] * 1.8 + 32.
                overPoint.replace(QStringLiteral("value"), QStringLiteral("T['a']"));
                const ExpressionProgram program(text);
                const ExpressionProgram overPointProgram(overPoint);
                // The four checks are run before the loop looks at the first result. The message
                // shows the form over the sample, also for a difference that was found over the
                // point.
                for (const QString &problem : {numberDifference(program), integralDifference(program),
                                               pointNumberDifference(overPointProgram), pointTruthDifference(overPointProgram)})
                    QVERIFY2(problem.isEmpty(), qPrintable(text + QStringLiteral(": ") + problem));
            }
        }
    }
};

TMSL_TEST_APPLESS_MAIN(TstExpressionNumber)
#include "tst_expression_number.moc"
