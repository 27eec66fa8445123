#pragma once

#include "comm/can/can_link.h"
#include "comm/link.h"
#include "core/can/can_frame.h"
#include "core/encoder/command_encoder.h"
#include "core/protocol/data_route.h"
#include "core/protocol/data_source.h"
#include "core/protocol/message.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

namespace tmsl {

class ModbusSlave;
class VirtualSerialPair;

// One resolved destination of a command: an endpoint of a link, stamped with the link's send
// session for it at resolution time. A plain value; it never keeps the link alive.
struct SendTarget {
    QPointer<Link> link;
    // Empty for the link's default peer.
    QString endpoint;
    // Never 0 for a resolved target.
    quint64 session = 0;

    // "<card id> · <endpoint>", or the link's description in place of an empty endpoint. Ask it
    // only of a target whose link exists.
    QString label() const;
    // The link exists and still gives this session for the endpoint. A target that is not current
    // must never be sent to: its connection has been re-established or closed since.
    bool isCurrent() const;
};

// The one hub of a running project. Connection cards register the links they own under their
// card ids; the hub re-emits their traffic and events with the source each came from, answers
// which links a route reaches, and routes commands to sorted send targets.
//
// The hub holds weak references only: it never closes, removes or deletes a link by itself, and a
// link deleted without removeLink drops out when its destruction is announced. Everything runs on
// the GUI thread with direct connections, so a link's signal reaches the hub's listeners before
// the link's emit returns.
class CommHub : public QObject {
    Q_OBJECT
public:
    // Default parser "line" with {}, no links and no token; the virtual serial pair is a child.
    explicit CommHub(QObject *parent = nullptr);
    // Emits nothing and touches no link; the virtual serial pair goes with the hub, so serial links
    // on its sides then report not connected.
    ~CommHub() override;

    // Takes the project object of a new run: forgets the MQTT session token, then reads "parser" as
    // text (default "line") and "parserConfig" as an object (anything else gives {}).
    void configure(const QJsonObject &project);
    // The run's MQTT session token: the first 16 of the 32 lower-case hex digits of a random UUID,
    // made on first use and kept until the next configure.
    QString mqttTopicSession();

    // Registers the link under the card id (an empty id leaves the link's own). A link already
    // registered is left exactly as it is, id included.
    void addLink(Link *link, const QString &id);
    // Unregisters the link, without closing or deleting it; emits connectionStateChanged and
    // linksChanged even when it was not registered. A null link does nothing.
    void removeLink(Link *link);
    // Closes every registered link that still exists; they stay registered.
    void disconnectAll();

    bool isConnected() const;
    // The registered, living, connected links whose id matches the route's link id (empty and
    // "@all" match every link), in registration order. The route's endpoint plays no part.
    QList<Link *> connectedLinks(const DataRoute &route) const;
    // The same links written into links, which is emptied first and keeps its block: a caller
    // that asks at every read need not allocate a list each time.
    void connectedLinks(const DataRoute &route, QList<Link *> &links) const;
    // Those of connectedLinks of every link that parse Modbus (Link::parsesModbus), written into
    // links as above: the poller asks at every cycle, and the mode is a flag where the connection
    // asks the transport.
    void connectedModbusMasters(QList<Link *> &links) const;
    // Whether the link is among connectedLinks of every link, asked without building the list;
    // false for null.
    bool isConnectedLink(const Link *link) const;
    // Those of connectedLinks that are CAN links and, when the route names an endpoint, can send to
    // it.
    QList<CanLink *> connectedCanLinks(const DataRoute &route) const;
    // The first registered link with the source's link id that owns the source's stream; null when
    // none does.
    Link *sourceLink(const DataSource &source) const;
    // The bytes as text in the source's encoding.
    static QString decodeRaw(const QByteArray &bytes, const DataSource &source);

    VirtualSerialPair *virtualSerialPair() const { return m_virtualSerialPair; }
    const QString &inheritedParser() const { return m_parserName; }
    const QJsonObject &inheritedParserConfig() const { return m_parserConfig; }

