#pragma once

// The ISO-TP engine of one CAN channel: messages of 1 to 16384 bytes as single frames, or as a
// first frame with consecutive frames paced by the peer's flow control; reassembly of received
// transfers and the flow control this node answers with.

#include "core/can/can_frame.h"
#include "core/can/can_settings.h"
#include "core/can/isotp.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QTimer;

namespace tmsl {

// Lives on the thread of its owning link; never touches an adapter. Every wire frame goes out
// through the send callback, the owner reports each tracked frame back through wireSent or
// wireFailed, and every deadline is measured on the clock callback. The send callback and the
// slots of both signals may call reset or cancel, or delete the transport.
class IsoTpTransport : public QObject {
    Q_OBJECT
public:
    // False, with a text when it has one, when the frame was not accepted.
    using SendCallback = std::function<bool(const CanFrame &frame, QString *error)>;
    // Monotonic milliseconds.
    using Clock = std::function<qint64()>;

    IsoTpTransport(SendCallback sendWireFrame, Clock clock, QObject *parent = nullptr);
    ~IsoTpTransport() override;

    // Drops every session first. True and disabled for a transport mode other than "ISO-TP";
    // false with the rules', the local address's or the configuration's problem text, leaving
    // the transport disabled and empty.
    bool configure(const CanSettings &settings, QString *error = nullptr);

    // The pairing rules while the transport is enabled; null otherwise.
    const IsoTp::Rules *pairingRules() const { return enabled ? &rules : nullptr; }

    // Whether startTransmit is the way to send this frame.
    bool managesTransmit(const CanFrame &frame) const;
    // Whether receive wants this frame; false for an already reassembled message.
    bool managesFrame(const CanFrame &frame) const;

    // Whether startTransmit would accept the message; false with the first rule it breaks.
    bool canTransmit(const CanFrame &message, QString *error = nullptr) const;
    // Begins a transmission. True once its first wire frame was accepted; transmitFinished then
    // follows exactly once. False with the reason (the callback's own text included) and no
    // session and no signal otherwise.
    bool startTransmit(const CanFrame &message, QString *error = nullptr);

    // The adapter confirmed a wire frame; frames this transport does not track are ignored.
    void wireSent(const CanFrame &frame);
    // The adapter refused a wire frame; true when it belonged to a transmission here, which
    // then ends with the error (or a generic text when it is empty).
    bool wireFailed(const CanFrame &frame, const QString &error);

    // Ends every transmission with the reason as its error; receptions are dropped silently.
    void cancel(const QString &reason);
    // Drops every session without a signal.
    void reset();

    // A single frame, or the consecutive frame that completes a transfer, gives the message;
    // every other frame, valid or not, gives nothing. Never reports bad frames.
    std::optional<CanFrame> receive(const CanFrame &frame);

    // The timer pass; public so a caller with its own clock can run it at a chosen time.
    void processTimers();

    // The deadline the timer is armed for; none when it is stopped.
    std::optional<qint64> nextWake() const;
    int transmissionCount() const { return int(txSessions.size()); }
    int receptionCount() const { return int(rxSessions.size()); }

Q_SIGNALS:
    // message is the message as submitted; on success it carries isoTp and the wire frame count.
    void transmitFinished(const tmsl::CanFrame &message, const QString &error);
    // The adapter path refused this node's flow control.
    void responseFailed(const QString &error);

private:
    enum TxState : int { AwaitingFlowControl = 0, WaitingAfterWait = 1, Sending = 2 };

    struct TxSession {
        CanFrame frame;
        quint64 flowControlKey = 0;
        bool hasFlowControlKey = false;
        int state = Sending;
        int frameSize = 8;
        qint64 offset = 0;
        quint8 sequence = 1;
        quint16 wireFrames = 0;
        int blockRemaining = 0;
        int waitCount = 0;
        int stMinMs = 0;
        qint64 lastWireAt = 0;
        bool hasLastWire = false;
        quint64 pendingSerial = 0;
        qint64 deadline = 0;
    };

    struct RxSession {
        QByteArray data;
        int expectedLength = 0;
        int frameSize = 0;
        quint8 sequence = 1;
        quint16 frameCount = 1;
        bool canFd = false;
        bool flowControlSent = false;
        qint64 deadline = 0;
    };

    bool sendPacket(quint64 key, QByteArray bytes, bool dropOnFailure, QString *error);
    void sendConsecutiveFrame(quint64 key);
    void scheduleConsecutiveFrame(TxSession &session, qint64 now);
    void receiveFlowControl(const CanId &id, const IsoTp::Pci &pci);
    void finishTransmit(quint64 key, const QString &error);
    void wakeAt(qint64 time);
    void receiveFirstFrame(const CanFrame &frame, const IsoTp::Pci &pci, quint64 key);
    std::optional<CanFrame> receiveConsecutiveFrame(const CanFrame &frame, const IsoTp::Pci &pci, quint64 key);
    void sendFlowControl(const CanFrame &frame, const CanId &id, IsoTp::FlowStatus status);
    void refreshReceive(RxSession &session, qint64 now);

    SendCallback sendWireFrame;
    Clock clock;
    QTimer *timer = nullptr;
    qint64 wakeDeadline = 0;
    IsoTp::Rules rules;
    QString role;
    std::optional<quint8> padByte;
    std::optional<quint8> localAddress;
    bool enabled = false;
    bool listenOnly = false;
    bool canFd = false;
    int stMin = 0;
    QHash<quint64, RxSession> rxSessions;
    QHash<quint64, TxSession> txSessions;
    QHash<quint64, quint64> flowControlOwners;
    quint64 wireSerial = 0;
    quint64 generation = 0;
};

} // namespace tmsl
