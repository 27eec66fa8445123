#pragma once

#include "comm/comm_hub.h"
#include "comm/modbus/modbus_blocks.h"
#include "comm/s7/s7_client.h"
#include "core/can/can_frame.h"
#include "core/encoder/command_encoder.h"
#include "core/logic/binding.h"
#include "core/protocol/data_route.h"
#include "core/protocol/data_source.h"
#include "core/protocol/message.h"
#include "core/text/word.h"
#include "runtime/project_data.h"
#include "runtime/same_bits.h"

#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVarLengthArray>

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

class QTimer;

namespace tmsl {

class AppDialog;
class AutomationEngine;
class HmiWidget;
class HmiWidgetGuard;
class Link;
class ModbusSlave;
class ModbusPoller;
class PeriodicSender;
class Project;
class RouteResolver;

// The levels of an operator notification, passed as text.
namespace NotifyType {
inline constexpr Word Success = u"成功";
inline constexpr Word Info = u"信息";
inline constexpr Word Warning = u"警告";
inline constexpr Word Error = u"错误";
} // namespace NotifyType

// The engine of one running project. It owns the hub and every runtime service of the project,
// holds the project parts the running widgets need, keeps the running widgets by project id and
// the reading bindings, matches everything the hub receives against those bindings, and starts and
// stops a run in a fixed order. GUI thread only; nothing throws: problems become data-point
// qualities, widget badges and notifications.
class RuntimeContext : public QObject {
    Q_OBJECT
public:
    // The bell rung for alarms; QApplication::beep unless replaced.
    using Bell = std::function<void()>;
    // Called after a widget's command went out to every target; may be empty.
    using DoneCallback = std::function<void()>;
    // Encodes a periodic command again from the current input values; may be empty.
    using RebuildFunction = std::function<CommandResult()>;

    // The resolved destinations of one command. Two are equal when their send targets (link,
    // endpoint, session), their local slaves and their S7 session match in order; a link or slave
    // that has gone compares as null, so a vanished destination changes the targets.
    struct CommandTargets {
        QList<SendTarget> sendTargets;
        // The project's simulated slaves that execute a Modbus write themselves.
        QList<QPointer<ModbusSlave>> localSlaves;
        // For an S7 write: the route card's session when resolved, 0 for none.
        quint64 s7Session = 0;

        // Send targets + local slaves + 1 for an S7 session.
        qsizetype count() const;
        friend bool operator==(const CommandTargets &a, const CommandTargets &b);
    };

    explicit RuntimeContext(QObject *parent = nullptr);
    ~RuntimeContext() override;

    // Takes over the project's parts, configures the project data and the automation, and
    // registers the bindings of the device data points.
    void configureData(const Project &project);
    // Resolves one reading binding's route and keeps it; an unresolvable one becomes a point
    // problem (SourceMisconfigured) or, for a widget, a badge "请选择来源连接" (not kept).
    void addBinding(BindingEntry entry);
    // Fills the binding's route from the project's connection cards; false with the resolver's
    // text in error when it cannot.
    bool resolveBindingSource(BindingEntry &entry, QString *error) const;

    // Enters a running widget under its project id (the later of two widgets wins); an empty id
    // does nothing.
    void registerWidget(const QString &id, HmiWidget *widget);
    HmiWidget *registeredWidget(const QString &id) const;
    // The current value of a command input with its label: a Valid data point with its name, or a
    // widget's own input value with its trimmed "title"; none otherwise.
    std::optional<std::pair<QVariant, QString>> inputValue(const QString &inputId) const;
    // The settings group of a widget's view preferences; empty without a project file or widget id.
    QString widgetPreferencesGroup(const HmiWidget &widget) const;
    void notify(const QString &title, const QString &content, const QString &type, int durationMs);
    // Emits receivePointRequested while the context lives; empty when nobody listens.
    std::function<void(const QJsonObject &, const QString &)> receivePointAction();

    // Starts or stops a run; calling it twice runs the whole sequence again.
    void setActive(bool active);
    // Forgets the project; keeps the bit profiles, the default parser type and the active flag.
    void clear();

    // ---- Data-point writes ----

    // The command properties of a write: a write naming a data point ("mbWritePoint",
    // "s7WritePoint") is resolved against the project; a Modbus write point is also checked
    // against the connected Modbus master of its card, so that it reaches the device its values
    // came from (a server's write goes to the client of the point's last valid sample when no
    // endpoint is named). Nothing, with one sentence in error (when given), when the point cannot
    // be written there. Never sends.
    std::optional<QJsonObject> pointWriteProperties(const QJsonObject &properties, QStringView widgetType,
                                                    QString *error = nullptr) const;
    // The same for a push button.
    std::optional<QJsonObject> pointWriteProperties(const QJsonObject &properties, QString *error = nullptr) const;
    // Mirrors an edited value into the simulated slave each writable Modbus binding of the widget
    // names (exactly one slave on the route, the binding's slave filter fitting): a register bit is
    // set, or cleared for 0; a scaled register gets the encoded words (a value the type cannot hold
    // is a warning); anything else is written as a value. Nothing for a widget that sends commands
    // itself or has no project id. A slave refusing an address reports through its own result.
    void writeModbusSlaves(const HmiWidget *widget, double value, bool sendsCommands);

