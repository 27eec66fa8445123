#pragma once

// Private to the widget checks of this folder: the issues of one widget as they are found.

#include "core/document/project_issue.h"
#include "core/text/translation.h"

#include <QList>
#include <QString>

namespace tmsl {

class WidgetIssueList {
public:
    explicit WidgetIssueList(const QString &widgetId) : m_widgetId(widgetId) {}

    // Adds the issue unless message is empty.
    void add(const QString &code, const QString &location, const QString &message, const QString &target = {})
    {
        if (!message.isEmpty())
            m_issues.append(ProjectIssue{code, ProjectOwnerKind::Widget, m_widgetId, location, target, message});
    }

    // The same with the widget id in front of the message: "id · message".
    void prefixed(const QString &code, const QString &location, const QString &message)
    {
        if (!message.isEmpty())
            add(code, location, translated("%1 · %2").arg(m_widgetId, message));
    }

    QList<ProjectIssue> take() { return std::move(m_issues); }

private:
    QString m_widgetId;
    QList<ProjectIssue> m_issues;
};

} // namespace tmsl
