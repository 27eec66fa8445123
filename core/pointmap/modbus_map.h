#pragma once

// The Modbus point map of one device: its records, their checks and the ".mbmap.json" file.

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace tmsl {

// Map files and point tables are read whole; larger ones are refused.
inline constexpr qint64 kMaxModbusMapFileBytes = qint64(256) * 1024 * 1024;

enum class ModbusAccess : qint32 {
    R = 0,
    RW = 1,
    W = 2,
};

struct ModbusMapDevice {
    QString name;
    QString vendor;
    qint32 defaultSlave = 1;
    // A full register-order label; a text that names no order is held as read.
    QString defaultRegOrder = QStringLiteral("大端(AB CD)");
    qint32 defaultPollMs = 0;
    qint32 maxGapRegisters = 8;

    friend bool operator==(const ModbusMapDevice &, const ModbusMapDevice &) = default;
};

struct ModbusMapPoint {
    QString key;
    QString name;
    QString group;
    QString area = QStringLiteral("hr"); // "hr", "ir", "co" or "di"
    qint32 address = 0;
    qint32 bit = -1;
    QString dataType = QStringLiteral("uint16");
    QString regOrder; // full label, empty for the device default
    ModbusAccess access = ModbusAccess::R;
    qint32 writeFunction = 0;
    double scale = 1.0;
    double offset = 0.0;
    qint32 decimals = -1;
    QString unit;
    QString enumTable;
    qint32 pollMs = 0;
    std::optional<double> defaultValue;
    std::optional<double> min;
    std::optional<double> max;
    QString description;

    // Registers the point occupies: 1 for "bool", 0 for an unknown type name.
    int registerCount() const;
    // The own order's label, else the device default's; empty when the text in force names no order.
    QString effectiveRegOrder(const ModbusMapDevice &device) const;
    // Writes the point's Modbus binding keys into binding ("mbMapKey" … "mbOffset"), removing
    // "mbWriteFunc", "mbScale" and "mbOffset" at 0, 1 and 0; other keys stay as they are.
    void applyToBinding(QJsonObject &binding, const ModbusMapDevice &device) const;

    friend bool operator==(const ModbusMapPoint &, const ModbusMapPoint &) = default;
};

// One finding about a map: index of the point (-1 for the map as a whole), the JSON key concerned
// and the translated message.
struct ModbusMapIssue {
    qint64 index = -1;
    QString field;
    QString message;

    friend bool operator==(const ModbusMapIssue &, const ModbusMapIssue &) = default;
};

struct ModbusMap {
    ModbusMapDevice device;
    QList<ModbusMapPoint> points;
    QHash<QString, QString> enums; // table name -> enum mapping text

    // earlier, unchanged, followed by every new finding: map level, enum tables (by name), then
    // each point in order. Points named by earlier findings are passed over; a point is accepted
    // (and later points compared with it) only when it has no finding.
    QList<ModbusMapIssue> diagnose(const QList<ModbusMapIssue> &earlier = {}) const;
    // True when diagnose finds nothing; otherwise the first finding into error, as its message for
    // the map as a whole or "数据点 <name> · <message>".
    bool validate(QString *error = nullptr) const;

    // Reads a document. Without issues, any finding or a failed check gives no map and one message.
    // With issues (cleared first), point findings are recorded there and the map is returned
    // unchecked; document-level faults still give no map.
    static std::optional<ModbusMap> fromJson(const QJsonObject &document, QString *error = nullptr,
                                             QList<ModbusMapIssue> *issues = nullptr);
    QJsonObject toJson() const;
    // The file bytes: indented JSON with sorted keys and a final line feed.
    QByteArray toJsonBytes() const;

    // Reads a file as fromJson does; an unreadable or oversized file or bad JSON gives no map and
    // the platform's or parser's text.
    static std::optional<ModbusMap> load(const QString &path, QString *error = nullptr,
                                         QList<ModbusMapIssue> *issues = nullptr);
    // The map a card names: fileName (trimmed) below baseDir unless absolute. Any failure gives no
    // map, silently; a blank name touches no file. Nothing is cached.
    static std::optional<ModbusMap> loadAttachment(const QString &baseDir, const QString &fileName);
    // Validates, then replaces the file atomically. On failure the old file stays byte for byte.
    bool save(const QString &path, QString *error = nullptr) const;

    // The CSV export: UTF-8 with a byte-order mark, 27 columns, CRLF line ends.
    QByteArray toCsv() const;
    // Validates, then writes toCsv atomically. On failure the old file stays byte for byte.
    bool saveCsv(const QString &path, QString *error = nullptr) const;

    friend bool operator==(const ModbusMap &, const ModbusMap &) = default;
};

// The register-order label a text names (BE, LE, a label, its head or its code, any letter case,
// blanks around ignored), or an empty text.
QString modbusMapRegOrder(QStringView text);
// "AB CD", "CD AB", "BA DC" or "DC BA" for the order a text names; empty otherwise.
QString modbusMapOrderCode(QStringView text);
// "R", "RW" or "W"; empty for a value outside the enumeration.
QString modbusAccessCode(ModbusAccess access);
// R/RO/只读, RW/R/W/读写 and W/WO/只写 in any case, blanks around ignored; nothing otherwise.
std::optional<ModbusAccess> parseModbusAccess(QStringView text);

// The bytes of a map or table file, at most kMaxModbusMapFileBytes. On failure no bytes and the
// platform's text, or "文件太大".
std::optional<QByteArray> readModbusMapFile(const QString &path, QString *error = nullptr);

} // namespace tmsl