    // The targets of the command: the endpoints of the connected links on its route that have a
    // send session, sorted by session, then by endpoint (UTF-16 code units). Kind 0 has none; CAN
    // links take only kinds 3 and 4, the others only 1 and 2; a link playing a Modbus slave takes
    // no Modbus request even when the route names it.
    QList<SendTarget> sendTargets(const EncodedCommand &command) const;
    // The same list as sendTargets(command). When it equals previous, previous itself comes back,
    // shared: a repeated send to unchanged connections allocates nothing.
    QList<SendTarget> sendTargets(const EncodedCommand &command, const QList<SendTarget> &previous) const;
    // Whether previous is not empty and equals sendTargets(command); neither list is built or copied.
    bool sendTargetsStill(const EncodedCommand &command, const QList<SendTarget> &previous) const;
    // How a caller of send came by its targets. A list that sendTargets gave with nothing run since
    // is current as a whole, so its whole-list check is skipped; each target after the first is
    // still checked before its own send. A caller that cannot tell passes Kept.
    enum class TargetList { Kept, JustFound };
    // Sends the command to exactly these targets and returns how many were served. A target that
    // is no longer current refuses the send ("发送目标已变化，请重新下发" in error): before
    // anything is sent when found up front, or with the count so far when an earlier send changed
    // a later target's connection. Sent frames are appended to sentFrames. error is written only
    // for the failures named here and for CAN refusals; otherwise it is left as it was. Modbus
    // outcomes arrive later as linkError or linkInfo.
    // Kinds 3 and 4 (CAN) are prepared on every target first and committed only when all were
    // prepared ("%1 · %2": label and reason, and linkError with the reason); a commit failure on one
    // target leaves the others committed. Their sent frames are Can::frameLine text.
    int send(const EncodedCommand &command, const QList<SendTarget> &targets, QList<QByteArray> *sentFrames = nullptr,
             QString *error = nullptr, TargetList list = TargetList::Kept);
    // Route entries: build the command of one kind around the route, resolve and send.
    int send(const QByteArray &bytes, QList<QByteArray> *sentFrames, const DataRoute &route);
    int sendModbus(const ModbusRequest &request, QList<QByteArray> *sentFrames, const DataRoute &route);
    int sendCan(const CanCommand &command, QList<QByteArray> *sentFrames, QString *error, const DataRoute &route);
    int sendCanFrame(const CanFrame &frame, QString *error, const DataRoute &route);

