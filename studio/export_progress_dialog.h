#pragma once

// Private to the main window's export and its tests: the modal dialog that covers the window
// while an application is packed. The user cannot close it; the export's result does.

#include "kit/dialog/message_box_base.h"

#include <QString>

namespace LumoraQt {
class IndeterminateProgressBar;
} // namespace LumoraQt

namespace tmsl {

class ExportProgressDialog : public LumoraQt::MessageBoxBase {
    Q_OBJECT
public:
    // A title, "正在打包“appName”，请稍候…" and a running progress bar; no buttons, no closing by a
    // click on the mask, deleted once closed.
    ExportProgressDialog(const QString &appName, QWidget *parent);

    // Set by the export's result just before it accepts the dialog; until then closing and Escape
    // do nothing.
    bool closeAllowed = false;

    LumoraQt::IndeterminateProgressBar *progressBar() const { return m_progressBar; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    LumoraQt::IndeterminateProgressBar *m_progressBar = nullptr;
};

} // namespace tmsl
