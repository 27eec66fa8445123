#pragma once

// The link of one CAN or CAN FD channel: opens an adapter driver (directly or on a session thread),
// passes received frames through the multi-frame transports, the receive filter and the initial
// state, publishes them as raw lines and decoded records, reports bus states and estimates the bus
// load.

#include "comm/can/can_backend.h"
#include "comm/can/can_initial_state.h"
#include "comm/link.h"
#include "core/can/can_command.h"
#include "core/can/can_frame.h"
#include "core/can/can_settings.h"
#include "core/can/can_signal_set.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace tmsl {

class IsoTpTransport;
class J1939Transport;

// Lives on the GUI thread. Every error, warning and information event it emits carries an empty
// endpoint; the hub fills in the link's identity. A receiver may close or delete the link during
// any signal: the connection generation and a guard stop the rest of that work.
class CanLink : public Link {
    Q_OBJECT
public:
    // A command or raw frame checked and composed for this link.
    struct Prepared {
        CanFrame frame;
        qint32 cycle = 0;
        QByteArray writtenMask;
        QByteArray basePayload;
        quint64 generation = 0;
        bool fromSignals = false;
    };

    // A Prepared waiting behind the frame in flight, with the driver's bus-off count when queued.
    struct QueuedCommand {
        Prepared prepared;
        quint64 busOffCount = 0;
    };

    // Prepares a periodic task's command anew for one cycle; none with a text when it cannot.
    using Regenerate = std::function<std::optional<Prepared>(QString *error)>;

    // The periodic task of one message. Its message and written bits are those of the command it
    // started with, for the life of the task.
    struct Periodic {
        Prepared prepared;
        quint64 task = 0;
        QString label;
        qint32 periodMs = 0;
        Regenerate regenerate;
        // False until the first frame has been reported written; the timer waits for it.
        bool started = false;
    };

    // A message that resends its last frame because a command with a cycle was written to it.
    struct LegacyCycle {
        quint64 task = 0;
        CanFrame frame;
        qint32 periodMs = 0;
        quint64 sent = 0;
        quint64 skipped = 0;
        // The message also carries a periodic task (whose first frame is still pending).
        bool periodic = false;
    };

    // The send state of one message (key: extended flag << 32 | identifier).
    struct Entry {
        std::optional<CanFrame> lastFrame;
        QTimer *cycleTimer = nullptr;
        qint32 legacyPeriodMs = 0;
        quint64 legacyTask = 0;
        quint64 legacySent = 0;
        quint64 legacySkipped = 0;
        std::optional<Periodic> periodic;
        // 0: nothing in flight.
        quint64 inFlightSubmission = 0;
        std::optional<qint32> inFlightCycle;
        quint64 inFlightTask = 0;
        QList<QueuedCommand> queue;
    };

    // How openChannel makes its driver.
    enum class OpenMode { Direct, Asynchronous };

    // channelId: "CAN0" to "CAN7", or empty for a card with a single channel; never changed.
    explicit CanLink(QObject *parent = nullptr, const QString &channelId = QString());
    // Disconnects and closes the driver and drops the send table; emits nothing.
    ~CanLink() override;

    QString description() const override;
    bool isConnected() const override;
    void close() override;
    bool isCan() const override { return true; }
    // The channel id, also when it is empty.
    QStringList sendEndpoints() const override;
    // True while a one-shot signal command is in flight or any command waits; the endpoint is
    // ignored.
    bool hasPendingWrite(const QString &endpoint) const override;
    bool hasPeerStreams() const override { return false; }

protected:
    // A CAN link never writes raw bytes: always -2, the code of a refused write.
    qint64 writeBytes(const QByteArray &bytes) override;

public:
    QString defaultEndpoint() const override { return m_channelId; }

protected:
    // The driver of a direct open; CanBackend::create unless a subclass knows better.
    virtual std::unique_ptr<CanBackend> createBackend(const QString &adapter, QString *error);

public:
    // Opens the driver on this thread. False, with one sentence in error (may be null) and the same
    // sentence as errorOccurred, when the settings, the DBC file, the inline signals, the filter or
    // the initial-state mapping are refused or the driver does not open; the link is closed then.
    // True when the channel is connected (connectedChanged(true) has been emitted).
    bool open(const CanSettings &settings, const QString &dbcPath, const QString &signalLines,
              const QString &filterText, QString *error = nullptr);
    // Like open, but through a CanSession with the default factory: true means the open has
    // started; the channel connects later, or the link closes and emits errorOccurred with the
    // session's text. Refused with "CAN 连接操作正在进行中" while opening or closing and with
    // "请等待 CAN 通道断开后再连接" while a closed session still shuts down.
    bool openAsync(const CanSettings &settings, const QString &dbcPath, const QString &signalLines,
                   const QString &filterText, QString *error = nullptr);
    // The common body of open and openAsync; refusals are returned, not emitted.
    bool openChannel(const CanSettings &settings, const QString &dbcPath, const QString &signalLines,
                     const QString &filterText, QString *error, OpenMode mode);

