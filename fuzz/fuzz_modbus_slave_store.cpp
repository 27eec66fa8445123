// A simulated slave's "slaveInit" text and area layout, as a project file gives them.
#include "comm/modbus/modbus_slave_store.h"

#include "fuzz_check.h"

#include <QJsonObject>

#include <cstdint>

using tmsl::ModbusSlaveStore;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The first eight bytes choose a start and a count per area, reaching past both ends of the
    // address space and of the area limit; the rest is the text.
    constexpr size_t layoutBytes = 8;
    if (size < layoutBytes)
        return 0;
    QJsonObject props;
    const QStringList &codes = ModbusSlaveStore::tables();
    for (qsizetype i = 0; i < codes.size(); ++i) {
        const QString prefix = ModbusSlaveStore::areaPropertyPrefix(codes.at(i));
        props.insert(prefix + QStringLiteral("Start"), int(data[2 * i]) * 260 - 500);
        // Mostly small areas, so the fuzzer runs fast; the top byte values reach past the limit.
        const int count = data[2 * i + 1] < 250 ? int(data[2 * i + 1]) * 4 - 8 : int(data[2 * i + 1] - 250) * 2600 + 2000;
        props.insert(prefix + QStringLiteral("Count"), count);
    }
    props.insert(QStringLiteral("slaveInit"),
                 QString::fromUtf8(reinterpret_cast<const char *>(data + layoutBytes), qsizetype(size - layoutBytes)));

    const ModbusSlaveStore store = ModbusSlaveStore::fromProperties(props);
    for (const QString &code : codes) {
        const ModbusSlaveStore::Area area = store.area(code);
        check(area.start >= 0 && area.start <= 65535);
        check(area.count >= 0 && area.count <= ModbusSlaveStore::kMaxAreaCount);
        check(area.start + area.count <= 65536);
        // Lines put only 0 and 1 into coils and discrete inputs.
        if (code == u"co" || code == u"di") {
            for (int offset = 0; offset < area.count; ++offset)
                check(store.value(code, area.start + offset) <= 1);
        }
    }

    // The contents written as "slaveInit" and read back are the same store.
    QJsonObject again = props;
    again.insert(QStringLiteral("slaveInit"), store.initialValues());
    check(ModbusSlaveStore::fromProperties(again) == store);

    const QList<tmsl::Message> messages = store.startMessages(1);
    check(messages.size() <= 4);
    for (const tmsl::Message &message : messages)
        check(message.size() >= 3 && message.size() <= ModbusSlaveStore::kMaxAreaCount + 2);
    const tmsl::Message change = store.changeMessage(1, u"hr", {0, 65535, store.area(u"hr").start});
    check(change.size() >= 2 && change.size() <= 2 + 9);
    return 0;
}
