// Answers the next modal dialog from inside its own event loop, as a user would: a timer owned by
// the driver waits for the dialog, runs one step on it (read controls, press buttons) and, should
// the step leave it open, rejects it after a while so a test fails instead of hanging.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>

namespace tmsl::test {

// A shown window of the size for the dialogs that cover their parent, as in the program.
inline std::unique_ptr<QWidget> dialogParent(int width, int height)
{
    auto window = std::make_unique<QWidget>();
    window->resize(width, height);
    window->show();
    return window;
}

// The dialog a user would answer now: the innermost visible modal dialog, looked for inside the
// application's modal window or else inside every shown top-level window (a kit dialog with a
// parent is a child of the parent's window, not a window of its own, so Qt's modal stack does not
// list it). Null when there is none.
inline QDialog *activeModalDialog()
{
    const auto innermost = [](QWidget *root) -> QDialog * {
        const QList<QDialog *> dialogs = root->findChildren<QDialog *>();
        for (auto it = dialogs.crbegin(); it != dialogs.crend(); ++it)
            if ((*it)->isVisible() && (*it)->isModal())
                return *it;
        return nullptr;
    };
    if (QWidget *modal = QApplication::activeModalWidget()) {
        if (QDialog *inner = innermost(modal))
            return inner;
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            return dialog;
    }
    const QList<QWidget *> tops = QApplication::topLevelWidgets();
    for (QWidget *top : tops) {
        if (!top->isVisible())
            continue;
        if (QDialog *inner = innermost(top))
            return inner;
    }
    return nullptr;
}

// The control of the dialog with that object name and type; null when there is none.
template<typename Control>
Control *dialogControl(QDialog *dialog, const QString &objectName)
{
    return dialog ? dialog->findChild<Control *>(objectName) : nullptr;
}

// Clicks the named button with the mouse; false when it is missing, hidden or disabled (the
// click would do nothing then, as for a user).
inline bool pressDialogButton(QDialog *dialog, const QString &objectName)
{
    auto *button = dialogControl<QAbstractButton>(dialog, objectName);
    if (!button || !button->isVisible() || !button->isEnabled())
        return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

inline bool acceptDialog(QDialog *dialog)
{
    return pressDialogButton(dialog, QStringLiteral("appDialogAccept"));
}

inline bool cancelDialog(QDialog *dialog)
{
    return pressDialogButton(dialog, QStringLiteral("appDialogCancel"));
}

// Create it before the call that runs the dialog and keep it until that call returns:
//     ModalDialogDriver driver([](QDialog *dialog) { cancelDialog(dialog); });
//     const bool confirmed = confirmSomething(...);
//     QVERIFY(driver.answered());
class ModalDialogDriver : public QObject {
public:
    // wanted, when given, picks the dialog to answer (a nested colour dialog rather than the
    // dialog that opened it); others are waited past.
    explicit ModalDialogDriver(std::function<void(QDialog *)> step, std::function<bool(QDialog *)> wanted = {},
                               int giveUpMs = 5000)
        : m_step(std::move(step)), m_wanted(std::move(wanted)), m_giveUpMs(giveUpMs)
    {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        QTimer::singleShot(0, this, [this] { m_timer.start(); });
    }

    // Whether the step ran on a dialog.
    bool answered() const { return m_answered; }
    // Whether the step left its dialog open and the driver had to reject it.
    bool forcedClosed() const { return m_forcedClosed; }

private:
    void poll()
    {
        if (!m_answered) {
            QDialog *dialog = activeModalDialog();
            if (!dialog || (m_wanted && !m_wanted(dialog)))
                return;
            m_answered = true;
            m_dialog = dialog;
            m_elapsedAfterStep = 0;
            m_step(dialog);
            return;
        }
        m_elapsedAfterStep += m_timer.interval();
        if (!m_dialog || !m_dialog->isVisible()) {
            m_timer.stop();
            return;
        }
        if (m_elapsedAfterStep >= m_giveUpMs) {
            m_timer.stop();
            m_forcedClosed = true;
            m_dialog->reject();
        }
    }

    std::function<void(QDialog *)> m_step;
    std::function<bool(QDialog *)> m_wanted;
    int m_giveUpMs = 5000;
    QTimer m_timer;
    QPointer<QDialog> m_dialog;
    int m_elapsedAfterStep = 0;
    bool m_answered = false;
    bool m_forcedClosed = false;
};

} // namespace tmsl::test
