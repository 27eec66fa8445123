#pragma once

// Multi-frame messages of 9 to 1785 bytes over classic 29-bit CAN for the channel modes "J1939"
// and "GB/T 27930": broadcast (BAM) and flow-controlled (RTS/CTS) transfers as originator,
// reassembly as addressed receiver (with CTS, EndOfMsgACK and Abort answers) and as observer of
// transfers between other nodes.

#include "comm/can/can_backend.h"
#include "core/can/can_frame.h"
#include "core/can/can_settings.h"

#include <QBitArray>
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QTimer;

namespace tmsl {

namespace J1939 {
struct Identifier;
}

// Lives on its CAN link's thread and never touches an adapter: every wire frame goes through the
// send callback, and the link reports back each frame with a transport token (wireSent /
// wireFailed). Signals are direct; a slot may reset, cancel or delete the transport, after which
// the running operation stops without touching its tables.
class J1939Transport : public QObject {
    Q_OBJECT
public:
    // Hands one wire frame to the adapter path; false with a text (may be null) when refused.
    using SendCallback = std::function<bool(const CanFrame &frame, QString *error)>;
    // Identifier of a reassembled message; J1939::makeId when empty.
    using IdentifierCallback = std::function<quint32(quint8 priority, quint32 pgn, quint8 destination, quint8 source)>;
    // Monotonic milliseconds of every deadline; Can::monotonicMs when empty.
    using ClockCallback = std::function<qint64()>;

    J1939Transport(SendCallback send, IdentifierCallback identifier, ClockCallback clock, QObject *parent = nullptr);

    // Drops every session silently, then takes mode, listen-only, packet gap and local address.
    void configure(const CanSettings &settings);

    // Whether startTransmit would accept the frame (apart from a busy source and destination);
    // false with one translated sentence in error (may be null).
    bool canTransmit(const CanFrame &frame, QString *error = nullptr) const;
    // Begins a transfer; true once the announcement was handed to the send callback. Every started
    // transfer ends with exactly one transmitFinished, unless reset or configure drop it. A refused
    // announcement leaves no session and emits nothing.
    bool startTransmit(const CanFrame &frame, QString *error = nullptr);
    // The identifier's source address; 0xFE stands for the local address when one is set.
    quint8 transmitSource(quint32 id) const;

    // The adapter accepted a wire frame; frames without this transport's token are ignored.
    void wireSent(const CanFrame &frame);
    // The adapter refused a wire frame: true (and the transfer ended) when it was this transport's.
    bool wireFailed(const CanFrame &frame, const QString &error);

    // Ends every transfer with the reason; sends no Abort.
    void cancel(const QString &reason);
    // Drops every session without a signal.
    void reset();

    // The reassembled message when this frame completed one. Invalid or broken transfers are
    // dropped; only an addressed receiver answers, with an Abort.
    std::optional<CanFrame> receive(const CanFrame &frame);
    // True when this node answers a transfer from source to destination.
    bool respondsTo(quint8 source, quint8 destination) const;

public Q_SLOTS:
    // Runs every deadline that passed; public so that tests with a manual clock can drive it.
    void processTimers();

Q_SIGNALS:
    // Empty error on success, where message.transportFrames holds the packet count.
    void transmitFinished(const tmsl::CanFrame &message, const QString &error);
    // A CTS, EndOfMsgACK or Abort answer was refused by the send callback.
    void responseFailed(const QString &error);

private:
    enum class TxState { WaitingForCts = 0, Hold = 1, Sending = 2, WaitingForAck = 3 };

    struct TxSession {
        CanFrame message;
        quint32 pgn = 0;
        quint32 totalPackets = 0;
        quint32 nextSequence = 1;
        quint32 packetsLeftInWindow = 0;
        quint32 confirmedPackets = 0;
        QBitArray confirmed;
        bool endOfMsgAckReceived = false;
        TxState state = TxState::WaitingForCts;
        quint64 tokenInFlight = 0;
        qint64 deadline = 0;
        qint64 nextPacketTime = 0;
    };

    struct RxSession {
        quint32 pgn = 0;
        quint8 priority = 0;
        quint32 size = 0;
        quint32 totalPackets = 0;
        quint32 nextExpected = 1;
        quint32 windowSize = 1;
        quint32 packetsLeftInWindow = 1;
        quint32 receivedPackets = 0;
        QByteArray buffer;
        QBitArray received;
        qint64 deadline = 0;
    };

    qint64 now() const;
    // Each returns false when the transport was deleted or reset meanwhile: stop at once.
    bool sendPacket(quint16 key, CanFrame &frame, QString *error);
    bool scheduleTransmit(quint16 key);
    bool sendNextPacket(quint16 key);
    bool receiveCts(quint16 key, const QByteArray &payload, quint32 pgn);
    bool receiveAck(quint16 key, const QByteArray &payload, quint32 pgn);
    bool finishTransmit(quint16 key, const QString &error, quint8 abortReason);
    void wakeAt(qint64 time);
    bool sendResponse(const CanFrame &frame);

    void receiveCm(const J1939::Identifier &id, const QByteArray &payload);
    void beginReceive(const J1939::Identifier &id, const QByteArray &payload, quint32 pgn, bool bam);
    std::optional<CanFrame> receiveDt(const J1939::Identifier &id, const CanFrame &frame);
    void refreshReceive(quint16 key, RxSession &session);
    bool sendCts(quint16 key, quint32 pgn, quint32 packets, quint32 nextSequence);

    SendCallback m_send;
    IdentifierCallback m_identifier;
    ClockCallback m_clock;
    QTimer *m_timer;
    qint64 m_wakeTime = 0;
    bool m_enabled = false;
    bool m_listenOnly = false;
    int m_packetGapMs = 50;
    std::optional<quint8> m_localAddress;
    QHash<quint16, RxSession> m_rx;
    QHash<quint16, TxSession> m_tx;
    quint64 m_tokenCounter = 0;
    quint64 m_generation = 0;
};

} // namespace tmsl
