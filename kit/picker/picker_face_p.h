// Private to kit/picker: the steps the date and time pickers' faces share (the row of column
// buttons, their state properties and the panel opened under them). Implemented in
// picker_base.cpp.
#pragma once

#include <QEvent>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantList>

class QFrame;
class QWidget;

namespace LumoraQt {

class PickerColumnButton;
class PickerPanel;

namespace Private {

// Takes every item out of a picker's layout and drops the layout, so a rebuild starts empty.
void clearPickerLayout(QWidget *picker);
// A fixed-size row without margins or spacing; every button but the last has a border. The row
// is activated at once: the face takes its size now, not only once shown, as a panel is placed by it.
void layOutPickerColumns(QWidget *picker, const QList<PickerColumnButton *> &buttons);
// Contents margins stay 0 whatever the frame's style asks, so the buttons fill the face.
void zeroPickerMargins(QFrame *frame, QEvent::Type type);
// "pressed" goes on the picker too; every property goes on each button, repolished where it may
// change the button's look.
void setPickerColumnProperty(QWidget *picker, const QList<PickerColumnButton *> &buttons, const char *name, bool on);
QVariantList pickerRangeValues(int first, int last);
// Deletes the open panel later and makes a new one over the picker's window with the role and
// a column per button; current follows it.
PickerPanel *newPickerPanel(QWidget *picker, QPointer<PickerPanel> &current, const QString &role,
                            const QList<PickerColumnButton *> &buttons);
// Opens the panel centred on the picker, its middle row over the face.
void execPickerPanel(QWidget *picker, PickerPanel *panel);

} // namespace Private
} // namespace LumoraQt