    // Registers a simulated slave under its card id (called once per slave) with a source of its
    // own: a new stream number, fromModbusSlave set, no endpoint. Relays its changes as received
    // records and its log lines as slaveLog; the slave leaves the registry when it is destroyed
    // (streamClosed with its old source and a null link, then slavesChanged). The hub never deletes
    // a slave. Emits slavesChanged.
    void addModbusSlave(ModbusSlave *slave, const QString &id);
    // The living registered slaves whose source the route accepts, in registration order. A slave
    // has no endpoint, so a route that names one selects none.
    QList<ModbusSlave *> modbusSlaves(const DataRoute &route) const;
    // Whether modbusSlaves of the empty route would list any, without listing them.
    bool servesModbusSlaves() const;
    // Emits unitReceived (empty bytes), then messageReceived with the slave's source, or with the
    // default source when the slave is not registered.
    void deliverSlaveData(const Message &message, ModbusSlave *slave);
    // Presents the current table contents of every slave: its store's start messages for its own
    // address, slave by slave in registration order, through deliverSlaveData.
    void deliverSlaveStart();
    // The source made when the slave registered; the default source for any other pointer.
    DataSource slaveSource(const ModbusSlave *slave) const;

Q_SIGNALS:
    void messageReceived(const tmsl::Message &message, const tmsl::DataSource &source = tmsl::DataSource());
    void rawReceived(const QByteArray &bytes, const tmsl::DataSource &source = tmsl::DataSource());
    void unitReceived(const QByteArray &bytes, const tmsl::Message &message,
                      const tmsl::DataSource &source = tmsl::DataSource());
    // The records of one unit of a registered link at once, emitted in place of their
    // messageReceived and unitReceived only while its one listener is the only listener of
    // unitReceived and messageReceived has none. Its listener therefore takes the records from
    // unitReceived as well (there come the records of a slave and those handed on one by one);
    // direct connections only.
    void recordsReceived(tmsl::RecordBatch &records, const tmsl::DataSource &source);
    // Every received CAN frame with its decoded signals.
    void canFrames(tmsl::CanLink *link, const QList<tmsl::CanFrame> &frames, bool sent,
                   const tmsl::DataSource &source = tmsl::DataSource());
    void canFrameDecoded(const tmsl::CanFrame &frame, const tmsl::Message &message, const tmsl::DataSource &source);
    void canLinkConnected(tmsl::CanLink *link);
    void canPeriodicResult(quint64 task, tmsl::SendStatus status, const QString &error);
    void canLegacyCyclesChanged();
    void wireReceived(const QByteArray &bytes, const tmsl::DataSource &source);
    void frameRejected(const tmsl::FrameNotice &notice, const tmsl::DataSource &source);
    void bytesSent(const QByteArray &bytes, const tmsl::DataSource &source = tmsl::DataSource());
    void streamClosed(const tmsl::DataSource &source, tmsl::Link *link = nullptr);
    void linkConnected(const QString &description, const tmsl::DataSource &source = tmsl::DataSource());
    void linkDisconnected(const QString &description, const tmsl::DataSource &source = tmsl::DataSource());
    void linkError(const QString &message, const tmsl::DataSource &source = tmsl::DataSource());
    void linkWarning(const QString &message, const tmsl::DataSource &source = tmsl::DataSource());
    void linkInfo(const QString &message, const tmsl::DataSource &source = tmsl::DataSource());
    void slaveLog(const QString &text, const QString &level, const tmsl::DataSource &source = tmsl::DataSource());
    void slavesChanged();
    void connectionStateChanged(bool anyConnected);
    void linksChanged();

protected:
    void connectNotify(const QMetaMethod &signal) override;
    void disconnectNotify(const QMetaMethod &signal) override;

private:
    void connectLink(Link *link);
    // Hands a link's batch on: whole while the hub's listeners allow it, else record by record.
    void relayRecords(Link *link, RecordBatch &records, const DataSource &source);
    bool recordsGoInBatches() const;
    void countRecordListeners();
    void onConnectedChanged(Link *link, bool connected);
    void onLinkDestroyed();
    // connectionStateChanged with the state of now, worked out only for a listener.
    void announceConnectionState();
    // The source a record is re-emitted with: its own when it names a stream, else the link's
    // default-stream source.
    static DataSource streamSource(Link *link, const DataSource &source);
    QByteArray sendModbusTo(const ModbusRequest &request, const SendTarget &target);
    int sendCanTo(const EncodedCommand &command, const QList<SendTarget> &targets, QList<QByteArray> *sentFrames,
                  QString *error);
    void onSlaveDestroyed(const QObject *slave);
    // Forwards every registered slave's log lines as slaveLog while slaveLog has listeners: a slave
    // that nobody hears writes no lines.
    void relaySlaveLogs(bool relay);
    // Tells every link whether anyone listens to the hub's bytesSent.
    void tellLinksSentIsHeard();
    // The same for the hub's rawReceived.
    void tellLinksRawIsHeard();
    void relaySlaveLog(ModbusSlave *slave);
    // Calls visit(link, endpoint, session) for every target of the command, in link order; a visit
    // that returns false ends the walk, and so does the result.
    template <typename Visit>
    bool forEachSendTarget(const EncodedCommand &command, Visit &&visit) const;

    QList<QPointer<Link>> m_links;
    // The simulated slaves of the run and the source made for each when it registered.
    QList<QPointer<ModbusSlave>> m_slaves;
    QHash<const QObject *, DataSource> m_slaveSources;
    QString m_parserName;
    QJsonObject m_parserConfig;
    VirtualSerialPair *m_virtualSerialPair = nullptr;
    QString m_mqttTopicSession;
    RecordListeners m_recordListeners;
    int m_slaveLogListeners = 0;
    // Never fewer than the listeners of bytesSent.
    int m_bytesSentListeners = 0;
    // The listeners of rawReceived, never fewer than there are.
    int m_rawReceivedListeners = 0;
    bool m_relayingSlaveLogs = false;
    QHash<const QObject *, QMetaObject::Connection> m_slaveLogRelays;
};

} // namespace tmsl
