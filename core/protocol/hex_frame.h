#pragma once

#include "core/text/hex_text.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tmsl {

// A span of bytes inside a frame.
struct FrameByteRange {
    qint64 offset = 0;
    qint64 length = 0;

    friend bool operator==(const FrameByteRange &, const FrameByteRange &) = default;
};

// The positions inside one built HEX frame, for previews and byte views. A default layout has no
// length field (lengthSize 0) and no checksum.
struct HexFrameLayout {
    qint64 headerSize = 0;
    qint64 footerSize = 0;
    qint64 checksumSize = 0;
    qint64 lengthOffset = -1;
    qint64 lengthSize = 0;
    qint64 checksumStart = 0;
    HexChecksum checksum = HexChecksum::None;
    int lengthCovers = 0; // 0 data, 1 after the length field, 2 whole frame

    // First byte the length field counts: 0 for the whole frame, else just after the field.
    qint64 lengthCoverageStart() const;
    // What a received frame adds to the length-field value to get its total length.
    qint64 lengthBase() const;
    // The bytes the length field counts in a frame of n bytes; none without a length field or
    // when n is too short.
    std::optional<FrameByteRange> lengthCoverage(qint64 frameLength) const;
    // The bytes the checksum covers in a frame of n bytes; none without a checksum or when n is
    // too short.
    std::optional<FrameByteRange> checksumCoverage(qint64 frameLength) const;

    friend bool operator==(const HexFrameLayout &, const HexFrameLayout &) = default;
};

// One named field of a HEX frame; offset counts from the first byte after the header.
struct HexField {
    QString name;
    qint32 offset = 0;
    qint32 size = 0;
    QString type;
    bool littleEndian = false;

    friend bool operator==(const HexField &, const HexField &) = default;
};

// A parsed HEX frame format ("parserConfig" of the mode "hex" and of HEX frame templates).
struct HexFrameConfig {
    QByteArray header = QByteArray::fromHex("AA55");
    QByteArray footer = QByteArray::fromHex("55AA");
    QByteArray matchBytes;
    qint32 matchOffset = 0;
    qint32 lengthOffset = -1;
    qint32 lengthSize = 1;
    bool lengthLittleEndian = false;
    qint32 lengthCovers = 0;
    qint32 fixedLength = 0;
    qint32 maxFrameLength = 65536;
    HexChecksum checksum = HexChecksum::None;
    qint32 checksumStart = 0;
    bool checksumLittleEndian = false;
    qint32 idleTimeout = 0;
    QList<HexField> fields;

    HexFrameLayout layout() const;

    friend bool operator==(const HexFrameConfig &, const HexFrameConfig &) = default;
};

// The option lists of HEX formats, built once and shared. The labels are stored words.
namespace HexOptions {
// "无", "和校验", "异或", "CRC8", "CRC16-Modbus", "CRC16-CCITT": index = HexChecksum value.
const QStringList &checksums();
// "大端(BE)", "小端(LE)".
const QStringList &byteOrders();
// "数据", "长度字段之后", "整帧".
const QStringList &lengthCovers();
// "uint8", "int8", "uint16", "int16", "uint32", "int32", "float32", "float64", "ASCII", "HEX".
const QStringList &fieldTypes();
// Size in bytes of a fixed-size field type; 0 for "ASCII", "HEX" and unknown names.
int fieldSize(QStringView type);
} // namespace HexOptions

// Parses and checks a HEX "parserConfig" object. On failure no value and one message in error;
// on success error is left untouched.
std::optional<HexFrameConfig> hexFrameConfig(const QJsonObject &json, QString *error = nullptr);

// Reads the length-field, fixed-length and checksum settings into config. On failure returns
// false with the message in error.
bool readHexLayout(const QJsonObject &json, HexFrameConfig &config, QString *error = nullptr);

// One frame around payload with the given header and footer and the length, fixed-length and
// checksum settings of json (length field inserted and filled, checksum appended). No value and
// a message in error when the frame breaks the settings; layout receives the frame's positions
// on success.
std::optional<QByteArray> buildHexFrame(const QByteArray &payload, const QByteArray &header, const QByteArray &footer,
                                        const QJsonObject &json, QString *error = nullptr,
                                        HexFrameLayout *layout = nullptr);
// The same with the header and footer of json; a config that does not parse gives no value.
std::optional<QByteArray> buildHexFrame(const QByteArray &payload, const QJsonObject &json, QString *error = nullptr,
                                        HexFrameLayout *layout = nullptr);

// Whether two byte runs, placed at their offsets in one frame, hold different bytes at a position
// both cover (runs that do not meet never conflict).
bool hexRunsConflict(QByteArrayView a, qint64 aOffset, QByteArrayView b, qint64 bOffset);

// Record key of a field of a grouped receive template: the id as UTF-8 percent-encoded (all but
// A-Z a-z 0-9 - _ ~, so "." too), ".", the field name.
QString hexTemplateFieldKey(const QString &templateId, const QString &fieldName);

} // namespace tmsl