    // Drops the tracked writes that have gone out (or can no longer go out: link gone, new
    // session); true while any is left.
    bool hasPendingWrites();
    // Waits, in a local event loop without user input, at most 3 s for the tracked writes; returns
    // at once when none is pending and warns when some are still pending at the end. Anything may
    // run inside the loop, so callers hold guarded pointers across it.
    void flushPendingWrites();
    // The tracked targets, each once, oldest first, as the last hasPendingWrites left them.
    const QList<SendTarget> &pendingTargets() const { return m_pendingTargets; }

    // ---- Sending ----

    // A widget's command: dropped while a confirmation is open; otherwise confirmed (a dialog that
    // holds the send until the operator accepts), started as a periodic send (intervalMs above 0),
    // sent with a reply wait or sent at once. label is the operation label shown and described;
    // done runs only after a full success while the widget is still attached here. Refusals are
    // notified and change nothing.
    void requestSend(HmiWidget *widget, const CommandResult &result, bool confirm, bool showDetails,
                     const QString &label, DoneCallback done = {}, int intervalMs = 0, RebuildFunction rebuild = {});
    // Routes and sends at once; writes are tracked as pending only while the run stops. frames,
    // when given, receives what was written.
    bool send(const CommandResult &result, QList<QByteArray> *frames = nullptr);
    // A momentary button's release: always tracked, so that a stop waits for it.
    bool sendMomentaryRelease(const CommandResult &result);
    // A result without command shows its error (Error level, nothing when empty); an unroutable
    // command shows the route's error; then the targets are resolved and sent. True only when every
    // target took the command.
    bool dispatch(const CommandResult &result, QList<QByteArray> *frames, bool trackPending);
    // The command's route completed against the cards (Modbus: activeModbusCards) and the live
    // targets; none, with the reason in error, for an unresolvable or ambiguous route. "@all" is
    // returned unchanged.
    std::optional<DataRoute> resolveCommandRoute(const EncodedCommand &command, QString *error = nullptr) const;
    // The destinations of a command whose route is resolved.
    CommandTargets commandTargets(const EncodedCommand &command) const;
    // One display line per send target, then one per local slave.
    QStringList commandTargetLabels(const EncodedCommand &command, const CommandTargets &targets) const;
    // The target line of a data send card for a command of the kind on the route.
    QString commandTargetText(EncodedCommand::Kind kind, const DataRoute &route) const;
    // Sends to exactly these targets (S7 client, local slaves, hub). True when every target took
    // the command; otherwise false with a notification, and what went out stays out. JustFound
    // only for targets that commandTargets gave with nothing run since.
    bool sendResolved(const EncodedCommand &command, const CommandTargets &targets,
                      QList<QByteArray> *frames = nullptr, CommHub::TargetList list = CommHub::TargetList::Kept);
    // The connection cards as their connected links present them: the link's parser mode as
    // "defaultParser", no receive frame templates, and "modbusRole" only while a simulated slave
    // answers on the link. Cards without a connected link stay as stored.
    QJsonArray activeModbusCards() const;
    // The open send confirmation; null when none.
    AppDialog *confirmationDialog() const;

    // Held while a rule runs its actions: what its sends cannot deliver is told with the rule's
    // name, and once per cause (rule, card and text) until the connections change, so a periodic
    // rule does not repeat the same notice every period. Scopes nest; the innermost rule is named.
    class RuleSends {
    public:
        RuleSends(RuntimeContext *context, const QString &rule);
        ~RuleSends();
        RuleSends(const RuleSends &) = delete;
        RuleSends &operator=(const RuleSends &) = delete;

    private:
        RuntimeContext *m_context;
        QString m_outer;
    };
    // The rule whose actions run now; empty outside them.
    const QString &sendingRule() const { return m_sendingRule; }
    // A new run tells every cause again.
    void forgetToldSendProblems() { m_toldSendProblems.clear(); }
    // The line that names the card a route points at when its link is not connected: "目标 <title
    // (id)> · 未连接"; empty for an unnamed or broadcast route and for a connected card.
    QString unconnectedCardText(const DataRoute &route) const;
    // A send failure as the operator sees it: the text, then the unconnected card's line when the
    // route names one; during a rule its name in front and only once per cause.
    void notifySendProblem(const QString &title, const QString &text, const QString &type, const DataRoute &route);

