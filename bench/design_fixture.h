// The designed project the design page benchmarks open, and the widget factory they need first.
#pragma once

#include "core/document/project.h"
#include "project_fixture.h"
#include "widgets/widget_factory.h"

namespace bench {

inline void ensureDesignFactory()
{
    static const bool installed = (tmsl::installHmiWidgetFactory(), true);
    Q_UNUSED(installed);
}

// 2,000 widgets and the logic of the shared fixture.
inline tmsl::Project largeDesignProject()
{
    tmsl::Project project;
    project.widgets = makeWidgets();
    project.logic = makeLogic();
    return project;
}

} // namespace bench
