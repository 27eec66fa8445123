// The file dialogs every widget asks through, so that one place can answer them: tests replace the
// functions and answer without a desktop; the program keeps QFileDialog's static functions.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace tmsl {

struct FileDialogs {
    // A file name to save to; empty when cancelled.
    std::function<QString(QWidget *parent, const QString &caption, const QString &proposed, const QString &filter)>
        saveFileName;
    // An existing file to open; empty when cancelled.
    std::function<QString(QWidget *parent, const QString &caption, const QString &folder, const QString &filter)>
        openFileName;
    // An existing folder; empty when cancelled.
    std::function<QString(QWidget *parent, const QString &caption, const QString &folder)> existingFolder;
    // A file name to save to and, through chosenFilter, the filter the user picked; empty when
    // cancelled.
    std::function<QString(QWidget *parent, const QString &caption, const QString &proposed, const QString &filter,
                          QString *chosenFilter)>
        saveFileNameWithFilter;
};

// The process-wide set, GUI thread only. A function left empty by a replacement counts as a
// cancelled dialog.
FileDialogs &fileDialogs();

} // namespace tmsl
