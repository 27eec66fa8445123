// Field table texts and terminator texts as a user types or pastes them: the table either gives
// rows that a HEX parser takes and that read back to the same rows, or names a line that exists;
// a terminator shown escaped reads back unchanged.
#include "core/protocol/protocol_parser.h"
#include "designer/frames/receive_frame_fields.h"

#include <QJsonArray>

#include "fuzz_check.h"

#include <cstdint>

using namespace tmsl;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    int badLine = 0;
    const std::optional<QJsonArray> rows = parseReceiveFieldTable(text, &badLine);
    if (rows) {
        if (!rows->isEmpty())
            check(createParser(QStringLiteral("hex"), QJsonObject{{QStringLiteral("fields"), *rows}}) != nullptr);
        check(parseReceiveFieldTable(receiveFieldTableText(*rows)) == rows);
    } else {
        check(badLine >= 1 && badLine <= text.count(u'\n') + 1);
    }
    check(unescapedTerminator(escapedTerminator(text)) == text);
    check(unescapedTerminator(text).size() <= text.size());
    return 0;
}
