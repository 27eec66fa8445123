// A small masked question dialog: title, message wrapped to 71 columns and two plain buttons,
// placed absolutely and styled by its own sheet.
#pragma once

#include "kit/dialog/mask_dialog_base.h"

#include <QLabel>
#include <QPushButton>

namespace LumoraQt {

class MessageDialog : public MaskDialogBase {
    Q_OBJECT
    Q_PROPERTY(QLabel *titleLabel READ titleLabel)
    Q_PROPERTY(QLabel *contentLabel READ contentLabel)
    Q_PROPERTY(QPushButton *yesButton READ yesButton)
    Q_PROPERTY(QPushButton *cancelButton READ cancelButton)
public:
    // Title and content are plain text.
    MessageDialog(const QString &title, const QString &content, QWidget *parent = nullptr);

    QLabel *titleLabel() const { return m_titleLabel; }
    QLabel *contentLabel() const { return m_contentLabel; }
    QPushButton *yesButton() const { return m_yesButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }

    // Sizes the panel to the message and puts the buttons 24 px from its edges.
    void adjustLayout();

Q_SIGNALS:
    // Emitted before the dialog starts to fade out (unlike MessageBoxBase).
    void yesSignal();
    void cancelSignal();

private:
    QLabel *m_titleLabel = nullptr;
    QLabel *m_contentLabel = nullptr;
    QPushButton *m_yesButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
};

} // namespace LumoraQt
