#pragma once

#include "kit/dialog/message_box_base.h"

#include <QSize>
#include <QString>

class QLabel;

namespace tmsl {

// The common modal dialog of a running project: the kit's message box with a title row, a content
// column (viewLayout) and the buttons OK "确定" and Cancel "取消" (accept and reject). Shown with
// open(), never exec(), so the event loop of the run keeps going while it is up; the outcome
// arrives through finished(int).
class AppDialog : public LumoraQt::MessageBoxBase {
    Q_OBJECT
public:
    explicit AppDialog(const QString &title, QWidget *parent = nullptr);

    QLabel *titleLabel() const { return m_titleLabel; }
    // The size the panel opens with; it may still grow to fit its content, and shrinks to a
    // window smaller than it.
    void setPreferredSize(const QSize &size);
    QSize preferredSize() const { return m_preferredSize; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyPreferredSize();

    QLabel *m_titleLabel = nullptr;
    QSize m_preferredSize;
};

// The window to parent a widget's dialogs on: the widget's window, or, for a canvas shown through
// a graphics proxy, the window of the first view of that scene. Null for a null widget.
QWidget *visibleWindow(QWidget *widget);

// Activates the widget's window; on the offscreen platform it also becomes the application's
// active window, which Qt does not do there on its own. Nothing for a null widget.
void requestWindowActivation(QWidget *widget);

// Gives the widget the kit's tool tip: a non-empty text becomes its tool tip (an empty one keeps
// the present text) and one kit tool tip filter (300 ms, centred above) serves it, however often
// this is called. Nothing for a null widget.
void lumoraToolTip(QWidget *widget, const QString &text);

} // namespace tmsl