    // Reply waits: false (with a notice) when one of the targets' reply channels already waits.
    bool replyChannelsAvailable(const QList<SendTarget> &targets);
    // Sends like sendResolved and waits on the targets' reply channels for the expected reply.
    bool sendAwaitingReply(const EncodedCommand &command, const CommandTargets &targets,
                           const CommandEncoder::ReplyExpectation &expectation);

    // Receive dispatch. onUnit and onCanFrame ignore everything while inactive.
    void onUnit(const QByteArray &bytes, const Message &message, const DataSource &source);
    void onCanFrame(const CanFrame &frame, const Message &message, const DataSource &source);
    void applyRaw(const QByteArray &bytes, const DataSource &source, bool evaluateEach);
    void applyMessage(const Message &message, const DataSource &source);
    // Whether a decoded record from this source reaches the binding (route and Modbus slave).
    bool acceptsMessage(const BindingEntry &entry, const Message &message, const DataSource &source) const;
    void push(const BindingEntry &entry, const QVariant &value, const DataSource &source);
    void applyWidgetSample(const BindingEntry &entry, const DataPointSample &sample);

    // ---- Read needs ----

    // The Modbus readings of the run, built anew on every call: the needs of the bindings in order
    // (a point's always polled, a widget's only while it is alive and visible), then the curve
    // needs in the order of their owners' latest registrations, each with the owner's widget id
    // (empty when the owner is no registered widget) and polled.
    QList<ModbusNeed> modbusNeeds() const;
    // Registers, replaces (moving the owner to the end) or, with an empty list, removes an owner's
    // Modbus curve needs. The poller takes the change at its next cycle. An owner's needs also go
    // when the owner is destroyed.
    void setCurveNeeds(const QObject *owner, const QList<ModbusNeed> &needs);
    // The same for S7 curve needs; the next S7 needs refresh takes the change.
    void setS7CurveNeeds(const QObject *owner, const QList<S7::Need> &needs);
    // Hands the S7 client the S7 readings of the run: the S7 bindings of points and of live visible
    // widgets (card = the binding's route), then every S7 curve need. The S7 needs timer calls it
    // every 100 ms while the run is active.
    void refreshS7Needs();
    // Whether a block read on that link (and endpoint, when not empty) covers the reading of the
    // binding that came from source: a received stream of that link, the binding's slave (or
    // fallbackSlave for none), the block's read function and the register range inside the block.
    static bool matchesModbusRead(const BindingEntry &binding, const DataSource &source, const Link &link,
                                  const QString &endpoint, const ModbusBlock &block, int fallbackSlave);
    // A block read without a valid reply: the readings it covers turn Old with their values kept;
    // then modbusReadUnavailable, also when nothing matched.
    void modbusReadFailed(const Link &link, const QString &endpoint, const ModbusBlock &block, int fallbackSlave);

    // ---- Reply waits ----

    // Where the reply to a send target comes from: its link, with the target's endpoint unless the
    // link is no CAN link and does not tell replies apart by endpoint (then empty).
    using ReplyChannel = QPair<Link *, QString>;
    // One command waiting for its device's reply on one channel. The timer is a child of the
    // context, stopped and deleted only by the table operations, never by this value.
    struct ReplyWait {
        // With the link's send session at send time.
        SendTarget target;
        // The command's text encoding.
        QString encoding;
        CommandEncoder::ReplyExpectation expectation;
        // What the channel received since the send; at most 65536 bytes.
        QByteArray buffer;
        CommandEncoder::ReplyMatch outcome = CommandEncoder::ReplyMatch::NotMatched;
        QTimer *timer = nullptr;
        // The identifier a CAN request went out with.
        std::optional<CanId> requestId;
        // A UDS response-pending answer (7F service 78) was seen: the wait lasts at least 5000 ms.
        bool responsePending = false;
    };
    using ReplyWaits = QHash<ReplyChannel, ReplyWait>;

    // Called only for a target whose link exists.
    static ReplyChannel replyChannel(const SendTarget &target);
    // The waits now running, at most one per channel.
    const ReplyWaits &replyWaits() const { return m_replyWaits; }
    // Drops, silently, the waits of that link whose channel endpoint is empty or equal to endpoint,
    // and every wait whose link is gone, disconnected or has a new send session (a null link: only
    // the latter).
    void pruneReplyWaits(Link *link, const QString &endpoint);
    // Drops every wait, silently.
    void clearReplyWaits();
    // The hub's raw received chunks: fed to the wait of their channel; a decision while the wait's
    // timer runs ends it with its notice. Returns at once while nothing waits.
    void onReplyBytes(const QByteArray &bytes, const DataSource &source);
    // A received CAN frame or reassembled message: fed to the CAN wait of its channel when its
    // identifier may answer the request (never the request's own echo on the virtual bus).
    void onReplyCanFrame(const CanFrame &frame, const DataSource &source);

