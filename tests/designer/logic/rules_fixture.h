// Projects and a hosted rules page for the automation rule tests: a live project behind
// ProjectEdits whose recorded changes refresh the page before apply returns, as the workspace does.
#pragma once

#include "core/document/project.h"
#include "designer/logic/automation_rule_editor.h"
#include "kit/view/item_views.h"
#include "tests/designer/support/project_edits_fixture.h"
#include "tests/support/json_text.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace tmsl::test {

// A tab container tabs1 with the pages "A" and "B" and the push button btn1 ("Go").
inline QByteArray tabsAndButton()
{
    return R"([{"id": "tabs1", "type": "TabWidget", "properties": {"tabNames": "A\nB"}, "children": [
                 {"id": "btn1", "type": "PushButton", "properties": {"text": "Go"}}]}])";
}

// Two project parameters hb and limit.
inline QByteArray twoParameters()
{
    return R"([{"name": "hb", "initialValue": 0}, {"name": "limit", "initialValue": 5}])";
}

inline Project rulesProject(const QByteArray &widgets, const QByteArray &points, const QByteArray &rules)
{
    Project project;
    project.widgets = arrayFromJson(widgets.isEmpty() ? QByteArray("[]") : widgets);
    project.logic = QJsonObject{{QStringLiteral("points"), arrayFromJson(points.isEmpty() ? QByteArray("[]") : points)},
                                {QStringLiteral("rules"), arrayFromJson(rules.isEmpty() ? QByteArray("[]") : rules)}};
    return project;
}

inline QJsonArray storedRules(const Project &project)
{
    return project.logic.value(QLatin1String("rules")).toArray();
}

// The page in a shown window; every recorded change refreshes it before apply returns.
struct HostedRulesPage {
    explicit HostedRulesPage(Project start) : fixture(std::move(start))
    {
        window = std::make_unique<QWidget>();
        window->resize(1200, 800);
        ProjectEdits edits = fixture.edits();
        const auto apply = edits.apply;
        edits.apply = [this, apply](const std::function<void(Project &)> &edit, const QString &label) {
            const qsizetype before = fixture.steps.size();
            apply(edit, label);
            if (page && fixture.steps.size() != before)
                page->refresh();
        };
        auto *layout = new QVBoxLayout(window.get());
        page = new AutomationRulesPage(edits, window.get());
        layout->addWidget(page);
        window->show();
    }

    LumoraQt::TableWidget *table() const
    {
        return page->findChild<LumoraQt::TableWidget *>(QStringLiteral("projectAutomationRules"));
    }

    ProjectEditsFixture fixture;
    std::unique_ptr<QWidget> window;
    QPointer<AutomationRulesPage> page;
};

} // namespace tmsl::test
