#pragma once

// What automation rules need of the widget tree.

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringView>

namespace tmsl {

// What an automation rule needs of the widget tree: the tab widget and page of a page trigger or
// a page-scoped periodic rule, the push button of each "triggerButton" action and the device write
// of each "writePoint" action (resolved as a push button would write it). Returns the first
// problem, empty when all are there; projectParser is the project's default parser name.
QString automationRuleWidgetProblem(const QJsonObject &rule, const QJsonObject &logic, const QJsonArray &widgets,
                                    const QString &projectParser);

// The widgets of a tree by id and type, read in one walk so that checking many rules does not
// walk the tree for every rule; find gives the first widget of the walk, as the check above does.
class AutomationWidgetIndex {
public:
    explicit AutomationWidgetIndex(const QJsonArray &widgets);
    QJsonObject find(const QString &id, QStringView type) const;

private:
    QHash<QString, QList<QJsonObject>> m_byId;
};

// The same check for one rule of many, over an index of the same widgets.
QString automationRuleWidgetProblem(const QJsonObject &rule, const QJsonObject &logic, const QJsonArray &widgets,
                                    const QString &projectParser, const AutomationWidgetIndex &index);

} // namespace tmsl