    CommHub *hub() const { return m_hub; }
    ProjectData *projectData() const { return m_projectData; }
    PeriodicSender *periodicSender() const { return m_periodicSender; }
    AutomationEngine *automationEngine() const { return m_automation; }
    ModbusPoller *modbusPoller() const { return m_modbusPoller; }
    S7Client *s7Client() const { return m_s7Client; }
    QTimer *beepTimer() const { return m_beepTimer; }

    bool isActive() const { return m_active; }
    bool isStopping() const { return m_stopping; }
    const QString &assetBaseDir() const { return m_assetBaseDir; }
    const QString &preferenceRoot() const { return m_preferenceRoot; }
    const QJsonArray &connectionCards() const { return m_connectionCards; }
    const QJsonObject &logic() const { return m_logic; }
    const QString &defaultParserType() const { return m_defaultParserType; }
    void setDefaultParserType(const QString &type);
    const QJsonObject &bitProfiles() const { return m_bitProfiles; }
    void setBitProfiles(const QJsonObject &profiles) { m_bitProfiles = profiles; }
    const QJsonObject &frameTemplates() const { return m_frameTemplates; }
    const QList<BindingEntry> &bindings() const { return m_bindings; }
    const QHash<QString, RoutedSample> &routedSamples() const { return m_routedSamples; }
    // Milliseconds since the context was created, on a monotonic clock.
    qint64 runClockMs() const { return m_runClock.elapsed(); }
    // The history file of the last configureData; empty for a project without alarms.
    const QString &alarmHistoryPath() const { return m_alarmHistoryPath; }

    void setBell(Bell bell) { m_bell = std::move(bell); }

Q_SIGNALS:
    void activeChanged(bool active);
    void s7Sample(const tmsl::S7::Sample &sample);
    void modbusReadUnavailable(const tmsl::Link &link, const QString &endpoint, const tmsl::ModbusBlock &block,
                               int fallbackSlave);
    void bitProfilesChanged();
    void receivePointRequested(const QJsonObject &binding, const QString &name);
    void notificationRequested(const QString &title, const QString &content, const QString &type, int durationMs);

protected:
    // Notices a curve owner's id property changing, which the cached needs carry.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What resolveCommandRoute found on the way: the command's targets when the route stayed the
    // probe's, and whether the route is the command's own, so that a send neither compares the
    // routes again nor copies the command or the route.
    struct RouteProbe {
        // Written out: the implicit constructor clears all of the probe's bytes, on every send.
        RouteProbe() {}
        std::optional<CommandTargets> targets;
        // The resolved route; left empty when it is the command's own target.
        std::optional<DataRoute> route;
        bool ownRoute = false;
        // Set by a caller that sends at once: the targets may be the kept ones, read in place
        // (keptTargets, targets then empty) instead of copied.
        bool mayReadKept = false;
        bool keptTargets = false;
        const DataRoute &resolved(const EncodedCommand &command) const { return route ? *route : command.target; }
    };
    // False (with the error) when the command has no route.
    bool resolveCommandRoute(const EncodedCommand &command, QString *error, RouteProbe &probe) const;
    // The rest of dispatch once the command carries its resolved route and its targets were found:
    // pending writes, the send and the pending-write pump.
    bool dispatchResolved(const EncodedCommand &command, const CommandTargets &targets, QList<QByteArray> *frames,
                          bool trackPending);
    struct SendAction;
    void runSendAction(const SendAction &action);
    void openConfirmation(HmiWidget *widget, SendAction action, bool showDetails);
    QString confirmationDetails(const SendAction &action) const;

