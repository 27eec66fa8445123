// Received bytes and decoded JSON records as a device or peer delivers them, run through the
// extraction of reading bindings.
//
// Layout: byte 0 picks the raw data type and byte order, byte 1 the byte offset, byte 2 the header
// and tail lengths (low and high nibble, each 0 to 3) and byte 3 a chunk size; the rest is the
// received stream, its first bytes doubling as header and tail. When the rest is a JSON object it
// is also a decoded record for the path and Modbus extraction.
#include "core/logic/binding.h"
#include "core/logic/value_format.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstdint>

namespace {

void checkRaw(const uint8_t *data, size_t size)
{
    using namespace tmsl;
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const int headerLength = input.at(2) & 0x03;
    const int tailLength = (input.at(2) >> 4) & 0x03;
    const QByteArray stream = input.mid(4);

    BindingEntry entry;
    entry.parseMode = QStringLiteral("HEX字节提取");
    const QStringList &types = rawBindingDataTypes();
    entry.dataType = types.at(quint8(input.at(0)) % types.size());
    entry.byteOrder = (input.at(0) & 0x80) ? QStringLiteral("大端(BE)") : QStringLiteral("小端(LE)");
    entry.byteOffset = quint8(input.at(1));
    entry.frameHeader = stream.left(headerLength);
    entry.frameTail = stream.mid(headerLength, tailLength);

    if (const auto range = entry.rawByteRange(stream)) {
        if (range->first < 0 || range->second < 0 || range->first + range->second > stream.size())
            __builtin_trap();
    }
    entry.extractFromRaw(stream);

    const qsizetype chunk = std::max<qsizetype>(1, quint8(input.at(3)));
    for (qsizetype position = 0; position < stream.size(); position += chunk)
        entry.extractAllFromRaw(stream.mid(position, chunk), quint64(position % 3), true);
    for (const auto &[id, buffer] : entry.streamBuffers) {
        if (buffer.pending().size() > 65536)
            __builtin_trap();
    }
    entry.resetStream(1);
    entry.resetStream();
}

void checkRecord(const QByteArray &text)
{
    using namespace tmsl;
    const QJsonDocument document = QJsonDocument::fromJson(text);
    if (!document.isObject())
        return;
    const QJsonObject object = document.object();
    Message record;
    for (auto it = object.begin(); it != object.end(); ++it) {
        QVariant value = it.value().toVariant();
        // Modbus replies hold integers; whole JSON numbers stand in for them.
        if (value.typeId() == QMetaType::Double && std::isfinite(value.toDouble())
            && value.toDouble() == std::floor(value.toDouble()) && std::fabs(value.toDouble()) < 1e15)
            value = qint64(value.toDouble());
        record.insert(it.key(), value);
    }

    BindingEntry entry;
    entry.parseMode = QStringLiteral("JSON路径");
    int checked = 0;
    for (const TextFieldValue &field : textFieldValues(record)) {
        if (++checked > 256)
            break;
        displayString(field.value);
        formatDisplayValue(field.value, QStringLiteral("十六进制(HEX)"), QString());
        bindingLed(field.value, QStringLiteral("1"), QStringLiteral("0"));
        if (!field.nested)
            continue;
        entry.jsonPath = field.path;
        // Every nested path listed must lead back to its own value.
        if (!entry.extractFromParsed(record).isValid())
            __builtin_trap();
    }
    entry.jsonPath = QString::fromUtf8(text.left(64));
    entry.extractFromParsed(record);

    BindingEntry modbus;
    modbus.parseMode = QStringLiteral("Modbus");
    const QStringList types = {QStringLiteral("uint16"), QStringLiteral("int32"), QStringLiteral("float32"),
                               QStringLiteral("uint64"), QStringLiteral("float64")};
    for (const QString &area : {QStringLiteral("保持寄存器"), QStringLiteral("线圈")}) {
        modbus.mbArea = area;
        for (const QString &type : types) {
            modbus.mbDataType = type;
            for (qint32 index : {0, 1, 100, 65535}) {
                modbus.mbRegIndex = index;
                modbus.mbBit = index == 1 ? 3 : -1;
                modbus.extractFromParsed(record);
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4)
        return 0;
    checkRaw(data, size);
    checkRecord(QByteArray(reinterpret_cast<const char *>(data) + 4, qsizetype(size - 4)));
    return 0;
}
