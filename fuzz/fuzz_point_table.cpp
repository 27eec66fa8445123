// CSV and TSV point tables as vendors publish them.
#include "core/pointmap/modbus_map_table.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<QStringList> rows = tmsl::ModbusTable::readRows(bytes);
    tmsl::ModbusTable::headerRow(rows);

    QList<tmsl::ModbusMapIssue> issues;
    tmsl::ModbusTableOptions options;
    if (const auto unchecked = tmsl::ModbusTable::fromRows(rows, options, nullptr, &issues))
        unchecked->diagnose(issues);

    options.addressBase = tmsl::ModbusAddressBase::Modicon;
    options.scaleMode = 1;
    tmsl::ModbusTable::fromRows(rows, options, nullptr, &issues);

    // A table that imports cleanly exports and imports back to the same map.
    const auto map = tmsl::ModbusTable::parse(bytes, tmsl::ModbusTableOptions());
    if (!map)
        return 0;
    const auto again = tmsl::ModbusTable::parse(map->toCsv(), tmsl::ModbusTableOptions());
    if (!again || !(*again == *map))
        __builtin_trap();
    return 0;
}
