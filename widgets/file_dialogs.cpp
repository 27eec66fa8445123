/*
 * Answers the four kinds of file question by forwarding each one to the matching static function
 * of QFileDialog, through a shared set of function objects that callers reach by reference.
 */
#include "widgets/file_dialogs.h"

#include <QFileDialog>

namespace tmsl {

FileDialogs &fileDialogs()
{
    // Built on the first call and kept until the process ends. The braces fill FileDialogs by
    // position, so the lambdas must stand in the order of its members.
    static FileDialogs dialogs{
        [](QWidget *parent, const QString &caption, const QString &proposed, const QString &filter) {
            return QFileDialog::getSaveFileName(parent, caption, proposed, filter);
        },
        [](QWidget *parent, const QString &caption, const QString &folder, const QString &filter) {
            return QFileDialog::getOpenFileName(parent, caption, folder, filter);
        },
        [](QWidget *parent, const QString &caption, const QString &folder) {
            return QFileDialog::getExistingDirectory(parent, caption, folder);
        },
        [](QWidget *parent, const QString &caption, const QString &proposed, const QString &filter,
           QString *chosenFilter) {
            return QFileDialog::getSaveFileName(parent, caption, proposed, filter, chosenFilter);
        },
    };
    return dialogs;
}

} // namespace tmsl
