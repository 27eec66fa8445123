/*
 * Reads the JSON description of a HEX frame into a checked configuration and assembles frames from
 * a payload. The full reader takes delimiters, then the layout, then limits, match bytes, timeout
 * and fields, and stops at the first problem with its message. Building needs just the layout
 * part, so that part is a separate function used by both paths. The length value written into a
 * frame and the range a layout reports rest on the same base, which keeps building and coverage in
 * step.
 */
#include "core/protocol/hex_frame.h"

#include "core/text/error_text.h"
#include "core/text/translation.h"

#include <QJsonArray>
#include <QJsonValue>

#include <algorithm>
#include <cmath>

namespace tmsl {

namespace {

// Fits in a 32-bit signed integer, so the conversions after this check cannot overflow.
constexpr double kLargestSetting = 1000000000.0;

// Whole numbers of magnitude up to 1e9; anything else (text, null, fraction, larger) is unreadable.
std::optional<qint32> intSetting(const QJsonObject &json, QLatin1String key, qint32 defaultValue)
{
    const QJsonValue value = json.value(key);
    if (value.isUndefined())
        return defaultValue;
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The finite test comes first, then the comparison with the floor: 3.0 reads as 3, while 3.5
    // is unreadable.
    if (!std::isfinite(number) || number != std::floor(number) || std::fabs(number) > kLargestSetting)
        return std::nullopt;
    return qint32(number);
}

// Hex text with every blank removed; an odd digit count is unreadable here, unlike parseHex.
std::optional<QByteArray> delimiterSetting(const QJsonObject &json, QLatin1String key, QLatin1String defaultText)
{
    const QJsonValue value = json.value(key);
    QString text;
    if (value.isUndefined())
        text = defaultText;
    else if (value.isString())
        text = value.toString();
    else
        return std::nullopt;
    // Blanks may stand anywhere, even within a digit pair: "A A5 5" becomes "AA55".
    text.removeIf([](QChar c) { return c.isSpace(); });
    if (text.size() % 2 != 0)
        return std::nullopt;
    return parseHex(text);
}

// The index of the stored label, the default index when absent, no value for anything else.
std::optional<int> optionSetting(const QJsonObject &json, QLatin1String key, const QStringList &labels)
{
    const QJsonValue value = json.value(key);
    if (value.isUndefined())
        return 0;
    if (!value.isString())
        return std::nullopt;
    // The comparison is exact, and callers give the position its meaning, so the order of the
    // label lists matters.
    const qsizetype index = labels.indexOf(value.toString());
    if (index < 0)
        return std::nullopt;
    return int(index);
}

std::optional<HexField> readField(const QJsonValue &element)
{
    // A field is an array of name, offset, size and type, with an optional byte order as fifth
    // item. An element that is no array reads as empty and fails the count check.
    const QJsonArray items = element.toArray();
    HexField field;
    const QJsonValue name = items.at(0);
    // A numeric name is accepted and turned into text, so 7 becomes "7".
    field.name = name.isDouble() ? QString::number(name.toDouble()) : name.toString();
    if (items.size() < 4 || items.size() > 5)
        return std::nullopt;
    const auto whole = [](const QJsonValue &value) -> std::optional<qint32> {
        if (!value.isDouble())
            return std::nullopt;
        const double number = value.toDouble();
        if (!std::isfinite(number) || number != std::floor(number) || std::fabs(number) > kLargestSetting)
            return std::nullopt;
        return qint32(number);
    };
    const auto offset = whole(items.at(1));
    const auto size = whole(items.at(2));
    field.type = items.at(3).toString();
    if (!offset || *offset < 0 || !size || *size < 1 || !HexOptions::fieldTypes().contains(field.type))
        return std::nullopt;
    // Types of fixed width must state that width, so a uint16 needs size 2. ASCII and HEX report 0
    // here and take any size from 1 up.
    const int typeSize = HexOptions::fieldSize(field.type);
    if (typeSize > 0 && typeSize != *size)
        return std::nullopt;
    // Without the fifth item the byte order stays at the default of HexField.
    if (items.size() == 5) {
        const QJsonValue order = items.at(4);
        if (!order.isString() || !HexOptions::byteOrders().contains(order.toString()))
            return std::nullopt;
        field.littleEndian = order.toString() == HexOptions::byteOrders().at(1);
    }
    field.offset = *offset;
    field.size = *size;
    return field;
}

} // namespace

qint64 HexFrameLayout::lengthCoverageStart() const
{
    // Coverage 2 means the whole frame and starts at byte 0; the others start right after the
    // length field.
    return lengthCovers == 2 ? 0 : lengthOffset + lengthSize;
}

qint64 HexFrameLayout::lengthBase() const
{
    // The number of frame bytes the length value does not count. With a one-byte field at offset
    // 2, a one-byte checksum and a two-byte footer, the base is 3 + 3 = 6 for coverage 0, 3 for
    // coverage 1 and 0 for coverage 2. A 10-byte frame then stores 4, 7 or 10.
    return lengthCoverageStart() + (lengthCovers == 0 ? checksumSize + footerSize : 0);
}

std::optional<FrameByteRange> HexFrameLayout::lengthCoverage(qint64 frameLength) const
{
    // No range when there is no length field or the frame is too short to hold the field and the
    // uncounted bytes. Without this the second member could turn negative.
    if (lengthSize == 0 || frameLength < lengthOffset + lengthSize || frameLength < lengthBase())
        return std::nullopt;
    return FrameByteRange{lengthCoverageStart(), frameLength - lengthBase()};
}

std::optional<FrameByteRange> HexFrameLayout::checksumCoverage(qint64 frameLength) const
{
    // The covered bytes run from checksumStart up to the checksum itself. A 10-byte frame with a
    // one-byte checksum and a two-byte footer ends them at 7, so a start of 0 covers 7 bytes.
    const qint64 end = frameLength - footerSize - checksumSize;
    if (checksumSize == 0 || end < checksumStart)
        return std::nullopt;
    return FrameByteRange{checksumStart, end - checksumStart};
}

HexFrameLayout HexFrameConfig::layout() const
{
    HexFrameLayout layout;
    layout.headerSize = header.size();
    layout.footerSize = footer.size();
    layout.checksumSize = hexChecksumSize(checksum);
    layout.lengthOffset = lengthOffset;
    // A negative offset means no length field. The size is zeroed because the configuration still
    // holds 1 or 2 in that case, and lengthCoverage recognises the absence by a size of 0.
    layout.lengthSize = lengthOffset < 0 ? 0 : lengthSize;
    layout.checksumStart = checksumStart;
    layout.checksum = checksum;
    layout.lengthCovers = lengthCovers;
    return layout;
}

namespace HexOptions {

const QStringList &checksums()
{
    // The position of a label is cast to HexChecksum, so the list must follow the order of that
    // enum. The first label applies when the key is absent.
    static const QStringList labels{QStringLiteral("无"),          QStringLiteral("和校验"),
                                    QStringLiteral("异或"),        QStringLiteral("CRC8"),
                                    QStringLiteral("CRC16-Modbus"), QStringLiteral("CRC16-CCITT")};
    return labels;
}

const QStringList &byteOrders()
{
    // Position 1 is tested as little-endian wherever an order is read, and position 0 is the
    // default.
    static const QStringList labels{QStringLiteral("大端(BE)"), QStringLiteral("小端(LE)")};
    return labels;
}

const QStringList &lengthCovers()
{
    // The positions are the coverage numbers that the layout functions compare with: data,
    // everything after the length field, whole frame.
    static const QStringList labels{QStringLiteral("数据"), QStringLiteral("长度字段之后"), QStringLiteral("整帧")};
    return labels;
}

const QStringList &fieldTypes()
{
    static const QStringList names{QStringLiteral("uint8"),   QStringLiteral("int8"),    QStringLiteral("uint16"),
                                   QStringLiteral("int16"),   QStringLiteral("uint32"),  QStringLiteral("int32"),
                                   QStringLiteral("float32"), QStringLiteral("float64"), QStringLiteral("ASCII"),
                                   QStringLiteral("HEX")};
    return names;
}

int fieldSize(QStringView type)
{
    // Runs parallel to fieldTypes, so a new type needs an entry at the same position in both. 0
    // stands for a free size, and unknown types give 0 too.
    static constexpr int sizes[] = {1, 1, 2, 2, 4, 4, 4, 8, 0, 0};
    const qsizetype index = fieldTypes().indexOf(type);
    return index < 0 ? 0 : sizes[index];
}

} // namespace HexOptions

bool readHexLayout(const QJsonObject &json, HexFrameConfig &config, QString *error)
{
    const auto lengthOffset = intSetting(json, QLatin1String("lengthOffset"), -1);
    const auto lengthSize = intSetting(json, QLatin1String("lengthSize"), 1);
    const auto fixedLength = intSetting(json, QLatin1String("fixedLength"), 0);
    const auto checksumStart = intSetting(json, QLatin1String("checksumStart"), 0);
    // Tested only when both values are readable; an unreadable one falls through to the check that
    // has its own message.
    if (fixedLength && *fixedLength > 0 && lengthOffset && *lengthOffset >= 0) {
        setError(error, translated("固定帧长和长度字段只能选一个"));
        return false;
    }
    const auto lengthEndian = optionSetting(json, QLatin1String("lengthEndian"), HexOptions::byteOrders());
    const auto lengthCovers = optionSetting(json, QLatin1String("lengthCovers"), HexOptions::lengthCovers());
    // The cap depends on the size so that the field's last byte has index 65535 at most: offset
    // 65535 for one byte, 65534 for two. An offset of -1 means no field.
    if (!lengthOffset || *lengthOffset < -1 || !lengthSize || (*lengthSize != 1 && *lengthSize != 2)
        || *lengthOffset > (*lengthSize == 1 ? 65535 : 65534) || !lengthEndian || !lengthCovers) {
        setError(error, translated("HEX 长度字段设置无效"));
        return false;
    }
    // Stored before the later checks run, so config is partly filled after a failure. Both callers
    // here discard it then.
    config.lengthOffset = *lengthOffset;
    config.lengthSize = *lengthSize;
    config.lengthLittleEndian = *lengthEndian == 1;
    config.lengthCovers = *lengthCovers;
    if (!fixedLength || *fixedLength < 0 || *fixedLength > 65536) {
        setError(error, translated("HEX 固定帧长无效"));
        return false;
    }
    config.fixedLength = *fixedLength;
    // The start has no upper bound at this point, since it depends on the frame; buildHexFrame
    // compares it with the actual bytes.
    const auto checksum = optionSetting(json, QLatin1String("checksum"), HexOptions::checksums());
    const auto checksumEndian = optionSetting(json, QLatin1String("checksumEndian"), HexOptions::byteOrders());
    if (!checksum || !checksumStart || *checksumStart < 0 || !checksumEndian) {
        setError(error, translated("HEX 校验设置无效"));
        return false;
    }
    config.checksum = HexChecksum(*checksum);
    config.checksumStart = *checksumStart;
    config.checksumLittleEndian = *checksumEndian == 1;
    return true;
}

std::optional<HexFrameConfig> hexFrameConfig(const QJsonObject &json, QString *error)
{
    HexFrameConfig config;
    // The defaults apply when a key is absent, so a missing footer means 55AA and not a frame
    // without footer.
    const auto header = delimiterSetting(json, QLatin1String("header"), QLatin1String("AA55"));
    const auto footer = delimiterSetting(json, QLatin1String("footer"), QLatin1String("55AA"));
    const auto lengthOffset = intSetting(json, QLatin1String("lengthOffset"), -1);
    const auto fixedLength = intSetting(json, QLatin1String("fixedLength"), 0);
    const auto idleTimeout = intSetting(json, QLatin1String("idleTimeout"), 0);
    const auto maxFrameLength = intSetting(json, QLatin1String("maxFrameLength"), 65536);

    if (!footer) {
        setError(error, translated("HEX 帧头或帧尾不是十六进制"));
        return std::nullopt;
    }
    // A frame needs at least one way to end. The test waits until all the numbers are readable, so
    // a malformed one gets its specific message further down.
    if (footer->isEmpty() && lengthOffset && fixedLength && idleTimeout && *lengthOffset < 0 && *fixedLength == 0
        && *idleTimeout == 0) {
        setError(error, translated("HEX 帧需要帧尾、长度字段、固定帧长或空闲超时之一来分帧"));
        return std::nullopt;
    }
    if (!header) {
        setError(error, translated("HEX 帧头或帧尾不是十六进制"));
        return std::nullopt;
    }
    config.header = *header;
    config.footer = *footer;
    // Has to run before the checks below, which use the fixed length, checksum and length field it
    // stores.
    if (!readHexLayout(json, config, error))
        return std::nullopt;
    if (!maxFrameLength || *maxFrameLength < 1 || *maxFrameLength > 65536 || *maxFrameLength < config.fixedLength) {
        setError(error, translated("最大帧长须为 1–65536 字节，且不能小于固定帧长"));
        return std::nullopt;
    }
    config.maxFrameLength = *maxFrameLength;

    const qint64 headerSize = config.header.size();
    const qint64 footerSize = config.footer.size();
    const qint64 checksumSize = hexChecksumSize(config.checksum);
    const auto matchBytes = delimiterSetting(json, QLatin1String("matchBytes"), QLatin1String(""));
    if (!matchBytes) {
        setError(error, translated("HEX 命令字位置或匹配值无效"));
        return std::nullopt;
    }
    if (!matchBytes->isEmpty()) {
        // Read only when there are match bytes, so an unusable offset without them does not refuse
        // the configuration.
        const auto matchOffset = intSetting(json, QLatin1String("matchOffset"), 0);
        if (!matchOffset || *matchOffset < 0 || *matchOffset > 65535) {
            setError(error, translated("HEX 命令字位置或匹配值无效"));
            return std::nullopt;
        }
        // A fixed length is the tighter bound when there is one. With 8 bytes, a two-byte header
        // and footer and a one-byte checksum, two match bytes at offset 3 need 5 + 3 = 8 and fit;
        // at offset 4 they need 9 and are refused.
        const qint64 limit = config.fixedLength > 0 ? config.fixedLength : config.maxFrameLength;
        if (std::max<qint64>(*matchOffset + matchBytes->size(), headerSize) + footerSize + checksumSize > limit) {
            setError(error, translated("HEX 命令字超出了帧的有效数据范围"));
            return std::nullopt;
        }
        // Overlap with the header is allowed as long as the shared bytes agree. With header AA55,
        // a match of 55 at offset 1 is accepted, and 56 there is refused because no frame could
        // satisfy both.
        if (hexRunsConflict(*matchBytes, *matchOffset, config.header, 0)) {
            setError(error, translated("HEX 命令字与帧头重叠且内容不同"));
            return std::nullopt;
        }
        config.matchBytes = *matchBytes;
        config.matchOffset = *matchOffset;
    }

    if (!idleTimeout || *idleTimeout < 0 || *idleTimeout > 60000) {
        setError(error, translated("HEX 空闲超时无效"));
        return std::nullopt;
    }
    config.idleTimeout = *idleTimeout;

    // The smallest possible frame reaches to the furthest of header, length field and match bytes,
    // then adds footer and checksum. A two-byte header, a two-byte length field at offset 2, a
    // two-byte footer and a two-byte checksum need 4 + 2 + 2 = 8 bytes.
    const qint64 lengthEnd =
        config.lengthOffset >= 0 && config.fixedLength == 0 ? config.lengthOffset + config.lengthSize : 0;
    const qint64 matchEnd = config.matchBytes.isEmpty() ? 0 : config.matchOffset + config.matchBytes.size();
    if (std::max({headerSize, lengthEnd, matchEnd}) + footerSize + checksumSize > config.maxFrameLength) {
        setError(error, translated("最大帧长无法容纳当前帧格式"));
        return std::nullopt;
    }

    const QJsonValue fields = json.value(QLatin1String("fields"));
    // An explicit null counts as no fields, like an absent key; other values that are not arrays
    // are refused.
    if (!fields.isUndefined() && !fields.isNull() && !fields.isArray()) {
        if (error)
            *error = translated("无效 HEX 字段: ");
        return std::nullopt;
    }
    for (const QJsonValue &element : fields.toArray()) {
        const auto field = readField(element);
        if (!field) {
            if (error) {
                // readField returns nothing on failure, so the name is read again here, with the
                // same rule for numbers.
                const QJsonValue name = element.toArray().at(0);
                *error = translated("无效 HEX 字段: %1")
                             .arg(name.isDouble() ? QString::number(name.toDouble()) : name.toString());
            }
            return std::nullopt;
        }
        config.fields.append(*field);
    }
    return config;
}

// Takes the delimiters from the arguments and does not look at "header" or "footer" in json. The
// steps depend on their order: the total size first, then the length field, then the checksum, and
// the footer last.
std::optional<QByteArray> buildHexFrame(const QByteArray &payload, const QByteArray &header, const QByteArray &footer,
                                        const QJsonObject &json, QString *error, HexFrameLayout *layout)
{
    HexFrameConfig config;
    if (!readHexLayout(json, config, error))
        return std::nullopt;
    config.header = header;
    config.footer = footer;
    const HexFrameLayout frameLayout = config.layout();

    QByteArray frame = header + payload;
    const qint64 lengthSize = config.lengthOffset >= 0 ? config.lengthSize : 0;
    // The final size is worked out before the length field and checksum exist, because the length
    // value is derived from it.
    const qint64 total = frame.size() + frameLayout.footerSize + frameLayout.checksumSize + lengthSize;

    const QJsonValue maxValue = json.value(QLatin1String("maxFrameLength"));
    // An absent or fractional maximum becomes 0, which means no limit here.
    const double maximum = maxValue.isDouble() && std::isfinite(maxValue.toDouble())
                                   && maxValue.toDouble() == std::floor(maxValue.toDouble())
                               ? maxValue.toDouble()
                               : 0.0;
    if (maximum > 0 && double(total) > maximum) {
        if (error)
            *error = translated("组帧后为 %1 字节，超出最大帧长 %2").arg(total).arg(qint64(maximum));
        return std::nullopt;
    }
    // Nothing is padded or cut: a fixed length of 10 with 5 bytes of header, footer and checksum
    // takes a payload of exactly 5.
    if (config.fixedLength != 0 && config.fixedLength != total) {
        if (error)
            *error = translated("组帧后为 %1 字节，固定帧长为 %2 字节").arg(total).arg(config.fixedLength);
        return std::nullopt;
    }
    if (config.lengthOffset >= 0) {
        // The offset may equal the current end, which places the field after the payload. An
        // earlier one splits the payload, and the bytes in front of the field are counted only by
        // whole-frame coverage.
        if (config.lengthOffset < header.size() || config.lengthOffset > frame.size()) {
            setError(error, translated("长度字段位置须在帧头之后、数据末尾以内"));
            return std::nullopt;
        }
        // With a two-byte header, four payload bytes, a one-byte field at offset 2, a one-byte
        // checksum and a two-byte footer, the total is 10. Data coverage has base 6, so the field
        // holds 4.
        const qint64 value = total - frameLayout.lengthBase();
        if (value < 0 || value > (config.lengthSize == 1 ? 0xFF : 0xFFFF)) {
            if (error)
                *error = translated("长度 %1 超出 %2 字节字段的范围").arg(value).arg(config.lengthSize);
            return std::nullopt;
        }
        QByteArray field;
        if (config.lengthSize == 1) {
            field.append(char(value));
        } else if (config.lengthLittleEndian) {
            field.append(char(value & 0xFF));
            field.append(char(value >> 8));
        } else {
            field.append(char(value >> 8));
            field.append(char(value & 0xFF));
        }
        // Done before the checksum is computed, so the checksum can cover the length field.
        frame.insert(config.lengthOffset, field);
    }
    if (config.checksum != HexChecksum::None) {
        // A start equal to the size is accepted and gives a checksum over no bytes.
        if (config.checksumStart > frame.size()) {
            setError(error, translated("校验起点超出了数据范围"));
            return std::nullopt;
        }
        // The footer is not in the frame yet, so the covered bytes end just before the checksum,
        // as checksumCoverage reports.
        const quint16 value = hexChecksum(config.checksum, QByteArrayView(frame).sliced(config.checksumStart));
        if (frameLayout.checksumSize == 1) {
            frame.append(char(value & 0xFF));
        } else if (config.checksumLittleEndian) {
            // Little-endian puts the low byte first: 0x1234 is sent as 34 12.
            frame.append(char(value & 0xFF));
            frame.append(char(value >> 8));
        } else {
            frame.append(char(value >> 8));
            frame.append(char(value & 0xFF));
        }
    }
    // Written on success only; a refused frame leaves the caller's layout as it was.
    if (layout)
        *layout = frameLayout;
    return frame + footer;
}

std::optional<QByteArray> buildHexFrame(const QByteArray &payload, const QJsonObject &json, QString *error,
                                        HexFrameLayout *layout)
{
    // Runs the full check, including match bytes and fields, which the other overload skips. The
    // layout settings are then read from json a second time by that overload.
    const auto config = hexFrameConfig(json, error);
    if (!config)
        return std::nullopt;
    return buildHexFrame(payload, config->header, config->footer, json, error, layout);
}

bool hexRunsConflict(QByteArrayView a, qint64 aOffset, QByteArrayView b, qint64 bOffset)
{
    // Offsets are positions in the frame, so only the shared span is compared. Runs that do not
    // touch give begin at or past end and no conflict. A two-byte run at 1 and another at 0 share
    // position 1: a[0] against b[1].
    const qint64 begin = std::max(aOffset, bOffset);
    const qint64 end = std::min(aOffset + a.size(), bOffset + b.size());
    for (qint64 position = begin; position < end; ++position) {
        if (a[position - aOffset] != b[position - bOffset])
            return true;
    }
    return false;
}

QString hexTemplateFieldKey(const QString &templateId, const QString &fieldName)
{
    // The dot is percent-encoded on top of the usual characters, so the first plain dot in the key
    // separates id from field name: id "a.b" and field "x" give "a%2Eb.x". The field name is
    // appended unchanged.
    return QString::fromLatin1(templateId.toUtf8().toPercentEncoding(QByteArray(), QByteArrayLiteral("."))) + u'.'
           + fieldName;
}

} // namespace tmsl
