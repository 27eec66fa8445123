// Private to the kit: the event() of a widget whose class measures itself on a style change and
// that waits with it for the first polish (Private::deferStyleChange).
#pragma once

#include "kit/style_sheet.h"

#include <QEvent>

namespace LumoraQt::Private {

// Hands events to the widget's class (handle), but a style change before the first polish to
// skip, and that style change again to handle right after that polish.
template <typename Handle, typename Skip>
bool handleDeferringStyleChange(const QWidget *widget, bool &due, QEvent *event, Handle handle, Skip skip)
{
    if (deferStyleChange(widget, due, event))
        return skip(event);
    const bool handled = handle(event);
    if (styleChangeDue(due, event)) {
        QEvent styleChange(QEvent::StyleChange);
        handle(&styleChange);
    }
    return handled;
}

} // namespace LumoraQt::Private
