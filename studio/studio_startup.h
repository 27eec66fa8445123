#pragma once
// TamselStudio's start-up: the application's identity, settings folder, language and look, then
// the command line with its two headless commands (update, export) or the main window.

#include "core/document/project.h"

#include <QString>
#include <QStringList>

class QTextStream;

namespace tmsl {

// Whether the platform must be chosen before the application exists: none of QT_QPA_PLATFORM,
// DISPLAY and WAYLAND_DISPLAY is set and the arguments (element 0 is the program; Qt's own options
// such as "-platform" or "-style" left aside) ask for a mode that shows no window: "--export",
// "--update", help or version, or an argument error that the parser reports and ends on (an unknown
// option, a missing value). Those would otherwise stop in the platform plugin on a machine without
// a display.
bool needsHeadlessPlatform(const QStringList &arguments);
// Sets QT_QPA_PLATFORM to "offscreen" when needsHeadlessPlatform says so. Before the QApplication
// is created, with main's arguments.
void chooseStudioPlatform(int argc, char **argv);

// "<generic configuration location>/Tamsel", where "lumora.json" lives.
QString studioSettingsFolder();

// A copy of the project whose references to files outside its folder (those
// ExportService::outsideAssets lists) are gone: each such asset property of a widget, nested rows
// included, is "" and such an icon is cleared. Everything else is as in project.
Project withoutOutsideAssets(const Project &project);

// The headless export of the first of projects into folder (relative to the working folder):
// "--export needs a project file" and 2 without a project; the loader's sentence and 1 when it
// does not load; the export's sentence and 1 when it fails (an existing package is never
// replaced); the package's absolute path and 0 on success, on out. Unless includeOutsideAssets,
// files outside the project folder are listed on err and left out of the package, the project
// file itself untouched. Asks nothing.
int exportFromCommandLine(const QStringList &projects, const QString &folder, bool includeOutsideAssets,
                          QTextStream &out, QTextStream &err);

// Runs TamselStudio over the argument list (element 0 is the program) under the QApplication that
// must already exist, and returns the exit code: the updater's with "--update" (any export then
// ignored), the export's with "--export", else the event loop's once the main window has closed.
// Help, version and unknown options end the process inside, as Qt's parser does (1 for an unknown
// option). The settings folder is made on every start; "lumora.json" is read, never written.
int runStudio(const QStringList &arguments, QTextStream &out, QTextStream &err);

} // namespace tmsl
