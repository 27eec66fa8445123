#pragma once

// S7 absolute addresses, the eight elementary value types and their big-endian value codec, plus
// the shared S7 formats of the project document (card settings, points, command values).

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace tmsl::S7 {

enum Area : qint32 { DataBlock = 0, Flags = 1, Inputs = 2, Outputs = 3 };

// One parsed absolute address; byteOffset + width never exceeds 2097152.
struct Address {
    qint32 area = DataBlock;
    qint32 dbNumber = 0;
    qint32 byteOffset = 0;
    qint32 bit = -1;
    qint32 width = 1;
    QString text;

    // "DB%1" for a data block, "M", "I" or "Q" for the other areas, empty for any other area value.
    QString areaKey() const;

    friend bool operator==(const Address &, const Address &) = default;
};

// One elementary type; the default is REAL of 4 bytes.
struct DataType {
    qint32 kind = 7;
    qint32 size = 4;
    QString name = QStringLiteral("REAL");

    friend bool operator==(const DataType &, const DataType &) = default;
};

// Parses "DB1.DBX0.0", "DB1.DBD4", "M0.0", "QW2" (trimmed, any letter case). On failure returns
// false, leaves address untouched and writes one sentence into error.
bool parseAddress(QStringView text, Address *address, QString *error = nullptr);

// Parses one of the eight type names (trimmed, any letter case), with no aliases.
bool parseDataType(QStringView text, DataType *type, QString *error = nullptr);

// "BOOL", "BYTE", "SINT", "WORD", "INT", "DWORD", "DINT", "REAL".
QStringList dataTypes();

// Encodes value big-endian into exactly type.size bytes. On failure returns false, leaves bytes
// untouched and writes "值“%1”无效或超出 %2 范围" into error.
bool encodeValue(const QVariant &value, const DataType &type, QByteArray *bytes, QString *error = nullptr);

// The value held by the first type.size bytes (bit only for BOOL); an invalid variant when data is
// null, too short, or the bit lies outside 0 to 7.
QVariant decodeValue(const char *data, qint64 size, const DataType &type, int bit);

// The validated settings of one S7 connection card.
struct Config {
    QString host = QStringLiteral("127.0.0.1");
    qint32 port = 102;
    qint32 rack = 0;
    qint32 slot = 1;
    qint32 connectionType = 1;
    qint32 period = 500;
    qint32 timeout = 1000;
    qint32 reconnectInterval = 1000;
    bool autoConnect = false;
    bool autoReconnect = true;
};

// Reads and checks a card's properties; nothing (and the one settings message) on any failure.
std::optional<Config> config(const QJsonObject &properties, QString *error = nullptr);

// An address with a fitting type and a read period (0 = the card's period).
struct Point {
    Address address;
    DataType dataType;
    qint32 period = 0;

    friend bool operator==(const Point &, const Point &) = default;
};

// Reads {"address", "dataType", "period"}. On failure nothing, with the message in error (the
// fill-in message only when error is still empty); on success error ends empty.
std::optional<Point> point(const QJsonObject &object, QString *error = nullptr);

// {"address": canonical text, "dataType": name, "period": period}; point() reads it back equal.
QJsonObject pointJson(const Point &point);

// Empty when every fixed value the widget's S7 command writes ("value" of a PushButton without
// "s7InputId", "onValue" and "offValue" of a ToggleSwitch) encodes in type; else the codec's text.
QString writeValueProblem(const QJsonObject &properties, const DataType &type, const QString &widgetType);

// One write: the card that writes it, the target point and the encoded value bytes.
struct Command {
    QString card;
    Point point;
    QByteArray data;

    friend bool operator==(const Command &, const Command &) = default;
};

} // namespace tmsl::S7
