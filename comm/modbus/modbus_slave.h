#pragma once

// A simulated Modbus device: the slave's settings and register store, the answer to one request
// frame, and the object that a slave card attaches to its link and registers with the hub.

#include "comm/modbus/modbus_slave_store.h"
#include "core/encoder/command_encoder.h"
#include "core/protocol/message.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

namespace tmsl {

// How a request frame is wrapped: RTU is address, PDU, CRC-16 (low byte first); TCP is the
// 7-byte MBAP header, then the PDU.
enum class ModbusFraming : qint32 { Rtu = 0, Tcp = 1 };

// The answer to one request frame.
struct ModbusSlaveAnswer {
    // The frame was addressed to this slave and long enough; when false everything else is empty.
    bool handled = false;
    // The request was refused with an exception code, whether or not a reply is sent.
    bool exception = false;
    // Lines (text, level) to report at once, in order. Levels are "info", "ok" and "warn".
    QList<QPair<QString, QString>> log;
    // The whole reply frame; empty when no reply is due (broadcast, exception replies off).
    QByteArray reply;
    // The line to report once the reply has been written; empty without a reply.
    QString sentText;
    QString sentLevel;
    // The store's change messages for the written addresses, in order.
    QList<Message> changes;
};

// Answers one request frame for the slave address against the store, which write requests change
// in place. Emits nothing. RTU address 0 is a broadcast (executed, never answered); TCP units 0
// and 255 are answered as the slave. The RTU CRC is the framer's concern and is not checked here.
ModbusSlaveAnswer answerModbusRequest(ModbusSlaveStore &store, ModbusFraming framing, int slave, bool exceptions,
                                      const QByteArray &frame);

// A simulated slave, living on the GUI thread while its card is attached to a running project.
// Its link hands it request frames and tells it which replies were written; the rest of the
// project writes into it through write, writeValue, writeBit and execute. Every change of the
// store is announced with changed; failed writes change nothing and emit nothing.
class ModbusSlave : public QObject {
    Q_OBJECT
public:
    struct Settings {
        // 1..247.
        int slave = 1;
        // Reply delay, 0..5000 ms.
        int delayMs = 0;
        // Whether refused requests get an exception reply.
        bool exceptions = true;
        // The card's point map; only kept.
        QString mapFile;

        friend bool operator==(const Settings &, const Settings &) = default;
    };

    // Reads "modbusSlave" (brought into 1..247 rather than refused), "modbusDelay" (clamped to
    // 0..5000), "modbusExceptions" and "modbusMapFile" (trimmed).
    static Settings settingsFromProperties(const QJsonObject &props);

    ModbusSlave(const Settings &settings, ModbusSlaveStore store, QObject *parent = nullptr);

    const Settings &settings() const { return m_settings; }
    const ModbusSlaveStore &store() const { return m_store; }

    // Whether request writes the log lines into its answer while nobody listens to logged.
    enum class Lines : qint32 { Always = 0, WhenHeard = 1 };

    // Answers one frame: the store changes at once; for a handled frame the log lines, an
    // exception count (with statusChanged) and the change messages are emitted in that order.
    // Only the reply is left to the caller, who reports it with replied once written. With
    // WhenHeard and nobody listening to logged, the answer's log and sentText stay empty: a caller
    // that only hands the answer to replied loses nothing by it.
    ModbusSlaveAnswer request(ModbusFraming framing, const QByteArray &frame, const QString &endpoint,
                              Lines lines = Lines::Always);
    // The answer's reply was written whole to the peer at the endpoint. An answer with a reply but
    // without sentText (made WhenHeard) gets its sent line written now, when someone listens.
    void replied(const ModbusSlaveAnswer &answer, const QString &endpoint);

    // Writes words into an area ("co", "di", "hr", "ir") and announces them; false, with nothing
    // changed, when the area does not hold every address.
    bool write(const QString &area, int start, const QList<quint16> &values);
    // Writes a number in a Modbus data type: coils and inputs as 0 or 1, registers clamped to the
    // type's range and rounded half away from zero. False for a value that is not finite, a type
    // without range or an address the area lacks.
    bool writeValue(const QString &area, int address, double value, const QString &dataType,
                    const QString &regOrder);
    // Sets, clears or toggles one bit (0..15) of a holding or input register; the word is written
    // and announced even when it did not change.
    bool writeBit(const QString &area, int address, int bit, BitAction action);
    // The request is a write (5, 6 or 16) for this slave's address.
    bool acceptsCommand(const ModbusRequest &request) const;
    // Runs an accepted write request on the store; false for any other request or a failed write.
    bool execute(const ModbusRequest &request);

    // "从站 1 · 应答 2", with " · 异常 1" appended once requests were refused.
    QString status() const;
    void resetCounts();

Q_SIGNALS:
    void changed(const tmsl::Message &message);
    void logged(const QString &text, const QString &level, const QString &endpoint);
    void statusChanged();

private:
    Settings m_settings;
    ModbusSlaveStore m_store;
    int m_replyCount = 0;
    int m_exceptionCount = 0;
};

} // namespace tmsl
