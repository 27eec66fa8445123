// The layout a designed widget's constructor gives it.
#pragma once

#include <QWidget>

namespace tmsl {

// A new layout of the widget, given without the layout request Qt posts on a layout's first
// change. That request activates nothing in a widget not shown yet, whose show (or first resize)
// activates the layout anyway; but Qt merges it into the one queued for the same widget by walking
// the thread's whole event queue, which until the event loop runs holds a polish request for every
// widget built, so a page of thousands of widgets took quadratic time to build. A widget shown
// already gets its layout as Qt gives it.
template <typename Layout>
Layout *quietLayout(QWidget *widget)
{
    if (widget->isVisible())
        return new Layout(widget);
    auto *layout = new Layout;
    // Changed while no widget has it, a layout asks none for a pass, and the widget it then goes
    // to is asked only after the layout's next activation, as after any first request.
    layout->invalidate();
    widget->setLayout(layout);
    return layout;
}

} // namespace tmsl
