#pragma once

// The driver of one CAN channel of one adapter, the state it shares with its owner, the bus-state
// words, the factory that makes a driver by adapter name, the channel lists, and the set-up texts
// the CAN card shows while a channel is chosen.

#include "core/can/can_channels.h"
#include "core/can/can_frame.h"
#include "core/can/can_settings.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringView>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace tmsl {

// Shared between the owner's thread and the thread a driver runs on; every field is atomic and
// read without a lock, and carries no ordering with any other data.
struct CanTransmitState {
    // Set once by the owner when it starts closing; never cleared (a new open brings a new state).
    std::atomic<bool> closing{false};
    // True while the driver sees the bus off; set and cleared only by drivers that learn the state.
    std::atomic<bool> busOff{false};
    // Grows by exactly one each time busOff goes from false to true, so a queued frame can tell
    // that the bus went off after it was queued.
    std::atomic<quint64> busOffCount{0};
};

// Stored as an integer; values outside 0 to 3 have no text.
enum class CanBusState : qint32 { Normal = 0, ErrorWarning = 1, ErrorPassive = 2, BusOff = 3 };

// "正常", "错误警告", "错误被动", "总线关闭", translated; a null text for any other value.
QString canBusStateText(CanBusState state);

// The abstract driver. Drivers are made without a parent and used from the one thread that owns
// them; every signal is emitted on that thread.
class CanBackend : public QObject {
    Q_OBJECT
public:
    // A fresh transmit state; registers the frame and bus-state meta-types for queued signals.
    CanBackend();
    ~CanBackend() override;

    // Closes whatever was open first. True when the channel can send and receive; otherwise false,
    // one translated sentence in error (may be null) and the driver closed.
    virtual bool open(const CanSettings &settings, QString *error = nullptr) = 0;
    // Safe when nothing is open and more than once; emits nothing.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Hands one frame to the adapter without waiting for the bus. True when it was written or
    // queued: it is then reported once, in framesSent or frameSendFailed. A refused frame (false,
    // with the reason in error) is never reported by a signal.
    virtual bool send(const CanFrame &frame, QString *error = nullptr) = 0;
    // Names the open channel for status lines; empty before the first successful open.
    virtual QString description() const = 0;

    std::shared_ptr<CanTransmitState> transmitState() const { return m_transmitState; }
    // The owner shares one state with the threads it runs the driver on; a null state is ignored.
    void setTransmitState(std::shared_ptr<CanTransmitState> state);

    // "CAN 总线关闭，未发送报文", translated: the one reason for every frame refused for bus off.
    static QString busOffSendError();

    // A new, unopened driver without a parent for "SocketCAN", "slcan" or "虚拟 CAN", compared
    // exactly (case-sensitive, untrimmed). None for every other name: "PCAN" points to SocketCAN,
    // "ZLG" is Windows-only, anything else is "未知的 CAN 适配器: %1". error (may be null) is
    // written only on failure.
    static std::unique_ptr<CanBackend> create(const QString &adapter, QString *error = nullptr);

Q_SIGNALS:
    // Oldest first, each with its wall-clock and monotonic reception times.
    void framesReceived(const QList<tmsl::CanFrame> &frames);
    // In write order; each a copy of the sent frame with the wall-clock time of the write.
    void framesSent(const QList<tmsl::CanFrame> &frames);
    // Only on a change.
    void busStateChanged(tmsl::CanBusState state);
    // A frame that send had accepted was not written.
    void frameSendFailed(const tmsl::CanFrame &frame, const QString &error);
    // A failure that concerns no single frame.
    void sendFailed(const QString &error);
    // The driver broke down and has closed itself; the owner treats the channel as lost.
    void failed(const QString &error);

private:
    std::shared_ptr<CanTransmitState> m_transmitState;
};

// Makes the driver of an adapter name, or none with the reason in the error text (may be null).
using CanBackendFactory = std::function<std::unique_ptr<CanBackend>(const QString &adapter, QString *error)>;

namespace CanAdapter {

// The channels an adapter kind offers on this machine: the CAN interfaces for "SocketCAN", the
// serial ports for "slcan", nothing for any other name. error is never written.
QList<CanChannel> channels(const QString &adapter, QString *error = nullptr);

// Whether a custom bit-timing text replaces the card's bit-rate fields: none when the text is
// blank or the adapter takes no custom timing; true for "ZLG" and for a "PCAN" text with a
// data-phase group (both bit rates hidden); false for any other "PCAN" text, unparsable included.
std::optional<bool> timingOverrides(QStringView adapter, QStringView customTiming);

// The shell command that brings a SocketCAN interface up with the settings' timing, shown to the
// user and never run: "sudo ip link set can0 up type can bitrate 500000 sample-point 0.875", then
// " dbitrate … dsample-point … fd on" with FD and " restart-ms 1000" with automatic recovery.
// An empty name stands for "can0"; a name holding anything outside [A-Za-z0-9_.-] is single-quoted
// for a POSIX shell, so a name from a project file can never make the command run something else.
QString socketCanCommand(const QString &name, const CanSettings &settings);

} // namespace CanAdapter

} // namespace tmsl

Q_DECLARE_METATYPE(tmsl::CanFrame)
Q_DECLARE_METATYPE(tmsl::CanBusState)
