#pragma once

// Mouse events sent straight to a widget, so a gesture's press, moves, release and double-click
// arrive exactly as written, without the platform's click timing.

#include <QApplication>
#include <QMouseEvent>
#include <QPointF>
#include <QWidget>

namespace tmsl::test {

// Returns whether the widget accepted the event.
inline bool sendMouse(QWidget *widget, QEvent::Type type, const QPointF &position, Qt::MouseButton button,
                      Qt::MouseButtons held)
{
    QMouseEvent event(type, position, widget->mapToGlobal(position), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
    return event.isAccepted();
}

// A left press at exactly the position; QTest::mousePress takes (0, 0) for "the centre".
inline void pressLeft(QWidget *widget, const QPointF &position)
{
    sendMouse(widget, QEvent::MouseButtonPress, position, Qt::LeftButton, Qt::LeftButton);
}

inline void dragLeft(QWidget *widget, const QPointF &position)
{
    sendMouse(widget, QEvent::MouseMove, position, Qt::NoButton, Qt::LeftButton);
}

inline void releaseLeft(QWidget *widget, const QPointF &position)
{
    sendMouse(widget, QEvent::MouseButtonRelease, position, Qt::LeftButton, Qt::NoButton);
}

// The platform's order for a double-click: press, release, press, double-click, release.
inline void doubleClickLeft(QWidget *widget, const QPointF &position)
{
    pressLeft(widget, position);
    releaseLeft(widget, position);
    pressLeft(widget, position);
    sendMouse(widget, QEvent::MouseButtonDblClick, position, Qt::LeftButton, Qt::LeftButton);
    releaseLeft(widget, position);
}

} // namespace tmsl::test
