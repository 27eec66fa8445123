#include "core/protocol/modbus_area.h"

#include <QHash>

namespace tmsl::ModbusArea {

namespace {

struct Area {
    Word label;
    Word prefix;
};

constexpr Area kAreas[] = {
    {HoldingRegisters, u"hr"},
    {u"输入寄存器", u"ir"},
    {u"线圈", u"co"},
    {u"离散输入", u"di"},
};

} // namespace

QStringList options()
{
    // Built once: validation asks for the list for every widget.
    static const QStringList labels = [] {
        QStringList list;
        for (const Area &area : kAreas)
            list.append(area.label);
        return list;
    }();
    return labels;
}

QString prefix(QStringView label)
{
    static const QHash<QString, QString> prefixes = [] {
        QHash<QString, QString> table;
        for (const Area &area : kAreas)
            table.insert(area.label, area.prefix);
        return table;
    }();
    return prefixes.value(label.toString());
}

} // namespace tmsl::ModbusArea
