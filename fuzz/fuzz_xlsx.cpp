// An .xlsx file as a user hands it over, and a raw DEFLATE stream with its declared size.
#include "core/xlsx_reader.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QString error;
    const auto sheets = tmsl::XlsxReader::parse(bytes, &error);
    // A result has at least one sheet and no error text; a failure says why.
    if (sheets ? sheets->isEmpty() || !error.isEmpty() : error.isEmpty())
        __builtin_trap();
    if (size >= 2) {
        // The first two bytes declare the output size (up to 1 MiB), the rest is the stream.
        const qsizetype declared = qsizetype(data[0] | data[1] << 8) * 16;
        const auto out = tmsl::XlsxReader::detail::inflate(
            QByteArrayView(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2)), declared);
        if (out && out->size() != declared)
            __builtin_trap();
    }
    return 0;
}
