/*
 * Checks JSON fields of widgets and works out how many curves a chart has. The checks that take an
 * error pointer share one contract: they stop at the first fault, return false and write a
 * translated message if the pointer is not null, and they leave it untouched on success.
 */
#include "core/catalog/widget_tree.h"

#include "core/text/json_number.h"
#include "core/text/quoted_input.h"
#include "core/text/translation.h"
#include "core/text/vocabulary.h"

#include <cmath>

namespace tmsl {

bool isStrictInt(const QJsonValue &value)
{
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    // Infinity equals its own floor, so without the finite test it would pass as an integer.
    return std::isfinite(number) && number == std::floor(number);
}

bool isTimingChart(QStringView type)
{
    return type == WidgetType::DigitalTimingChart;
}

int chartCurveCount(QStringView type, const QJsonObject &properties)
{
    const int bound = isTimingChart(type) ? 32 : 8;
    const QJsonValue value = properties.value(QLatin1String("curveCount"));
    // A huge count is simply above the bound; a missing or fractional one is the default 1.
    double count = 1;
    if (isStrictInt(value))
        count = value.toDouble();
    if (count <= 0)
        return 1;
    // The bound is compared while the count is still a double, because converting a number too
    // large for int is undefined. A count of 1e12 gives 8, or 32 for a timing chart; 0 and -3 have
    // already given 1.
    return count > bound ? bound : int(count);
}

bool fieldsHaveType(const QJsonObject &object, QJsonValue::Type type, std::initializer_list<QStringView> keys,
                    const QString &label, QString *error)
{
    for (const QStringView key : keys) {
        const QJsonValue value = object.value(key);
        if (value.isUndefined() || value.type() == type)
            continue;
        if (error)
            *error = translated("%1 的字段 %2 类型错误").arg(quotedInput(label), key.toString());
        return false;
    }
    return true;
}

bool objectRows(const QJsonObject &object, const QString &key, std::initializer_list<QStringView> keys,
                const QString &label, QString *error)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined())
        return true;
    if (!value.isArray()) {
        if (error)
            *error = translated("%1 的字段 %2 类型错误").arg(quotedInput(label), quotedInput(key));
        return false;
    }
    for (const QJsonValue &row : value.toArray()) {
        if (!row.isObject()) {
            if (error)
                *error = translated("%1 的字段 %2 必须是对象列表").arg(quotedInput(label), quotedInput(key));
            return false;
        }
        // fieldsHaveType writes the message itself; it names the key but not the index of the row.
        if (!fieldsHaveType(row.toObject(), QJsonValue::String, keys, label, error))
            return false;
    }
    return true;
}

bool validateChoice(const QJsonObject &object, const QString &key, const QStringList &allowed, const QString &label,
                    QString *error)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return true;
    // toString() gives an empty text for a number, boolean, array or object, so these are refused
    // unless allowed contains an empty text.
    if (allowed.contains(value.toString()))
        return true;
    if (error)
        *error = translated("控件 %1 的 %2 只能是 %3").arg(quotedInput(label), key, allowed.join(translated("、")));
    return false;
}

bool validateTemplateReference(const QJsonValue &value, const QJsonObject &templates, const QString &label,
                               QString *error)
{
    if (value.isUndefined())
        return true;
    // The type is tested first because toString() turns a number into an empty text, which would
    // otherwise pass as no reference.
    if (value.isString() && (value.toString().isEmpty() || templates.contains(value.toString())))
        return true;
    if (error)
        *error = translated("%1 引用的帧格式模板不存在：%2").arg(quotedInput(label), quotedInput(value.toString()));
    return false;
}

// Unlike chartCurveCount, which applies the bound of 8 to any type that is not a timing chart,
// this gives 0 for an unlisted type.
int chartCurveSlots(QStringView type)
{
    if (type == WidgetType::DigitalTimingChart)
        return 32;
    if (type == WidgetType::RealtimeChart)
        return 8;
    return 0;
}

} // namespace tmsl
