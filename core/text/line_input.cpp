/*
 * Turns a set of properties into input rules once, then judges each typed text against them. The
 * constructor settles the type first, because parse and less branch on it and the limits are read
 * through that same parse. Only the first bad setting is remembered, and check answers with it
 * before looking at the entry. A valid entry then passes through parse and is compared by less
 * with the lower and then the upper limit. The splitting of tab names at the end shares nothing
 * with these rules.
 */
#include "core/text/line_input.h"

#include "core/text/translation.h"

#include <QJsonValue>
#include <QRegularExpression>

#include <cmath>

namespace tmsl {

namespace {

// A limit value as text: numbers in their shortest form (10.0 as 10).
std::optional<QString> limitText(const QJsonValue &value)
{
    // Limits become text so that a JSON number and a JSON string go through the same parse. A
    // boolean, array, object or null has no text form and ends up as a setting error.
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    if (value.isString())
        return value.toString().trimmed();
    return std::nullopt;
}

} // namespace

LineInputRules::LineInputRules(const QJsonObject &properties)
{
    const QJsonValue inputType = properties.value(QLatin1String("inputType"));
    // Plain text returns before the range settings are read, so a bad limit or outOfRange left in
    // the properties can't block a text field.
    if (inputType.isUndefined() || (inputType.isString() && inputType.toString() == u"text"))
        return;
    if (inputType.toString() == u"integer") {
        type = 1;
    } else if (inputType.toString() == u"decimal") {
        type = 2;
    } else {
        type = 3;
        error = translated("输入类型无效");
        errorKey = QStringLiteral("inputType");
        return;
    }

    const QJsonValue outOfRange = properties.value(QLatin1String("outOfRange"));
    if (outOfRange.isString() && outOfRange.toString() == u"clamp") {
        clamp = true;
    } else if (!outOfRange.isUndefined() && !(outOfRange.isString() && outOfRange.toString() == u"reject")) {
        error = translated("超范围处理方式无效");
        errorKey = QStringLiteral("outOfRange");
        return;
    }

    // An absent or blank limit means no limit and is no error. A limit that is present but
    // unreadable stays unset and is reported, unless an earlier setting has already failed.
    const auto readLimit = [&](const char *key, const char *message) -> std::optional<Number> {
        const QJsonValue value = properties.value(QLatin1String(key));
        if (value.isUndefined() || (value.isString() && value.toString().trimmed().isEmpty()))
            return std::nullopt;
        const std::optional<QString> text = limitText(value);
        std::optional<Number> number = text ? parse(*text) : std::nullopt;
        if (!number && error.isEmpty()) {
            error = translated(message);
            errorKey = QString::fromLatin1(key);
        }
        return number;
    };
    minimum = readLimit("inputMin", "输入下限与数值类型不匹配");
    maximum = readLimit("inputMax", "输入上限与数值类型不匹配");
    // Equal limits pass and allow exactly one value.
    if (minimum && maximum && less(*maximum, *minimum) && error.isEmpty()) {
        error = translated("输入上限必须大于或等于下限");
        errorKey = QStringLiteral("inputMax");
    }
}

// Integer rules match the text as given, without trimming, so callers pass it already trimmed. The
// number type must be set before the call.
std::optional<LineInputRules::Number> LineInputRules::parse(const QString &text) const
{
    Number number;
    number.text = text.trimmed();
    if (type == 1) {
        static const QRegularExpression integer(QStringLiteral("\\A[+-]?[0-9]+\\z"));
        if (!integer.match(text).hasMatch())
            return std::nullopt;
        const bool hasSign = text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-'));
        QString digits = text.mid(hasSign ? 1 : 0);
        qsizetype firstNonZero = 0;
        // The loop stops before the last digit, so "000" keeps one "0" and "-007" becomes
        // magnitude "7" with the negative flag. A "-0" loses its sign below, which makes it equal
        // to "0".
        while (firstNonZero < digits.size() - 1 && digits.at(firstNonZero) == QLatin1Char('0'))
            ++firstNonZero;
        number.digits = digits.mid(firstNonZero);
        number.negative = text.startsWith(QLatin1Char('-')) && number.digits != u"0";
        return number;
    }
    bool ok = false;
    number.value = text.toDouble(&ok);
    // The conversion also accepts texts such as "nan" and "inf", so finiteness needs its own test.
    if (!ok || !std::isfinite(number.value))
        return std::nullopt;
    return number;
}

// Both numbers must come from parse under the current type, since integer rules fill only the
// digits and decimal rules only the value.
bool LineInputRules::less(const Number &a, const Number &b) const
{
    if (type != 1)
        return a.value < b.value;
    if (a.negative != b.negative)
        return a.negative;
    // Same sign: compare magnitudes, which reverses for negative numbers.
    int order = 0;
    // Without leading zeros the longer magnitude is the larger, and equal lengths compare as text.
    // For -12 and -5 the lengths 2 and 1 give order 1, which the negative sign turns into "less".
    if (a.digits.size() != b.digits.size())
        order = a.digits.size() < b.digits.size() ? -1 : 1;
    else
        order = a.digits.compare(b.digits);
    return a.negative ? order > 0 : order < 0;
}

LineInputValue LineInputRules::check(const QString &typed) const
{
    if (type == 0)
        return {typed, QString()};
    if (!error.isEmpty())
        return {std::nullopt, error};
    const QString trimmed = typed.trimmed();
    const std::optional<Number> number = parse(trimmed);
    if (!number)
        return {std::nullopt, type == 1 ? translated("请输入整数") : translated("请输入有限数值")};
    // Clamping hands back the limit as it was written in the setting, along with a message, so a
    // value and a message can come together.
    if (minimum && less(*number, *minimum)) {
        if (clamp)
            return {minimum->text, translated("低于输入下限，已调整为 %1").arg(minimum->text)};
        return {std::nullopt, translated("输入值不能小于 %1").arg(minimum->text)};
    }
    if (maximum && less(*maximum, *number)) {
        if (clamp)
            return {maximum->text, translated("超出输入上限，已调整为 %1").arg(maximum->text)};
        return {std::nullopt, translated("输入值不能大于 %1").arg(maximum->text)};
    }
    // The entry keeps its spelling: "+007" is accepted as "+007", not as "7".
    return {trimmed, QString()};
}

QStringList tabNames(const QString &text)
{
    QStringList names;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        // Trimming also removes the carriage return left by CRLF line ends.
        const QString name = line.trimmed();
        if (!name.isEmpty())
            names.append(name);
    }
    if (names.isEmpty())
        names.append(QStringLiteral("标签1"));
    return names;
}

} // namespace tmsl
