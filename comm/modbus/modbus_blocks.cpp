#include "comm/modbus/modbus_blocks.h"

#include "core/encoder/command_encoder.h"
#include "core/logic/binding.h"
#include "core/protocol/modbus_area.h"
#include "core/text/vocabulary.h"

#include <algorithm>
#include <array>
#include <map>
#include <tuple>
#include <utility>

namespace tmsl {

namespace {

struct PlanItem {
    qint64 address = 0;
    qint64 count = 0;
    int period = 0;

    friend bool operator<(const PlanItem &a, const PlanItem &b)
    {
        return std::tie(a.address, a.count, a.period) < std::tie(b.address, b.count, b.period);
    }
};

struct Limits {
    qint64 size = 0;
    qint64 gap = 0;
};

Limits groupLimits(int function, std::optional<int> maxGap)
{
    const bool bits = function == 1 || function == 2;
    Limits limits = bits ? Limits{1000, 64} : Limits{120, 8};
    if (maxGap)
        limits.gap = std::max(*maxGap, 0);
    return limits;
}

} // namespace

std::optional<ModbusNeed> modbusNeed(const BindingEntry &binding)
{
    if (binding.parseMode != ParseMode::Modbus)
        return std::nullopt;
    if (binding.mbAccess == u"W")
        return std::nullopt;
    const QString area = ModbusArea::prefix(binding.mbArea);
    if (area.isEmpty())
        return std::nullopt;

    ModbusNeed need;
    need.widgetId = binding.widgetId;
    need.route = DataRoute{binding.sourceCardId, binding.sourceEndpoint};
    need.slave = binding.mbSlaveFilter;
    need.area = area;
    need.address = binding.mbRegIndex;
    need.periodMs = binding.mbPeriod;
    need.pollEnableParameter = binding.mbPollEnableParameter;
    need.pollPeriodParameter = binding.mbPollPeriodParameter;
    need.visible = true;
    if (area == u"co" || area == u"di" || binding.mbBit >= 0)
        need.count = 1;
    else
        need.count = std::max(CommandEncoder::registerCount(binding.mbDataType), 1);
    return need;
}

int modbusReadFunction(QStringView area)
{
    // Four entries: a scan compares without making a string per look-up, which the planner does
    // for every need.
    static const std::array<std::pair<QString, int>, 4> functions = {{
        {QStringLiteral("co"), 1},
        {QStringLiteral("di"), 2},
        {QStringLiteral("hr"), 3},
        {QStringLiteral("ir"), 4},
    }};
    for (const auto &[code, function] : functions) {
        if (area == code)
            return function;
    }
    return 0;
}

QList<ModbusBlock> planBlocks(const QList<ModbusNeed> &needs, int defaultPeriodMs, std::optional<int> maxGap)
{
    // Ordered by (slave, function), so the groups come out in the order of the final plan.
    std::map<std::pair<int, int>, QList<PlanItem>> groups;
    for (const ModbusNeed &need : needs) {
        const int function = modbusReadFunction(need.area);
        if (function == 0)
            continue;
        // A count below 1 would make an empty or negative read; every need reads at least one item.
        const qint64 count = std::max(need.count, 1);
        const int period = need.periodMs == 0 ? defaultPeriodMs : need.periodMs;
        groups[{need.slave, function}].append(PlanItem{need.address, count, period});
    }

    QList<ModbusBlock> plan;
    for (auto group = groups.begin(); group != groups.end(); ++group) {
        // Plain names rather than a structured binding: the lambda below captures them.
        const auto &key = group->first;
        auto &items = group->second;
        const Limits limits = groupLimits(key.second, maxGap);
        std::sort(items.begin(), items.end());

        // 64-bit ends: an address near the top of int plus its count must not wrap.
        qint64 start = items.first().address;
        qint64 end = start + items.first().count;
        int period = items.first().period;
        const auto close = [&] {
            plan.append(ModbusBlock{key.first, key.second, int(start), int(end - start), period});
        };
        for (qsizetype i = 1; i < items.size(); ++i) {
            const PlanItem &item = items.at(i);
            const qint64 itemEnd = item.address + item.count;
            if (item.address - end > limits.gap || itemEnd - start > limits.size) {
                close();
                start = item.address;
                end = itemEnd;
                period = item.period;
            } else {
                end = std::max(end, itemEnd);
                period = std::min(period, item.period);
            }
        }
        close();
    }

    // Already in this order; kept so that the order is a property of the result, not of the loop.
    std::stable_sort(plan.begin(), plan.end(), [](const ModbusBlock &a, const ModbusBlock &b) {
        return std::tie(a.slave, a.function, a.start) < std::tie(b.slave, b.function, b.start);
    });
    return plan;
}

} // namespace tmsl
