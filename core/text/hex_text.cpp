#include "core/text/hex_text.h"

#include "core/text/hex_digit.h"

#include <array>
#include <cstring>

namespace tmsl {

namespace {

// Byte-at-a-time tables: the checksum runs on every received frame.
template<typename Crc, typename Step>
constexpr std::array<Crc, 256> crcTable(Step step)
{
    std::array<Crc, 256> table{};
    for (int i = 0; i < 256; ++i)
        table[size_t(i)] = step(i);
    return table;
}

constexpr auto kCrc16ModbusTable = crcTable<quint16>([](int i) {
    quint16 crc = quint16(i);
    for (int bit = 0; bit < 8; ++bit)
        crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
    return crc;
});

constexpr auto kCrc16CcittTable = crcTable<quint16>([](int i) {
    quint16 crc = quint16(i << 8);
    for (int bit = 0; bit < 8; ++bit)
        crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    return crc;
});

constexpr auto kCrc8Table = crcTable<quint8>([](int i) {
    quint8 crc = quint8(i);
    for (int bit = 0; bit < 8; ++bit)
        crc = (crc & 0x80) ? quint8((crc << 1) ^ 0x07) : quint8(crc << 1);
    return crc;
});

quint16 crc16Modbus(QByteArrayView bytes)
{
    quint16 crc = 0xFFFF;
    for (const char byte : bytes)
        crc = quint16((crc >> 8) ^ kCrc16ModbusTable[(crc ^ quint8(byte)) & 0xFF]);
    return crc;
}

} // namespace

QString toHexString(QByteArrayView bytes, bool spaced)
{
    // Each byte's space and two digits, looked up at once; an unspaced text takes the digits only.
    static const auto spacedDigits = [] {
        static constexpr char16_t digits[] = u"0123456789ABCDEF";
        std::array<std::array<char16_t, 3>, 256> table{};
        for (int byte = 0; byte < 256; ++byte)
            table[byte] = {u' ', digits[byte >> 4], digits[byte & 0x0F]};
        return table;
    }();
    QString text;
    if (bytes.isEmpty()) {
        text.reserve(0);
        return text;
    }
    // Written in place: a slave's log line of a full register reply holds some 750 digits.
    text.resize(bytes.size() * (spaced ? 3 : 2) - (spaced ? 1 : 0));
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    const auto *in = reinterpret_cast<const quint8 *>(bytes.data());
    std::memcpy(out, spacedDigits[in[0]].data() + 1, 2 * sizeof(char16_t));
    out += 2;
    if (spaced) {
        for (qsizetype i = 1; i < bytes.size(); ++i, out += 3)
            std::memcpy(out, spacedDigits[in[i]].data(), 3 * sizeof(char16_t));
    } else {
        for (qsizetype i = 1; i < bytes.size(); ++i, out += 2)
            std::memcpy(out, spacedDigits[in[i]].data() + 1, 2 * sizeof(char16_t));
    }
    return text;
}

std::optional<QByteArray> parseHex(QStringView text)
{
    QString digits;
    digits.reserve(text.size() + 1);
    for (const QChar c : text) {
        if (!c.isSpace())
            digits += c;
    }
    if (digits.size() % 2 != 0)
        digits.prepend(QLatin1Char('0'));
    QByteArray bytes;
    bytes.reserve(digits.size() / 2);
    for (qsizetype i = 0; i < digits.size(); i += 2) {
        const int high = hexDigitValue(digits.at(i).unicode());
        const int low = hexDigitValue(digits.at(i + 1).unicode());
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.append(char((high << 4) | low));
    }
    return bytes;
}

QByteArray parseHexOrEmpty(QStringView text)
{
    return parseHex(text).value_or(QByteArray());
}

int hexChecksumSize(HexChecksum kind)
{
    switch (kind) {
    case HexChecksum::Sum:
    case HexChecksum::Xor:
    case HexChecksum::Crc8:
        return 1;
    case HexChecksum::Crc16Modbus:
    case HexChecksum::Crc16Ccitt:
        return 2;
    default:
        return 0;
    }
}

quint16 hexChecksum(HexChecksum kind, QByteArrayView bytes)
{
    switch (kind) {
    case HexChecksum::Sum: {
        quint8 sum = 0;
        for (const char byte : bytes)
            sum = quint8(sum + quint8(byte));
        return sum;
    }
    case HexChecksum::Xor: {
        quint8 value = 0;
        for (const char byte : bytes)
            value ^= quint8(byte);
        return value;
    }
    case HexChecksum::Crc8: {
        quint8 crc = 0;
        for (const char byte : bytes)
            crc = kCrc8Table[crc ^ quint8(byte)];
        return crc;
    }
    case HexChecksum::Crc16Modbus:
        return crc16Modbus(bytes);
    case HexChecksum::Crc16Ccitt: {
        quint16 crc = 0xFFFF;
        for (const char byte : bytes)
            crc = quint16((crc << 8) ^ kCrc16CcittTable[((crc >> 8) ^ quint8(byte)) & 0xFF]);
        return crc;
    }
    default:
        return 0;
    }
}

QByteArray modbusCrc(QByteArrayView bytes)
{
    const quint16 crc = crc16Modbus(bytes);
    QByteArray out(2, Qt::Uninitialized);
    out[0] = char(crc & 0xFF);
    out[1] = char(crc >> 8);
    return out;
}

quint8 modbusLrc(QByteArrayView bytes)
{
    quint8 sum = 0;
    for (const char byte : bytes)
        sum = quint8(sum + quint8(byte));
    return quint8(-sum);
}

} // namespace tmsl
