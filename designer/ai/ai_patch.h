#pragma once

// A project change the assistant proposes: found in a finished answer, applied to a copy of the
// project the request was made from, and shown to the user before anything happens.

#include "core/document/project.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace tmsl {

struct AiPatchProposal {
    // A patch block was found; false again when it applied but changed nothing.
    bool hasPatch = false;
    // The block parsed as a JSON object and the patch was accepted.
    bool valid = false;
    QString title;
    // The change lines of the preview, translated, in the order the steps produced them.
    QStringList changes;
    // The widgets the patch updated or added, in patch order.
    QStringList widgetIds;
    // Kept so the same patch can be applied again when the user accepts it.
    QJsonObject patch;
    // The request project with the patch applied; meaningful only when valid.
    Project project;
    // The parse error or refusal when not valid.
    QString error;
    // The answer to show: trimmed, without the patch block.
    QString text;
};

} // namespace tmsl
