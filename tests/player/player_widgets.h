#pragma once

// The widgets a player window built from its project, found by their project id.

#include "player/player_window.h"
#include "runtime/hmi_widget.h"
#include "runtime/runtime_surface.h"

#include <QString>

namespace tmsl::test {

// The widget of the project id; null when the window built none.
inline HmiWidget *playerWidget(const PlayerWindow &window, const QString &id)
{
    for (HmiWidget *widget : window.surface()->widgets()) {
        if (widget->property("tmslWidgetId").toString() == id)
            return widget;
    }
    return nullptr;
}

} // namespace tmsl::test
