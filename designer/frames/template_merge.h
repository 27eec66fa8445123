#pragma once

// Frame templates that travel with copied widgets: merging them into a project's template library
// without losing either side, and pointing the pasted widgets at the ids the merge chose.

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace tmsl {

class Project;

// Adds incoming templates to library (in place). A template the library already holds is reused,
// one whose id is taken by a different template gets a new id, and every added template gets a
// name unique in the library. Incoming values that are not objects or do not pass the template
// check are skipped. Returns pasted id -> library id for the ids that change.
QHash<QString, QString> mergeFrameTemplateLibrary(QJsonObject &library, const QJsonObject &incoming);

// Rewrites the receive, send and sequence template ids of widgets (and their children) through
// idMap; ids it does not hold stay.
void remapClipboardTemplates(QJsonArray &widgets, const QHash<QString, QString> &idMap);

// Merges pasted's templates into library, then rewrites pasted's widgets to the merged ids and
// migrates their bindings that name template fields by template id. Returns the merged library;
// pasted's "frameTemplates" becomes it when any id changed.
QJsonObject importClipboardFrameTemplates(Project &pasted, QJsonObject library);

} // namespace tmsl
