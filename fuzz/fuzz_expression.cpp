// Expression texts as project files and users give them, through all four operations and the
// prepared form, which must agree with the evaluator on every text.
#include "core/expression/expression.h"
#include "core/expression/expression_program.h"
#include "fuzz_check.h"

#include <QStringList>
#include <QVariant>

#include <cmath>
#include <cstdint>

namespace {

bool usable(const QVariant &result)
{
    switch (result.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::LongLong:
    case QMetaType::Bool:
        return true;
    case QMetaType::Double:
        return std::isfinite(result.toDouble());
    default:
        return false;
    }
}

// Same type and value; reals bit for bit, so signed zeros count.
bool identical(const QVariant &a, const QVariant &b)
{
    if (a.isValid() != b.isValid() || a.metaType() != b.metaType())
        return false;
    if (a.typeId() == QMetaType::Double)
        return a.toDouble() == b.toDouble() && std::signbit(a.toDouble()) == std::signbit(b.toDouble());
    return a == b;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const tmsl::Expression::Lookup lookup = [](const QString &name) -> QVariant {
        switch (name.size() % 5) {
        case 0: return QVariant();
        case 1: return qint64(name.size());
        case 2: return -0.5;
        case 3: return false;
        default: return name;
        }
    };

    bool ok = false;
    bool usesValue = false;
    const QStringList names = tmsl::Expression::references(text, &ok, &usesValue);
    for (const QVariant &result : {tmsl::Expression::evaluate(text, qint64(7)),
                                   tmsl::Expression::evaluate(text, 2.5, lookup),
                                   tmsl::Expression::evaluate(text, QVariant(), lookup)}) {
        // An unparsable text never has a value, and a value is always one of the three types.
        if (!usable(result) || (!ok && result.isValid()))
            __builtin_trap();
    }
    if (tmsl::Expression::usesConditional(text) && !ok)
        __builtin_trap();

    // The prepared form gives the same results and, for a text that parses, asks the look-up for
    // the same names in order; a refused text asks for nothing.
    const tmsl::ExpressionProgram program(text);
    check(program.parses() == ok);
    for (const QVariant &sample : {QVariant(qint64(7)), QVariant(2.5), QVariant(), QVariant(true)}) {
        QStringList evaluatorCalls;
        QStringList programCalls;
        const tmsl::Expression::Lookup evaluatorLookup = [&](const QString &name) {
            evaluatorCalls.append(name);
            return lookup(name);
        };
        const tmsl::Expression::Lookup programLookup = [&](const QString &name) {
            programCalls.append(name);
            return lookup(name);
        };
        check(identical(program.evaluate(sample), tmsl::Expression::evaluate(text, sample)));
        check(identical(program.evaluate(sample, programLookup), tmsl::Expression::evaluate(text, sample, evaluatorLookup)));
        check(ok ? programCalls == evaluatorCalls : programCalls.isEmpty());
    }

    // The numeric form answers exactly when the evaluation gives a double, and only for a numeric
    // text; otherwise it leaves the result alone.
    for (const double sample : {2.5, 0.0, -0.0, -7.0, 1e300, std::nan(""), -HUGE_VAL}) {
        const QVariant expected = program.evaluate(QVariant(sample));
        double number = 0.5;
        const bool answered = program.evaluateNumber(sample, &number);
        if (expected.typeId() == QMetaType::Double && program.isNumeric())
            check(answered && identical(QVariant(number), expected));
        else
            check(!answered && number == 0.5);
    }

    const QString newName = QStringLiteral("n'\"\\if");
    const QString oldName = names.isEmpty() ? QStringLiteral("a") : names.first();
    const QString renamed = tmsl::Expression::renameReference(text, oldName, newName);
    if (!ok || names.isEmpty()) {
        if (renamed != text)
            __builtin_trap();
        return 0;
    }
    // Renaming keeps the text parsable and replaces the one name in place.
    QStringList expected;
    for (const QString &name : names) {
        const QString renamedName = name == oldName ? newName : name;
        if (!expected.contains(renamedName))
            expected.append(renamedName);
    }
    bool renamedOk = false;
    if (tmsl::Expression::references(renamed, &renamedOk) != expected || !renamedOk)
        __builtin_trap();
    return 0;
}
