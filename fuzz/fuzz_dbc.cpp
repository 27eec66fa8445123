// DBC files as a user picks them.
#include "core/can/dbc.h"

#include "fuzz_check.h"

#include <cstdint>

// Parses the bytes as a DBC file: a refusal must come with an error text, and an accepted database
// must hold messages that can be found by id and by name and whose signals decode.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tmsl;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QString error;
    const auto database = Dbc::parse(bytes, &error);
    if (!database) {
        check(!error.isEmpty());
        return 0;
    }
    check(!database->messages.isEmpty());
    for (const CanMessageDef &message : database->messages) {
        check(message.length >= 0 && message.length <= 1785 && message.cycleMs >= 0);
        // A 65-byte message passes only with an extended id.
        check(message.id.extended || message.length <= 64);
        check(database->find(message.id) != nullptr);
        check(database->findByName(message.name) != nullptr);
        // The payload is exactly as long as the message declares.
        const QByteArray payload(message.length, '\xA5');
        for (const CanSignalDef &signal : message.signalDefs) {
            check(signal.validate());
            signal.decode(payload);
            signal.valueText(payload);
        }
    }
    return 0;
}
