// S7 addresses, type names and write values as users type them: address, type and value
// separated by line feeds.
#include "core/s7_address.h"

#include <cstdint>

using namespace tmsl;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList parts = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)).split(QLatin1Char('\n'));
    S7::Address address;
    if (S7::parseAddress(parts.value(0), &address)) {
        // The canonical text reads back to the same address.
        S7::Address again;
        if (!S7::parseAddress(address.text, &again) || !(again == address))
            __builtin_trap();
        if (address.byteOffset + address.width > 2097152)
            __builtin_trap();
    }
    S7::DataType type;
    S7::parseDataType(parts.value(1), &type);
    QByteArray bytes;
    if (S7::encodeValue(QVariant(parts.value(2)), type, &bytes)) {
        if (bytes.size() != type.size)
            __builtin_trap();
        if (!S7::decodeValue(bytes.constData(), bytes.size(), type, 0).isValid())
            __builtin_trap();
    }
    return 0;
}
