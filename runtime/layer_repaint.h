#pragma once
// A window that shows its widgets from pixels of its own (the player's scaled canvas) can take over
// the repaint of a widget whose look changes often, such as a display's value: Qt would repaint
// every widget under it, the host only the widget over what lies below it.

#include <functional>

class QWidget;

namespace tmsl {

class LayerRepaintHost {
public:
    virtual ~LayerRepaintHost() = default;
    // Whether the host repaints widget itself; false leaves the repaint to Qt.
    virtual bool takesRepaint(QWidget *widget) = 0;
    // widget, which the host took, looks different now; the host shows it in the next frame.
    virtual void repaintLayer(QWidget *widget) = 0;
};

// The host of the widgets of the top-level window; null removes it. The host stays valid while set.
void setLayerRepaintHost(const QWidget *window, LayerRepaintHost *host);

// Runs change, whose repaints are within widget: when the window of widget has a host that takes
// widget, the repaints widget and its children ask for during change go to the host instead of Qt;
// otherwise, and for every other widget the change repaints, as usual. Moves, resizes and what
// shows or hides reach Qt either way.
void changeLayer(QWidget *widget, const std::function<void()> &change);

} // namespace tmsl
