/*
 * Carries a changed data point name or widget id through the JSON of a project.
 * replaceDataPointReferences updates the places that refer to a point: rules, point expressions,
 * poll settings, alarm conditions and the widget tree; renameDataPoint does the same and then
 * renames the point's own entry. renameAutomationWidget reuses the rule walker for widget ids.
 * JSON objects and arrays are read out as copies, so every changed level has to be put back into
 * its parent, or the edit is lost.
 */
#include "core/logic/data_point_rename.h"

#include "core/catalog/widget_tree.h"
#include "core/document/project.h"
#include "core/encoder/command_encoder.h"
#include "core/expression/expression.h"
#include "core/logic/data_points.h"
#include "core/text/vocabulary.h"

namespace tmsl {

namespace {

// Point names and widget ids may be equal texts; the mode keeps a rename of one from touching the
// other.
enum class RuleMode { Point, Widget };

QString renamedText(const QString &text, const QString &oldName, const QString &newName)
{
    // Expressions mix names with other text, so they go through the expression module instead of a
    // plain comparison.
    return Expression::renameReference(text, oldName, newName);
}

// Changes the value stored under key, not the key itself, and only if it is exactly oldName. An
// absent key is not created.
void renameKey(QJsonObject &object, const QString &key, const QString &oldName, const QString &newName)
{
    const QJsonValue value = object.value(key);
    if (value.isString() && value.toString() == oldName)
        object.insert(key, newName);
}

// The prefix is empty for a binding and "_curve_0_" or similar for a chart curve, whose settings
// lie flat in the widget's properties.
void renamePollParameters(QJsonObject &object, const QString &oldName, const QString &newName, const QString &prefix)
{
    renameKey(object, prefix + ModbusPoll::EnableParameter, oldName, newName);
    renameKey(object, prefix + ModbusPoll::PeriodParameter, oldName, newName);
}

void renameRuleReferences(QJsonObject &logic, const QString &oldName, const QString &newName, RuleMode mode)
{
    // Leaves a project without rules as it is; the insert at the end would add an empty list.
    if (!logic.contains(QLatin1String("rules")))
        return;
    QJsonArray rules = logic.value(QLatin1String("rules")).toArray();
    for (qsizetype index = 0; index < rules.size(); ++index) {
        QJsonObject rule = rules.at(index).toObject();
        // Without the contains check, a rule that has no condition would gain an empty one.
        if (mode == RuleMode::Point && rule.contains(QLatin1String("condition")))
            rule.insert(QStringLiteral("condition"),
                        renamedText(rule.value(QLatin1String("condition")).toString(), oldName, newName));
        if (mode == RuleMode::Widget)
            renameKey(rule, QStringLiteral("tabWidgetId"), oldName, newName);
        QJsonArray actions = rule.value(QLatin1String("actions")).toArray();
        for (qsizetype a = 0; a < actions.size(); ++a) {
            QJsonObject action = actions.at(a).toObject();
            const QString kind = action.value(QLatin1String("kind")).toString();
            if (mode == RuleMode::Point) {
                if (action.contains(QLatin1String("expression")))
                    action.insert(QStringLiteral("expression"),
                                  renamedText(action.value(QLatin1String("expression")).toString(), oldName, newName));
                // What "target" means depends on the kind: a point for these two, a widget for
                // TriggerButton. For other kinds it is left alone.
                if (kind == AutomationActionKind::SetParameter || kind == AutomationActionKind::WritePoint)
                    renameKey(action, QStringLiteral("target"), oldName, newName);
            } else if (kind == AutomationActionKind::TriggerButton) {
                renameKey(action, QStringLiteral("target"), oldName, newName);
            }
            actions.replace(a, action);
        }
        rule.insert(QStringLiteral("actions"), actions);
        rules.replace(index, rule);
    }
    logic.insert(QStringLiteral("rules"), rules);
}

// Returns an updated copy of the widget list and calls itself for children. depth is 0 for the top
// level.
QJsonArray renameWidgetReferences(const QJsonArray &widgets, const QString &oldName, const QString &newName,
                                  bool keepLegacyIds, int depth)
{
    QJsonArray result = widgets;
    for (qsizetype index = 0; index < result.size(); ++index) {
        QJsonObject widget = result.at(index).toObject();
        const QString type = widget.value(QLatin1String("type")).toString();

        QJsonObject binding = widget.value(QLatin1String("binding")).toObject();
        // Kept for comparison, so that a widget without a binding does not gain an empty object.
        // The properties below are treated the same way.
        const QJsonObject bindingBefore = binding;
        renamePollParameters(binding, oldName, newName, QString());
        // Only in this mode is "key" a point name; in other modes an equal text names something
        // else, such as a message field.
        if (binding.value(QLatin1String("parseMode")).toString() == ParseMode::DataPoint)
            renameKey(binding, QStringLiteral("key"), oldName, newName);
        if (binding != bindingBefore)
            widget.insert(QStringLiteral("binding"), binding);

        QJsonObject properties = widget.value(QLatin1String("properties")).toObject();
        const QJsonObject propertiesBefore = properties;
        for (int slot = 0; slot < chartCurveSlots(type); ++slot) {
            const QString prefix = QStringLiteral("_curve_%1_").arg(slot);
            // Each curve slot has its own parse mode, so this is decided per slot: slot 1 renames
            // "_curve_1_key" only if "_curve_1_parseMode" is DataPoint.
            if (properties.value(prefix + QLatin1String("parseMode")).toString() == ParseMode::DataPoint)
                renameKey(properties, prefix + QLatin1String("key"), oldName, newName);
            renamePollParameters(properties, oldName, newName, prefix);
        }
        if (type == WidgetType::LineEdit || type == WidgetType::ToggleSwitch)
            renameKey(properties, QStringLiteral("parameterName"), oldName, newName);
        if (type == WidgetType::PushButton) {
            const QString renamed = pointInputId(newName);
            CommandEncoder::mapInputIds(properties, [&](const QString &inputId) {
                // Ids that refer to other inputs pass unchanged. A legacy id is also kept when
                // keepLegacyIds says that it may belong to a line edit; otherwise it is replaced
                // by the form pointInputId produces.
                if (pointNameForInput(inputId) != oldName || (keepLegacyIds && isLegacyPointInput(inputId)))
                    return inputId;
                return renamed;
            });
        }
        renameKey(properties, S7WritePoint, oldName, newName);
        renameKey(properties, ModbusWritePoint, oldName, newName);
        // Column fields and the trigger are point names only when the table records points; with
        // another source an equal text must stay.
        if (type == WidgetType::DataTable && properties.value(QLatin1String("recordSource")).toString() == u"points") {
            renameKey(properties, QStringLiteral("recordTriggerPoint"), oldName, newName);
            if (properties.contains(QLatin1String("recordColumns"))) {
                QJsonArray columns = properties.value(QLatin1String("recordColumns")).toArray();
                for (qsizetype c = 0; c < columns.size(); ++c) {
                    // An entry that is not an object is kept as stored; writing it back through
                    // toObject would turn it into an empty object.
                    if (!columns.at(c).isObject())
                        continue;
                    QJsonObject column = columns.at(c).toObject();
                    renameKey(column, QStringLiteral("field"), oldName, newName);
                    columns.replace(c, column);
                }
                properties.insert(QStringLiteral("recordColumns"), columns);
            }
        }
        if (properties != propertiesBefore)
            widget.insert(QStringLiteral("properties"), properties);

        // Limits the recursion: children at or beyond kMaxWidgetDepth are kept without being
        // renamed.
        if (widget.contains(QLatin1String("children")) && depth + 1 < kMaxWidgetDepth)
            widget.insert(QStringLiteral("children"),
                          renameWidgetReferences(widget.value(QLatin1String("children")).toArray(), oldName, newName,
                                                 keepLegacyIds, depth + 1));
        result.replace(index, widget);
    }
    return result;
}

} // namespace

// Does not change the "name" of any point, so the entry itself keeps oldName unless
// renameDataPoint is used.
void replaceDataPointReferences(Project &project, const QString &oldName, const QString &newName)
{
    if (oldName == newName)
        return;
    QJsonObject &logic = project.logic;
    renameRuleReferences(logic, oldName, newName, RuleMode::Point);

    QJsonArray points = logic.value(QLatin1String("points")).toArray();
    for (qsizetype index = 0; index < points.size(); ++index) {
        QJsonObject point = points.at(index).toObject();
        if (point.contains(QLatin1String("expression")))
            point.insert(QStringLiteral("expression"),
                         renamedText(point.value(QLatin1String("expression")).toString(), oldName, newName));
        QJsonObject binding = point.value(QLatin1String("binding")).toObject();
        const QJsonObject bindingBefore = binding;
        // Of a point's own binding only the poll settings refer to other points, so its "key" is
        // not touched.
        renamePollParameters(binding, oldName, newName, QString());
        if (binding != bindingBefore)
            point.insert(QStringLiteral("binding"), binding);
        points.replace(index, point);
    }
    logic.insert(QStringLiteral("points"), points);

    if (logic.contains(QLatin1String("alarms"))) {
        QJsonArray alarms = logic.value(QLatin1String("alarms")).toArray();
        for (qsizetype index = 0; index < alarms.size(); ++index) {
            QJsonObject alarm = alarms.at(index).toObject();
            alarm.insert(QStringLiteral("condition"),
                         renamedText(alarm.value(QLatin1String("condition")).toString(), oldName, newName));
            alarms.replace(index, alarm);
        }
        logic.insert(QStringLiteral("alarms"), alarms);
    }

    const QString legacyId = QStringLiteral("@data:") + oldName;
    // The visitor answers false for a line edit whose id equals the legacy id. With a line edit
    // called "@data:temp", a button input of that text may mean the widget, so renaming the point
    // temp leaves such inputs alone.
    const bool keepLegacyIds = !visitWidgets(project.widgets, [&](const QJsonObject &widget) {
        return !(widget.value(QLatin1String("type")).toString() == WidgetType::LineEdit
                 && widget.value(QLatin1String("id")).toString() == legacyId);
    });
    project.widgets = renameWidgetReferences(project.widgets, oldName, newName, keepLegacyIds, 0);
}

void renameDataPoint(Project &project, const QString &oldName, const QString &newName)
{
    if (oldName == newName)
        return;
    replaceDataPointReferences(project, oldName, newName);
    // Must be read after the call above, which rewrites the points; an earlier copy would bring
    // back the old expressions when stored below.
    QJsonArray points = project.logic.value(QLatin1String("points")).toArray();
    for (qsizetype index = 0; index < points.size(); ++index) {
        QJsonObject point = points.at(index).toObject();
        if (point.value(QLatin1String("name")).toString() != oldName)
            continue;
        point.insert(QStringLiteral("name"), newName);
        points.replace(index, point);
        // Only the first entry with the old name is renamed.
        break;
    }
    project.logic.insert(QStringLiteral("points"), points);
}

// Updates only the rules, namely "tabWidgetId" and the target of TriggerButton actions; the
// widget's own id is not changed here.
void renameAutomationWidget(QJsonObject &logic, const QString &oldId, const QString &newId)
{
    renameRuleReferences(logic, oldId, newId, RuleMode::Widget);
}

} // namespace tmsl
