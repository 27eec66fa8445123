#include "widgets/frames/modbus_packet_rows.h"

#include "core/protocol/modbus_area.h"
#include "core/protocol/modbus_frames.h"
#include "core/text/hex_text.h"
#include "core/text/translation.h"
#include "core/text/vocabulary.h"

namespace tmsl {

namespace {

// Where the parts of a frame sit: TCP moves everything behind its 6-byte header.
struct Positions {
    qint64 slave = 0;
    qint64 bodyEnd = 0;

    qint64 function() const { return slave + 1; }
    qint64 startAddress() const { return slave + 2; }
    qint64 quantity() const { return slave + 4; }
    qint64 afterRequestHeader() const { return slave + 6; }
    qint64 firstBitData() const { return slave + 3; }
};

bool oneOf(int value, std::initializer_list<int> values)
{
    for (int v : values)
        if (v == value)
            return true;
    return false;
}

QString areaOf(int function)
{
    switch (function) {
    case 1:
        return QStringLiteral("线圈");
    case 2:
        return QStringLiteral("离散输入");
    case 4:
        return QStringLiteral("输入寄存器");
    default:
        return ModbusArea::HoldingRegisters;
    }
}

class RowWriter {
public:
    RowWriter(ModbusPacketRows &out) : m_out(out) {}

