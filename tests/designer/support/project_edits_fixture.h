// A live project behind a ProjectEdits handle, as the design page keeps it: snapshots are copies,
// every applied edit that changes the project becomes one recorded step with its label. A test
// may change the live project at any time (also from inside a modal dialog's loop, through the
// driver's step) to play another editor working meanwhile; beforeApply does so right before an
// edit runs.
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
            const Project before = project;
            edit(project);
            if (project.toJson() != before.toJson())
                steps.append(Step{label, before});
        };
        return handle;
    }

    Project project;
    QList<Step> steps;
    int snapshots = 0;
    int applies = 0;
    std::function<void(Project &)> beforeApply;
};

} // namespace tmsl::test
