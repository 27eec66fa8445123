// The standard kit dialog: a free content area above a grey bar with OK (primary) and Cancel.
#pragma once

#include "kit/dialog/mask_dialog_base.h"

// Complete types: the meta-object properties need them.
#include <QPushButton>
#include <QVBoxLayout>

namespace LumoraQt {

class MessageBoxBase : public MaskDialogBase {
    Q_OBJECT
    Q_PROPERTY(QFrame *view READ view)
    Q_PROPERTY(QFrame *buttonGroup READ buttonGroup)
    Q_PROPERTY(QPushButton *yesButton READ yesButton)
    Q_PROPERTY(QPushButton *cancelButton READ cancelButton)
    Q_PROPERTY(QVBoxLayout *vBoxLayout READ vBoxLayout)
    Q_PROPERTY(QVBoxLayout *viewLayout READ viewLayout)
    Q_PROPERTY(QHBoxLayout *buttonLayout READ buttonLayout)
public:
    explicit MessageBoxBase(QWidget *parent = nullptr);

    // The panel; the same object as widget().
    QFrame *view() const { return widget(); }
    QFrame *buttonGroup() const { return m_buttonGroup; }
    QPushButton *yesButton() const { return m_yesButton; }
    QPushButton *acceptButton() const { return m_yesButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QVBoxLayout *vBoxLayout() const { return m_vBoxLayout; }
    // Callers put their content here (margins 24, spacing 12).
    QVBoxLayout *viewLayout() const { return m_viewLayout; }
    QHBoxLayout *buttonLayout() const { return m_buttonLayout; }

    // Gates OK: false keeps the dialog open, with no signal and no result.
    virtual bool validate() const { return true; }

    // Each leaves the other button alone in the right half of the bar; together one stretch.
    void hideYesButton();
    void hideCancelButton();
    void addButtonStretchOnce();

Q_SIGNALS:
    // After accept() of an OK click, while the dialog fades out.
    void yesSignal();
    // After reject() of a Cancel click only; Escape and the mask reject without it.
    void cancelSignal();

protected:
    // Puts a button of the derived dialog's own in the place of Cancel: the present one is
    // deleted, the new one becomes cancelButton() and its clicks reject and emit cancelSignal()
    // as Cancel's did. The caller adds it to buttonLayout(). Nothing for a null button.
    void replaceCancelButton(QPushButton *button);

private:
    void onYesButtonClicked();
    void onCancelButtonClicked();

    QFrame *m_buttonGroup = nullptr;
    QPushButton *m_yesButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QVBoxLayout *m_vBoxLayout = nullptr;
    QVBoxLayout *m_viewLayout = nullptr;
    QHBoxLayout *m_buttonLayout = nullptr;
    bool m_stretchAdded = false;
};

} // namespace LumoraQt
