/*
 * Lists the stored trigger and action words with their labels and classifies triggers. isPage and
 * isEdge compare words directly, without the lists, so a new page or edge trigger must be added in
 * both places.
 */
#include "core/logic/automation.h"

namespace tmsl {

const QList<AutomationOption> &AutomationTrigger::options()
{
    static const QList<AutomationOption> list{
        {Startup, "工程启动"},          {Shutdown, "工程停止"},          {PageEnter, "进入页签"},
        {PageLeave, "离开页签"},        {ConditionRising, "条件成立"},   {ConditionFalling, "条件恢复"},
        {Periodic, "定时循环"},
    };
    return list;
}

bool AutomationTrigger::isPage(QStringView trigger)
{
    return trigger == PageEnter || trigger == PageLeave;
}

bool AutomationTrigger::isEdge(QStringView trigger)
{
    // Startup, Shutdown and Periodic, like unknown words, are neither edge nor page triggers.
    return trigger == ConditionRising || trigger == ConditionFalling;
}

const QList<AutomationOption> &AutomationActionKind::options()
{
    static const QList<AutomationOption> list{
        {SetParameter, "设置工程参数"},
        {WritePoint, "写入设备数据点"},
        {TriggerButton, "触发按钮指令"},
    };
    return list;
}

bool hasOption(const QList<AutomationOption> &options, QStringView word)
{
    for (const AutomationOption &option : options) {
        // Case counts, and an empty list gives false.
        if (option.value == word)
            return true;
    }
    return false;
}

} // namespace tmsl
