// A live project behind a ProjectEdits handle with the undo history a design page keeps: each
// apply that changes the project is one step, a non-empty label equal to the newest step's label
// merges into it, and an apply that changes nothing records nothing.
#pragma once

#include "core/document/project.h"
#include "designer/commands/project_edits.h"

#include <QList>
#include <QString>

namespace tmsl::test {

struct ProjectEditsFixture {
    struct Step {
        QString label;
        Project before;
        Project after;
    };

    // The live project; tests may change it between a snapshot and an apply, as another page would.
    Project project;
    QList<Step> steps;

    ProjectEdits edits()
    {
        return ProjectEdits{[this] { return project; },
                            [this](const std::function<void(Project &)> &edit, const QString &label) {
                                Project changed = project;
                                edit(changed);
                                if (changed.toJson() == project.toJson())
                                    return;
                                if (!label.isEmpty() && !steps.isEmpty() && steps.constLast().label == label) {
                                    steps.last().after = changed;
                                } else {
                                    steps.append(Step{label, project, changed});
                                }
                                project = changed;
                            }};
    }

    // Reverts the newest step; false when there is none.
    bool undo()
    {
        if (steps.isEmpty())
            return false;
        project = steps.takeLast().before;
        return true;
    }
};

} // namespace tmsl::test
