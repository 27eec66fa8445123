#include "comm/link.h"

#include "comm/modbus/modbus_master.h"
#include "comm/modbus/modbus_request_framers.h"
#include "comm/modbus/modbus_slave.h"
#include "core/protocol/line_parser.h"
#include "core/protocol/modbus_parser.h"
#include "core/protocol/protocol_parser.h"
#include "core/text/same_text.h"
#include "core/text/text_codec.h"

#include <QDeadlineTimer>
#include <QMetaMethod>
#include <QTimer>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <optional>
#include <span>

namespace tmsl {

namespace {

const QString kLineMode = QStringLiteral("line");
const QString kModbusRtuMode = QStringLiteral("modbus");
const QString kModbusTcpMode = QStringLiteral("modbus_tcp");

// A line stream's read larger than this is decoded a piece at a time, each piece ending with a line.
// A socket read after a busy moment may hold a megabyte: decoded whole it became one list of
// thousands of records, grown and copied on the way and out of the caches before it was published.
constexpr qsizetype kLinePiece = 4096;

// A record's bytes share the block they were read into rather than being copied out of it. A
// listener that keeps them keeps the block, so only small blocks are shared; a raw block, which
// owns nothing, is always copied.
constexpr qsizetype kSharedBlock = 64 * 1024;

QByteArray sharedSlice(const QByteArray &block, qsizetype at, qsizetype size)
{
    QByteArray part = block;
    QByteArray::DataPointer &data = part.data_ptr();
    if (size <= 0 || !data.d_ptr() || block.size() > kSharedBlock)
        return block.mid(at, size);
    data.ptr += at;
    data.size = size;
    return part;
}

QString encodingOf(const QString &mode, const QJsonObject &config)
{
    if (mode != kLineMode)
        return QStringLiteral("utf-8");
    const QJsonValue encoding = config.value(QLatin1String("encoding"));
    return encoding.isString() ? encoding.toString().toLower() : QStringLiteral("utf-8");
}

// The text settings of a mode and configuration, kept for the last one asked: a card configures
// each link it makes with the very same object, which compares equal at once.
struct LineTexts {
    QString mode;
    QJsonObject config;
    QString encoding;
    QByteArray terminator;
};

const LineTexts &lineTexts(const QString &mode, const QJsonObject &config)
{
    thread_local std::optional<LineTexts> last;
    if (!last || last->mode != mode || !(last->config == config))
        last = LineTexts{mode, config, encodingOf(mode, config),
                         mode == kLineMode ? lineTerminator(config) : QByteArray()};
    return *last;
}

} // namespace

Link::Link(QObject *parent, MasterCreation masterCreation) : QObject(parent), m_masterCreation(masterCreation)
{
    // Shared by every new link: made once rather than for each of a card's connects. The default
    // parser itself is made when first needed: a card chooses its own before the link ever reads.
    static const QJsonObject defaultConfig{{QStringLiteral("separator"), QStringLiteral(",")}};
    static const QString defaultEncoding = encodingOf(kLineMode, defaultConfig);
    static const QByteArray defaultTerminator = lineTerminator(defaultConfig);
    m_parserName = kLineMode;
    m_parserConfig = defaultConfig;
    m_sharedRequests = std::make_shared<ModbusRequests>();
    m_textEncoding = defaultEncoding;
    m_packetTerminator = defaultTerminator;
    m_session = nextDataStream();
    qRegisterMetaType<DataSource>();
    qRegisterMetaType<Message>();
    qRegisterMetaType<FrameNotice>();
    // Connected before the default master exists, so the link's own reaction runs first.
    connect(this, &Link::connectedChanged, this, &Link::onConnectedChanged);
    if (m_masterCreation == MasterCreation::WithLink)
        m_defaultMaster = new ModbusMaster(this, QString());
}

Link::~Link() = default;

bool Link::canSend() const
{
    return isConnected();
}

bool Link::isCan() const
{
    return false;
}

QStringList Link::sendEndpoints() const
{
    return {QString()};
}

bool Link::canSendTo(const QString &endpoint) const
{
    if (!isConnected() || !canSend())
        return false;
    return endpoint.isEmpty() || sendEndpoints().contains(endpoint);
}

quint64 Link::sendSession(const QString &endpoint) const
{
    return canSendTo(endpoint) ? m_session : 0;
}

bool Link::hasPendingWrite(const QString &) const
{
    return false;
}

bool Link::addressedModbusReplies() const
{
    return true;
}

bool Link::hasPeerStreams() const
{
    return false;
}

QString Link::deviceIdentity() const
{
    return {};
}

qint64 Link::writeTo(const QByteArray &bytes, const QString &endpoint)
{
    if (endpoint.isEmpty() || endpoint == defaultEndpoint())
        return writeBytes(bytes);
    Q_EMIT errorOccurred(tr("此连接没有可指定的子通道"), endpoint);
    return -2;
}

QString Link::defaultEndpoint() const
{
    return {};
}

void Link::annotateMessage(Message &, const DataSource &) const {}

qint64 Link::writeReply(Parser *, const QByteArray &bytes)
{
    return writeBytes(bytes);
}

void Link::setId(const QString &id)
{
    if (!id.isEmpty())
        m_id = id;
}

// ---- Parsers and streams ----

std::unique_ptr<Parser> Link::makeParser(const QString &name, const QJsonObject &config, QString *error,
                                         std::shared_ptr<ModbusRequests> requests) const
{
    if (std::unique_ptr<Parser> framer = makeRequestFramer(name))
        return framer;
    return createParser(name, config, error, std::move(requests));
}

bool Link::setParser(const QString &name, const QJsonObject &config, QString *error)
{
    std::unique_ptr<Parser> parser = makeParser(name, config, error, m_sharedRequests);
    if (!parser)
        return false;
    m_parserName = name;
    m_modbusMode = isModbusParser(name);
    m_slaveMode = name == kModbusRtuMode || name == kModbusTcpMode;
    m_parserConfig = config;
    const LineTexts &texts = lineTexts(name, config);
    m_textEncoding = texts.encoding;
    m_packetTerminator = texts.terminator;
    const QPointer<Link> alive(this);
    // A default parser never made has no stream, timer or reply to drop.
    if (m_defaultParser)
        dropStream(m_defaultParser.get());
    if (!alive)
        return true;
    m_defaultParser = std::move(parser);
    // Made before the owner hands the link to its listeners, the master reacts before them as it
    // would have when made with the link.
    if (m_modbusMode && m_masterCreation == MasterCreation::WithModbusParser && !m_defaultMaster)
        m_defaultMaster = new ModbusMaster(this, QString());
    return true;
}

void Link::resetDefaultParser()
{
    // Not made yet, it has neither a stream nor anything buffered.
    if (!m_defaultParser)
        return;
    const QPointer<Link> alive(this);
    dropStream(m_defaultParser.get());
    if (alive && m_defaultParser)
        m_defaultParser->reset();
}

Parser *Link::defaultParser() const
{
    // Until setParser the mode is still the constructor's, which the factory always makes.
    if (!m_defaultParser)
        m_defaultParser = createParser(m_parserName, m_parserConfig, nullptr, m_sharedRequests);
    return m_defaultParser.get();
}

std::unique_ptr<Parser> Link::createStreamParser(const QString &endpoint)
{
    return makeParser(m_parserName, m_parserConfig, nullptr, requestsFor(endpoint));
}

void Link::registerStream(Parser *parser, const QString &endpoint, const QString &deviceIdentity)
{
    const QPointer<Link> alive(this);
    dropStream(parser);
    if (!alive)
        return;
    const Stream stream{nextDataStream(), endpoint, deviceIdentity};
    m_streams.insert(parser, stream);
    m_streamParsers.insert(stream.id, parser);
}

void Link::dropStream(Parser *parser)
{
    const QPointer<Link> alive(this);
    const auto found = m_streams.constFind(parser);
    if (found != m_streams.constEnd()) {
        const Stream stream = *found;
        const DataSource source = dataSource(stream);
        m_streams.erase(found);
        m_streamParsers.remove(stream.id);
        ++m_endedStreams;
        Q_EMIT streamClosed(source);
        if (!alive)
            return;
        if (!stream.endpoint.isEmpty()) {
            m_endpointRequests.remove(stream.endpoint);
            if (const QPointer<ModbusMaster> master = m_endpointMasters.take(stream.endpoint))
                master->deleteLater();
        }
    }
    if (QTimer *timer = m_idleTimers.take(parser)) {
        timer->stop();
        timer->deleteLater();
    }
    dropReplies(parser);
}

DataSource Link::dataSource(Parser *parser)
{
    if (!parser)
        parser = defaultParser();
    const auto found = m_streams.constFind(parser);
    if (found != m_streams.constEnd())
        return dataSource(*found);
    const Stream stream{nextDataStream(), defaultEndpoint(), deviceIdentity()};
    m_streams.insert(parser, stream);
    m_streamParsers.insert(stream.id, parser);
    return dataSource(stream);
}

DataSource Link::dataSource(const Stream &stream) const
{
    DataSource source;
    source.linkId = m_id;
    source.streamId = stream.id;
    source.endpoint = stream.endpoint;
    source.encoding = m_textEncoding;
    source.isCan = isCan();
    source.deviceIdentity = stream.deviceIdentity;
    source.parsesModbus = parsesModbus();
    return source;
}

const Link::Stream *Link::firstStreamWithEndpoint(const QString &endpoint) const
{
    // The default stream alone, the usual case, is found by its key: walking a hash visits all
    // its buckets.
    if (m_streams.size() == 1) {
        const auto found = m_streams.constFind(m_defaultParser.get());
        if (found != m_streams.constEnd())
            return sameText(found->endpoint, endpoint) ? &*found : nullptr;
    }
    // Streams are numbered in the order they began, so the lowest number is the oldest.
    const Stream *first = nullptr;
    for (const Stream &stream : m_streams) {
        if (stream.endpoint == endpoint && (!first || stream.id < first->id))
            first = &stream;
    }
    return first;
}

DataSource Link::eventSource(const QString &endpoint) const
{
    DataSource source;
    source.linkId = m_id;
    source.endpoint = endpoint.isEmpty() ? defaultEndpoint() : endpoint;
    source.encoding = m_textEncoding;
    source.isCan = isCan();
    if (!source.endpoint.isEmpty()) {
        if (const Stream *stream = firstStreamWithEndpoint(source.endpoint)) {
            source.deviceIdentity = stream->deviceIdentity;
            source.parsesModbus = parsesModbus();
        }
    }
    return source;
}

bool Link::namesEventSource(const DataSource &source, const QString &endpoint) const
{
    // A poller asks at every read with a source it took from this link: its texts are the link's own.
    if (!sameText(source.linkId, m_id))
        return false;
    if (endpoint.isEmpty() ? !sameText(source.endpoint, defaultEndpoint()) : !sameText(source.endpoint, endpoint))
        return false;
    const Stream *stream = source.endpoint.isEmpty() ? nullptr : firstStreamWithEndpoint(source.endpoint);
    return stream ? sameText(source.deviceIdentity, stream->deviceIdentity) : source.deviceIdentity.isEmpty();
}

bool Link::ownsStream(quint64 streamId, const QString &endpoint) const
{
    const auto found = m_streamParsers.constFind(streamId);
    if (found == m_streamParsers.constEnd())
        return false;
    return endpoint.isEmpty() || m_streams.value(*found).endpoint == endpoint;
}

quint64 Link::streamIdForEndpoint(const QString &endpoint) const
{
    const Stream *stream = firstStreamWithEndpoint(endpoint);
    return stream ? stream->id : 0;
}

FrameProgress Link::frameProgress(quint64 streamId) const
{
    Parser *parser = m_streamParsers.value(streamId);
    return parser ? parser->frameProgress() : FrameProgress();
}

QString Link::textEncoding() const
{
    return m_textEncoding;
}

// ---- Receive path ----

void Link::deliver(Parser *parser, const QByteArray &bytes, Boundary boundary)
{
    if (bytes.isEmpty())
        return;
    if (!parser)
        parser = defaultParser();
    const AliveGuard alive(m_aliveGuards);
    const DataSource source = dataSource(parser);
    // The stream is open now; while no stream ends, it stays open without being looked up.
    const quint64 endedBefore = m_endedStreams;
    const auto live = [&] { return alive && (m_endedStreams == endedBefore || ownsStream(source.streamId)); };
    if (!parser) {
        if (hearsWire())
            Q_EMIT wireReceived(bytes, source);
        QList<DecodedRecord> none;
        if (live())
            publishUnit(bytes, none, source);
        return;
    }
    QList<QByteArray> units = parser->frames(bytes);
    if (boundary == Boundary::Packet && parser->flushOnMessage())
        units += parser->flush();
    if (hearsWire())
        Q_EMIT wireReceived(bytes, source);
    if (!live())
        return;
    reportFramingState(parser, source);
    if (!live())
        return;
    deliverUnits(parser, units, boundary, source);
}

void Link::deliverUnits(Parser *parser, const QList<QByteArray> &units, Boundary boundary, const DataSource &source)
{
    const AliveGuard alive(m_aliveGuards);
    const quint64 endedBefore = m_endedStreams;
    const auto live = [&] { return alive && (m_endedStreams == endedBefore || ownsStream(source.streamId)); };
    if (answersModbus()) {
        for (const QByteArray &unit : units) {
            answer(parser, unit, source);
            // A listener of the slave's signals may have deleted the link.
            if (!alive)
                return;
        }
        QList<DecodedRecord> none;
        for (const QByteArray &unit : units) {
            if (!live())
                return;
            publishUnit(unit, none, source);
        }
        if (alive)
            sendNextReply();
        return;
    }
    // The read itself stays whole in its signals (the receive card shows it as one packet); only
    // the decoding goes by pieces, whose cuts right after a terminator leave the records, their
    // bytes and the order of the signals as the whole read gives them.
    if (boundary == Boundary::Chunk && units.size() == 1 && units.constFirst().size() > kLinePiece
        && !m_packetTerminator.isEmpty() && dynamic_cast<LineParser *>(parser)) {
        QList<DecodedRecord> none;
        if (live())
            publishUnit(units.constFirst(), none, source, parser);
        return;
    }
    // A datagram or MQTT payload is a whole line even without its terminator.
    const QByteArray terminator = boundary == Boundary::Packet ? m_packetTerminator : QByteArray();
    // A stream read is mostly one unit: its records need no list of lists on the heap.
    QVarLengthArray<QList<DecodedRecord>, 1> decoded;
    decoded.reserve(units.size());
    for (const QByteArray &unit : units) {
        QList<DecodedRecord> records = !terminator.isEmpty() && !unit.endsWith(terminator)
                                           ? parser->decodeRecords(unit + terminator)
                                           : parser->decodeRecords(unit);
        for (DecodedRecord &record : records)
            annotateMessage(record.message, source);
        decoded.append(std::move(records));
    }
    for (qsizetype i = 0; i < units.size(); ++i) {
        if (!live())
            return;
        publishUnit(units.at(i), decoded[i], source);
    }
}

void Link::publishUnit(const QByteArray &unit, QList<DecodedRecord> &records, const DataSource &source,
                       Parser *pieceParser)
{
    // The caller found the stream open; while no stream ended since, it still is, and the check
    // between two signals of every record needs no look-up.
    const AliveGuard alive(m_aliveGuards);
    const quint64 endedBefore = m_endedStreams;
    const auto live = [&] { return alive && (m_endedStreams == endedBefore || ownsStream(source.streamId)); };
    if (!source.parsesModbus && hearsRaw())
        Q_EMIT rawReceived(unit, source);
    qint64 offset = 0;
    // The bytes of a record that ends at end and starts at from. block holds the unit's bytes from
    // blockAt on, up to the end of the records decoded from it; lines without a record before it
    // may reach back into the previous piece.
    const auto recordBytes = [&](const DecodedRecord &record, qint64 from, qint64 end, const QByteArray &block,
                                 qint64 blockAt) {
        return !record.frame.isEmpty() ? record.frame
               : from >= blockAt       ? sharedSlice(block, from - blockAt, end - from)
                                       : unit.mid(from, end - from);
    };
    // Hands the records on as one batch, each with its bytes and end worked out first. Returns the
    // index of the first record whose signals are still due; -1 when a slot ended the stream.
    const auto publishBatch = [&](QList<DecodedRecord> &decoded, const QByteArray &block, qint64 blockAt) {
        qint64 from = offset;
        for (DecodedRecord &record : decoded) {
            // A parser's end offset is trusted only within the unit and never backwards.
            const qint64 end = std::clamp<qint64>(record.end, from, unit.size());
            record.frame = recordBytes(record, from, end, block, blockAt);
            record.end = end;
            from = end;
        }
        if (!live())
            return qsizetype(-1);
        RecordBatch batch(decoded, this, source.streamId, endedBefore);
        batch.watch(this, m_recordListeners.changes);
        Q_EMIT recordsReceived(batch, source);
        qsizetype first = batch.taken();
        if (first > 0)
            offset = decoded.at(first - 1).end;
        // Stopped between the two steps of a record: its unit is still due.
        if (const DecodedRecord *record = batch.unitPending()) {
            if (!live())
                return qsizetype(-1);
            Q_EMIT unitReceived(record->frame, record->message, source);
            offset = record->end;
            ++first;
        }
        return first;
    };
    // False when a slot ended the stream.
    const auto publishRecords = [&](QList<DecodedRecord> &decoded, const QByteArray &block, qint64 blockAt) {
        // A slot of rawReceived may have deleted the link or ended the stream.
        if (!live())
            return false;
        qsizetype first = 0;
        if (!decoded.isEmpty() && recordsGoInBatches(source)) {
            first = publishBatch(decoded, block, blockAt);
            if (first < 0)
                return false;
        }
        for (qsizetype i = first; i < decoded.size(); ++i) {
            const DecodedRecord &record = decoded.at(i);
            const qint64 end = std::clamp<qint64>(record.end, offset, unit.size());
            // A record's own bytes are handed on in place: the list holds them until it is published.
            QByteArray cut;
            const QByteArray &bytes =
                !record.frame.isEmpty() ? record.frame : (cut = recordBytes(record, offset, end, block, blockAt));
            if (!live())
                return false;
            if (source.parsesModbus && hearsRaw()) {
                Q_EMIT rawReceived(bytes, source);
                if (!live())
                    return false;
            }
            {
                // The records are this call's own unless their list is shared; a nested delivery
                // publishes its own and puts this one back afterwards.
                Message *const outer = m_publishedRecord;
                const Message *const outerMessage = m_publishedMessage;
                const QByteArray *const outerBytes = m_publishedBytes;
                m_publishedRecord = decoded.isDetached() ? const_cast<Message *>(&record.message) : nullptr;
                m_publishedMessage = &record.message;
                m_publishedBytes = source.parsesModbus ? &bytes : &unit;
                Q_EMIT messageReceived(record.message, source);
                if (!alive)
                    return false;
                m_publishedRecord = outer;
                m_publishedMessage = outerMessage;
                m_publishedBytes = outerBytes;
            }
            if (!live())
                return false;
            if (hearsUnits())
                Q_EMIT unitReceived(bytes, record.message, source);
            offset = end;
        }
        return true;
    };
    if (!pieceParser && !publishRecords(records, unit, 0))
        return;
    for (qsizetype at = 0; pieceParser && at < unit.size();) {
        qsizetype end = unit.size();
        if (end - at > kLinePiece) {
            const qsizetype found = unit.indexOf(m_packetTerminator, at + kLinePiece);
            if (found >= 0)
                end = found + m_packetTerminator.size();
        }
        // A slot that ended the stream may have taken the parser with it.
        if (!live())
            return;
        const qint64 pieceSize = end - at;
        const QByteArray piece = unit.sliced(at, pieceSize);
        QList<DecodedRecord> decoded = pieceParser->decodeRecords(piece);
        for (DecodedRecord &record : decoded) {
            annotateMessage(record.message, source);
            record.end = at + std::clamp<qint64>(record.end, 0, pieceSize);
        }
        if (!publishRecords(decoded, piece, at))
            return;
        at = end;
    }
    if (!source.parsesModbus && offset < unit.size() && live() && hearsUnits())
        Q_EMIT unitReceived(unit.mid(offset), Message(), source);
}

bool Link::recordsGoInBatches(const DataSource &source) const
{
    countListenersIfStale();
    // A Modbus record's bytes and message reach the masters one by one, between the hub's signals.
    if (source.parsesModbus || m_recordListeners.batches != 1 || m_recordListeners.units != 1)
        return false;
    // A master without a request in flight ignores every record, so its listening does not count.
    int masters = 0;
    const auto idle = [&masters](const ModbusMaster *master) {
        ++masters;
        return !master->hasRequestInFlight();
    };
    if (m_defaultMaster && !idle(m_defaultMaster))
        return false;
    for (const QPointer<ModbusMaster> &master : m_endpointMasters) {
        if (master && !idle(master))
            return false;
    }
    return m_recordListeners.messages == 1 + masters;
}

void Link::connectNotify(const QMetaMethod &signal)
{
    // Every connection to a link comes here, the hub's many for each link it registers: the other
    // signals are passed over with one look at the six counted.
    static const std::array<QMetaMethod, 6> counted{
        signalMethod<&Link::messageReceived>(), signalMethod<&Link::unitReceived>(),
        signalMethod<&Link::recordsReceived>(), signalMethod<&Link::bytesSent>(),
        signalMethod<&Link::wireReceived>(), signalMethod<&Link::rawReceived>()};
    const auto isSignal = [&signal](const QMetaMethod &method) { return method == signal; };
    if (std::none_of(counted.cbegin(), counted.cend(), isSignal))
        return;
    m_recordListeners.note(signal, 1, signalMethod<&Link::messageReceived>(),
                           signalMethod<&Link::unitReceived>(), signalMethod<&Link::recordsReceived>());
    if (signal == signalMethod<&Link::bytesSent>())
        ++m_bytesSentListeners;
    else if (signal == signalMethod<&Link::wireReceived>())
        ++m_wireListeners;
    else if (signal == signalMethod<&Link::rawReceived>())
        ++m_rawListeners;
}

void Link::disconnectNotify(const QMetaMethod &signal)
{
    // A disconnection of every signal at once names none: the listeners are counted anew, once
    // they are asked for.
    if (!signal.isValid()) {
        m_listenerCountsStale = true;
        ++m_recordListeners.changes;
    } else {
        m_recordListeners.note(signal, -1, signalMethod<&Link::messageReceived>(),
                               signalMethod<&Link::unitReceived>(), signalMethod<&Link::recordsReceived>());
        if (signal == signalMethod<&Link::bytesSent>())
            --m_bytesSentListeners;
        else if (signal == signalMethod<&Link::wireReceived>())
            --m_wireListeners;
        else if (signal == signalMethod<&Link::rawReceived>())
            --m_rawListeners;
    }
}

void Link::setSentRelay(const QMetaObject::Connection &relay, bool heard)
{
    m_sentRelay = relay;
    m_sentRelayHeard = heard;
}

void Link::setRawRelay(const QMetaObject::Connection &relay, bool heard)
{
    m_rawRelay = relay;
    m_rawRelayHeard = heard;
}

bool Link::onlyUnheardRelayListens() const
{
    countListenersIfStale();
    // A connection still made counts among the listeners, so a count of one is that connection.
    return !m_sentRelayHeard && m_bytesSentListeners == 1 && m_sentRelay;
}

void Link::countListenersIfStale() const
{
    if (!m_listenerCountsStale)
        return;
    m_listenerCountsStale = false;
    static const QByteArray messageCode = RecordListeners::signalCode(signalMethod<&Link::messageReceived>());
    static const QByteArray unitCode = RecordListeners::signalCode(signalMethod<&Link::unitReceived>());
    static const QByteArray batchCode = RecordListeners::signalCode(signalMethod<&Link::recordsReceived>());
    static const QByteArray sentCode = RecordListeners::signalCode(signalMethod<&Link::bytesSent>());
    static const QByteArray wireCode = RecordListeners::signalCode(signalMethod<&Link::wireReceived>());
    static const QByteArray rawCode = RecordListeners::signalCode(signalMethod<&Link::rawReceived>());
    m_recordListeners.messages = receivers(messageCode.constData());
    m_recordListeners.units = receivers(unitCode.constData());
    m_recordListeners.batches = receivers(batchCode.constData());
    m_bytesSentListeners = receivers(sentCode.constData());
    m_wireListeners = receivers(wireCode.constData());
    m_rawListeners = receivers(rawCode.constData());
}

bool Link::hearsWire() const
{
    countListenersIfStale();
    return m_wireListeners > 0;
}

bool Link::hearsRaw() const
{
    countListenersIfStale();
    // A connection still made counts among the listeners, so a count of one is the relay's.
    return m_rawListeners > 0 && (m_rawRelayHeard || m_rawListeners != 1 || !m_rawRelay);
}

bool Link::hearsUnits() const
{
    countListenersIfStale();
    return m_recordListeners.units > 0;
}

void Link::reportFramingState(Parser *parser, const DataSource &source)
{
    const int idle = parser->idleTimeout();
    if (idle > 0) {
        QTimer *&timer = m_idleTimers[parser];
        if (!timer) {
            timer = new QTimer(this);
            timer->setSingleShot(true);
            // Precise: a coarse one could cut a frame whose next chunk was still within the time-out.
            timer->setTimerType(Qt::PreciseTimer);
            connect(timer, &QTimer::timeout, this, [this, parser] { idleFlush(parser); });
        }
        timer->start(idle);
    } else if (QTimer *timer = m_idleTimers.value(parser)) {
        timer->stop();
    }
    if (const std::optional<FrameNotice> notice = parser->takeFrameNotice())
        Q_EMIT frameRejected(*notice, source);
}

void Link::idleFlush(Parser *parser)
{
    const QPointer<Link> alive(this);
    const DataSource source = dataSource(parser);
    const QList<QByteArray> units = parser->flush();
    reportFramingState(parser, source);
    if (alive && ownsStream(source.streamId))
        deliverUnits(parser, units, Boundary::Chunk, source);
}

void Link::onConnectedChanged()
{
    m_session = nextDataStream();
    if (isConnected())
        return;
    for (QTimer *timer : std::as_const(m_idleTimers))
        timer->stop();
    const QHash<Parser *, Stream> taken = std::exchange(m_streams, {});
    m_streamParsers.clear();
    ++m_endedStreams;
    QList<Stream> ended(taken.cbegin(), taken.cend());
    std::sort(ended.begin(), ended.end(), [](const Stream &a, const Stream &b) { return a.id < b.id; });
    const QPointer<Link> alive(this);
    for (const Stream &stream : std::as_const(ended)) {
        Q_EMIT streamClosed(dataSource(stream));
        if (!alive)
            return;
    }
    m_endpointRequests.clear();
    for (const QPointer<ModbusMaster> &master : std::as_const(m_endpointMasters)) {
        if (master)
            master->deleteLater();
    }
    m_endpointMasters.clear();
    m_sharedRequests->clear();
    if (m_defaultParser)
        m_defaultParser->reset();
}

// ---- Send path ----

DataSource Link::sendSource(const QString &endpoint)
{
    DataSource source = dataSource(defaultParser());
    // With the default stream alone there is nothing to search: it serves the endpoint or none does.
    if (m_streams.size() == 1) {
        if (source.endpoint != endpoint)
            source.endpoint = endpoint;
        return source;
    }
    source.endpoint = endpoint;
    if (const Stream *stream = firstStreamWithEndpoint(endpoint))
        source = dataSource(*stream);
    return source;
}

bool Link::send(const QByteArray &bytes, const QString &endpoint)
{
    if (!isConnected() || bytes.isEmpty())
        return false;
    // Taken before the write, as a slot may change the link's or drop the caller's; a named endpoint
    // is held alone rather than in a list of its own.
    const QString named = endpoint;
    const QStringList all = named.isEmpty() ? sendEndpoints() : QStringList();
    const std::span<const QString> endpoints = named.isEmpty() ? std::span<const QString>(all.constData(), all.size())
                                                               : std::span<const QString>(&named, 1);
    const AliveGuard alive(m_aliveGuards);
    const qint64 written = writeTo(bytes, endpoint);
    if (!alive || written == -2)
        return false;
    if (written >= bytes.size()) {
        if (parsesModbus()) {
            for (const QString &target : endpoints)
                requestBook(target)->noteFrame(bytes, m_parserName);
        }
        // Without a listener there is no source to build: a master's every request comes here.
        // The relay's count is asked first: it is the usual case.
        if (onlyUnheardRelayListens() || m_bytesSentListeners <= 0) {
            // The default stream still begins with the first send, as when the source is built.
            if (!endpoints.empty() && !m_streams.contains(defaultParser()))
                dataSource(defaultParser());
            return true;
        }
        for (const QString &target : endpoints) {
            Q_EMIT bytesSent(bytes, sendSource(target));
            if (!alive)
                break;
        }
        return true;
    }
    if (written < 0)
        Q_EMIT errorOccurred(tr("写入失败"), endpoint);
    else
        Q_EMIT errorOccurred(tr("只写入了 %1/%2 字节").arg(written).arg(bytes.size()), endpoint);
    return false;
}

SendStatus Link::sendPeriodic(const QByteArray &bytes, const QString &endpoint)
{
    if (!canSendTo(endpoint))
        return SendStatus::Failed;
    if (hasPendingWrite(endpoint))
        return SendStatus::Skipped;
    return send(bytes, endpoint) ? SendStatus::Submitted : SendStatus::Failed;
}

// ---- Modbus roles ----

void Link::setModbusSlave(ModbusSlave *slave)
{
    m_slave = slave;
}

ModbusSlave *Link::modbusSlave() const
{
    return m_slave.data();
}

ModbusMaster *Link::modbusMaster(const QString &endpoint)
{
    if (endpoint.isEmpty() || endpoint == defaultEndpoint() || !addressedModbusReplies()) {
        // A caller that deleted the default master gets a fresh one rather than a dangling pointer.
        if (!m_defaultMaster)
            m_defaultMaster = new ModbusMaster(this, QString());
        return m_defaultMaster;
    }
    QPointer<ModbusMaster> &master = m_endpointMasters[endpoint];
    if (!master)
        master = new ModbusMaster(this, endpoint);
    return master;
}

std::shared_ptr<ModbusRequests> Link::requestsFor(const QString &endpoint)
{
    return requestBook(endpoint);
}

std::shared_ptr<ModbusRequests> &Link::requestBook(const QString &endpoint)
{
    if (endpoint.isEmpty() || endpoint == defaultEndpoint() || !addressedModbusReplies())
        return m_sharedRequests;
    std::shared_ptr<ModbusRequests> &requests = m_endpointRequests[endpoint];
    if (!requests)
        requests = std::make_shared<ModbusRequests>();
    return requests;
}

// ---- Simulated slave ----

std::unique_ptr<Parser> Link::makeRequestFramer(const QString &name) const
{
    // A slave attached later does not change the parser in place; the next setParser picks again.
    if (m_slave.isNull())
        return nullptr;
    if (name == kModbusRtuMode)
        return std::make_unique<ModbusRtuRequestFramer>();
    if (name == kModbusTcpMode)
        return std::make_unique<ModbusTcpRequestFramer>();
    return nullptr;
}

namespace {

// Reply due times come from a monotonic clock: a system clock set back would otherwise hold every
// queued reply until the jump had passed. Whole milliseconds, rounded down.
qint64 linkReplyClockMs()
{
    return QDeadlineTimer::current(Qt::PreciseTimer).deadlineNSecs() / 1'000'000;
}

// A delay counts from the request's arrival rounded up to the millisecond: rounded down, a request
// that came in late in a millisecond would get its reply up to a millisecond early.
qint64 linkReplyDueMs(int delayMs)
{
    const qint64 now = QDeadlineTimer::current(Qt::PreciseTimer).deadlineNSecs();
    return (delayMs > 0 ? now + 999'999 : now) / 1'000'000 + delayMs;
}

} // namespace

void Link::answer(Parser *parser, const QByteArray &request, const DataSource &source)
{
    ModbusSlave *slave = m_slave.data();
    if (!slave)
        return;
    const ModbusFraming framing = m_parserName == kModbusTcpMode ? ModbusFraming::Tcp : ModbusFraming::Rtu;
    // Read before the request: a listener of the slave's signals may delete it.
    const int delayMs = slave->settings().delayMs;
    const QPointer<Link> alive(this);
    // The answer only goes on to replied, which writes a missing sent line when it is heard.
    auto answer = std::make_shared<ModbusSlaveAnswer>(
        slave->request(framing, request, source.endpoint, ModbusSlave::Lines::WhenHeard));
    if (!alive || answer->reply.isEmpty())
        return;
    const QByteArray bytes = answer->reply;
    m_replies.append(PendingReply{parser, bytes, std::move(answer), linkReplyDueMs(delayMs)});
}

void Link::sendNextReply()
{
    if (m_replies.isEmpty() || (m_replyTimer && m_replyTimer->isActive()))
        return;
    if (!m_replyTimer) {
        m_replyTimer = new QTimer(this);
        m_replyTimer->setSingleShot(true);
        // A coarse timer may fire up to 5 % before its interval: a reply must never leave early.
        m_replyTimer->setTimerType(Qt::PreciseTimer);
        connect(m_replyTimer, &QTimer::timeout, this, &Link::sendReply);
    }
    const qint64 wait = m_replies.constFirst().dueMs - linkReplyClockMs();
    m_replyTimer->start(int(std::clamp<qint64>(wait, 0, std::numeric_limits<int>::max())));
}

void Link::sendReply()
{
    if (m_replies.isEmpty())
        return;
    // Whatever woke the timer, the reply waits for its own due time.
    if (m_replies.constFirst().dueMs > linkReplyClockMs()) {
        sendNextReply();
        return;
    }
    const PendingReply reply = m_replies.takeFirst();
    const QPointer<Link> alive(this);
    const qint64 written = writeReply(reply.parser, reply.bytes);
    if (!alive)
        return;
    // A short or failed write is dropped without a word; the slave only counts whole replies.
    if (written >= reply.bytes.size()) {
        const auto stream = m_streams.constFind(reply.parser);
        QString endpoint;
        // Without a listener of bytesSent the slave needs no more of the open stream's source than
        // its endpoint.
        if (stream != m_streams.constEnd() && !isSignalConnected(signalMethod<&Link::bytesSent>())) {
            endpoint = stream->endpoint;
        } else {
            const DataSource source = dataSource(reply.parser);
            Q_EMIT bytesSent(reply.bytes, source);
            if (!alive)
                return;
            endpoint = source.endpoint;
        }
        if (ModbusSlave *slave = m_slave.data())
            slave->replied(*reply.answer, endpoint);
        if (!alive)
            return;
    }
    sendNextReply();
}

void Link::dropReplies(Parser *parser)
{
    m_replies.removeIf([parser](const PendingReply &reply) { return reply.parser == parser; });
    if (m_replies.isEmpty() && m_replyTimer)
        m_replyTimer->stop();
}

} // namespace tmsl
