#pragma once

// The Modbus readings a running project needs, and their grouping into as few block reads as
// possible: one request per block instead of one per value.

#include "core/protocol/data_route.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace tmsl {

struct BindingEntry;

// One reading of a binding or chart curve.
struct ModbusNeed {
    QString widgetId;
    // -1 when the binding names no slave.
    int slave = -1;
    // "co", "di", "hr" or "ir".
    QString area;
    int address = 0;
    // Registers or bits read, at least 1.
    int count = 1;
    // 0: the planner's default period applies.
    int periodMs = 0;
    // Whether the owning widget is shown; the runtime sets it, modbusNeed leaves it true.
    bool visible = true;
    DataRoute route;
    // Names of project parameters that switch the polling and supply its period; empty for none.
    QString pollEnableParameter;
    QString pollPeriodParameter;

    friend bool operator==(const ModbusNeed &, const ModbusNeed &) = default;
};

// One planned block read: sent as one request of function (1 to 4) for quantity items from start,
// every periodMs milliseconds.
struct ModbusBlock {
    int slave = 0;
    int function = 0;
    int start = 0;
    int quantity = 0;
    int periodMs = 0;

    friend bool operator==(const ModbusBlock &, const ModbusBlock &) = default;
};

// The need of a reading binding; nothing for a binding that does not read Modbus ("Modbus" parse
// mode, "mbAccess" other than "W", an area label with a code). The count is 1 for coils, discrete
// inputs and register bits, otherwise the registers of "mbDataType" (1 for a type the encoder does
// not know).
std::optional<ModbusNeed> modbusNeed(const BindingEntry &binding);

// 1 for "co", 2 for "di", 3 for "hr", 4 for "ir" (exact, case-sensitive); 0 for any other text.
int modbusReadFunction(QStringView area);

// The block reads covering the needs, sorted by slave (signed, so -1 first), function and start.
// Needs of an unknown area are left out; needs of different slaves or functions never share a
// block. Neighbours merge while the hole between them is at most the gap (64 bits or 8 registers;
// maxGap, taken as 0 when negative, replaces both) and the block stays within 1000 bits or 120
// registers; a single need larger than that still gets one block of its own size. A block's period
// is the shortest of its needs, a need's period being defaultPeriodMs when it has none. The plan
// depends only on the set of needs and the two arguments, never on their order or earlier calls.
QList<ModbusBlock> planBlocks(const QList<ModbusNeed> &needs, int defaultPeriodMs,
                              std::optional<int> maxGap = std::nullopt);

} // namespace tmsl
