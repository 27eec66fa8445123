// A project document as a file gives it, prepared in every mode, with the per-widget protocol list.
#include "core/document/project.h"
#include "core/validation/widget_protocol_issues.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>

// Runs the full, pasted, validating and editing paths over the same document; success and failure
// are both accepted.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QJsonObject document =
        QJsonDocument::fromJson(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size))).object();
    QString error;
    tmsl::Project project;
    tmsl::Project::fromJson(document, &project, &error);
    tmsl::Project::fromJson(document, &project, &error, tmsl::DocumentScope::Pasted);
    // No project is handed over here or in the next call, which exercises the null output pointer.
    tmsl::Project::validate(document, nullptr, &error);
    tmsl::Project::fromJsonForEditing(document, nullptr, &error);
    // Widgets come from the raw document, so they are inspected even when the project could not be
    // read.
    for (const QJsonValue &widget : document.value(QLatin1String("widgets")).toArray())
        tmsl::widgetProtocolIssues(widget.toObject(), project);
    return 0;
}
