// Point map files (".mbmap.json") as a card or the import dialog reads them.
#include "core/pointmap/modbus_map.h"

#include <QJsonDocument>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QJsonObject document = QJsonDocument::fromJson(bytes).object();

    QList<tmsl::ModbusMapIssue> issues;
    if (const auto unchecked = tmsl::ModbusMap::fromJson(document, nullptr, &issues)) {
        const QList<tmsl::ModbusMapIssue> findings = unchecked->diagnose(issues);
        if (findings.size() < issues.size())
            __builtin_trap();
        unchecked->toCsv();
    }

    QString error;
    const auto map = tmsl::ModbusMap::fromJson(document, &error);
    if (!map)
        return 0;
    // A map that passed its checks is written and read back unchanged.
    const QJsonObject written = QJsonDocument::fromJson(map->toJsonBytes()).object();
    const auto again = tmsl::ModbusMap::fromJson(written);
    if (!again || !(*again == *map))
        __builtin_trap();
    return 0;
}
