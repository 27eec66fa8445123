#pragma once

#include <QString>

namespace tmsl {

// A project-supplied name made safe as one folder name: "/" and "\" become "_", control characters
// (below U+0020 and U+007F) are dropped, leading dots and blanks are stripped, and an empty result
// becomes "TamselRuntime". So an appName from a project file cannot move a folder elsewhere.
QString safePathName(const QString &name);

// The name an exported application takes for its package, folder, program and icon: the trimmed
// text with \ / : * ? " < > | and every control character replaced by "_" and trailing dots
// removed; "Tamsel App" when nothing remains.
QString safeFileName(const QString &name);

// The longest safe name, in UTF-8 bytes, for which every file the name gives ("<name>.tar.gz" of
// the export, "<name>.conf" of the player's settings, its alarm folder) fits a file name of 255.
constexpr qsizetype MaxSafeNameBytes = 255 - 7;

// Empty when the application name fits as a file name in both safe forms; otherwise the sentence
// that says how long it is.
QString appNameProblem(const QString &name);

} // namespace tmsl
