// Value controls that the wheel only turns once the user chose them.
#pragma once

class QWidget;

namespace LumoraQt {

// Installs, once per application, a filter under which spin boxes, date and time editors, combo
// boxes and sliders (kit and plain Qt alike; scroll bars excepted) change by the wheel only while
// they have keyboard focus, given by a click or Tab. Without it the wheel goes on to the widget
// they sit in, so the panel or view behind them scrolls. Their wheel focus is taken away for
// the same reason: otherwise the first turn of the wheel over them would give them focus. Needs
// the QApplication; later calls do nothing.
void installFocusWheelGuard();

// Whether the wheel may change the control under the guard's rule: it has keyboard focus, or
// the focus sits inside it (the line edit of an editable combo box).
bool wheelMayChange(const QWidget *control);

} // namespace LumoraQt
