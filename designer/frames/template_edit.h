#pragma once

// Editing one project frame template in the receive frame format editor, with the review of the
// references a changed HEX template affects before it is saved.

#include "core/protocol/frame_templates.h"
#include "core/protocol/parser.h"
#include "designer/frames/receive_frame_editor.h"

#include <QList>
#include <QString>

#include <optional>

class QWidget;

namespace tmsl {

class Project;

// Opens the template templateId (a new one, started from format, when the map lacks it) in the
// editor and stores the result in project. Nothing when cancelled; project is then untouched. A
// confirmed review also brings the migrated references into project.
std::optional<ReceiveFrameEdit> editProjectFrameTemplate(Project &project, const QString &templateId,
                                                         LinkParser::Format format, const QString &subtitle,
                                                         const std::optional<ReceiveValueSettings> &valueSettings,
                                                         QWidget *parent);

// The review of a HEX template changed from before to after: the project to keep (unchanged when
// nothing needs a review, else migrated and accepted with "继续保存"), or nothing for "返回编辑".
// fieldOrigins holds, per new field, the index of the old field it came from or -1; values out of
// range and second claims on one old field are ignored.
std::optional<Project> confirmFieldChanges(const Project &project, const QString &templateId,
                                           const FrameTemplates::Entry &before, const LinkParser::Format &after,
                                           const QList<qint64> &fieldOrigins, QWidget *parent);

} // namespace tmsl
