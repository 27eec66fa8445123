// The periodic task list of a running project: a button that counts the repeating sends and CAN
// cycles, and the list behind it where they are watched and stopped.
#pragma once

#include <QString>

class QWidget;

namespace LumoraQt {
class PushButton;
} // namespace LumoraQt

namespace tmsl {

class PeriodicSender;
struct PeriodicTask;

// "openPeriodicTasks": a button under parent (the caller lays it out) reading "周期任务 · N" with
// the sender's count, shown only while N > 0. A click opens the list over the button's visible
// window; once the sender is gone the button stays as it was and clicks do nothing.
LumoraQt::PushButton *createPeriodicTasksButton(PeriodicSender *sender, QWidget *parent);

// Opens the list of sender over parent, or raises the one already open there. Nothing without a
// sender. The list refreshes on every change of the sender and every 250 ms, and closes when the
// sender is destroyed.
void openPeriodicTasks(PeriodicSender *sender, QWidget *parent);

// The state column's text: "等待接管", "运行中" or "等待首帧", and "等待有效输入" whenever the
// latest cycle was skipped with a reason.
QString periodicTaskStateText(const PeriodicTask &task);

} // namespace tmsl
