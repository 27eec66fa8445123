#pragma once

// The register memory of a simulated Modbus slave: four address windows ("co", "di", "hr", "ir")
// of 16-bit words, built from a slave card's properties and described as records in the key form
// that Modbus bindings read (hr40 = holding register 40).

#include "core/protocol/message.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <optional>

namespace tmsl {

struct ModbusMap;

// A plain value for the GUI thread. It never fails loudly: an unknown area code reads as an empty
// area, reads outside an area give 0 and writes outside do nothing. Whatever a card asks for, it
// holds at most 4 × 10000 words.
class ModbusSlaveStore {
public:
    // Most addresses one area holds.
    static constexpr int kMaxAreaCount = 10000;

    struct Area {
        int start = 0;
        int count = 0;

        friend bool operator==(const Area &, const Area &) = default;
    };

    // Builds the four areas from the requested layouts (an area without an entry is empty): the
    // start is clamped into 0..65535, a negative count gives 0, and the count is cut to the end of
    // the address space and to kMaxAreaCount. All words start at 0; then the "slaveInit" lines of
    // init are applied in order. Lines that do not match, lie outside their area or carry a value
    // out of range (co and di: 0 or 1; hr and ir: -32768..65535, negatives as 16-bit two's
    // complement) are skipped silently.
    explicit ModbusSlaveStore(const QHash<QString, Area> &areas = {}, const QString &init = {});

    // The store of a slave card: "slaveCoStart" … "slaveIrCount" (defaults 0 and 100; a value that
    // is not a whole number in the int range takes the default) and "slaveInit" (text, else empty).
    static ModbusSlaveStore fromProperties(const QJsonObject &props);

    // The slave card keys for a point map: "modbusSlave" (the device's default slave, unclamped),
    // the eight Start and Count keys spanning each area's points and "slaveInit" with the points'
    // default values. A default that its data type cannot carry gives nothing, with
    // "%1 的默认值超出原始数据类型范围" naming the point in error. An area spanning more than
    // kMaxAreaCount addresses is cut to that many and named in a warning written to error next to
    // the result ("%1 的地址跨度超过 %2，仅前 %2 个地址可用"); otherwise error is cleared. error may be
    // null.
    static std::optional<QJsonObject> propertiesForMap(const ModbusMap &map, QString *error = nullptr);

    // "co", "di", "hr", "ir", in this order.
    static const QStringList &tables();
    // The position in tables() (exact, case-sensitive), -1 for any other text.
    static int indexOf(QStringView area);
    // The read function of an area: 1 to 4, 0 for a code that is not in tables().
    static int readFunction(QStringView area);
    // The card key prefix of an area: "slave", its first letter in upper case, its last letter
    // ("slaveHr"); empty for a code that is not in tables().
    static QString areaPropertyPrefix(QStringView area);

    // The effective layout; start 0 and count 0 for an unknown code.
    Area area(QStringView name) const;
    // Whether count > 0 addresses from start all lie inside the area.
    bool contains(QStringView name, qint64 start, qint64 count) const;
    // The word at the address; 0 outside the area or for an unknown code.
    quint16 value(QStringView name, qint64 address) const;
    // The count words from start; empty unless every one lies inside the area.
    QList<quint16> values(QStringView name, qint64 start, qint64 count) const;
    // Stores the words at start, start + 1, …; writes nothing at all unless every one fits
    // (callers that must know test contains first).
    void write(QStringView name, qint64 start, const QList<quint16> &values);

    // The non-zero words as "slaveInit" lines ("hr5=1234"), area by area in table order and by
    // ascending address, joined with "\n" and without a final line break. Read back, it restores
    // hr and ir exactly, and co and di when they hold only 0 and 1.
    QString initialValues() const;
    // One record per non-empty area, in table order: "slave", "fc" (the read function), then every
    // address of the area ("hr0" … "hr99") with its word. All values are 64-bit integers.
    QList<Message> startMessages(int slave) const;
    // The record announcing changed addresses: "slave", "fc", then each given address and its two
    // neighbours that lie inside the area, ascending and once each, with their words.
    Message changeMessage(int slave, QStringView name, const QList<int> &addresses) const;

    friend bool operator==(const ModbusSlaveStore &, const ModbusSlaveStore &) = default;

private:
    void applyInit(const QString &init);

    std::array<Area, 4> m_areas{};
    std::array<QList<quint16>, 4> m_values{};
};

} // namespace tmsl
