#include "kit/scroll/focus_wheel_guard.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QPointer>
#include <QScrollBar>
#include <QWidget>

namespace LumoraQt {

namespace {

bool isValueControl(const QObject *object)
{
    if (qobject_cast<const QAbstractSpinBox *>(object) || qobject_cast<const QComboBox *>(object))
        return true;
    // A scroll bar is how the wheel scrolls, never a value the user could change by accident.
    return qobject_cast<const QAbstractSlider *>(object) && !qobject_cast<const QScrollBar *>(object);
}

// Wheel focus would let the first turn over a control take the focus, and with it the value.
void dropWheelFocus(QWidget *widget)
{
    const Qt::FocusPolicy policy = widget->focusPolicy();
    if ((policy & Qt::WheelFocus) == Qt::WheelFocus)
        widget->setFocusPolicy(Qt::StrongFocus);
}

class FocusWheelGuard : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Polish:
            if (isValueControl(watched))
                dropWheelFocus(static_cast<QWidget *>(watched));
            break;
        case QEvent::Wheel:
            if (isValueControl(watched) && !wheelMayChange(static_cast<QWidget *>(watched))) {
                // Ignored and taken: the application hands a spontaneous wheel on to the parent,
                // a graphics proxy hands it back to its scene.
                event->ignore();
                return true;
            }
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

bool wheelMayChange(const QWidget *control)
{
    if (!control)
        return false;
    if (control->hasFocus())
        return true;
    const QWidget *focus = QApplication::focusWidget();
    return focus && control->isAncestorOf(focus);
}

void installFocusWheelGuard()
{
    // A guard dies with its application; a later application gets one of its own.
    static QPointer<QObject> installed;
    auto *application = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!application || installed)
        return;
    installed = new FocusWheelGuard(application);
    application->installEventFilter(installed);
    // Controls polished before the guard came keep Qt's wheel focus otherwise.
    const QWidgetList widgets = QApplication::allWidgets();
    for (QWidget *widget : widgets) {
        if (isValueControl(widget))
            dropWheelFocus(widget);
    }
}

} // namespace LumoraQt
