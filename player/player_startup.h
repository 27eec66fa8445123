#pragma once
// TamselRuntime's start-up: the command line rules, the look-up of the project and the run itself.

#include "kit/theme.h"

#include <QString>
#include <QStringList>

#include <optional>

class QTextStream;

namespace tmsl {

// The first argument after the program name whose text ends in ".qdsn" in any case; empty when
// there is none.
QString positionalProject(const QStringList &arguments);
// The argument right after the first exact occurrence of the option anywhere in the list (the
// program name included); empty when the option is the last argument or absent.
QString optionValue(const QStringList &arguments, const QString &option);
// Whether the exact text occurs anywhere in the list.
bool hasFlag(const QStringList &arguments, const QString &flag);
// "--theme dark" or "--theme light", compared exactly; nothing for any other or missing value.
std::optional<LumoraQt::Theme> themeOption(const QStringList &arguments);

// The project file beside the program: "project.qdsn" in the folder, else "../Resources/project.qdsn"
// from it; only regular files count. The path is cleaned; empty when neither exists.
QString adjacentProject(const QString &programFolder);
// The kit settings file: "Tamsel/lumora.json" under the generic configuration location.
QString kitSettingsPath();

// How a passed check ends once its line is written.
enum class CheckEnd {
    // Tears down what the check built and returns 0.
    Return,
    // Ends the process at once with 0, its output flushed: what the check built goes with the
    // process, unlike a teardown of every widget, which takes a good part of the check's time.
    EndProcess,
};

// Runs TamselRuntime over the argument list (element 0 is the program) under the QApplication that
// must already exist, writing its untranslated result lines to out and err. Returns the exit code:
// 0 after a passed check, a saved screenshot, a cancelled file dialog or a closed window; 1 when a
// check finds no project, the project does not load or the screenshot is not saved. The kit
// settings file is read when it exists and never written. With "--check" no window or dialog is
// shown and no event loop runs, so the function is safe to call many times in one process. With
// the environment variable TMSL_EXIT_AFTER_FIRST_FRAME set, the window prints "first frame" and
// returns 0 after its canvas has first been painted. checkEnd says how a passed check ends; every
// other run returns.
int runPlayer(const QStringList &arguments, QTextStream &out, QTextStream &err,
              CheckEnd checkEnd = CheckEnd::Return);

} // namespace tmsl
