// The kit's frameless top-level question window: a shadowed rounded panel with a title strip, a
// title, a wrapped message and the grey OK / Cancel bar. Centred on its parent's window; it fades
// in when shown and closes at once.
#pragma once

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace LumoraQt {

class Dialog : public QDialog {
    Q_OBJECT
    Q_PROPERTY(QFrame *view READ view)
    Q_PROPERTY(QFrame *widget READ widget)
    Q_PROPERTY(QLabel *windowTitleLabel READ windowTitleLabel)
    Q_PROPERTY(QLabel *titleLabel READ titleLabel)
    Q_PROPERTY(QLabel *contentLabel READ contentLabel)
    Q_PROPERTY(QFrame *buttonGroup READ buttonGroup)
    Q_PROPERTY(QPushButton *yesButton READ yesButton)
    Q_PROPERTY(QPushButton *cancelButton READ cancelButton)
    Q_PROPERTY(QVBoxLayout *vBoxLayout READ vBoxLayout)
    Q_PROPERTY(QVBoxLayout *viewLayout READ viewLayout)
    Q_PROPERTY(QVBoxLayout *textLayout READ textLayout)
    Q_PROPERTY(QHBoxLayout *buttonLayout READ buttonLayout)
public:
    explicit Dialog(QWidget *parent = nullptr);
    // Title and content are plain text: they often carry device, project or file texts.
    Dialog(const QString &title, const QString &content, QWidget *parent);

    QFrame *view() const { return m_view; }
    QFrame *widget() const { return m_view; }
    QLabel *windowTitleLabel() const { return m_windowTitleLabel; }
    QLabel *titleLabel() const { return m_titleLabel; }
    QLabel *contentLabel() const { return m_contentLabel; }
    QLabel *messageLabel() const { return m_contentLabel; }
    QFrame *buttonGroup() const { return m_buttonGroup; }
    QPushButton *yesButton() const { return m_yesButton; }
    QPushButton *acceptButton() const { return m_yesButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QVBoxLayout *vBoxLayout() const { return m_vBoxLayout; }
    QVBoxLayout *viewLayout() const { return m_viewLayout; }
    QVBoxLayout *textLayout() const { return m_viewLayout; }
    QHBoxLayout *buttonLayout() const { return m_buttonLayout; }

    void setTitle(const QString &title);
    void setTitleBarVisible(bool visible);
    // Wrapped once, now, to the columns the parent's width allows; not rewrapped later.
    void setMessage(const QString &message);
    void setContentCopyable(bool copyable);
    // The wrap width in display columns for the current parent.
    int messageColumns() const;

    // Gates OK: false keeps the dialog open without a signal.
    virtual bool validate() const { return true; }

    void hideYesButton();
    void hideCancelButton();
    void addButtonStretchOnce();
    // At least 240 × 192 for the panel, plus the shadow margins.
    void adjustDialogSize();
    void installFadeInAnimation();

Q_SIGNALS:
    void yesSignal();
    void cancelSignal();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QFrame *m_view = nullptr;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_windowTitleLabel = nullptr;
    QLabel *m_contentLabel = nullptr;
    QFrame *m_buttonGroup = nullptr;
    QPushButton *m_yesButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QVBoxLayout *m_vBoxLayout = nullptr;
    QVBoxLayout *m_viewLayout = nullptr;
    QHBoxLayout *m_buttonLayout = nullptr;
    QVBoxLayout *m_outerLayout = nullptr;
    bool m_stretchAdded = false;
};

} // namespace LumoraQt
