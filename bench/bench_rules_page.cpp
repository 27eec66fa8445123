// The automation rules page's refresh: 200 rules (page-scoped periodic rules, button and parameter
// actions, conditions over points) on a project of 500 widgets (10 page containers, 100 push
// buttons) and 2,000 points. Beside it, the floor: the same loop calling only the rule check
// against the points (indexed once, as the refresh does), which every refresh needs anyway.
#include "core/document/project.h"
#include "core/logic/data_points.h"
#include "core/logic/project_logic.h"
#include "designer/commands/project_edits.h"
#include "designer/logic/automation_rule_editor.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <benchmark/benchmark.h>

namespace {

using namespace tmsl;

constexpr int kRulePageWidgets = 500;
constexpr int kRulePagePoints = 2000;
constexpr int kRulePageRules = 200;

Project rulesPageProject()
{
    QJsonArray widgets;
    for (int i = 0; i < kRulePageWidgets; ++i) {
        QJsonObject widget{{QStringLiteral("id"), QStringLiteral("w%1").arg(i)}};
        // Every 50th widget, w0 to w450, is a container with three tabs. A multiple of 50 never
        // leaves 1 when divided by 5, so the next branch loses no button to this one: w1, w6 up to
        // w496 make 100 buttons, and the other 390 widgets are labels.
        if (i % 50 == 0) {
            widget.insert(QStringLiteral("type"), QStringLiteral("TabWidget"));
            widget.insert(QStringLiteral("properties"), QJsonObject{{QStringLiteral("tabNames"), QStringLiteral("一\n二\n三")}});
        } else if (i % 5 == 1) {
            widget.insert(QStringLiteral("type"), QStringLiteral("PushButton"));
            widget.insert(QStringLiteral("properties"), QJsonObject{{QStringLiteral("text"), QStringLiteral("按钮 %1").arg(i)}});
        } else {
            widget.insert(QStringLiteral("type"), QStringLiteral("Label"));
            widget.insert(QStringLiteral("properties"), QJsonObject{{QStringLiteral("text"), QStringLiteral("标签")}});
        }
        widgets.append(widget);
    }
    QJsonArray points;
    for (int i = 0; i < kRulePagePoints; ++i)
        points.append(QJsonObject{{QStringLiteral("name"), QStringLiteral("p%1").arg(i)}, {QStringLiteral("initialValue"), 0}});
    QJsonArray rules;
    for (int i = 0; i < kRulePageRules; ++i) {
        // Each rule's condition reads a point of its own: i * 9 ends at 1791 for rule 199, below
        // the 2,000 points. Every seventh rule, starting with rule_0, is disabled, 29 in all.
        QJsonObject rule{{QStringLiteral("id"), QStringLiteral("rule_%1").arg(i)},
                         {QStringLiteral("name"), QStringLiteral("规则 %1").arg(i + 1)},
                         {QStringLiteral("enabled"), i % 7 != 0},
                         {QStringLiteral("condition"), QStringLiteral("T[\"p%1\"] > %2").arg(i * 9 % kRulePagePoints).arg(i)}};
        if (i % 2 == 0) {
            rule.insert(QStringLiteral("trigger"), QStringLiteral("periodic"));
            rule.insert(QStringLiteral("intervalMs"), 500);
            // Evaluated from left to right, so rule 12 gives 12 % 10 * 50 = 100 and names w100, a
            // TabWidget. The index i % 3 stays within that widget's three tabs.
            rule.insert(QStringLiteral("tabWidgetId"), QStringLiteral("w%1").arg(i % 10 * 50));
            rule.insert(QStringLiteral("tabIndex"), i % 3);
        } else {
            rule.insert(QStringLiteral("trigger"), QStringLiteral("conditionRising"));
        }
        // Both targets exist for every rule. Rule 199 sets p199 from p200 and triggers w496, as
        // 199 % 100 * 5 + 1 = 496, the last button. Each button is the target of two rules.
        rule.insert(QStringLiteral("actions"),
                    QJsonArray{QJsonObject{{QStringLiteral("kind"), QStringLiteral("setParameter")},
                                           {QStringLiteral("target"), QStringLiteral("p%1").arg(i)},
                                           {QStringLiteral("expression"), QStringLiteral("T[\"p%1\"] + 1").arg(i + 1)}},
                               QJsonObject{{QStringLiteral("kind"), QStringLiteral("triggerButton")},
                                           {QStringLiteral("target"), QStringLiteral("w%1").arg(i % 100 * 5 + 1)}}});
        rules.append(rule);
    }
    Project project;
    project.widgets = widgets;
    project.logic = QJsonObject{{QStringLiteral("points"), points}, {QStringLiteral("rules"), rules}};
    return project;
}

void refreshRulesPage(benchmark::State &state)
{
    const Project project = rulesPageProject();
    // The snapshot captures project by reference, so project must outlive the page; being declared
    // first, it is destroyed last. apply drops every edit, which leaves each refresh with the same
    // input.
    ProjectEdits edits;
    edits.snapshot = [&project] { return project; };
    edits.apply = [](const std::function<void(Project &)> &, const QString &) {};
    // Made and sized before the loop, so the timing covers refresh() on an existing page and not
    // its construction.
    AutomationRulesPage page(edits);
    page.resize(1000, 700);
    for (auto _ : state)
        page.refresh();
}
BENCHMARK(refreshRulesPage)->Unit(benchmark::kMillisecond);

void ruleProblemFloor(benchmark::State &state)
{
    const Project project = rulesPageProject();
    const QJsonArray rules = project.logic.value(QLatin1String("rules")).toArray();
    for (auto _ : state) {
        // The snapshot, the table and the name set are made anew in each iteration because they
        // are part of the cost of one refresh. They are made once for all 200 rules, not once per
        // rule.
        const Project snapshot = project;
        const QJsonObject table = pointsByName(snapshot.logic);
        QSet<QString> names;
        for (const QJsonValue &point : snapshot.logic.value(QLatin1String("points")).toArray())
            names.insert(point.toObject().value(QLatin1String("name")).toString());
        for (const QJsonValue &rule : rules)
            benchmark::DoNotOptimize(automationRuleProblem(rule.toObject(), table, names));
    }
}
BENCHMARK(ruleProblemFloor)->Unit(benchmark::kMillisecond);

} // namespace