    void onStreamClosed(const DataSource &source, Link *link);
    // Stops the wait's timer and deletes it later; shows nothing. Returns the next entry.
    ReplyWaits::iterator removeReplyWait(ReplyWaits::iterator it);
    // Removes the wait, then notifies its success or failure text.
    void finishReplyWait(ReplyWaits::iterator it);
    void onReplyTimeout(const ReplyChannel &channel, QTimer *timer);
    void onAlarmRaised(const AlarmState &alarm);
    void onBeepTimeout();
    void refreshDataPointBindings(const Message &values);
    void onS7Sample(const S7::Sample &sample);
    void onCurveOwnerDestroyed(QObject *owner);
    QString curveOwnerId(const QObject *owner) const;
    void pumpPendingWrites();
    // The keys of the last hashed record with their hashes: a stream's records carry the same keys
    // in the same order, so a record whose keys match these byte for byte takes their hashes.
    struct LastRecordKeys {
        // -1: none kept.
        qsizetype count = -1;
        quint64 bits = 0;
        // Copies, so that a key text found again at the same address is the same text.
        std::array<QString, MessageIndex::kLinearKeys> keys;
        std::array<size_t, MessageIndex::kLinearKeys> hashes{};
    };
    // The hashes of a small record's keys, made once per record: a key binding whose key hashes
    // to none of them skips the record without comparing texts.
    struct RecordKeyHashes {
        explicit RecordKeyHashes(const Message &message);
        // The same, taking the hashes of last when the record's keys are its keys, and keeping the
        // record's keys there otherwise.
        RecordKeyHashes(const Message &message, LastRecordKeys &last);
        // The hashes of a record of other keys than last's, kept there with its keys.
        void hashAndKeep(const Message &message, LastRecordKeys &last);
        // False only when the record, as it was hashed and still is, surely lacks a key of that hash.
        bool mayHold(const Message &message, size_t keyHash) const
        {
            // A record changed since it was hashed is looked up as it stands.
            if (count < 0 || message.pairs.size() != count || message.pairs.constData() != pairs)
                return true;
            if (!(bits & (quint64(1) << (keyHash % 64))))
                return false;
            for (qsizetype i = 0; i < count; ++i) {
                if (hashes[size_t(i)] == keyHash)
                    return true;
            }
            return false;
        }
        // The position of the key in the record, -1 when absent. The keys of a record are distinct,
        // so the one key with the hash and the text is the one the record's index finds.
        qsizetype position(const Message &message, size_t keyHash, const QString &key) const
        {
            if (count < 0 || message.pairs.size() != count || message.pairs.constData() != pairs)
                return message.index.value(key);
            if (!(bits & (quint64(1) << (keyHash % 64))))
                return -1;
            for (qsizetype i = 0; i < count; ++i) {
                if (hashes[size_t(i)] == keyHash && sameKey(message.pairs.at(i).first, key))
                    return i;
            }
            return -1;
        }

        // Keys of equal hash are nearly always equal; compared in place, as short as they are.
        Q_ALWAYS_INLINE static bool sameKey(const QString &a, const QString &b) { return sameCharacters(a, b); }
        // Whether the value at that position of the record is empty (invalid or null), as tested
        // once per record instead of once per binding.
        bool emptyAt(const Message &message, qsizetype position) const
        {
            if (count < 0 || message.pairs.size() != count || message.pairs.constData() != pairs)
                return isEmptyReading(message.pairs.at(position).second);
            return empties & (quint64(1) << position);
        }
        Q_ALWAYS_INLINE static bool isEmptyReading(const QVariant &value)
        {
            // Readings of these types are null only when made without a value; anything else asks
            // the variant. Built-in types carry their id in the interface, read without a call.
            const QVariant::Private &held = value.data_ptr();
            if (held.packedType == 0)
                return true;
            switch (held.typeInterface()->typeId.loadRelaxed()) {
            case QMetaType::Double:
            case QMetaType::LongLong:
            case QMetaType::Int:
            case QMetaType::Bool:
            case QMetaType::QString:
                return value.data_ptr().is_null;
            default:
                return !value.isValid() || value.isNull();
            }
        }
        // Whether the record was hashed and is still as it was then.
        bool holds(const Message &message) const
        {
            return count >= 0 && message.pairs.size() == count && message.pairs.constData() == pairs;
        }

