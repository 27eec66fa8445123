// A live project behind a ProjectEdits handle with the undo history a design page keeps: snapshots
// are copies; each apply that changes the project is one step, a non-empty label equal to the
// newest step's label merges into it, and an apply that changes nothing records nothing. A test
// may change the live project at any time (also from inside a modal dialog's loop, through the
// driver's step) to play another editor working meanwhile; beforeApply does so right before an
// edit runs, and afterApply shows the result to a host right after it.
#pragma once

#include "core/document/project.h"
#include "designer/commands/project_edits.h"

#include <QList>
#include <QString>

#include <functional>
#include <utility>

namespace tmsl::test {

struct ProjectEditsFixture {
    struct Step {
        QString label;
        Project before;
        Project after;
    };

    explicit ProjectEditsFixture(Project start = Project()) : project(std::move(start)) {}

    ProjectEdits edits()
    {
        ProjectEdits handle;
        handle.snapshot = [this] {
            ++snapshots;
            return project;
        };
        handle.apply = [this](const std::function<void(Project &)> &edit, const QString &label) {
            ++applies;
            if (beforeApply)
                beforeApply(project);
            Project changed = project;
            edit(changed);
            if (changed.toJson() != project.toJson()) {
                if (!label.isEmpty() && !steps.isEmpty() && steps.constLast().label == label)
                    steps.last().after = changed;
                else
                    steps.append(Step{label, project, changed});
                project = std::move(changed);
            }
            if (afterApply)
                afterApply(project);
        };
        return handle;
    }

    // Reverts the newest step; false when there is none.
    bool undo()
    {
        if (steps.isEmpty())
            return false;
        project = steps.takeLast().before;
        return true;
    }

    // The live project; tests may change it between a snapshot and an apply, as another page would.
    Project project;
    QList<Step> steps;
    int snapshots = 0;
    int applies = 0;
    std::function<void(Project &)> beforeApply;
    // Runs at the end of every apply, whether it recorded a step or not, as a host's refresh that
    // follows each edit does.
    std::function<void(const Project &)> afterApply;
};

} // namespace tmsl::test
