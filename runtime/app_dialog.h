#pragma once

#include <QDialog>
#include <QSize>
#include <QString>

class QPushButton;
class QVBoxLayout;

namespace tmsl {

// The common modal dialog of a running project: a title, a content column and the buttons
// OK "确定" and Cancel "取消" (accept and reject). Shown with open(), never exec(), so the event
// loop of the run keeps going while it is up; the outcome arrives through finished(int).
class AppDialog : public QDialog {
    Q_OBJECT
public:
    explicit AppDialog(const QString &title, QWidget *parent = nullptr);

    // The column the content goes into, above the buttons.
    QVBoxLayout *viewLayout() const { return m_viewLayout; }
    QPushButton *yesButton() const { return m_yesButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    // The size the dialog opens with; it may still grow to fit its content.
    void setPreferredSize(const QSize &size);
    QSize preferredSize() const { return m_preferredSize; }
    QSize sizeHint() const override;

private:
    QVBoxLayout *m_viewLayout = nullptr;
    QPushButton *m_yesButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QSize m_preferredSize;
};

// The window to parent a widget's dialogs on: the widget's window, or, for a canvas shown through
// a graphics proxy, the window of the first view of that scene. Null for a null widget.
QWidget *visibleWindow(QWidget *widget);

} // namespace tmsl