    // Whether transport wire frames and link frames may go to the driver now: false with
    // "CAN 未连接" while not connected or closing, and with the bus-off text while the bus is off.
    bool checkSendAvailable(QString *error = nullptr) const;

    // Checks a signal command and composes its frame; refusals only through error, nothing is
    // emitted: "CAN 未连接" before the first open, the text of the signal set, of the transport
    // or of the initial state, or the FD text for an FD message on a classic channel. Does not
    // look at the bus state; canCommit does.
    std::optional<Prepared> prepare(const CanCommand &command, QString *error = nullptr) const;
    // Checks a raw frame (sending must be available) and pads an FD payload to a valid length.
    std::optional<Prepared> prepareRawFrame(const CanFrame &frame, QString *error = nullptr) const;
    // The command's written bits over the message's last written frame of the same length, else
    // over the base payload completed by the initial state (whose refusal text stands).
    std::optional<CanFrame> composeFrame(const Prepared &prepared, QString *error = nullptr) const;
    // Whether commit would take the prepared command now: "CAN 未连接" for another connection
    // generation, the text of checkSendAvailable, a periodic task's claim on the written bits, or
    // "CAN 发送队列已满" for a message with work outstanding once 4096 commands wait link-wide.
    bool canCommit(const Prepared &prepared, QString *error = nullptr) const;
    // Queues or submits a copy; false with the refusal of canCommit or of composing, nothing
    // emitted. A later failure of the frame is reported through errorOccurred.
    bool commit(const Prepared &prepared, QString *error = nullptr);
    bool queueCommand(Prepared prepared, QString *error = nullptr);
    // prepareRawFrame, then commit.
    bool sendFrame(const CanFrame &frame, QString *error = nullptr);

    // Installs a periodic task on the prepared command's message and posts its first frame; the
    // timer runs at periodMs once that frame has been reported written. False without a text for a
    // Prepared of an older connection; false with the text of checkSendAvailable, or with
    // "CAN 报文 %1 的周期发送由 %2 控制" naming the existing label when the message already has a
    // periodic task (one per message, whatever its bits). Every cycle reports periodicResult:
    // Skipped while the message is busy or regenerate refuses, Failed once when the task ends
    // itself (sending unavailable, composing refused, a frame lost). regenerate may be empty: the
    // task then resends its command composed over the message's last frame.
    bool startPeriodic(const Prepared &prepared, quint64 task, const QString &label, qint32 periodMs,
                       QString *error = nullptr, Regenerate regenerate = {});
    // Removes the first task with this id and its timer; emits nothing. A frame of it in flight
    // still completes, without a result.
    void stopPeriodic(quint64 task);
    // The running legacy cycles, in no particular order.
    QList<LegacyCycle> legacyCycles() const;
    // Stops the legacy cycle with this task id, or every one for 0; commands queued or in flight
    // lose their cycle too, so none of them starts it again. True, with legacyCyclesChanged, when
    // a cycle was running.
    bool stopLegacyCycles(quint64 task = 0);

    // Whether a received frame is a wire frame of a multi-frame transfer rather than a message.
    bool isTransportWireFrame(const CanFrame &frame) const;
    // The identifiers that answer an ISO-TP request; empty unless the channel runs ISO-TP.
    QList<CanId> expectedIsoTpReplyIds(const CanId &request) const;
    // Whether reply answers request by the ISO-TP pairing rules; none when the channel does not run
    // ISO-TP or its rules know no reply to that physical request, so the caller decides.
    std::optional<bool> matchesIsoTpReplyId(const CanId &request, const CanId &reply) const;

    // The estimated bus load in percent (0 to 100) over the last full second; none on adapters
    // whose bit rate the program does not set, with a custom timing that gives no rate, and in the
    // first second after connecting.
    std::optional<double> busLoadPercent();
    // Adds the frames' estimated bus time to the load window.
    void recordLoad(const QList<CanFrame> &frames);

