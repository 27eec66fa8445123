// Received bytes decoded in every encoding, and text encoded and read back.
#include "core/text/gbk_table.h"
#include "core/text/text_codec.h"

#include <QUtf8StringView>

#include <cstdint>

using namespace tmsl;

// Decodes the same bytes as ASCII, GBK and UTF-8 and traps when a length or round-trip rule
// breaks, then builds a text from byte pairs that must survive GBK unchanged.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString ascii = decodeText(bytes, u"ascii");
    if (ascii.size() != bytes.size())
        __builtin_trap();
    const QString gbkText = decodeText(bytes, u"gbk");
    if (gbkText.size() > bytes.size())
        __builtin_trap();
    const QString utf8 = decodeText(bytes, u"utf-8");
    if (utf8.size() > bytes.size())
        __builtin_trap();
    // Malformed UTF-8 is held only to the length bound above, since its bytes need not come back.
    if (QUtf8StringView(bytes.data(), bytes.size()).isValidUtf8()) {
        if (encodeText(utf8, u"utf-8") != bytes || utf8 != QString::fromUtf8(bytes))
            __builtin_trap();
    }

    // Text drawn from the table (and ASCII) survives a GBK round trip.
    QString text;
    // A pair led by a byte below 0x80 gives that character alone: 41 42 adds just "A". An odd last
    // byte is ignored.
    for (size_t i = 0; i + 1 < size; i += 2) {
        if (data[i] < 0x80) {
            text.append(QChar(char16_t(data[i])));
            continue;
        }
        const char16_t unit = gbk::lookup(data[i], data[i + 1]);
        if (unit != 0)
            text.append(QChar(unit));
    }
    const QByteArray encoded = encodeText(text, u"gbk");
    if (!isGbkEncodable(text) || decodeText(encoded, u"gbk") != text)
        __builtin_trap();
    return 0;
}
