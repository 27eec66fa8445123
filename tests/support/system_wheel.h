#pragma once

// A wheel turn handed on as the application hands on one from the window system: to the widget
// under the pointer, then to each parent in turn until one accepts it or a window is reached.
// A QWheelEvent sent with sendEvent alone stops at its receiver.

#include <QApplication>
#include <QPoint>
#include <QWheelEvent>
#include <QWidget>

namespace tmsl::test {

// One notch (120) or more at the given point of the widget, or of its deepest child there;
// negative turns towards the user (scrolling down). Returns whether some widget accepted it.
inline bool turnWheel(QWidget *widget, QPoint at, int angle = -120)
{
    QWidget *receiver = widget->childAt(at);
    if (!receiver)
        receiver = widget;
    QPoint local = receiver->mapFrom(widget, at);
    const QPoint global = widget->mapToGlobal(at);
    for (QWidget *current = receiver; current; current = current->parentWidget()) {
        QWheelEvent wheel(QPointF(local), QPointF(global), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(current, &wheel);
        if (wheel.isAccepted()) {
            QCoreApplication::processEvents();
            return true;
        }
        if (current->isWindow() || current->testAttribute(Qt::WA_NoMousePropagation))
            break;
        local += current->pos();
    }
    QCoreApplication::processEvents();
    return false;
}

inline bool turnWheel(QWidget *widget, int angle = -120)
{
    return turnWheel(widget, widget->rect().center(), angle);
}

} // namespace tmsl::test
