#pragma once

// The driver of one channel of a PEAK PCAN adapter, through the PCAN-Basic interface of the
// PCBUSB library, loaded at run time (never linked). The driver factory of this platform does not
// make it; it is built whole for the platforms that have the library.

#include "comm/can/can_polling_backend.h"
#include "core/can/can_channels.h"

#include <QList>
#include <QString>

namespace tmsl {

class PcanBackend : public CanPollingBackend {
    Q_OBJECT
public:
    PcanBackend();
    // Stops the poll thread and releases the channel.
    ~PcanBackend() override;

    // Opens the channel whose handle settings.channel gives ("0x51", "81"; 1 to 65535), classic or
    // CAN FD with the computed or the custom timing, listen-only when asked, and starts the poll
    // thread. Loads the library first (once per process). Any failure leaves the driver closed
    // and the channel uninitialised. Recovery from bus off is left to the adapter (its automatic
    // reset), so the poll thread never attempts it.
    bool open(const CanSettings &settings, QString *error = nullptr) override;
    // Stops the poll thread, then uninitialises the channel; harmless when nothing is open.
    void close() override;
    bool isOpen() const override { return m_open; }
    // "<hardware name> <handle> @ <rates>", with " 只听" for listen-only; kept by close.
    QString description() const override { return m_description; }

    // The PCAN channels attached to this machine: name is the handle text open accepts, label what
    // a chooser shows. Empty with the library's load error when it cannot be loaded.
    static QList<CanChannel> channels(QString *error = nullptr);

    // The folder the first library candidate ("../Frameworks/libPCBUSB.dylib") is found from;
    // QCoreApplication::applicationDirPath() while empty. Tests point it at a folder of their own.
    static void setProgramFolder(const QString &folder);

protected:
    // At most 256 reads; an empty receive queue or a bus-off status ends the call early. A status
    // of a lost channel is a breakdown ("PCAN 通道已断开: %1").
    bool readFrames(QList<CanFrame> &frames, QString *error = nullptr) override;
    // Refuses an FD frame on a classic channel and payloads the record cannot carry (over 8 bytes
    // classic, 64 FD); a bus-off status also records the BusOff state.
    bool writeFrame(const CanFrame &frame, QString *error = nullptr) override;
    CanBusState readBusState() override;

private:
    bool openLocked(const CanSettings &settings, QString *error);

    quint16 m_handle = 0;
    bool m_open = false;
    bool m_fd = false;
    QString m_description;
};

} // namespace tmsl