        const void *pairs = nullptr;
        quint64 empties = 0; // bit i: the value at position i is empty
        quint64 plains = 0; // bit i: the value at position i is a plain number (holdsPlainNumber)
        qsizetype count = -1; // -1: too many keys to hash, every key is looked up
        quint64 bits = 0; // bit hash % 64 of every key's hash, which rules most keys out at once
        bool sameKeys = false; // the keys are the last hashed record's, text for text and in order
        // Only the first count are set: a record is hashed once, and these are never read past it.
        std::array<size_t, MessageIndex::kLinearKeys> hashes;
    };
    struct BindingDispatch;
    // The position of a data-point binding's point in a report of changed values; -1 when absent.
    static qsizetype reportedPosition(const Message &values, const BindingEntry &entry, const BindingDispatch *dispatch);
    // Whether each distinct binding route takes the record's source: -1 untested, 0 no, 1 yes.
    using RouteVerdicts = QVarLengthArray<qint8, 16>;
    // Whether the binding's route takes the source, each distinct route tested once per verdicts.
    bool routeTakes(const BindingDispatch &dispatch, const DataSource &source, RouteVerdicts &routes) const;
    // The CAN-signal bindings of the identifier; routes holds the verdicts of the frame's source.
    void pushCanSignals(const CanFrame &frame, quint32 id, const DataSource &source, RouteVerdicts &routes);
    // keys.position for the key binding of dispatch, answered without comparing texts when the
    // record holds the very key text at the position the binding's key had in the last record.
    static qsizetype keyPosition(const BindingDispatch &dispatch, const Message &message,
                                 const RecordKeyHashes &keys, const QString &key);
    // applyMessage for one binding, by position.
    void applyBindingMessage(qsizetype i, const Message &message, const DataSource &source,
                             const RecordKeyHashes &keys, RouteVerdicts &routes);
    // push for an entry (of m_bindings when dispatch is given) whose reading's emptiness is known.
    void pushReading(const BindingEntry &entry, const BindingDispatch *dispatch, const QVariant &value,
                     const DataSource &source, bool empty);
    // A planned step's Valid reading for a widget binding that streams unformatted, when it
    // changes nothing but the held reading of the widget's routed sample and the widget's value:
    // the kept widget and routed sample are current, the routed sample holds the record's source
    // by its stamp with no competitor, and the widget is live without a problem. Nothing of the
    // widget runs before applyBoundValue then, so the record's reading is handed where it lies (a
    // record stays as it is while its walk holds it); plain tells the reading a plain number.
    // False otherwise, having at most made the binding's kept conversion, as the push would.
    bool showStreamedReading(const BindingEntry &entry, const BindingDispatch &dispatch, const QVariant &value,
                             quint64 stamp, bool plain);
    // pushReading for a widget's key binding of a planned record step, given its dispatch and
    // the record's source stamp.
    void pushKeyReading(const BindingEntry &entry, const BindingDispatch &dispatch, const QVariant &value,
                        const DataSource &source, quint64 stamp, bool empty);
    // The parts of pushReading for a point's binding and for a widget's routed sample, inline into
    // both pushes; stamp is the record's source stamp (0 outside a walk).
    void pushPointSample(const BindingEntry &entry, const BindingDispatch *dispatch, const QVariant &value,
                         const DataSource &source, quint64 stamp, bool empty);
    void pushRoutedReading(const BindingEntry &entry, const BindingDispatch *dispatch, const QVariant &value,
                           const DataSource &source, quint64 stamp, bool empty, const HmiWidgetGuard &widget);
    // pushReading for a point's binding, given the record's source stamp (0 outside a walk).
    void pushPointReading(const BindingEntry &entry, const BindingDispatch *dispatch, const QVariant &value,
                          const DataSource &source, quint64 stamp, bool empty);
    // applyWidgetSample for a reading given by its shown parts.
    void applyWidgetReading(const BindingEntry &entry, const QVariant &value, DataQuality quality,
                            const QString &problem, const HmiWidgetGuard &widget,
                            const BindingDispatch *dispatch);
    // applyWidgetReading for a Valid reading of a present widget and a binding with its dispatch.
    void showLiveReading(const BindingEntry &entry, const QVariant &value, const HmiWidgetGuard &widget,
                         const BindingDispatch &dispatch);
    // The last step of a Valid reading: clears the badge and hands the widget the value shown the
    // way its type shows it; shown is the converted value when the binding converts.
    static void showWidgetValue(const BindingEntry &entry, const QVariant &shown, HmiWidget &widget,
                                const BindingDispatch &dispatch);
    // showWidgetValue for the types that format or range their readings, once the badge is cleared.
    static void showFormattedValue(const BindingEntry &entry, const QVariant &shown, HmiWidget &widget,
                                   const BindingDispatch &dispatch);
    // applyWidgetSample for the widget the registry has just given for the entry; dispatch, when
    // given, is the entry's.
    void applyWidgetSample(const BindingEntry &entry, const DataPointSample &sample, HmiWidget *widget,
                           const BindingDispatch *dispatch = nullptr);
    // The dispatch of an entry of m_bindings; null for any other entry.
    const BindingDispatch *dispatchOf(const BindingEntry &entry) const;
    // entry.evaluateStrict(value), answered from the binding's last conversion when the reading is
    // the same value of the same type; dispatch, when given, is the entry's.
    static QVariant convertReading(const BindingEntry &entry, const BindingDispatch *dispatch, const QVariant &value);
    // The registered widget of the binding, looked up again only after a registration.
    const QPointer<HmiWidget> &dispatchWidget(const BindingDispatch &dispatch, const BindingEntry &entry) const;
    // The same widget as a pointer, null when it is gone.
    HmiWidget *liveDispatchWidget(const BindingDispatch &dispatch, const BindingEntry &entry) const;
    void ringBell();

