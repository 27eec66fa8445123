#include "core/validation/automation_widgets.h"

#include "core/catalog/widget_tree.h"
#include "core/logic/automation.h"
#include "core/logic/data_points.h"
#include "core/logic/project_logic.h"
#include "core/text/json_number.h"
#include "core/text/line_input.h"
#include "core/text/translation.h"
#include "core/text/vocabulary.h"

namespace tmsl {

namespace {

// The first widget of the walk with this id and type; an empty object when there is none.
QJsonObject findWidget(const QJsonArray &widgets, const QString &id, QStringView type)
{
    QJsonObject found;
    visitWidgets(widgets, [&](const QJsonObject &widget) {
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
    if (!AutomationTrigger::isPage(trigger) && !(trigger == AutomationTrigger::Periodic && !tabWidgetId.isEmpty()))
        return {};
    const QJsonObject tabWidget = findWidget(widgets, tabWidgetId, WidgetType::TabWidget);
    if (tabWidget.isEmpty())
        return translated("找不到页签控件 %1").arg(tabWidgetId);
    const qsizetype pages =
        tabNames(tabWidget.value(QLatin1String("properties")).toObject().value(QLatin1String("tabNames")).toString()).size();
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
    for (const QJsonValue &value : rule.value(QLatin1String("actions")).toArray()) {
        const QJsonObject action = value.toObject();
        const QString kind = action.value(QLatin1String("kind")).toString();
        const QString target = action.value(QLatin1String("target")).toString();
        if (kind == AutomationActionKind::TriggerButton) {
            if (findWidget(widgets, target, WidgetType::PushButton).isEmpty())
                return translated("找不到按钮控件 %1").arg(target);
        } else if (kind == AutomationActionKind::WritePoint) {
            QString problem;
            const QJsonObject write = automationWriteProperties(findDataPoint(logic, target));
            if (!resolvePointWrite(write, logic, widgets, projectParser, &problem, WidgetType::PushButton,
                                   ModbusParserChoice::ChooseAtConnect))
                return problem;
        }
    }
    return {};
}

} // namespace tmsl
