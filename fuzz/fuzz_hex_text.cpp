// Hex text as an operator or a project file gives it.
#include "core/text/hex_text.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const auto bytes = tmsl::parseHex(text)) {
        const QString back = tmsl::toHexString(*bytes, true);
        if (tmsl::parseHex(back) != bytes)
            __builtin_trap();
    }
    return 0;
}
