#pragma once

#include <QString>

namespace tmsl {

// A project-supplied name made safe as one folder name: "/" and "\" become "_", control characters
// (below U+0020 and U+007F) are dropped, leading dots and blanks are stripped, and an empty result
// becomes "TamselRuntime". So an appName from a project file cannot move a folder elsewhere.
QString safePathName(const QString &name);

} // namespace tmsl
