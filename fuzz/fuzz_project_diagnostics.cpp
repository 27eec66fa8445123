// A project document from a file, inspected for issues and for every point reference.
#include "core/diagnostics/project_diagnostics.h"
#include "core/document/project.h"
#include "core/validation/widget_configuration_issues.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>

// Looks for crashes only, as the collected issues and references are dropped.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QJsonObject document =
        QJsonDocument::fromJson(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size))).object();
    tmsl::Project project;
    // The fields are filled directly and not through Project::fromJson, so malformed content
    // reaches the inspection unfiltered. A missing member or one of the wrong type becomes an
    // empty array or object.
    project.widgets = document.value(QLatin1String("widgets")).toArray();
    project.logic = document.value(QLatin1String("logic")).toObject();
    project.enumTables = document.value(QLatin1String("enumTables")).toObject();
    tmsl::collectProjectIssues(project);
    tmsl::collectDataPointReferences(project, {});
    for (const QJsonValue &widget : project.widgets)
        tmsl::widgetConfigurationIssues(widget.toObject(), project.enumTables);
    return 0;
}
