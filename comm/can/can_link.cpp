/*
 * Opens one CAN driver for a channel, passes its failures on as link signals and guards the
 * sending of transport wire frames. A direct open is connected when openChannel() reaches
 * opened(); an asynchronous one goes through a CanSession, keeps m_opening set until
 * onSessionOpened(), and closes with m_closing set until onSessionClosed(). A new open is refused
 * while either flag is set. Slots may delete or reopen the link, so code that goes on after an
 * emission checks a QPointer and, in opened(), also the generation that dropTable() raises.
 */
#include "comm/can/can_link.h"

#include "comm/can/can_session.h"
#include "comm/can/isotp_transport.h"
#include "comm/can/j1939_transport.h"
#include "comm/can/zlg_timing.h"
#include "core/can/can_timing.h"
#include "core/can/dbc.h"
#include "core/can/j1939.h"
#include "core/can/zlg_tables.h"
#include "core/text/error_text.h"
#include "core/text/translation.h"

#include <QMetaType>
#include <QTimer>

#include <utility>

namespace tmsl {

namespace {

// Above this the J1939 packet gap would hold a transfer longer than its peer's time-outs.
constexpr quint32 kCanLinkMaxPacketGapMs = 200;
constexpr qint32 kCanLinkMaxInitialStateAgeMs = 60000;
// The PCAN controller clocks of custom timing texts.
constexpr quint32 kCanLinkPcanFdClock = 80000000;
constexpr quint32 kCanLinkPcanClassicClock = 8000000;
constexpr quint32 kCanLinkSja1000Clock = 8000000;

quint32 canLinkTimingRate(quint32 clock, const CanTiming &timing)
{
    // A prescaler of 0 gives a rate of 0 instead of a division by zero. With an 80 MHz clock,
    // prescaler 2 and segments 63 and 16, one bit takes 2 times (63 + 16 + 1) = 160 clocks, so the
    // rate is 500000. The product is formed in 64 bits to keep large fields from overflowing.
    if (timing.brp < 1)
        return 0;
    const qint64 quanta = qint64(timing.brp) * (qint64(timing.tseg1) + timing.tseg2 + 1);
    return quanta > 0 ? quint32(clock / quanta) : 0;
}

} // namespace

CanLink::CanLink(QObject *parent, const QString &channelId)
    : Link(parent)
    , m_channelId(channelId)
{
    // Transport wire frames go straight to the driver, past the link's own send queues.
    const auto send = [this](const CanFrame &frame, QString *error) { return sendWireFrame(frame, error); };
    // The signal set is read at each call, not captured, so identifiers follow the set installed
    // by the latest open. Before the first one, J1939::makeId() builds them.
    const auto identifier = [this](quint8 priority, quint32 pgn, quint8 destination, quint8 source) {
        return m_signalSet ? m_signalSet->resolveJ1939Id(priority, pgn, destination, source)
                           : J1939::makeId(priority, pgn, destination, source);
    };
    m_j1939 = new J1939Transport(send, identifier, &Can::monotonicMs, this);
    m_isoTp = new IsoTpTransport(send, &Can::monotonicMs, this);
    connect(m_j1939, &J1939Transport::transmitFinished, this, &CanLink::onTransportFinished);
    connect(m_j1939, &J1939Transport::responseFailed, this, &CanLink::onSendFailed);
    connect(m_isoTp, &IsoTpTransport::transmitFinished, this, &CanLink::onTransportFinished);
    connect(m_isoTp, &IsoTpTransport::responseFailed, this, &CanLink::onSendFailed);

    qRegisterMetaType<CanFrame>();
    qRegisterMetaType<QList<CanFrame>>();
    qRegisterMetaType<CanBusState>();
}

CanLink::~CanLink()
{
    // Disconnecting comes first so that signals raised by close() cannot reach a link under
    // destruction.
    if (m_driver) {
        disconnect(m_driver, nullptr, this, nullptr);
        m_driver->close();
    }
    dropTable();
}

QString CanLink::description() const
{
    return m_driver ? m_driver->description() : translated("CAN 未连接");
}

bool CanLink::isConnected() const
{
    return m_driver && !m_opening && !m_closing && m_driver->isOpen();
}

QStringList CanLink::sendEndpoints() const
{
    return {m_channelId};
}

bool CanLink::hasPendingWrite(const QString &endpoint) const
{
    Q_UNUSED(endpoint);
    for (const Entry &entry : m_entries) {
        // A queued frame counts as pending whatever its origin, but one in flight counts only when
        // inFlightCycle is 0.
        if (!entry.queue.isEmpty())
            return true;
        if (entry.inFlightSubmission != 0 && entry.inFlightCycle == 0)
            return true;
    }
    return false;
}

qint64 CanLink::writeBytes(const QByteArray &bytes)
{
    Q_UNUSED(bytes);
    return -2;
}

std::unique_ptr<CanBackend> CanLink::createBackend(const QString &adapter, QString *error)
{
    return CanBackend::create(adapter, error);
}

bool CanLink::open(const CanSettings &settings, const QString &dbcPath, const QString &signalLines,
                   const QString &filterText, QString *error)
{
    // A slot may delete the link while openChannel() emits, so the reason is kept in a local and
    // the link is not touched again before the guard is checked.
    QPointer<CanLink> guard(this);
    QString problem;
    if (openChannel(settings, dbcPath, signalLines, filterText, &problem, OpenMode::Direct))
        return true;
    if (error)
        *error = problem;
    if (guard)
        Q_EMIT errorOccurred(problem, QString());
    return false;
}

bool CanLink::openAsync(const CanSettings &settings, const QString &dbcPath, const QString &signalLines,
                        const QString &filterText, QString *error)
{
    QPointer<CanLink> guard(this);
    QString problem;
    if (openChannel(settings, dbcPath, signalLines, filterText, &problem, OpenMode::Asynchronous))
        return true;
    if (error)
        *error = problem;
    if (guard)
        Q_EMIT errorOccurred(problem, QString());
    return false;
}

bool CanLink::openChannel(const CanSettings &settings, const QString &dbcPath, const QString &signalLines,
                          const QString &filterText, QString *error, OpenMode mode)
{
    if (m_opening || m_closing)
        return fail(error, translated("CAN 连接操作正在进行中"));
    QPointer<CanLink> guard(this);
    // For a session this may only start the closing; m_closing is then still set below and the
    // open is refused until onSessionClosed() has run.
    close();
    if (!guard)
        return false;
    if (m_closing)
        return fail(error, translated("请等待 CAN 通道断开后再连接"));

    // Everything the settings name is checked and built before anything is installed, so a
    // refusal leaves the link closed with its former state.
    QString problem;
    if (settings.transport != CanTransportMode::IsoTp && !settings.localAddress.trimmed().isEmpty()
        && !J1939::parseNodeAddress(settings.localAddress, &problem))
        return fail(error, problem);
    // Read unsigned, so a negative gap from a project file is refused too.
    if (settings.tpIntervalMs && quint32(*settings.tpIntervalMs) > kCanLinkMaxPacketGapMs)
        return fail(error, translated("多帧包间隔须为 0–200 ms"));
    if (!m_isoTp->configure(settings, &problem))
        return fail(error, problem);
    CanDatabasePtr database;
    if (!dbcPath.isEmpty()) {
        database = Dbc::loadShared(dbcPath, &problem);
        if (!database)
            return fail(error, problem);
    }
    std::optional<CanSignalSet> signalSet = CanSignalSet::build(database, signalLines, &problem);
    if (!signalSet)
        return fail(error, problem);
    std::optional<CanFilter> filter = CanFilter::parse(filterText, &problem);
    if (!filter)
        return fail(error, problem);
    std::optional<CanInitialState> initialState = CanInitialState::build(*signalSet, settings.initialState, &problem);
    if (!initialState)
        return fail(error, problem);
    if (!initialState->acceptsFilter(*filter, &problem))
        return fail(error, problem);
    if (settings.initialStateMaxAgeMs < 1 || settings.initialStateMaxAgeMs > kCanLinkMaxInitialStateAgeMs)
        return fail(error, translated("发送初值反馈最大间隔须为 1–60000 ms"));

    std::unique_ptr<CanBackend> driver;
    if (mode == OpenMode::Asynchronous)
        driver = std::make_unique<CanSession>();
    else
        driver = createBackend(settings.adapter, &problem);
    if (!driver)
        return fail(error, problem);

    // Connected before open() so that nothing the driver emits from its start on is missed. Until
    // release() below the unique_ptr is the owner, so a failed open destroys the driver together
    // with these connections.
    connect(driver.get(), &CanBackend::framesReceived, this, &CanLink::onReceived);
    connect(driver.get(), &CanBackend::framesSent, this, &CanLink::onSent);
    connect(driver.get(), &CanBackend::busStateChanged, this, &CanLink::onBusState);
    connect(driver.get(), &CanBackend::frameSendFailed, this, &CanLink::onFrameSendFailed);
    connect(driver.get(), &CanBackend::sendFailed, this, &CanLink::onSendFailed);
    connect(driver.get(), &CanBackend::failed, this, &CanLink::onDriverFailed);
    if (auto *session = qobject_cast<CanSession *>(driver.get())) {
        connect(session, &CanSession::opened, this, &CanLink::onSessionOpened);
        connect(session, &CanSession::closed, this, &CanLink::onSessionClosed);
    }
    if (!driver->open(settings, &problem))
        return fail(error, problem);

    driver->setParent(this);
    m_driver = driver.release();
    m_initialState = std::move(*initialState);
    m_filter = std::move(*filter);
    m_signalSet = std::make_shared<const CanSignalSet>(std::move(*signalSet));
    m_settings = settings;
    m_j1939->configure(settings);

    setLoadRates(settings);
    m_lastLoad.reset();
    m_busSeconds = 0;
    m_loadWindow.invalidate();
    m_lastBusState = int(CanBusState::Normal);
    receivedFrames = 0;
    sentFrames = 0;
    m_lastFailureText.clear();
    m_lastFailureMs = 0;

    // Returning true here means only that the start was accepted: the load clock and
    // connectedChanged(true) wait for onSessionOpened().
    if (mode == OpenMode::Asynchronous) {
        m_opening = true;
        Q_EMIT lifecycleChanged();
        return true;
    }
    opened();
    return true;
}

void CanLink::setLoadRates(const CanSettings &settings)
{
    // Serial-line adapters set their rate too, but the estimate is kept to adapters whose
    // controller timing the program knows.
    const CanAdapter::Caps caps = CanAdapter::caps(settings.adapter, settings.zlgModel);
    double nominal = caps.setsBitrate && settings.adapter != CanAdapter::Slcan ? double(settings.bitrate) : 0.0;
    double data = settings.dataBitrate;
    const QString custom = settings.customTiming.trimmed();
    if (!custom.isEmpty()) {
        // A custom text overrules the card's nominal rate, so the rate is 0 unless the text can be
        // worked out below. The data rate keeps the card's value unless a PCAN text has its own
        // data group.
        nominal = 0;
        if (settings.adapter == CanAdapter::Pcan) {
            if (const auto timing = CanBitTiming::parseCustom(custom)) {
                nominal = canLinkTimingRate(settings.fd ? kCanLinkPcanFdClock : kCanLinkPcanClassicClock,
                                            timing->nominal);
                if (timing->data)
                    data = canLinkTimingRate(kCanLinkPcanFdClock, *timing->data);
            }
        } else if (settings.adapter == CanAdapter::Zlg) {
            if (const zlg::Model *model = zlg::findModel(settings.zlgModel)) {
                const auto timing = zlg::channelTiming(*model, settings);
                if (timing && timing->registerPair) {
                    const quint32 btr0 = *timing->registerPair >> 8;
                    const quint32 btr1 = *timing->registerPair & 0xFF;
                    // A register pair of 0x001C splits into 0x00 and 0x1C: 8000000 / 1 / (12 + 1 +
                    // 3) gives 500000. The stored fields are one less than the real ones, hence
                    // the 1 added to the prescaler and the 3 for the sync quantum and both
                    // segments.
                    nominal = kCanLinkSja1000Clock / ((btr0 & 0x3F) + 1)
                        / ((btr1 & 0x0F) + ((btr1 >> 4) & 0x07) + 3);
                }
            }
        }
    }
    m_loadNominalRate = nominal;
    m_loadDataRate = data;
}

void CanLink::opened()
{
    m_loadWindow.start();
    QPointer<CanLink> guard(this);
    // A slot may close and reopen the link during an emission. The generation then differs, and
    // the rest of this sequence must not be reported for the new connection.
    const quint64 generation = m_generation;
    Q_EMIT lifecycleChanged();
    if (!guard || m_generation != generation)
        return;
    Q_EMIT connectedChanged(true);
    const QStringList warnings = m_signalSet ? m_signalSet->warnings() : QStringList();
    for (const QString &warning : warnings) {
        if (!guard || m_generation != generation)
            return;
        Q_EMIT warningMessage(warning, QString());
    }
}

void CanLink::onSessionOpened(bool success, const QString &error)
{
    // Cleared before opened() emits, since isConnected() stays false while m_opening is set.
    m_opening = false;
    if (success) {
        opened();
        return;
    }
    QPointer<CanLink> guard(this);
    close();
    if (guard)
        Q_EMIT errorOccurred(error, QString());
}

void CanLink::onDriverFailed(const QString &error)
{
    QPointer<CanLink> guard(this);
    // Closing comes before the report, so a slot of errorOccurred() already finds the link
    // disconnected.
    close();
    if (guard)
        Q_EMIT errorOccurred(error, QString());
}

void CanLink::close()
{
    dropTable();
    if (!m_driver)
        return;
    auto *session = qobject_cast<CanSession *>(m_driver.data());
    if (!session) {
        CanBackend *driver = m_driver.data();
        // The pointer is cleared before anything is called or emitted, so a nested close() returns
        // early and isConnected() is already false.
        m_driver = nullptr;
        disconnect(driver, nullptr, this, nullptr);
        driver->close();
        // Deleted later because close() can run inside a signal of this very driver, as it does
        // from onDriverFailed().
        driver->deleteLater();
        Q_EMIT connectedChanged(false);
        return;
    }
    if (m_closing)
        return;
    // Taken before m_closing is set, which would make isConnected() false. A session closed while
    // still opening therefore emits lifecycleChanged() but not connectedChanged(false).
    const bool wasConnected = isConnected();
    m_opening = false;
    m_closing = true;
    QPointer<CanLink> guard(this);
    session->close();
    if (!guard)
        return;
    if (wasConnected)
        Q_EMIT connectedChanged(false);
    if (guard)
        Q_EMIT lifecycleChanged();
}

void CanLink::onSessionClosed()
{
    if (CanBackend *driver = m_driver.data()) {
        m_driver = nullptr;
        disconnect(driver, nullptr, this, nullptr);
        driver->deleteLater();
    }
    // Both flags fall before the signal, so a slot may open the channel again at once.
    m_opening = false;
    m_closing = false;
    Q_EMIT lifecycleChanged();
}

// Ends the transfers, queues and feedback of one connection. Raising the generation tells an
// opened() that is still emitting that its connection is over.
void CanLink::dropTable()
{
    ++m_generation;
    m_j1939->reset();
    m_isoTp->reset();
    for (Entry &entry : m_entries) {
        if (entry.cycleTimer) {
            // Stopped at once, as deleteLater() leaves the timer alive until the event loop runs
            // and it could fire for an entry already gone.
            entry.cycleTimer->stop();
            entry.cycleTimer->deleteLater();
        }
    }
    m_entries.clear();
    m_queuedTotal = 0;
    // The rules stay, but feedback from before the close must not fill payloads after it.
    m_initialState.clearReceived();
}

bool CanLink::sendWireFrame(const CanFrame &frame, QString *error)
{
    if (!checkSendAvailable(error))
        return false;
    return m_driver->send(frame, error);
}

bool CanLink::checkSendAvailable(QString *error) const
{
    // isConnected() comes first because it proves m_driver non-null for the second test. The
    // shared flag covers the time in which the driver still counts as open though closing has
    // begun.
    if (!isConnected() || m_driver->transmitState()->closing)
        return fail(error, translated("CAN 未连接"));
    // Two records are asked: m_lastBusState is the link's own, while the shared flag is set by the
    // driver and can turn before its signal is delivered.
    if (m_lastBusState == int(CanBusState::BusOff) || m_driver->transmitState()->busOff)
        return fail(error, CanBackend::busOffSendError());
    return true;
}

} // namespace tmsl
