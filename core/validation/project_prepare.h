#pragma once

// Private to the project document unit: the single gate every document passes before it
// becomes a Project.

#include "core/document/project.h"
#include "core/document/send_configuration.h"

namespace tmsl {

// Normalises, migrates and checks the document in place. On failure returns false with one
// message and leaves the document unchanged.
bool prepareProject(QJsonObject &document, ValidationMode mode, DocumentScope scope, QString *error = nullptr);

} // namespace tmsl
