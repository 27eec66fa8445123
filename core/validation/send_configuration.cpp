/*
 * Rewrites a widget tree between the in-memory shape of its send settings and the shape used for
 * saving, and looks up what an automation rule refers to in such a tree. Both directions share one
 * recursive walk, which for each widget decides whether to gather the moved keys into a nested
 * object or spread them out again. The marker left as the command mode is what the load direction
 * recognises, so both conversions must agree on it and on the key list. The rule check stands
 * apart: it tests the page first, then the actions in array order, and stops at the first problem.
 */
#include "core/validation/send_configuration.h"

#include "core/logic/automation.h"
#include "core/encoder/command_encoder.h"
#include "core/logic/data_points.h"
#include "core/document/format_version.h"
#include "core/text/json_number.h"
#include "core/text/line_input.h"
#include "core/logic/project_logic.h"
#include "core/text/translation.h"
#include "core/text/vocabulary.h"
#include "core/catalog/widget_properties.h"
#include "core/catalog/widget_tree.h"

namespace tmsl {

namespace {

// Shared by both conversions, so a key added here is gathered on saving and restored on loading
// alike.
constexpr Word kMovedKeys[] = {ProjectSendKeys::CommandMode, u"commandTargetId", u"commandEndpoint", u"onCommand",
                               u"offCommand"};

bool needsSendConfiguration(QStringView type, const QJsonObject &properties)
{
    if (!widgetSendsCommands(type, properties))
        return false;
    if (CommandEncoder::usesFrameSequence(properties) || usesModbusBitWrite(type, properties))
        return true;
    // A mode without a point key does not qualify, and neither does a point write that names no
    // point yet; both stay in their plain form.
    const QString pointKey = writePointKey(properties.value(ProjectSendKeys::CommandMode).toString());
    return !pointKey.isEmpty() && !properties.value(pointKey).toString().isEmpty();
}

void toSaveForm(QStringView type, QJsonObject &properties)
{
    QJsonObject configuration;
    for (const Word key : kMovedKeys) {
        // Only keys that are present are moved. Loading relies on this to tell a key that was
        // absent from one that held an empty value.
        const auto it = properties.find(key);
        if (it == properties.end())
            continue;
        configuration.insert(key, *it);
        properties.erase(it);
    }
    // Must follow the loop, which has just taken the real command mode out; set earlier, the
    // marker itself would be gathered into the configuration.
    const QString marker = ProjectSendKeys::RequiresNewSender;
    properties.insert(ProjectSendKeys::CommandMode, marker);
    if (type == u"ToggleSwitch") {
        properties.insert(QStringLiteral("onCommand"), marker);
        properties.insert(QStringLiteral("offCommand"), marker);
    }
    properties.insert(ProjectSendKeys::SendConfiguration, configuration);
}

void toMemoryForm(QJsonObject &properties, const QJsonObject &configuration)
{
    properties.remove(ProjectSendKeys::SendConfiguration);
    for (const Word key : kMovedKeys) {
        const auto it = configuration.constFind(key);
        if (it != configuration.constEnd())
            properties.insert(key, *it);
        else if (QStringView(key) != QStringView(ProjectSendKeys::CommandMode))
            properties.remove(key);
    }
}

// Converts in place; true when anything changed. Elements are written back only when they
// changed, so an untouched tree shares its data with the caller's.
bool convert(QJsonArray &widgets, bool save, int depth)
{
    bool anyChanged = false;
    for (qsizetype index = 0; index < widgets.size(); ++index) {
        // These are copies, so a change reaches the tree only by being written back outwards:
        // properties into widget, children into widget, widget into array.
        QJsonObject widget = widgets.at(index).toObject();
        QJsonObject properties = widget.value(QLatin1String("properties")).toObject();
        const QString type = widget.value(QLatin1String("type")).toString();
        bool changed = false;
        if (save) {
            if (needsSendConfiguration(type, properties)) {
                toSaveForm(type, properties);
                changed = true;
            }
        } else if (properties.value(ProjectSendKeys::CommandMode).toString() == ProjectSendKeys::RequiresNewSender) {
            const QJsonValue configuration = properties.value(ProjectSendKeys::SendConfiguration);
            // Without an object to restore from, the widget keeps the marker and its other
            // properties as they are.
            if (configuration.isObject()) {
                toMemoryForm(properties, configuration.toObject());
                changed = true;
            }
        }
        if (changed)
            widget.insert(QStringLiteral("properties"), properties);
        // Deeper trees are refused by validation; stopping here keeps the stack bounded.
        QJsonArray children = widget.value(QLatin1String("children")).toArray();
        // The conversion comes last in the condition, so it runs only within the depth limit. Its
        // result marks this widget as changed even if its own properties were not, since the new
        // children have to be stored in it.
        if (!children.isEmpty() && depth + 1 < kMaxWidgetDepth && convert(children, save, depth + 1)) {
            widget.insert(QStringLiteral("children"), children);
            changed = true;
        }
        if (changed) {
            widgets.replace(index, widget);
            anyChanged = true;
        }
    }
    return anyChanged;
}

// The first widget of the walk with this id and type; an empty object when there is none.
QJsonObject findWidget(const QJsonArray &widgets, const QString &id, QStringView type)
{
    QJsonObject found;
    visitWidgets(widgets, [&](const QJsonObject &widget) {
        // Both must match, so a widget of another type with the same id does not end the walk. A
        // match holds at least its type, which is why callers can read an empty object as "not
        // found".
        if (widget.value(QLatin1String("id")).toString() != id || widget.value(QLatin1String("type")).toString() != type)
            return true;
        found = widget;
        return false;
    });
    return found;
}

QString pageProblem(const QJsonObject &rule, const QJsonArray &widgets)
{
    const QString tabWidgetId = rule.value(QLatin1String("tabWidgetId")).toString();
    const QString trigger = rule.value(QLatin1String("trigger")).toString();
    // A periodic rule is tied to a page only when it names a tab widget; without one it passes
    // here. A page trigger is looked up even with an empty id.
    if (!AutomationTrigger::isPage(trigger) && !(trigger == AutomationTrigger::Periodic && !tabWidgetId.isEmpty()))
        return {};
    const QJsonObject tabWidget = findWidget(widgets, tabWidgetId, u"TabWidget");
    if (tabWidget.isEmpty())
        return translated("找不到页签控件 %1").arg(tabWidgetId);
    const qsizetype pages =
        tabNames(tabWidget.value(QLatin1String("properties")).toObject().value(QLatin1String("tabNames")).toString()).size();
    // The fallback -1 lies outside the range, so an unusable index gets the same message as one
    // too large. With three tab names, 0 to 2 pass and 3 is refused.
    const int index = wholeNumberOr<int>(rule.value(QLatin1String("tabIndex")), -1);
    if (index < 0 || index >= pages)
        return translated("控件 %1 的页签序号超出范围").arg(tabWidgetId);
    return {};
}

} // namespace

QString automationRuleWidgetProblem(const QJsonObject &rule, const QJsonObject &logic, const QJsonArray &widgets,
                                    const QString &projectParser)
{
    const QString page = pageProblem(rule, widgets);
    if (!page.isEmpty())
        return page;
    // Actions of kinds other than these two pass without a check.
    for (const QJsonValue &value : rule.value(QLatin1String("actions")).toArray()) {
        const QJsonObject action = value.toObject();
        const QString kind = action.value(QLatin1String("kind")).toString();
        const QString target = action.value(QLatin1String("target")).toString();
        if (kind == AutomationActionKind::TriggerButton) {
            if (findWidget(widgets, target, u"PushButton").isEmpty())
                return translated("找不到按钮控件 %1").arg(target);
        } else if (kind == AutomationActionKind::WritePoint) {
            QString problem;
            // The write properties exist only for this trial resolution; its message is kept and
            // nothing is stored in the rule or the tree.
            const QJsonObject write = automationWriteProperties(findDataPoint(logic, target));
            if (!resolvePointWrite(write, logic, widgets, projectParser, &problem, QStringLiteral("PushButton"),
                                   ModbusParserChoice::ChooseAtConnect))
                return problem;
        }
    }
    return {};
}

QJsonArray projectSendConfiguration(QJsonArray widgets, bool save)
{
    // The array was taken by value, so the in-place conversion leaves the caller's tree alone. The
    // walk starts at depth 0, and its result is not needed because the array is returned either
    // way.
    convert(widgets, save, 0);
    return widgets;
}

} // namespace tmsl
