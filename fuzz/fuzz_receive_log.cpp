// A packet line of the receive card: fuzzed bytes under a parser, a display format, a link
// encoding and a direction through packetText and singleLogLine, as the terminal writes them. The
// line must stay one printable line, and the HEX format must show exactly the bytes.
#include "core/text/hex_text.h"
#include "fuzz/fuzz_check.h"
#include "widgets/cards/data_recv_card.h"
#include "widgets/data/receive_log.h"

#include <cstdint>

using namespace tmsl;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QStringList parsers{"line", "hex", "hex_group", "modbus", "modbus_tcp", "modbus_ascii", ""};
    static const QStringList formats{"auto", "hex", "text", ""};
    static const QStringList encodings{"utf-8", "gbk", "latin1", "ascii", "utf-16"};
    if (size < 2)
        return 0;
    const int choice = data[0];
    const int more = data[1];
    DataRecvCardWidget::PacketRecord record;
    record.bytes = QByteArray(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));
    record.binary = DataRecvCardWidget::binaryParser(parsers.at(choice % parsers.size()));
    record.received = (more & 1) != 0;
    record.source.isCan = (more & 2) != 0 && (more & 4) != 0;
    record.source.encoding = encodings.at((more >> 3) % encodings.size());
    const QString format = formats.at((choice / parsers.size()) % formats.size());

    const QString packet = DataRecvCardWidget::packetText(record, format);
    const QString line = singleLogLine(packet);
    for (const QChar c : line) {
        check(c.category() != QChar::Other_Control);
        check(c != QChar(0x2028) && c != QChar(0x2029));
    }
    if (format == QLatin1String("hex") && !record.source.isCan)
        check(packet == toHexString(record.bytes));
    return 0;
}
