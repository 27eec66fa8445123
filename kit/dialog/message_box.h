// The kit's ready-made question box: a title and a wrapped message above OK and Cancel.
#pragma once

#include "kit/dialog/message_box_base.h"

#include <QLabel>

namespace LumoraQt {

class MessageBox : public MessageBoxBase {
    Q_OBJECT
    Q_PROPERTY(QLabel *titleLabel READ titleLabel)
    Q_PROPERTY(QLabel *contentLabel READ contentLabel)
public:
    // Title and content are shown as plain text: they often carry device, project or file texts.
    MessageBox(const QString &title, const QString &content, QWidget *parent);

    QLabel *titleLabel() const { return m_titleLabel; }
    QLabel *contentLabel() const { return m_contentLabel; }
    QLabel *messageLabel() const { return m_contentLabel; }

    void setTitle(const QString &title);
    // Stored unwrapped; the label shows it wrapped to the columns the window allows.
    void setMessage(const QString &message);
    QString message() const { return m_message; }
    // Lets the mouse select the message; no context menu shows on it either way.
    void setContentCopyable(bool copyable);

    // The wrap width in display columns for the current window (see adjustMessageSize).
    int messageColumns() const;
    // Re-wraps the message and fixes the panel to its minimum size.
    void adjustMessageSize();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QString m_message;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_contentLabel = nullptr;
};

} // namespace LumoraQt