    const QString &channelId() const { return m_channelId; }
    // The settings of the last successful open (the defaults before).
    const CanSettings &settings() const { return m_settings; }
    // Null before the first successful open.
    std::shared_ptr<const CanSignalSet> signalSet() const { return m_signalSet; }
    const CanFilter &receiveFilter() const { return m_filter; }
    const CanInitialState &initialState() const { return m_initialState; }
    bool isOpening() const { return m_opening; }
    bool isClosing() const { return m_closing; }
    // Grows at every close, open and destruction; work of an older generation is void.
    quint64 connectionGeneration() const { return m_generation; }
    CanBusState lastBusState() const { return CanBusState(m_lastBusState); }
    J1939Transport *j1939Transport() const { return m_j1939; }
    IsoTpTransport *isoTpTransport() const { return m_isoTp; }
    // The nominal and data rates of the load estimate; a nominal rate of 0 estimates nothing.
    double loadNominalRate() const { return m_loadNominalRate; }
    double loadDataRate() const { return m_loadDataRate; }

    // Received frames that passed the filter (reassembled messages not counted); reset at each open.
    quint64 receivedFrames = 0;
    // Frames the driver reported written; reset at each open.
    quint64 sentFrames = 0;

Q_SIGNALS:
    // Once per received batch (sent false) and once per written batch (sent true).
    void canFrames(const QList<tmsl::CanFrame> &frames, bool sent);
    // Each delivered received frame or reassembled message with its decoded values.
    void frameDecoded(const tmsl::CanFrame &frame, const tmsl::Message &message);
    // A changed bus state of the connected channel.
    void busStateChanged(tmsl::CanBusState state);
    // Opening starts, the channel opens, closing starts, the session has closed.
    void lifecycleChanged();
    // One cycle of a periodic task: submitted, skipped (the task goes on) or failed (it has ended).
    // Never emitted for a close; the owner learns of that through connectedChanged.
    void periodicResult(quint64 task, tmsl::SendStatus status, const QString &error);
    // A legacy cycle started, changed its period or stopped.
    void legacyCyclesChanged();

protected:
    // Completes a successful open: starts the load window, then lifecycleChanged,
    // connectedChanged(true) and one warningMessage per DBC warning.
    void opened();
    // The driver's received batches; ignored while not connected.
    void onReceived(const QList<CanFrame> &frames);
    // The driver's bus states; ignored while not connected and when unchanged.
    void onBusState(CanBusState state);
    // Completion of written frames and of multi-frame messages.
    void onSent(const QList<CanFrame> &frames);
    void onFrameSendFailed(const CanFrame &frame, const QString &error);
    // Reports a send failure, the same text at most once per 2000 ms.
    void onSendFailed(const QString &error);
    void onTransportFinished(CanFrame frame, const QString &error);

private:
    // Voids everything of the current connection: generation, transports, entries, observed
    // initial-state values.
    void dropTable();
    void onSessionOpened(bool success, const QString &error);
    void onSessionClosed();
    void onDriverFailed(const QString &error);
    bool sendWireFrame(const CanFrame &frame, QString *error);
    // Stamps a new submission number and hands the frame to the driver or a transport; a refusal
    // completes the submission as failed.
    bool submitFrame(CanFrame frame, std::optional<qint32> cycle, QString *error, quint64 task);
    // Submits the next waiting command of the message; runs only posted, never inside the
    // completion that freed the message.
    void dispatchNext(quint64 key);
    void postDispatch(quint64 key);
    void finishSubmission(const CanFrame &frame, bool success, const QString &error);
    // Runs the message's timer at its started periodic task's period, else at its legacy period;
    // stops it for a task whose first frame is pending or when nothing repeats.
    void updateCycleTimer(quint64 key);
    // One cycle of the message: the periodic task's next (or first) frame, else the legacy resend.
    void resend(quint64 key);
    // The cycle a submitted command records: its own for a signal command, none for a raw frame.
    static std::optional<qint32> submittedCycle(const Prepared &prepared);
    void setLoadRates(const CanSettings &settings);

    QString m_channelId;
    bool m_opening = false;
    bool m_closing = false;
    QPointer<CanBackend> m_driver;
    std::shared_ptr<const CanSignalSet> m_signalSet;
    CanFilter m_filter;
    CanSettings m_settings;
    J1939Transport *m_j1939 = nullptr;
    IsoTpTransport *m_isoTp = nullptr;
    QHash<quint64, Entry> m_entries;
    CanInitialState m_initialState;
    qint64 m_queuedTotal = 0;
    quint64 m_nextSubmission = 0;
    quint64 m_generation = 0;
    QElapsedTimer m_loadWindow;
    double m_loadNominalRate = 0;
    double m_loadDataRate = 0;
    double m_busSeconds = 0;
    std::optional<double> m_lastLoad;
    qint32 m_lastBusState = 0;
    QString m_lastFailureText;
    qint64 m_lastFailureMs = 0;
};

} // namespace tmsl
