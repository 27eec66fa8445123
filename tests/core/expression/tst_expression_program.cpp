/*
 * Holds ExpressionProgram, which parses a text ahead of use, to the answers of
 * Expression::evaluate, which takes the text on each call and serves as the reference.
 * evaluationDifference runs one text through both for the whole set of samples and look-ups and
 * returns the first disagreement in words. Most tests therefore differ only in where their texts
 * come from: the case tables, the fuzz corpus, random mutations of the tables, and texts built for
 * depth or length. The last test looks at copies and at a program made without a text.
 */
#include "core/expression/expression_program.h"
#include "tests/core/expression/expression_cases.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"

#include <QRandomGenerator>
#include <QTest>

#include <limits>

using namespace tmsl;
using namespace expression_cases;

namespace {

// Samples of every type a caller may pass, usable or not.
QList<QVariant> samples()
{
    // A double holds whole numbers without gaps only up to 2^53 = 9007199254740992. The sample
    // -(2^53) + 31 minus 32 is exactly -(2^53) - 1, which no double holds, so integer arithmetic
    // and real arithmetic can part there.
    return {
        QVariant(),
        integer(7),
        real(-2.5),
        real(0.0),
        boolean(true),
        QVariant::fromValue<quint64>(std::numeric_limits<quint64>::max()),
        QVariant::fromValue<int>(3),
        QVariant::fromValue<float>(1.5f),
        QVariant::fromValue<short>(2),
        // Where a number sample's fast form could part from the tree: rounding above 2^53,
        // overflow to infinity, a NaN, a negative zero.
        integer(std::numeric_limits<qint64>::max()),
        integer((qint64(1) << 53) + 1),
        // Either side of where "(value - 32) / 1.8" stops computing an integer as its real.
        integer((qint64(1) << 53) - 32),
        integer((qint64(1) << 53) - 31),
        integer(-(qint64(1) << 53) + 31),
        integer(32),
        real(1e308),
        real(std::numeric_limits<double>::quiet_NaN()),
        real(-0.0),
        // A real made without a value, which the fast form reads in place.
        QVariant(QMetaType::fromType<double>()),
        QStringLiteral("12"),
        QVariant::fromValue(nullptr),
    };
}

// Look-ups that answer from the known points, answer nothing, answer text, and none at all. Each
// records its calls, so the two forms must also ask for the same names in the same order.
struct RecordingLookup {
    // Names the look-up in the failure message and has no part in the comparison.
    QString label;
    // Left empty, it means that no look-up is handed over at all, which is a different case from
    // one that is asked and returns an invalid value.
    std::function<QVariant(const QString &)> answer;
};

QList<RecordingLookup> lookups()
{
    // The map is captured by value below, so the answer stays usable after this function has
    // returned.
    const QVariantMap points = knownPoints();
    return {
        {QStringLiteral("none"), {}},
        {QStringLiteral("points"), [points](const QString &name) { return points.value(name); }},
        {QStringLiteral("failing"), [](const QString &) { return QVariant(); }},
        {QStringLiteral("text"), [](const QString &name) { return QVariant(name); }},
        {QStringLiteral("mixed"), [](const QString &name) -> QVariant {
             // The answer depends on the length of the name alone, so both forms get the same
             // reply to the same question. "a" has length 1 and gives the real 0.25, two letters
             // give false, three an invalid value and four the integer -3.
             switch (name.size() % 4) {
             case 0: return qint64(-3);
             case 1: return 0.25;
             case 2: return false;
             default: return QVariant();
             }
         }},
    };
}

// Collects texts without expected results, since the evaluator supplies those when the test runs.
// Broken texts belong here as much as good ones, because the two forms must also agree on what
// they refuse.
QStringList tableTexts()
{
    QStringList texts;
    for (const EvaluationRow &row : evaluationRows())
        texts.append(row.text);
    texts.append(syntaxErrors());
    for (const ReferenceRow &row : referenceRows())
        texts.append(row.text);
    // The expected column holds an expression too, so both columns serve as texts.
    for (const RenameRow &row : renameRows())
        texts.append({row.text, row.expected});
    // In these texts a condition, a chain or a later fault decides whether a reference is reached.
    // The results may agree while the questions do not, which the recorded calls bring out.
    texts.append({QStringLiteral("1 if True else T['x']"), QStringLiteral("T['b'] if T['c'] else T['a']"),
                  QStringLiteral("ifelse(value != 0, T['x'] / value, 0)"), QStringLiteral("1 > 2 > T['x']"),
                  QStringLiteral("T['x'] + 1 if True else 2)"), QStringLiteral("T['a'] > 0 or T['b']")});
    // Whole constants added to an integer sample before it meets a real.
    texts.append({QStringLiteral("(value - 32) / 1.8"), QStringLiteral("(32 - value) * 0.5"),
                  QStringLiteral("(value + 5 - 7 + 1) / 3"), QStringLiteral("(value - 4503599627370496) / 2"),
                  QStringLiteral("(value - 0) / 1.8"), QStringLiteral("-(value - 32) / 1.8"),
                  QStringLiteral("(value - 32) * 2 / 1.8"), QStringLiteral("(value - 32.0) / 1.8"),
                  QStringLiteral("(value - True) / 2"), QStringLiteral("(value - 32) / 1.8 + value / 2")});
    // The tables may share texts, and a repeated one would give two test rows the same tag.
    texts.removeDuplicates();
    return texts;
}

// Empty when both forms agree on the text for every sample and look-up, else the first difference.
// Results must be identical; the look-up must be asked for the same names in the same order.
QString evaluationDifference(const QString &text)
{
    // One program serves all samples and look-ups, so anything an evaluation left behind in it
    // would show up as a difference in a later round.
    const ExpressionProgram program(text);
    for (const QVariant &sample : samples()) {
        for (const RecordingLookup &lookup : lookups()) {
            // Fresh lists for each pair of sample and look-up, so the order of names compared
            // below belongs to a single evaluation.
            QStringList evaluatorCalls;
            QStringList programCalls;
            Expression::Lookup evaluatorLookup;
            Expression::Lookup programLookup;
            // Without an answer both look-ups stay as they were default-made. Wrapping the empty
            // function in a lambda would hand over a look-up that throws when called.
            if (lookup.answer) {
                // The lambdas hold references to the lists and the look-up of this round, so they
                // must not outlive it.
                evaluatorLookup = [&](const QString &name) { evaluatorCalls.append(name); return lookup.answer(name); };
                programLookup = [&](const QString &name) { programCalls.append(name); return lookup.answer(name); };
            }
            const QVariant expected = Expression::evaluate(text, sample, evaluatorLookup);
            const QVariant actual = program.evaluate(sample, programLookup);
            // Empty when value and type agree as mismatch judges them. The check on refused texts
            // may replace this message, while the check on the order of names runs only when
            // nothing has been found so far.
            QString problem = mismatch(actual, expected);
            // A text that does not parse is refused before any look-up; the evaluator may ask first.
            if (!program.parses() && !programCalls.isEmpty())
                problem = QStringLiteral("asked for ") + programCalls.join(u',') + QStringLiteral(" of a refused text");
            if (problem.isEmpty() && program.parses() && programCalls != evaluatorCalls)
                problem = QStringLiteral("asked for ") + programCalls.join(u',') + QStringLiteral(" instead of ")
                          + evaluatorCalls.join(u',');
            if (!problem.isEmpty())
                return QStringLiteral("sample %1, look-up %2: %3").arg(sample.toString(), lookup.label, problem);
        }
    }
    return {};
}

} // namespace

