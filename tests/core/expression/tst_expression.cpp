/*
 * Tests the expression calls with Qt Test: computed values, refused texts, look-up calls, listed
 * and renamed names, detected conditionals and nesting depth. Most tests are pairs, where a slot
 * ending in _data fills a table and the slot without that ending runs once per row. Much of the
 * data comes from the shared case tables, so the same texts pass through several calls. The last
 * two tests build their own input, one from thousands of references and one from random changes to
 * the table texts, where rules that tie the calls together replace fixed results.
 */
#include "core/expression/expression.h"
#include "tests/core/expression/expression_cases.h"
#include "tests/support/test_main.h"

#include <QRandomGenerator>
#include <QTest>

#include <cmath>
#include <cstring>
#include <limits>

using namespace tmsl;
using namespace expression_cases;

// Qt Test finds the private slots by name through the meta-object. The class has no fields, so no
// test depends on another having run. As a Q_OBJECT class in a source file, it needs its moc
// output included after it.
class TstExpression : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void evaluatesTable_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QVariant>("sample");
        QTest::addColumn<bool>("withLookup");
        QTest::addColumn<QVariantMap>("points");
        QTest::addColumn<QVariant>("expected");
        for (const EvaluationRow &row : evaluationRows()) {
            const bool withLookup = row.caller == Caller::Calculation;
            // The type name goes into the label because several rows differ in nothing else: value
            // with 5 as int, uint and quint64.
            const QString sample = row.sample.isValid()
                ? QString::fromLatin1(row.sample.metaType().name()) + QLatin1Char(' ') + row.sample.toString()
                : QStringLiteral("none");
            const QString caller = withLookup ? QStringLiteral("points") : QStringLiteral("sample ") + sample;
            const QString label = caller + QStringLiteral(": ") + row.text;
            // Values must be streamed in the order in which the columns were added. The byte array
            // from tag is a temporary that lives until the end of this statement, which covers the
            // call of newRow.
            QTest::newRow(tag(label).constData()) << row.text << row.sample << withLookup << row.points << row.expected;
        }
    }
    void evaluatesTable()
    {
        QFETCH(QString, expression);
        QFETCH(QVariant, sample);
        QFETCH(bool, withLookup);
        QFETCH(QVariantMap, points);
        QFETCH(QVariant, expected);
        // An empty Lookup is what marks a conversion; a look-up into an empty map would instead
        // make the evaluator treat the row as a calculation.
        const QVariant result = Expression::evaluate(expression, sample, withLookup ? mapLookup(points) : Expression::Lookup());
        const QString problem = mismatch(result, expected);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        // Each text in this table must parse, also where no value is expected. This separates
        // failures of the calculation from syntax errors.
        bool ok = false;
        Expression::references(expression, &ok);
        QVERIFY(ok);
    }

    void refusesSyntaxErrors_data()
    {
        QTest::addColumn<QString>("expression");
        for (const QString &expression : syntaxErrors())
            QTest::newRow(tag(QStringLiteral("[") + expression + QStringLiteral("]")).constData()) << expression;
    }
    void refusesSyntaxErrors()
    {
        QFETCH(QString, expression);
        QStringList calls;
        const Expression::Lookup lookup = [&calls](const QString &name) {
            calls.append(name);
            // Every name gets a usable value, so an invalid result cannot come from an absent
            // point.
            return QVariant(qint64(1));
        };
        QVERIFY(!Expression::evaluate(expression, qint64(1)).isValid());
        QVERIFY(!Expression::evaluate(expression, QVariant(), lookup).isValid());
        // Starts as true so that the check below fails unless references sets it to false.
        bool ok = true;
        Expression::references(expression, &ok);
        QVERIFY(!ok);
        QVERIFY(!Expression::usesConditional(expression));
        // A text that does not parse must come back unchanged, even if a complete T['a'] stands
        // before the error, as in T['a']['b'].
        QCOMPARE(Expression::renameReference(expression, QStringLiteral("a"), QStringLiteral("b")), expression);
    }

    // The calls column lists the names in the order in which the look-up must be asked. The
    // look-up answers 1 for each, which also fixes the expected values.
    void lookupIsLazyAndUncached_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QVariant>("sample");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QVariant>("expected");
        const QVariant noSample;
        QTest::newRow("untaken else") << QStringLiteral("1 if True else T['x']") << noSample << QStringList() << integer(1);
        QTest::newRow("untaken then") << QStringLiteral("T['x'] if False else 2") << noSample << QStringList() << integer(2);
        // Sample and look-up are passed together here. The sample 0 makes the condition false, so
        // neither the point is read nor the division done.
        QTest::newRow("untaken ifelse part") << QStringLiteral("ifelse(value != 0, T['x'] / value, 0)") << integer(0)
                                             << QStringList() << integer(0);
        // The condition is asked first although it stands second in the text. "c" is 1 and so
        // true, then "b" is read and "a" is not.
        QTest::newRow("condition before part")
            << QStringLiteral("T['b'] if T['c'] else T['a']") << noSample
            << QStringList{QStringLiteral("c"), QStringLiteral("b")} << integer(1);
        // The second reference asks again instead of reusing the first answer.
        QTest::newRow("repeated reference") << QStringLiteral("T['a'] + T['a']") << noSample
                                            << QStringList{QStringLiteral("a"), QStringLiteral("a")} << integer(2);
        // The left side is already true, but the right side is still read when there is a look-up.
        QTest::newRow("both sides of or") << QStringLiteral("T['a'] > 0 or T['b']") << noSample
                                          << QStringList{QStringLiteral("a"), QStringLiteral("b")} << boolean(true);
        // The chain is false after 1 > 2, yet the remaining operand is still read. Only the parts
        // of a conditional that are not taken skip their look-ups.
        QTest::newRow("decided chain") << QStringLiteral("1 > 2 > T['x']") << noSample
                                       << QStringList{QStringLiteral("x")} << boolean(false);
        // The stray parenthesis at the end refuses the text before the first look-up, so parsing
        // must be complete before any point is read.
        QTest::newRow("syntax error after if") << QStringLiteral("T['x'] + 1 if True else 2)") << noSample
                                               << QStringList() << kNone;
    }
    void lookupIsLazyAndUncached()
    {
        QFETCH(QString, expression);
        QFETCH(QVariant, sample);
        QFETCH(QStringList, calls);
        QFETCH(QVariant, expected);
        QStringList recorded;
        const Expression::Lookup lookup = [&recorded](const QString &name) {
            recorded.append(name);
            return QVariant(qint64(1));
        };
        const QString problem = mismatch(Expression::evaluate(expression, sample, lookup), expected);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QCOMPARE(recorded, calls);
    }

    void listsReferences_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("usesValue");
        for (const ReferenceRow &row : referenceRows())
            QTest::newRow(tag(QStringLiteral("[") + row.text + QStringLiteral("]")).constData())
                << row.text << row.names << row.ok << row.usesValue;
    }
    void listsReferences()
    {
        QFETCH(QString, expression);
        QFETCH(QStringList, names);
        QFETCH(bool, ok);
        QFETCH(bool, usesValue);
        // Both flags start as the opposite of what is expected, so a call that leaves one
        // untouched fails.
        bool parsed = !ok;
        bool readsValue = !usesValue;
        QCOMPARE(Expression::references(expression, &parsed, &readsValue), names);
        QCOMPARE(parsed, ok);
        QCOMPARE(readsValue, usesValue);
        // Both output arguments may be left out, and the list must not depend on them.
        QCOMPARE(Expression::references(expression), names);
    }

    void renamesReferences_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("oldName");
        QTest::addColumn<QString>("newName");
        QTest::addColumn<QString>("expected");
        for (const RenameRow &row : renameRows())
            QTest::newRow(tag(row.text + QStringLiteral(" : ") + row.oldName + QStringLiteral(" -> ") + row.newName).constData())
                << row.text << row.oldName << row.newName << row.expected;
    }
    void renamesReferences()
    {
        QFETCH(QString, expression);
        QFETCH(QString, oldName);
        QFETCH(QString, newName);
        QFETCH(QString, expected);
        const QString renamed = Expression::renameReference(expression, oldName, newName);
        QCOMPARE(renamed, expected);
        bool ok = false;
        const QStringList names = Expression::references(renamed, &ok);
        // Texts that come back unchanged may not parse at all, and an empty new name gives T[''],
        // which does not parse. In the other rows each occurrence of the old name must be gone.
        if (renamed != expression && !newName.isEmpty()) {
            QVERIFY(ok);
            QVERIFY(names.contains(newName));
            QVERIFY(!names.contains(oldName));
        }
    }

    // Only a complete form in a text that parses counts. The letters "if" inside a quoted name do
    // not, nor do a missing else, a glued "1if" or an ifelse with two arguments.
    void detectsConditionals_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<bool>("conditional");
        QTest::newRow("if else") << QStringLiteral("1 if value else 2") << true;
        QTest::newRow("ifelse") << QStringLiteral("ifelse(value, 1, 2)") << true;
        QTest::newRow("inside parentheses") << QStringLiteral("(1 if value else 2) * 3") << true;
        QTest::newRow("inside an argument") << QStringLiteral("max(1, 2 if value else 3)") << true;
        QTest::newRow("reference") << QStringLiteral("T['lift'] + 1") << false;
        QTest::newRow("if in a name") << QStringLiteral("T['if'] + 1") << false;
        QTest::newRow("plain") << QStringLiteral("value + 1") << false;
        QTest::newRow("no else") << QStringLiteral("1 if value") << false;
        QTest::newRow("glued if") << QStringLiteral("1if value else 2") << false;
        QTest::newRow("short ifelse") << QStringLiteral("ifelse(1, 2)") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void detectsConditionals()
    {
        QFETCH(QString, expression);
        QFETCH(bool, conditional);
        QCOMPARE(Expression::usesConditional(expression), conditional);
    }

    // Depth is bounded, not length: 200 levels must still work, while 100000 must give no value
    // instead of exhausting the call stack. The limit must lie between the two for every kind of
    // nesting listed.
    void boundsNesting_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QVariant>("expected");
        auto repeated = [](const char *piece, int count) { return QString::fromLatin1(piece).repeated(count); };
        // The stated return type forces a finished QString. Where + builds a lazy string
        // expression, returning that would leave references to operands that are gone.
        auto joined = [](const QString &a, const QString &b, const QString &c = QString()) -> QString { return a + b + c; };
        constexpr int kDeep = 100000;
        QTest::newRow("deep parentheses") << joined(repeated("(", kDeep), QStringLiteral("1"), repeated(")", kDeep)) << kNone;
        QTest::newRow("unclosed parentheses") << repeated("(", kDeep) << kNone;
        QTest::newRow("deep parentheses with if")
            << joined(repeated("(", kDeep), QStringLiteral("1 if 1 else 2"), repeated(")", kDeep)) << kNone;
        QTest::newRow("deep not") << joined(repeated("not ", kDeep), QStringLiteral("1")) << kNone;
        QTest::newRow("deep minus") << joined(repeated("-", kDeep), QStringLiteral("1")) << kNone;
        QTest::newRow("deep tilde") << joined(repeated("~", kDeep), QStringLiteral("1")) << kNone;
        // Powers group from the right, so each further ** adds a level, unlike the additions in
        // the last row.
        QTest::newRow("deep power") << joined(repeated("2 ** ", kDeep), QStringLiteral("1")) << kNone;
        QTest::newRow("deep else") << joined(repeated("1 if True else ", kDeep), QStringLiteral("1")) << kNone;
        QTest::newRow("deep ifelse") << joined(repeated("ifelse(1, ", kDeep), QStringLiteral("1"), repeated(", 2)", kDeep)) << kNone;
        QTest::newRow("deep max") << joined(repeated("max(1, ", kDeep), QStringLiteral("1"), repeated(")", kDeep)) << kNone;
        QTest::newRow("200 parentheses") << joined(repeated("(", 200), QStringLiteral("1"), repeated(")", 200)) << integer(1);
        // An even number of minus signs cancels out to 1. In the same way 200 nots give back the
        // truth of 1, as a boolean.
        QTest::newRow("200 minus") << joined(repeated("-", 200), QStringLiteral("1")) << integer(1);
        QTest::newRow("200 not") << joined(repeated("not ", 200), QStringLiteral("1")) << boolean(true);
        QTest::newRow("200 else") << joined(repeated("0 if False else ", 200), QStringLiteral("1")) << integer(1);
        // Additions of equal rank add no depth, so this long text is accepted: 1 plus 100000 ones
        // is 100001.
        QTest::newRow("long flat sum") << joined(QStringLiteral("1"), repeated(" + 1", kDeep)) << integer(kDeep + 1);
    }
    void boundsNesting()
    {
        QFETCH(QString, expression);
        QFETCH(QVariant, expected);
        const QString problem = mismatch(Expression::evaluate(expression, qint64(0)), expected);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        // Starts as the opposite of the expected outcome, so references has to set it. Too much
        // nesting must count as a syntax error there as well, in agreement with evaluate.
        bool ok = !expected.isValid();
        Expression::references(expression, &ok);
        QCOMPARE(ok, expected.isValid());
        // For a refused text the other calls must hold back too, even for the deep conditionals
        // that consist of nothing but if and else.
        if (!expected.isValid()) {
            QVERIFY(!Expression::usesConditional(expression));
            QCOMPARE(Expression::renameReference(expression, QStringLiteral("a"), QStringLiteral("b")), expression);
        }
    }

    // All 20000 names differ, so each has to be checked against those already found. Scanning the
    // list each time would take about 200 million comparisons.
    void handlesManyReferences()
    {
        constexpr int kCount = 20000;
        QStringList names;
        QStringList terms;
        for (int i = 0; i < kCount; ++i) {
            names.append(QStringLiteral("p%1").arg(i));
            terms.append(QStringLiteral("T['p%1']").arg(i));
        }
        bool ok = false;
        QCOMPARE(Expression::references(terms.join(QStringLiteral(" + ")), &ok), names);
        QVERIFY(ok);

        // The name p7 becomes q\' between single quotes, one character longer, so each replacement
        // shifts the positions of those after it.
        const QString repeated = QStringList(kCount, QStringLiteral("T['p7']")).join(QStringLiteral(" + "));
        const QString expected = QStringList(kCount, QStringLiteral("T['q\\'']")).join(QStringLiteral(" + "));
        QCOMPARE(Expression::renameReference(repeated, QStringLiteral("p7"), QStringLiteral("q'")), expected);
    }

    // Mutated table texts through all four operations; the checks hold for every text.
    void survivesMutatedTexts()
    {
        // Valid, invalid and reference texts are mixed, so the changes start on both sides of the
        // border between accepted and refused.
        QStringList seeds;
        for (const EvaluationRow &row : evaluationRows())
            seeds.append(row.text);
        seeds.append(syntaxErrors());
        for (const ReferenceRow &row : referenceRows())
            seeds.append(row.text);
        // Pieces of the grammar rather than random characters, so that many changes open, close or
        // split a construct.
        const QStringList pieces = {
            QStringLiteral("("), QStringLiteral(")"), QStringLiteral(" if "), QStringLiteral(" else "),
            QStringLiteral("T['"), QStringLiteral("'"), QStringLiteral("\""), QStringLiteral("\\"),
            QStringLiteral("]"), QStringLiteral("0x"), QStringLiteral("_"), QStringLiteral("e"),
            QStringLiteral("j"), QStringLiteral(","), QStringLiteral(" "), text(u"\u00A0"), QStringLiteral("*"),
            QStringLiteral("**"), QStringLiteral("-"), QStringLiteral("not "), QStringLiteral(" and "),
            QStringLiteral(" or "), QStringLiteral("1"), QStringLiteral("9"), QStringLiteral("."),
            QStringLiteral("ifelse("), QStringLiteral("round("), QStringLiteral("True"), QStringLiteral("value"),
            QStringLiteral("<<"), QStringLiteral("//"), QStringLiteral("%"), QString(QChar(0)), text(u"点"),
        };
        // The fixed seed gives the same sequence of texts on each run, as long as the tables and
        // pieces keep their contents and order.
        QRandomGenerator random(20240611);
        // The answer depends on the name alone, so a repeated reference gets the same value. It
        // may be absent, an integer, a real, a boolean or a string, which the evaluator counts as
        // a failure.
        const Expression::Lookup lookup = [](const QString &name) -> QVariant {
            switch (qHash(name) % 5) {
            case 0: return QVariant();
            case 1: return qint64(name.size());
            case 2: return 0.5;
            case 3: return true;
            default: return name;
            }
        };
        // Holds both quotes, a backslash and a keyword, so it needs escaping between either kind
        // of quote and must still be read as one name.
        const QString newName = QStringLiteral("n'\"\\if");
        for (int i = 0; i < 10000; ++i) {
            QString mutated = seeds.at(random.bounded(seeds.size()));
            const int steps = 1 + random.bounded(4);
            for (int step = 0; step < steps; ++step) {
                // The position may equal the length, which inserts at the end. An empty text has
                // only position 0.
                const int at = mutated.isEmpty() ? 0 : random.bounded(mutated.size() + 1);
                switch (random.bounded(4)) {
                case 0:
                    // The start is held to the last character, so this step removes at least one
                    // character even when the position is at the end.
                    if (!mutated.isEmpty())
                        mutated.remove(qMin(at, mutated.size() - 1), 1 + random.bounded(3));
                    break;
                case 1:
                    mutated.insert(at, pieces.at(random.bounded(pieces.size())));
                    break;
                case 2:
                    // Copies up to seven characters of the text to another place in it, which
                    // repeats parts of tokens.
                    mutated.insert(at, mutated.mid(random.bounded(mutated.size() + 1), random.bounded(8)));
                    break;
                default:
                    mutated.insert(at, seeds.at(random.bounded(seeds.size())));
                    break;
                }
            }
            bool ok = false;
            bool usesValue = false;
            const QStringList names = Expression::references(mutated, &ok, &usesValue);
            const QVariant converted = Expression::evaluate(mutated, qint64(3));
            const QVariant calculated = Expression::evaluate(mutated, QVariant(), lookup);
            // Whatever the text, a result is a qint64, a boolean or a finite real, or there is
            // none. A valid result also requires that references accepted the same text.
            for (const QVariant &result : {converted, calculated}) {
                QVERIFY2(!result.isValid() || result.typeId() == QMetaType::LongLong || result.typeId() == QMetaType::Bool
                             || (result.typeId() == QMetaType::Double && std::isfinite(result.toDouble())),
                         qPrintable(mutated));
                QVERIFY2(ok || !result.isValid(), qPrintable(mutated));
            }
            QVERIFY2(!Expression::usesConditional(mutated) || ok, qPrintable(mutated));
            // A text that does not parse, or one without references, must pass through renaming
            // unchanged.
            if (!ok || names.isEmpty()) {
                QCOMPARE(Expression::renameReference(mutated, QStringLiteral("a"), newName), mutated);
                continue;
            }
            // Builds the list that references should give afterwards: the first name is replaced
            // in its place and the others follow. For the names a and b that is the new name, then
            // b. If the new name was already there, it appears once.
            QStringList expected;
            for (const QString &name : names) {
                const QString renamedName = name == names.first() ? newName : name;
                if (!expected.contains(renamedName))
                    expected.append(renamedName);
            }
            bool renamedOk = false;
            const QString renamed = Expression::renameReference(mutated, names.first(), newName);
            QCOMPARE(Expression::references(renamed, &renamedOk), expected);
            // The renamed text must still parse, which fails if a quote or backslash in the new
            // name is not escaped to suit its surrounding quotes.
            QVERIFY2(renamedOk, qPrintable(renamed));
        }
    }
};

TMSL_TEST_APPLESS_MAIN(TstExpression)
#include "tst_expression.moc"
