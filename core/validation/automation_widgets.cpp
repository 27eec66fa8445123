/*
 * Checks a single automation rule against the widget tree and gives back the text of the first
 * problem, or an empty string when there is none. The page a rule is bound to is checked first,
 * then its actions in their stored order. Both steps look widgets up by id and type in an
 * AutomationWidgetIndex, which the shorter overload builds for one call and the longer one takes
 * from the caller.
 */
#include "core/validation/automation_widgets.h"

#include "core/catalog/widget_tree.h"
#include "core/logic/automation.h"
#include "core/logic/data_points.h"
#include "core/logic/project_logic.h"
#include "core/text/json_number.h"
#include "core/text/line_input.h"
#include "core/text/quoted_input.h"
#include "core/text/translation.h"
#include "core/text/vocabulary.h"

namespace tmsl {

namespace {

QString pageProblem(const QJsonObject &rule, const AutomationWidgetIndex &widgets)
{
    const QString tabWidgetId = rule.value(QLatin1String("tabWidgetId")).toString();
    const QString trigger = rule.value(QLatin1String("trigger")).toString();
    // A page trigger is checked even with an empty tabWidgetId, which then has to be found like
    // another id. A periodic rule is checked only when it names a tab widget; other triggers need
    // no page.
    if (!AutomationTrigger::isPage(trigger) && !(trigger == AutomationTrigger::Periodic && !tabWidgetId.isEmpty()))
        return {};
    const QJsonObject tabWidget = widgets.find(tabWidgetId, WidgetType::TabWidget);
    if (tabWidget.isEmpty())
        return translated("找不到页签控件 %1").arg(quotedInput(tabWidgetId));
    const qsizetype pages =
        tabNames(tabWidget.value(QLatin1String("properties")).toObject().value(QLatin1String("tabNames")).toString()).size();
    // A missing tabIndex becomes -1, which the range test refuses. With three tab names, 0 to 2
    // pass and 3 is out of range.
    const int index = wholeNumberOr<int>(rule.value(QLatin1String("tabIndex")), -1);
    if (index < 0 || index >= pages)
        return translated("控件 %1 的页签序号超出范围").arg(quotedInput(tabWidgetId));
    return {};
}

} // namespace

AutomationWidgetIndex::AutomationWidgetIndex(const QJsonArray &widgets)
{
    visitWidgets(widgets, [this](const QJsonObject &widget) {
        // Widgets that share an id are all kept, in walk order, so find can pick by type and still
        // give the first match.
        m_byId[widget.value(QLatin1String("id")).toString()].append(widget);
        return true;
    });
}

QJsonObject AutomationWidgetIndex::find(const QString &id, QStringView type) const
{
    // The type is compared after the id: where a label and a push button share an id, a search for
    // the push button skips the label.
    const auto found = m_byId.constFind(id);
    if (found == m_byId.cend())
        return {};
    for (const QJsonObject &widget : *found) {
        if (widget.value(QLatin1String("type")).toString() == type)
            return widget;
    }
    return {};
}

QString automationRuleWidgetProblem(const QJsonObject &rule, const QJsonObject &logic, const QJsonArray &widgets,
                                    const QString &projectParser)
{
    return automationRuleWidgetProblem(rule, logic, widgets, projectParser, AutomationWidgetIndex(widgets));
}

QString automationRuleWidgetProblem(const QJsonObject &rule, const QJsonObject &logic, const QJsonArray &widgets,
                                    const QString &projectParser, const AutomationWidgetIndex &index)
{
    const QString page = pageProblem(rule, index);
    if (!page.isEmpty())
        return page;
    // A missing "actions" gives an empty array and passes. Kinds other than the two below are not
    // looked at.
    for (const QJsonValue &value : rule.value(QLatin1String("actions")).toArray()) {
        const QJsonObject action = value.toObject();
        const QString kind = action.value(QLatin1String("kind")).toString();
        const QString target = action.value(QLatin1String("target")).toString();
        if (kind == AutomationActionKind::TriggerButton) {
            if (index.find(target, WidgetType::PushButton).isEmpty())
                return translated("找不到按钮控件 %1").arg(quotedInput(target));
        } else if (kind == AutomationActionKind::WritePoint) {
            QString problem;
            const QJsonObject write = automationWriteProperties(findDataPoint(logic, target));
            // What matters here is whether the write resolves; problem carries the reason back
            // when it does not.
            if (!resolvePointWrite(write, logic, widgets, projectParser, &problem, WidgetType::PushButton,
                                   ModbusParserChoice::ChooseAtConnect))
                return problem;
        }
    }
    return {};
}

} // namespace tmsl