    // Callers check the range against the body end first; this only refuses what would leave
    // the frame, so a slip there can never read outside it.
    ModbusPacketRow *add(const QString &label, qint64 offset, qint64 length, const QString &value,
                         FrameByteKind kind)
    {
        const QByteArray &frame = m_out.frame;
        if (offset < 0 || length < 0 || offset + length > frame.size())
            return nullptr;
        ModbusPacketRow row;
        row.label = label;
        row.bytesText = toHexString(QByteArrayView(frame).sliced(offset, length));
        row.valueText = value;
        row.span = FrameByteSpan{QString::number(m_out.rows.size()), label, offset, length, kind, 0};
        m_out.rows.append(row);
        return &m_out.rows.last();
    }

private:
    ModbusPacketRows &m_out;
};

quint8 byteAt(const QByteArray &frame, qint64 at)
{
    return quint8(frame.at(at));
}

quint16 wordAt(const QByteArray &frame, qint64 at)
{
    return quint16(byteAt(frame, at) << 8 | byteAt(frame, at + 1));
}

bool checkFrame(const QByteArray &bytes, ModbusPacketProtocol protocol, QByteArray &frame)
{
    switch (protocol) {
    case ModbusPacketProtocol::Rtu:
        if (bytes.size() < 4)
            return false;
        frame = bytes;
        return modbusCrc(QByteArrayView(bytes).first(bytes.size() - 2)) == bytes.right(2);
    case ModbusPacketProtocol::Ascii: {
        QString text = QString::fromLatin1(bytes).trimmed();
        if (text.startsWith(QLatin1Char(':')))
            text.remove(0, 1);
        const std::optional<QByteArray> parsed = parseHex(text);
        if (!parsed || parsed->size() < 3 || !modbusAsciiBody(bytes))
            return false;
        frame = *parsed;
        return true;
    }
    case ModbusPacketProtocol::Tcp:
        if (bytes.size() < 8)
            return false;
        frame = bytes;
        return wordAt(bytes, 2) == 0 && wordAt(bytes, 4) == bytes.size() - 6;
    }
    return false;
}

} // namespace

ModbusPacketProtocol modbusPacketProtocol(const QString &parser)
{
    if (parser == QLatin1String("modbus_tcp"))
        return ModbusPacketProtocol::Tcp;
    if (parser == QLatin1String("modbus_ascii"))
        return ModbusPacketProtocol::Ascii;
    return ModbusPacketProtocol::Rtu;
}

QString modbusProtocolWord(ModbusPacketProtocol protocol)
{
    switch (protocol) {
    case ModbusPacketProtocol::Tcp:
        return QStringLiteral("Modbus TCP");
    case ModbusPacketProtocol::Ascii:
        return QStringLiteral("Modbus ASCII");
    case ModbusPacketProtocol::Rtu:
        break;
    }
    return QStringLiteral("Modbus RTU");
}

std::optional<ModbusPacketRows> modbusPacketRows(const QByteArray &bytes, ModbusPacketProtocol protocol, bool request,
                                                 const Message &message)
{
    ModbusPacketRows out;
    if (!checkFrame(bytes, protocol, out.frame))
        return std::nullopt;
    const QByteArray &frame = out.frame;
    const qint64 size = frame.size();
    Positions at;
    at.slave = protocol == ModbusPacketProtocol::Tcp ? 6 : 0;
    at.bodyEnd = protocol == ModbusPacketProtocol::Rtu ? size - 2 : protocol == ModbusPacketProtocol::Ascii ? size - 1 : size;
    const qint64 end = at.bodyEnd;
    // Every check above leaves slave address and function code before the body end.
    if (at.function() >= end)
        return std::nullopt;

    RowWriter rows(out);
    if (protocol == ModbusPacketProtocol::Tcp) {
        rows.add(translated("事务 ID"), 0, 2, QString::number(wordAt(frame, 0)), FrameByteKind::Header);
        rows.add(translated("协议 ID"), 2, 2, QString::number(wordAt(frame, 2)), FrameByteKind::Header);
        rows.add(translated("长度"), 4, 2, QString::number(wordAt(frame, 4)), FrameByteKind::Length);
    }
    out.slave = byteAt(frame, at.slave);
    out.function = byteAt(frame, at.function());
    const int f = out.function;
    out.area = areaOf(f);
    const QString prefix = ModbusArea::prefix(out.area);
    rows.add(translated("从站地址"), at.slave, 1, QString::number(out.slave), FrameByteKind::Field);
    rows.add(translated("功能码"), at.function(), 1, QStringLiteral("0x%1").arg(f, 2, 16, QLatin1Char('0')).toUpper(),
             FrameByteKind::Identifier);

    qint64 p = at.startAddress();
    bool hasAddressRows = false;
    if (end >= at.afterRequestHeader()
        && ((request && oneOf(f, {1, 2, 3, 4, 5, 6, 15, 16})) || (!request && oneOf(f, {5, 6, 15, 16})))) {
        rows.add(translated("起始地址"), at.startAddress(), 2, QString::number(wordAt(frame, at.startAddress())),
                 FrameByteKind::Field);
        rows.add(oneOf(f, {5, 6}) ? translated("写入值") : translated("数量"), at.quantity(), 2,
                 QString::number(wordAt(frame, at.quantity())), FrameByteKind::Field);
        hasAddressRows = true;
        p = at.afterRequestHeader();
    }

    bool startKnown = false;
    const qint64 start = message.contains(QStringLiteral("start"))
                             ? message.value(QStringLiteral("start")).toLongLong(&startKnown)
                             : 0;
    const auto areaKey = [&prefix](qint64 address) -> QString { return prefix + QString::number(address); };
    const auto addressLabel = [&prefix](qint64 address) -> QString { return prefix.toUpper() + QString::number(address); };

    // A count byte counts the bytes after it up to the body end; it must itself lie before it.
    const auto countFits = [&](qint64 countAt) { return countAt < end && byteAt(frame, countAt) == end - countAt - 1; };

    const qint64 countAt = request ? p : at.startAddress();
    const bool registerPayload = ((!request && oneOf(f, {3, 4, 23})) || (request && f == 16 && hasAddressRows))
                                 && countFits(countAt) && (end - countAt - 1) % 2 == 0;
    const bool bitPayload = !request && oneOf(f, {1, 2}) && end > at.firstBitData() && countFits(at.startAddress());
    if (registerPayload) {
        const int count = byteAt(frame, countAt);
        rows.add(translated("数据字节数"), countAt, 1, QString::number(count), FrameByteKind::Length);
        const bool addressKnown = request ? true : startKnown;
        const qint64 firstAddress = request ? wordAt(frame, at.startAddress()) : start;
        for (qint64 offset = countAt + 1, k = 0; offset + 1 < end; offset += 2, ++k) {
            const qint64 address = addressKnown ? firstAddress + k : -1;
            const QString label =
                addressKnown ? addressLabel(address) : translated("寄存器值 %1").arg(k + 1);
            ModbusPacketRow *row =
                rows.add(label, offset, 2, QString::number(wordAt(frame, offset)), FrameByteKind::Field);
            if (!row)
                break;
            row->role = ModbusPacketRow::Role::Register;
            row->address = address;
            row->decoded = !request && addressKnown && message.contains(areaKey(address));
            if (out.firstValueRow < 0)
                out.firstValueRow = out.rows.size() - 1;
        }
    } else if (bitPayload) {
        const int count = byteAt(frame, at.startAddress());
        rows.add(translated("数据字节数"), at.startAddress(), 1, QString::number(count), FrameByteKind::Length);
        int bits = 8 * count;
        if (startKnown) {
            int held = 0;
            while (held < bits && message.contains(areaKey(start + held)))
                ++held;
            bits = held;
        }
        out.bitDataOffset = at.firstBitData();
        out.bitDataLength = count;
        for (int i = 0; i < bits; ++i) {
            const qint64 offset = at.firstBitData() + i / 8;
            const int value = (byteAt(frame, offset) >> (i % 8)) & 1;
            const QString label = startKnown ? addressLabel(start + i) : translated("位 %1").arg(i);
            ModbusPacketRow *row = rows.add(label, offset, 1, QString::number(value), FrameByteKind::Field);
            if (!row)
                break;
            row->role = ModbusPacketRow::Role::Bit;
            row->address = startKnown ? start + i : -1;
            row->decoded = startKnown;
            if (out.firstBitRow < 0)
                out.firstBitRow = out.firstValueRow = out.rows.size() - 1;
            ++out.bitCount;
        }
    } else if (!request && f >= 128 && end - p == 1) {
        rows.add(translated("异常码"), p, 1, QString::number(byteAt(frame, p)), FrameByteKind::Field);
    } else if (p < end) {
        rows.add(translated("数据"), p, end - p, QString(), FrameByteKind::Data);
    }

    if (protocol != ModbusPacketProtocol::Tcp)
        rows.add(protocol == ModbusPacketProtocol::Rtu ? QStringLiteral("CRC16") : QStringLiteral("LRC"), end,
                 size - end, translated("校验通过"), FrameByteKind::Checksum);
    return out;
}

} // namespace tmsl
