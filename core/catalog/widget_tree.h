#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <initializer_list>
#include <utility>

namespace tmsl {

// Widget trees deeper than this are refused by validation; walks stop descending here, so a tree
// built in memory can never overflow the stack.
inline constexpr int kMaxWidgetDepth = 65;

namespace detail {
template <typename Visitor>
bool visitWidgetsAt(const QJsonArray &widgets, Visitor &visitor, int depth)
{
    for (const QJsonValue &value : widgets) {
        const QJsonObject widget = value.toObject();
        if (!visitor(widget))
            return false;
        if (depth + 1 < kMaxWidgetDepth && !visitWidgetsAt(widget.value(QLatin1String("children")).toArray(), visitor, depth + 1))
            return false;
    }
    return true;
}
} // namespace detail

// Depth-first pre-order walk (parent, its children, then the next sibling). A visitor returning
// false stops the whole walk, which then returns false. Elements that are not objects are visited
// as empty objects. Children below kMaxWidgetDepth levels are not visited.
template <typename Visitor>
bool visitWidgets(const QJsonArray &widgets, Visitor &&visitor)
{
    return detail::visitWidgetsAt(widgets, visitor, 0);
}

// Calls visitor(location, value) for every "valueExpression" of the send input rows, in the order
// commandInputs, sendFrameFieldBindings, then each step of sendFrameSequence. Returns false when
// the visitor stopped the walk.
template <typename Visitor>
bool visitSendExpressions(const QJsonObject &properties, Visitor &&visitor);

// A number with an integral, finite value (no range check); text, booleans and null are not.
bool isStrictInt(const QJsonValue &value);

// Curve count of a chart: "curveCount" (default 1) clamped to 1..8, or 1..32 for a timing chart.
int chartCurveCount(QStringView type, const QJsonObject &properties);
// Every curve slot of a chart type, whatever its configured count: 32 for DigitalTimingChart, 8 for
// RealtimeChart, 0 for anything else.
int chartCurveSlots(QStringView type);

bool isTimingChart(QStringView type);

// True when every listed key is absent or holds exactly that JSON type (null is its own type).
bool fieldsHaveType(const QJsonObject &object, QJsonValue::Type type, std::initializer_list<QStringView> keys,
                    const QString &label, QString *error = nullptr);

// True when object[key] is absent, or an array of objects whose listed keys are absent or text.
bool objectRows(const QJsonObject &object, const QString &key, std::initializer_list<QStringView> keys,
                const QString &label, QString *error = nullptr);

// True when object[key] is absent, null, or its text is one of allowed (case-sensitive).
bool validateChoice(const QJsonObject &object, const QString &key, const QStringList &allowed, const QString &label,
                    QString *error = nullptr);

// True when value is absent, an empty text, or a text naming a key of templates.
bool validateTemplateReference(const QJsonValue &value, const QJsonObject &templates, const QString &label,
                               QString *error = nullptr);

// --- implementation of the template walk

namespace detail {
template <typename Visitor>
bool visitExpressionRows(const QJsonObject &object, const QString &key, const QString &prefix, Visitor &visitor)
{
    const QJsonArray rows = object.value(key).toArray();
    for (qsizetype index = 0; index < rows.size(); ++index) {
        const QJsonObject row = rows.at(index).toObject();
        const auto it = row.constFind(QLatin1String("valueExpression"));
        if (it == row.constEnd())
            continue;
        const QString location = prefix + key + QStringLiteral("[%1].").arg(index) + QLatin1String("valueExpression");
        if (!visitor(location, it.value()))
            return false;
    }
    return true;
}
} // namespace detail

template <typename Visitor>
bool visitSendExpressions(const QJsonObject &properties, Visitor &&visitor)
{
    const QString bindings = QStringLiteral("sendFrameFieldBindings");
    if (!detail::visitExpressionRows(properties, QStringLiteral("commandInputs"), QString(), visitor))
        return false;
    if (!detail::visitExpressionRows(properties, bindings, QString(), visitor))
        return false;
    const QJsonArray sequence = properties.value(QLatin1String("sendFrameSequence")).toArray();
    for (qsizetype index = 0; index < sequence.size(); ++index) {
        const QString prefix = QStringLiteral("sendFrameSequence[%1].").arg(index);
        if (!detail::visitExpressionRows(sequence.at(index).toObject(), bindings, prefix, visitor))
            return false;
    }
    return true;
}

} // namespace tmsl
