/*
 * Checks the JSON types and names in a logic object, without looking at what conditions,
 * expressions or targets mean. editingLogicStructure tests the top-level fields first, then runs
 * its three lists through listStructure, which checks the names and hands each element to the
 * function its ListRules row points to. The first failure ends the check, and its message goes to
 * error.
 */
#include "core/validation/logic_structure.h"

#include "core/catalog/widget_tree.h"
#include "core/text/error_text.h"
#include "core/text/quoted_input.h"
#include "core/text/translation.h"
#include "core/validation/modbus_validation.h"

#include <QJsonArray>
#include <QSet>

#include <cmath>

namespace tmsl {

namespace {

bool pointStructure(const QJsonObject &point, const QString &name, QString *error)
{
    // A missing group passes, but a null one is refused, since null is not a string.
    const auto group = point.constFind(QLatin1String("group"));
    if (group != point.constEnd() && !group->isString())
        return fail(error, translated("数据点 %1 的分类 group 必须是字符串").arg(quotedInput(name)));
    // The Object test has to run before bindingFieldTypes: toObject turns a wrong type, such as a
    // text, into an empty object, in which no bad field could be found.
    if (!fieldsHaveType(point, QJsonValue::String, {u"unit", u"expression"}, name, error)
        || !fieldsHaveType(point, QJsonValue::Object, {u"binding"}, name, error)
        || !fieldsHaveType(point, QJsonValue::Double, {u"staleAfterMs"}, name, error)
        || !bindingFieldTypes(point.value(QLatin1String("binding")).toObject(), name, error))
        return false;
    // Text, true or false and finite numbers are accepted, and so is a missing key. Null, arrays,
    // objects, NaN and infinity are refused.
    const auto initial = point.constFind(QLatin1String("initialValue"));
    if (initial == point.constEnd() || initial->isString() || initial->isBool()
        || (initial->isDouble() && std::isfinite(initial->toDouble())))
        return true;
    return fail(error, translated("工程参数 %1 的初始值无效").arg(quotedInput(name)));
}

bool alarmStructure(const QJsonObject &alarm, const QString &name, QString *error)
{
    return fieldsHaveType(alarm, QJsonValue::String, {u"condition", u"text"}, name, error)
        && fieldsHaveType(alarm, QJsonValue::Double, {u"level"}, name, error)
        && fieldsHaveType(alarm, QJsonValue::Bool, {u"ackRequired"}, name, error);
}

bool ruleStructure(const QJsonObject &rule, const QString &name, QString *error)
{
    return fieldsHaveType(rule, QJsonValue::String, {u"id", u"trigger", u"condition", u"tabWidgetId"}, name, error)
        && fieldsHaveType(rule, QJsonValue::Double, {u"tabIndex", u"intervalMs"}, name, error)
        && fieldsHaveType(rule, QJsonValue::Bool, {u"enabled"}, name, error)
        && objectRows(rule, QStringLiteral("actions"), {u"kind", u"target", u"expression"}, name, error);
}

// One row describes a list: its key in the logic, the key that holds an element's name, the
// message for an empty or repeated name and the check of an element. The message is a function, so
// it is translated when a failure occurs, not when the static table is built.
struct ListRules {
    const char *key;
    const char *nameKey;
    QString (*repeatedName)();
    bool (*structure)(const QJsonObject &, const QString &, QString *);
};

// Names are unique within their own list, compared trimmed; messages name the stored text.
bool listStructure(const QJsonArray &list, const ListRules &rules, QString *error)
{
    QSet<QString> names;
    for (const QJsonValue &value : list) {
        // An element that is not an object becomes an empty one, and a name that is not text
        // becomes an empty string, so both are refused below as an empty name.
        const QJsonObject element = value.toObject();
        const QString name = element.value(QLatin1String(rules.nameKey)).toString();
        const QString trimmed = name.trimmed();
        // "Pump" followed by " Pump " is a repeat. Letter case counts, so "Pump" and "pump" can
        // stand together.
        if (trimmed.isEmpty() || names.contains(trimmed))
            return fail(error, rules.repeatedName());
        names.insert(trimmed);
        if (!rules.structure(element, name, error))
            return false;
    }
    return true;
}

} // namespace

bool editingLogicStructure(const QJsonObject &logic, QString *error)
{
    const QString owner = QStringLiteral("logic");
    // These types are settled before the lists are read, because toArray would turn a wrong type
    // into an empty list that passes.
    if (!fieldsHaveType(logic, QJsonValue::Array, {u"points", u"alarms", u"rules"}, owner, error)
        || !fieldsHaveType(logic, QJsonValue::String, {u"id"}, owner, error)
        || !fieldsHaveType(logic, QJsonValue::Bool, {u"soundEnabled"}, owner, error))
        return false;
    // Alarms are told apart by "id", points and rules by "name". The row order decides which
    // problem is reported when several lists have one.
    static const ListRules lists[] = {
        {"points", "name", [] { return translated("数据点名称不能为空或重复"); }, pointStructure},
        {"alarms", "id", [] { return translated("报警名称不能为空或重复"); }, alarmStructure},
        {"rules", "name", [] { return translated("联动规则名称不能为空或重复"); }, ruleStructure},
    };
    for (const ListRules &rules : lists) {
        if (!listStructure(logic.value(QLatin1String(rules.key)).toArray(), rules, error))
            return false;
    }
    return true;
}

} // namespace tmsl
