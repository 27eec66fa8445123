// Drives the next modal file dialog from inside its own event loop, as a user would: a timer
// owned by the driver waits for the dialog, then runs one step on it. A dialog that never opens
// leaves no step behind once the driver is gone.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaObject>
#include <QObject>
#include <QTimer>

#include <functional>
#include <utility>

namespace LumoraQt::test {

class FileDialogDriver : public QObject {
public:
    explicit FileDialogDriver(std::function<void(QFileDialog *)> step)
        : m_step(std::move(step))
    {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            m_timer.stop();
            m_seen = true;
            m_step(dialog);
        });
        m_timer.start();
    }

    bool seen() const { return m_seen; }

    // The name in the dialog's name field, as the user sees it.
    static QString typedName(QFileDialog *dialog)
    {
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        return edit ? edit->text() : QString();
    }
    // Types a name into the name field and presses the accept button. The dialog's own question
    // whether to replace an existing file comes up inside accept(); it is answered "Yes" and noted.
    static void typeAndAccept(QFileDialog *dialog, const QString &name, bool *replaceAsked = nullptr)
    {
        auto *answerer = new QTimer(dialog);
        answerer->setInterval(5);
        QObject::connect(answerer, &QTimer::timeout, answerer, [answerer, replaceAsked] {
            auto *question = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!question)
                return;
            answerer->stop();
            if (replaceAsked)
                *replaceAsked = true;
            if (QAbstractButton *yes = question->button(QMessageBox::Yes))
                yes->click();
            else
                question->accept();
        });
        answerer->start();
        if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            edit->setText(name);
        QMetaObject::invokeMethod(dialog, "accept");
    }

private:
    std::function<void(QFileDialog *)> m_step;
    QTimer m_timer;
    bool m_seen = false;
};

} // namespace LumoraQt::test