    AutomationEngine *m_automation = nullptr;
    bool m_stopping = false;
    // The rule of the innermost RuleSends, and the causes told during rules since the connections
    // last changed.
    QString m_sendingRule;
    QSet<QString> m_toldSendProblems;
    ProjectData *m_projectData = nullptr;
    QTimer *m_beepTimer = nullptr;
    CommHub *m_hub = nullptr;
    PeriodicSender *m_periodicSender = nullptr;
    S7Client *m_s7Client = nullptr;
    QTimer *m_s7NeedsTimer = nullptr;
    QHash<const QObject *, QList<S7::Need>> m_s7CurveNeeds;
    ModbusPoller *m_modbusPoller = nullptr;
    QTimer *m_pendingWriteTimer = nullptr;
    QList<SendTarget> m_pendingTargets;
    QHash<QString, quint64> m_pendingS7Sessions;
    // The open send confirmation, at most one.
    QPointer<AppDialog> m_confirmationDialog;
    ReplyWaits m_replyWaits;
    QHash<QString, QPointer<HmiWidget>> m_widgets;
    QString m_preferenceRoot;
    QString m_assetBaseDir;
    QJsonArray m_connectionCards;
    QJsonObject m_logic;
    QString m_defaultParserType = QStringLiteral("line");
    QHash<QString, RoutedSample> m_routedSamples;
    // Only appended to while a project is built, so indices into it stay valid for the run.
    QList<BindingEntry> m_bindings;
    // By identifier | extended << 32.
    QHash<quint64, QList<qsizetype>> m_canSignalIndex;
    QList<qsizetype> m_messageFedPointBindings;
    // The bindings that show a data point ("工程数据点"), walked at every change of the values.
    QList<qsizetype> m_dataPointBindings;
    // By binding position, what the record dispatch tests for every binding and record, made once
    // when the binding is added instead of comparing mode words and copying routes per record.
    struct BindingDispatch {
        DataRoute route;
        // "键值匹配": a record without the key holds nothing for the binding.
        bool readsKey = false;
        // The binding's mode takes decoded records at all.
        bool readsMessages = false;
        // Of the key, as RecordKeyHashes hashes the record's keys.
        size_t keyHash = 0;
        // Points and widgets that take a present but empty reading as "no data".
        bool takesEmptyReadings = false;
        // How a widget of the binding's type shows a reading.
        enum class Shows : quint8 { Formatted, Unformatted, RangesOrFormatted };
        Shows shows = Shows::Formatted;
        // A map or list reading reaches the widget as it is, without the conversion.
        bool showsComposites = false;
        // The binding has a conversion of its own (a non-blank expression).
        bool converts = false;
        // A widget of a data point or an S7 binding shows its readings without a routed sample.
        bool showsAsIs = false;
        // A widget's key binding whose Valid readings reach the widget unformatted, which a
        // planned step may show without the general push (see showStreamedReading).
        bool streamsUnformatted = false;
        // A key binding's key as the last record that held it gave it, and its position there.
        mutable QString matchedKey;
        mutable qsizetype keyPosition = -1;
        // The last reading converted with the binding's conversion text and its result, shared by
        // the key bindings of one key and text: a steady reading, or one reading shown by several
        // widgets, is converted once. Null without a conversion.
        struct Conversion {
            QVariant from;
            QVariant result;
        };
        std::shared_ptr<Conversion> conversion;
        // The registry's widget for the binding as of registry generation widgetGeneration.
        mutable QPointer<HmiWidget> widget;
        mutable quint64 widgetGeneration = ~quint64(0);
        // Of the route in m_dispatchRoutes: a record tests each distinct route once.
        qsizetype routeIndex = 0;
        // The widget's entry in m_routedSamples as of routed-samples generation routedGeneration.
        mutable RoutedSample *routed = nullptr;
        mutable quint64 routedGeneration = ~quint64(0);
        // The point the binding feeds, or the one a data-point widget binding shows.
        mutable ProjectData::PointHandle point;
        // Where the shown point's name stood in the last report of changed values, with that
        // name's text: the passes of a stream report the same names at the same places.
        mutable qsizetype reportedAt = -1;
        mutable QString reportedName;
    };
    QList<BindingDispatch> m_bindingDispatch;
    // The shared conversion of the key bindings, by key and conversion text.
    QHash<QString, std::shared_ptr<BindingDispatch::Conversion>> m_conversions;
    // The key bindings by the hash of their key, and the other bindings a record can reach, in
    // binding order: a record walks only the bindings of its own keys instead of all of them.
    QHash<size_t, QList<qsizetype>> m_keyBindings;
    QList<qsizetype> m_keylessMessageBindings;
    // The bindings the last record's key hashes reached, in binding order: a stream's records
    // carry the same keys one after another. Forgotten whenever a binding is added or cleared.
    struct ReachedBindings {
        bool valid = false;
        qsizetype count = 0;
        std::array<size_t, MessageIndex::kLinearKeys> hashes{};
        QList<qsizetype> indices;
    };
    ReachedBindings m_reachedBindings;
    // What a record of the last hashed record's keys from a source of the same route texts
    // reaches: the key bindings whose key it holds and whose route takes the source, with their
    // key's position, and the bindings that read no key (position -1), in binding order. A
    // stream's records come in one shape after another, which then costs neither hashes nor
    // look-ups nor route tests. Forgotten whenever a binding is added or cleared.
    struct RecordStep {
        qsizetype binding = 0;
        qsizetype position = -1;
    };
    struct RecordPlan {
        bool valid = false;
        qsizetype bindings = 0;
        // The source texts the routes were tested with, kept like the record keys; isCan keeps
        // the points of key bindings out.
        QString linkId;
        QString endpoint;
        QString deviceIdentity;
        bool isCan = false;
        QList<RecordStep> steps;
        // Counts the plans made, never reset: a walk tells that a nested record made another.
        quint64 made = 0;
        // Whether the plan was made for this source and as many bindings.
        bool fits(const DataSource &source, qsizetype bindingCount) const;
    };
    RecordPlan m_recordPlan;
    // Makes m_recordPlan for the hashed record and its source.
    void makeRecordPlan(const Message &message, const DataSource &source, const RecordKeyHashes &keys,
                        RouteVerdicts &routes);
    LastRecordKeys m_lastRecordKeys;
    // The reached bindings for the hashed record's keys, made anew when they differ from the last.
    const QList<qsizetype> &reachedBindings(const RecordKeyHashes &keys);
    // The distinct routes of the bindings, so that a record tests each once.
    QList<DataRoute> m_dispatchRoutes;
    // Counts what may move the entries of m_routedSamples (insertions, detaching look-ups, clears);
    // the entries kept by the bindings' dispatch are found again after one.
    quint64 m_routedGeneration = 0;
    // The routed sample of a widget binding's widget, kept by the dispatch while nothing moved it.
    RoutedSample &dispatchRoutedSample(const BindingDispatch &dispatch, const QString &widgetId);
    // The raw-byte ("HEX") bindings, so that a unit without them walks no bindings for its bytes.
    QList<qsizetype> m_hexBindings;
    static BindingDispatch bindingDispatch(const BindingEntry &entry);
    QList<QPair<const QObject *, QList<ModbusNeed>>> m_modbusCurveNeeds;
    // The Modbus need of every binding that has one, made once when the binding is added, with its
    // widget as the registry last gave it: the poller asks for the needs at every cycle, and a
    // registry look-up per binding would cost more than the rest of the walk.
    struct BindingModbusNeed {
        qsizetype index = 0;
        ModbusNeed need;
        QPointer<HmiWidget> widget;
    };
    mutable QList<BindingModbusNeed> m_bindingModbusNeeds;
    // Counts registrations; the widgets above are looked up again after one.
    quint64 m_registryGeneration = 0;
    mutable quint64 m_bindingNeedsGeneration = 0;
    // How many of m_bindingModbusNeeds hold the widget of the current registry generation.
    mutable qsizetype m_bindingNeedsResolved = 0;
    // The last answer of modbusNeeds, handed out again (shared) while nothing it was made from has
    // changed: the poller asks at every read and compares with its plan, which costs nothing for
    // the same list. Valid for the registry generation and curve owner ids it was made with; an
    // owner's id changes only with a registration or with its id property, which the context
    // watches, so the ids are not read again at every call.
    mutable QList<ModbusNeed> m_modbusNeedsCache;
    mutable QStringList m_modbusNeedsOwnerIds;
    mutable quint64 m_modbusNeedsRegistry = 0;
    mutable bool m_modbusNeedsCached = false;
    bool m_active = false;
    // The receive time of the unit being dispatched (steady clock, ms), read once for all of its
    // widget samples; -1 outside a unit.
    qint64 m_unitClockMs = -1;
    // The last source stamped, kept sharing its texts, and its stamp: a stream's records come
    // from one source, which then keeps one stamp from one record to the next.
    DataSource m_stampedSource;
    quint64 m_sourceStamp = 0;
    // The stamp of source, a new one when it is not the last source stamped in the very texts.
    quint64 sourceStamp(const DataSource &source);
    // Keeps source as the last source stamped, under a new stamp.
    void stampSource(const DataSource &source);
    // The source of the record being walked with its stamp: its pushes tell the held sources of
    // the consumers by the stamp. Null outside a walk.
    struct StampedSource {
        const DataSource *source = nullptr;
        quint64 stamp = 0;
    };
    StampedSource m_recordSource;
    QJsonObject m_bitProfiles;
    QJsonObject m_frameTemplates;
    QElapsedTimer m_runClock;

    // Made by configureData so that every addBinding of a build resolves without walking the tree.
    std::unique_ptr<RouteResolver> m_resolver;
    // The last send route the resolver completed: a widget sends to the same route again and again,
    // and the configured cards it reads do not change until the resolver is made anew.
    struct LastSendRoute {
        RouteFilter filter;
        DataRoute target;
        DataRoute route;
        // route == target, asked once.
        bool ownRoute = false;
    };
    mutable std::optional<LastSendRoute> m_lastSendRoute;
    // The hub's targets of the last command (sendTargets only): while the connections stay as they
    // are, the next send shares this list instead of building its own, and a direct send reads it
    // in place. While such a send runs (m_keptTargetsReaders), nothing replaces or clears it.
    mutable CommandTargets m_lastTargets;
    int m_keptTargetsReaders = 0;
    QString m_alarmHistoryPath;
    Bell m_bell;
};

} // namespace tmsl