// Qt Test runs a slot ending in _data first and then the slot of the same name once per row. A new
// source of texts needs only a loop over evaluationDifference.
class TstExpressionProgram : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void agreesWithEvaluatorOnTableTexts_data()
    {
        QTest::addColumn<QString>("expression");
        for (const QString &text : tableTexts())
            QTest::newRow(tag(QStringLiteral("[") + text + QStringLiteral("]")).constData()) << text;
    }
    void agreesWithEvaluatorOnTableTexts()
    {
        QFETCH(QString, expression);
        const QString problem = evaluationDifference(expression);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        bool ok = false;
        // evaluationDifference takes parses() at its word to choose which check on the calls
        // applies, so the flag is confirmed here by a separate parse of the same text.
        Expression::references(expression, &ok);
        QCOMPARE(ExpressionProgram(expression).parses(), ok);
    }

    void agreesWithEvaluatorOnFuzzCorpus()
    {
        const auto seeds = test::fuzzCorpus(__FILE__, QStringLiteral("expression"));
        // With no seeds the loop below would pass without having compared anything.
        QVERIFY2(!seeds.isEmpty(), "fuzz/corpus/expression not found");
        for (const auto &[name, bytes] : seeds) {
            // Seeds may hold arbitrary bytes. fromUtf8 puts replacement characters in place of
            // malformed ones, so such a seed still gives a text to compare.
            const QString problem = evaluationDifference(QString::fromUtf8(bytes));
            QVERIFY2(problem.isEmpty(), qPrintable(name + QStringLiteral(": ") + problem));
        }
    }

    // Table texts cut, spliced and joined at random: the forms agree on each result.
    void agreesWithEvaluatorOnMutatedTexts()
    {
        const QStringList seeds = tableTexts();
        const QStringList pieces = {
            QStringLiteral("("), QStringLiteral(")"), QStringLiteral(" if "), QStringLiteral(" else "),
            QStringLiteral("T['a']"), QStringLiteral("T['s']"), QStringLiteral(" and "), QStringLiteral(" or "),
            QStringLiteral("not "), QStringLiteral(" < "), QStringLiteral("ifelse("), QStringLiteral("max("),
            QStringLiteral(","), QStringLiteral("-"), QStringLiteral("**"), QStringLiteral("value"), QStringLiteral("1e999"),
        };
        // The fixed seed gives the same mutations on each run, so a failure can be repeated.
        // Changing the tables or the pieces changes what the seed leads to.
        QRandomGenerator random(20240704);
        for (int i = 0; i < 3000; ++i) {
            QString mutated = seeds.at(random.bounded(seeds.size()));
            // bounded(3) gives 0 to 2, so a text takes one to three changes.
            const int steps = 1 + random.bounded(3);
            for (int step = 0; step < steps; ++step) {
                // An insertion may go after the last character, so the position can equal the
                // size.
                const int at = random.bounded(mutated.size() + 1);
                switch (random.bounded(3)) {
                case 0:
                    // Removal needs a character to start at, so a position at the end steps back
                    // by one: in "1+2" position 3 becomes 2. An empty text has no such character
                    // and is left alone.
                    if (!mutated.isEmpty())
                        mutated.remove(qMin(at, mutated.size() - 1), 1 + random.bounded(3));
                    break;
                case 1:
                    mutated.insert(at, pieces.at(random.bounded(pieces.size())));
                    break;
                default:
                    // A whole table text goes in at any position, which also splits names and
                    // numbers of the text around it.
                    mutated.insert(at, seeds.at(random.bounded(seeds.size())));
                    break;
                }
            }
            const QString problem = evaluationDifference(mutated);
            QVERIFY2(problem.isEmpty(), qPrintable(mutated + QStringLiteral(": ") + problem));
        }
    }

    void refusesWhatTheEvaluatorRefusesForDepth_data()
    {
        QTest::addColumn<QString>("expression");
        auto repeated = [](const char *piece, int count) { return QString::fromLatin1(piece).repeated(count); };
        // The first rows nest thousands of levels deep through different parts of the grammar. A
        // parser that recursed without a limit could run out of stack on them.
        QTest::newRow("deep parentheses") << repeated("(", 5000) + QStringLiteral("1") + repeated(")", 5000);
        QTest::newRow("deep minus") << repeated("-", 5000) + QStringLiteral("1");
        QTest::newRow("deep else") << repeated("1 if True else ", 5000) + QStringLiteral("1");
        QTest::newRow("deep max") << repeated("max(1, ", 5000) + QStringLiteral("1") + repeated(")", 5000);
        // The pairs with 255 and 256 repeats stand on either side of the limit their tags speak
        // of. The check is that both forms decide alike, so moving the limit in both would pass
        // unnoticed.
        QTest::newRow("limit parentheses") << repeated("(", 255) + QStringLiteral("1") + repeated(")", 255);
        QTest::newRow("past limit parentheses") << repeated("(", 256) + QStringLiteral("1") + repeated(")", 256);
        QTest::newRow("limit not") << repeated("not ", 255) + QStringLiteral("1");
        QTest::newRow("past limit not") << repeated("not ", 256) + QStringLiteral("1");
        QTest::newRow("limit power") << repeated("1 ** ", 255) + QStringLiteral("1");
        QTest::newRow("past limit power") << repeated("1 ** ", 256) + QStringLiteral("1");
        // These rows are long but not nested, so they show whether length is mistaken for depth.
        QTest::newRow("long flat sum") << QStringLiteral("1") + repeated(" + T['a']", 20000);
        QTest::newRow("long comparison chain") << QStringLiteral("0") + repeated(" < T['a']", 10000);
        QTest::newRow("long or") << QStringLiteral("False") + repeated(" or T['s']", 10000);
    }
    void refusesWhatTheEvaluatorRefusesForDepth()
    {
        QFETCH(QString, expression);
        const QString problem = evaluationDifference(expression);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    void copiesShareTheParsedText()
    {
        const ExpressionProgram program(QStringLiteral("T['a'] * 2 + value"));
        const ExpressionProgram copy = program;
        QVERIFY(copy.parses());
        QCOMPARE(copy.text(), QStringLiteral("T['a'] * 2 + value"));
        const auto lookup = [](const QString &) { return QVariant(qint64(4)); };
        // The look-up answers 4 to any name, so the result is 4 * 2 + 1 = 9, with integers
        // throughout.
        QCOMPARE(copy.evaluate(qint64(1), lookup), QVariant(qint64(9)));
        // A program made without a text counts as one that does not parse, and evaluating it gives
        // an invalid value even with a working look-up.
        QVERIFY(!ExpressionProgram().parses());
        QVERIFY(!ExpressionProgram().evaluate(qint64(1), lookup).isValid());
    }
};

TMSL_TEST_APPLESS_MAIN(TstExpressionProgram)
#include "tst_expression_program.moc"
