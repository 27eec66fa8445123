// A project behind a ProjectEdits handle, with the design page's undo history rule: every edit
// that changes the project becomes a step; a change under a non-empty label equal to the newest
// step's replaces that step, unless the newest step is the opening state or the saved state.
#pragma once

#include "core/document/project.h"
#include "designer/commands/project_edits.h"

#include <QList>
#include <QString>

#include <functional>

namespace tmsl::test {

class UndoHistoryFixture {
public:
    struct Step {
        QString label;
        Project after;
    };

    explicit UndoHistoryFixture(Project opening = {}) : project(std::move(opening))
    {
        steps.append(Step{QString(), project});
    }

    UndoHistoryFixture(const UndoHistoryFixture &) = delete;
    UndoHistoryFixture &operator=(const UndoHistoryFixture &) = delete;

    ProjectEdits edits()
    {
        ProjectEdits handle;
        handle.snapshot = [this] { return project; };
        handle.apply = [this](const std::function<void(Project &)> &edit, const QString &label) {
            ++applyCalls;
            Project changed = project;
            edit(changed);
            if (changed.toJson() == project.toJson())
                return;
            project = changed;
            const qsizetype newest = steps.size() - 1;
            if (!label.isEmpty() && label == steps.at(newest).label && newest > 0 && newest != savedStep)
                steps[newest].after = project;
            else
                steps.append(Step{label, project});
            if (afterChange)
                afterChange();
        };
        return handle;
    }

    // Changes the project behind the dialog's back, without an undo step.
    void changeBehind(const std::function<void(Project &)> &edit) { edit(project); }

    // Undo steps recorded since the opening state.
    qsizetype stepCount() const { return steps.size() - 1; }
    void markSaved() { savedStep = steps.size() - 1; }

    Project project;
    QList<Step> steps;
    qsizetype savedStep = 0;
    int applyCalls = 0;
    std::function<void()> afterChange;
};

} // namespace tmsl::test
