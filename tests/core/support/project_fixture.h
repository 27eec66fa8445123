#pragma once

// Projects put together from a document's members as the tests write them, without the checks
// of loading, and the findings of the diagnostics as text.

#include "core/document/project.h"
#include "core/document/project_issue.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QStringList>

namespace tmsl::test {

// The widgets and the logic of the document; nothing else of it.
inline Project projectOf(const QJsonObject &document)
{
    Project project;
    project.widgets = document.value(QLatin1String("widgets")).toArray();
    project.logic = document.value(QLatin1String("logic")).toObject();
    return project;
}

// One "code|location|target|message" line per issue, so a failing row shows the whole difference.
inline QStringList issueTexts(const QList<ProjectIssue> &issues)
{
    QStringList texts;
    for (const ProjectIssue &issue : issues)
        texts.append(issue.code + u'|' + issue.location + u'|' + issue.target + u'|' + issue.message);
    return texts;
}

} // namespace tmsl::test
