#include "comm/modbus/modbus_master.h"

#include "comm/link.h"
#include "core/text/same_text.h"
#include "core/text/translation.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>

namespace tmsl {

namespace {

const QString kTcpMode = QStringLiteral("modbus_tcp");
const QString kSlaveKey = QStringLiteral("slave");
const QString kFunctionKey = QStringLiteral("fc");
const QString kStartKey = QStringLiteral("start");
const QString kAddressKey = QStringLiteral("address");
const QString kErrorKey = QStringLiteral("error");

constexpr int kExceptionBit = 0x80;

// The field's value in place; null when the reply has no such key.
const QVariant *replyField(const Message &reply, const QString &key)
{
    const qsizetype at = reply.index.value(key);
    return at < 0 ? nullptr : &reply.pairs.at(at).second;
}

// As replyField, trying first the place the parsers give the key; the keys of a message are
// distinct, so a key found there is the one the index would find.
const QVariant *replyField(const Message &reply, const QString &key, qsizetype usualPlace)
{
    if (usualPlace < reply.pairs.size() && reply.pairs.at(usualPlace).first == key)
        return &reply.pairs.at(usualPlace).second;
    return replyField(reply, key);
}

// As QVariant::toInt; the parsers' 64-bit numbers are read without a conversion, as every reply
// is matched by three of them.
int replyInt(const QVariant &value)
{
    if (value.metaType().id() == QMetaType::LongLong)
        return int(*static_cast<const qint64 *>(value.constData()));
    return value.toInt();
}

// Where the parsers put the "start" of a reply to the request: after slave, function and the
// values of a read (bits by whole bytes), after the code of an exception.
qsizetype usualStartPlace(const ModbusRequest &request, int function)
{
    if (function >= kExceptionBit)
        return 3;
    if (function == 1 || function == 2)
        return 2 + (qsizetype(std::max(request.value, 0)) + 7) / 8 * 8;
    return 2 + qsizetype(std::max(request.value, 0));
}

// Whether the reply holds an "error", as Message::contains would tell. A reply of a few dozen keys
// (ten registers with their addresses make 23) is searched in place, each key's length and first
// character before the rest: hashing the key for the index cost more than the whole walk, and every
// successful read asks.
constexpr qsizetype kErrorWalkKeys = 128;
bool hasErrorKey(const Message &reply)
{
    if (reply.pairs.size() > kErrorWalkKeys)
        return reply.contains(kErrorKey);
    for (const auto &pair : reply.pairs) {
        const QString &key = pair.first;
        if (key.size() == kErrorKey.size() && key.front() == u'e' && key == kErrorKey)
            return true;
    }
    return false;
}

QString timeoutText(int timeoutMs)
{
    return translated("无响应（%1 ms 超时）").arg(timeoutMs);
}

} // namespace

QString modbusException(const Message &reply)
{
    if (!hasErrorKey(reply))
        return {};
    const int code = reply.value(kErrorKey).toInt();
    static const QHash<int, const char *> names{
        {1, "非法功能码"},       {2, "非法数据地址"},   {3, "非法数据值"},     {4, "从站设备故障"},
        {5, "已确认，处理中"}, {6, "从站忙"},         {10, "网关路径不可用"}, {11, "网关目标设备无响应"},
    };
    const char *name = names.value(code);
    const QString codeText = QStringLiteral("%1").arg(code, 2, 16, QLatin1Char('0')).toUpper();
    return translated("异常 %1 %2").arg(codeText, name ? translated(name) : QString()).trimmed();
}

ModbusMaster::ModbusMaster(Link *link, const QString &endpoint)
    : QObject(link), m_link(link), m_endpoint(endpoint), m_replyTimer(new QTimer(this))
{
    m_replyTimer->setSingleShot(true);
    // A coarse timer may fire up to 5 % early: a reply due just inside the time-out would be lost.
    m_replyTimer->setTimerType(Qt::PreciseTimer);
    connect(m_replyTimer, &QTimer::timeout, this, &ModbusMaster::onTimeout);
    connect(link, &Link::messageReceived, this, &ModbusMaster::onMessage);
    connect(link, &Link::streamClosed, this, [this](const DataSource &source) {
        if (source.endpoint == m_endpoint)
            cancelAll();
    });
    connect(link, &Link::connectedChanged, this, [this](bool connected) {
        if (!connected)
            cancelAll();
    });
}

ModbusMaster::~ModbusMaster() = default;

QByteArray ModbusMaster::frame(const ModbusRequest &request, const QString &parser)
{
    if (parser == kTcpMode)
        return CommandEncoder::tcpFrame(request, CommandEncoder::nextTransaction());
    if (parser == u"modbus_ascii")
        return CommandEncoder::asciiFrame(request);
    return CommandEncoder::rtuFrame(request);
}

void ModbusMaster::frameFor(Entry &entry, const QString &parser)
{
    entry.parser = parser;
    entry.tcp = parser == kTcpMode;
    entry.bytes = entry.tcp ? CommandEncoder::tcpFrame(entry.request, CommandEncoder::nextTransaction())
                            : frame(entry.request, parser);
}

QByteArray ModbusMaster::enqueue(const ModbusRequest &request, int timeoutMs, Priority priority, Callback done,
                                 const QString &endpoint, Success success)
{
    const QString target = endpoint.isEmpty() ? m_endpoint : endpoint;
    if (!m_link->canSendTo(target))
        return {};

    // Made where it goes: in flight when the master is idle, else in the queue below.
    const bool sendNow = !m_inFlight && m_queue.isEmpty() && !m_pumping;
    std::optional<Entry> waiting;
    Entry &entry = sendNow ? m_inFlight.emplace() : waiting.emplace();
    entry.request = request;
    if (request.function == 6 && request.bit >= 0 && request.bit <= 15) {
        // The other bits of the register are only known after reading it.
        entry.writeBack = request;
        entry.request = ModbusRequest{};
        entry.request.slave = request.slave;
        entry.request.function = 3;
        entry.request.address = request.address;
        entry.request.value = 1;
    }
    frameFor(entry, m_link->parserName());
    entry.timeoutMs = timeoutMs > 0 ? timeoutMs : 1;
    entry.priority = priority;
    entry.done = std::move(done);
    entry.endpoint = target;
    entry.success = success;
    const QByteArray bytes = entry.bytes;

    if (sendNow) {
        armReplyTimer(m_inFlight->timeoutMs);
        const AliveGuard alive(m_aliveGuards);
        if (m_link->send(bytes, target))
            return bytes;
        if (!alive)
            return {};
        m_replyTimer->stop();
        m_inFlight.reset();
        // A slot may have queued a request while this one was being written.
        if (!m_queue.isEmpty())
            pump();
        return {};
    }

    if (m_queue.size() >= kMaximumWaiting) {
        if (priority == Priority::Poll)
            return {};
        qsizetype newestPoll = -1;
        for (qsizetype i = m_queue.size() - 1; i >= 0; --i) {
            if (m_queue.at(i).priority == Priority::Poll) {
                newestPoll = i;
                break;
            }
        }
        if (newestPoll < 0)
            return {};
        m_queue.removeAt(newestPoll);
    }
    qsizetype at = m_queue.size();
    if (priority == Priority::Command) {
        for (qsizetype i = 0; i < m_queue.size(); ++i) {
            if (m_queue.at(i).priority == Priority::Poll) {
                at = i;
                break;
            }
        }
    }
    m_queue.insert(at, std::move(*waiting));
    pump();
    return bytes;
}

bool ModbusMaster::hasUnsentWrite() const
{
    if (m_inFlight && m_inFlight->writeBack)
        return true;
    return std::any_of(m_queue.cbegin(), m_queue.cend(),
                       [](const Entry &entry) { return entry.priority == Priority::Command; });
}

void ModbusMaster::pump()
{
    // With a request in flight there is nothing to hand on: a finished request's callback mostly
    // issued the next one.
    if (m_pumping || m_inFlight)
        return;
    m_pumping = true;
    const AliveGuard alive(m_aliveGuards);
    while (!m_inFlight) {
        if (m_queue.isEmpty()) {
            m_pumping = false;
            Q_EMIT queueIdle();
            return;
        }
        Entry entry = m_queue.takeFirst();
        if (!sameText(m_link->parserName(), entry.parser))
            frameFor(entry, m_link->parserName());
        const QByteArray bytes = entry.bytes;
        const QString target = entry.endpoint;
        m_inFlight = std::move(entry);
        // Started before the write, so a reply that arrives during it finds the timer running.
        armReplyTimer(m_inFlight->timeoutMs);
        const bool sent = m_link->send(bytes, target);
        if (!alive)
            return;
        // A reply delivered during the write has already completed the request: keep pumping.
        if (sent || !m_inFlight)
            continue;
        m_replyTimer->stop();
        const Entry failed = std::move(*m_inFlight);
        m_inFlight.reset();
        if (failed.done) {
            failed.done(failure(false, translated("发送失败")));
            if (!alive)
                return;
        }
    }
    m_pumping = false;
}

void ModbusMaster::armReplyTimer(int timeoutMs)
{
    // The deadline is taken before the timer starts: a timer started for it never fires before it.
    m_replyDeadline = QDeadlineTimer(timeoutMs, Qt::PreciseTimer);
    if (m_replyTimer->isActive() && !(m_replyDeadline < m_replyTimerDue))
        return;
    m_replyTimer->start(timeoutMs);
    m_replyTimerDue = m_replyDeadline;
}

void ModbusMaster::onTimeout()
{
    if (!m_inFlight)
        return;
    // Still running from an earlier request, the timer came early for this one: it waits out the
    // rest, rounded up to whole milliseconds as the timer counts them.
    const qint64 left = m_replyDeadline.remainingTimeNSecs();
    if (left > 0) {
        const int ms = int((left + 999'999) / 1'000'000);
        m_replyTimerDue = QDeadlineTimer(ms, Qt::PreciseTimer);
        m_replyTimer->start(ms);
        return;
    }
    finish(failure(true, timeoutText(m_inFlight->timeoutMs)));
}

bool ModbusMaster::matchesTransaction(const Message &reply) const
{
    // A Modbus master link hands each record's own bytes to rawReceived just before the record; the
    // link lends them while it publishes the record, so that no master listens to every read's bytes.
    const QByteArray *bytes = m_link->recordBytesBeingPublished(reply);
    if (!bytes || bytes->size() < 2 || !m_inFlight->tcp)
        return false;
    return QByteArrayView(*bytes).first(2) == QByteArrayView(m_inFlight->bytes).first(2);
}

void ModbusMaster::onMessage(const Message &reply, const DataSource &source)
{
    if (!m_inFlight)
        return;
    if (!m_endpoint.isEmpty() && source.endpoint != m_endpoint)
        return;
    const ModbusRequest &request = m_inFlight->request;
    // Every decoded reply begins with its slave and function.
    const QVariant *functionField = replyField(reply, kFunctionKey, 1);
    const int function = functionField ? replyInt(*functionField) : 0;
    const QVariant *slave = replyField(reply, kSlaveKey, 0);
    if (!slave || !slave->isValid() || replyInt(*slave) != request.slave)
        return;
    if (function != request.function && function != (request.function | kExceptionBit))
        return;
    const QVariant *address = replyField(reply, kStartKey, usualStartPlace(request, function));
    if (!address)
        address = replyField(reply, kAddressKey);
    if (address && address->isValid()) {
        if (replyInt(*address) != request.address)
            return;
    } else if (function < kExceptionBit) {
        return;
    }
    // On TCP a late or foreign reply to the same slave and function must not complete this request.
    // The link's mode is mostly the very text the request was framed for.
    const QString &mode = m_link->parserName();
    const bool tcp = sameText(mode, m_inFlight->parser) ? m_inFlight->tcp : mode == kTcpMode;
    if (tcp && !matchesTransaction(reply))
        return;

    ModbusResult result;
    const QString exception = modbusException(reply);
    result.ok = exception.isEmpty();
    // Nothing to lend: the caller takes the ok alone.
    if (result.ok && m_inFlight->success == Success::OkOnly && !m_inFlight->writeBack) {
        finish(std::move(result));
        return;
    }
    // The link's own record is lent to the result rather than copied, a reply of ten registers
    // being two dozen fields, and is given back before the link's next listener sees it. From
    // here on reply may be empty.
    Message *const record = m_link->recordBeingPublished(reply);
    if (record)
        result.reply = std::move(*record);
    else
        result.reply = reply;
    const auto giveBack = qScopeGuard([&] {
        if (record)
            *record = std::move(result.reply);
    });
    result.source = source;
    if (!result.ok)
        result.error = translated("设备返回%1").arg(exception);
    if (m_inFlight->writeBack && result.ok)
        writeStep(result);
    else
        finish(std::move(result));
}

void ModbusMaster::writeStep(const ModbusResult &readResult)
{
    Entry &entry = *m_inFlight;
    const ModbusRequest write = *entry.writeBack;
    const QVariant read = readResult.reply.value(QStringLiteral("hr") + QString::number(write.address));
    bool converted = false;
    const qlonglong value = read.toLongLong(&converted);
    if (!read.isValid() || !converted || value < 0 || value > 0xFFFF) {
        finish(failure(false, translated("读取保持寄存器 %1 失败").arg(write.address)));
        return;
    }
    const quint16 word = applyBitAction(quint16(value), write.bit, write.bitAction);
    entry.request = ModbusRequest{};
    entry.request.slave = write.slave;
    entry.request.function = 6;
    entry.request.address = write.address;
    entry.request.value = word;
    frameFor(entry, m_link->parserName());
    entry.writeBack.reset();
    armReplyTimer(entry.timeoutMs);
    const QByteArray bytes = entry.bytes;
    const AliveGuard alive(m_aliveGuards);
    if (!m_link->send(bytes, entry.endpoint) && alive)
        finish(failure(false, translated("发送失败")));
}

void ModbusMaster::finish(ModbusResult &&result)
{
    if (!m_inFlight)
        return;
    // Only the callback outlives the request; the book is told of a time-out before the request
    // goes, which calls nobody.
    const Callback done = std::move(m_inFlight->done);
    if (result.timedOut)
        m_link->requestsFor(m_inFlight->endpoint)->expireRequest(m_inFlight->bytes, m_inFlight->parser);
    m_inFlight.reset();
    // The reply timer keeps running: the next request mostly follows at once and takes it over, and
    // a timer that fires with nothing in flight does nothing.
    result.master = this;
    if (done)
        done(result);
    // The callback sees the result as constant: its guarded master tells whether it destroyed us.
    if (result.master)
        pump();
}

ModbusResult ModbusMaster::failure(bool timedOut, const QString &text)
{
    ModbusResult result;
    result.error = text;
    result.timedOut = timedOut;
    result.master = this;
    return result;
}

void ModbusMaster::cancelAll()
{
    QList<Entry> entries;
    if (m_inFlight)
        entries.append(std::move(*m_inFlight));
    m_inFlight.reset();
    entries += std::exchange(m_queue, {});
    m_replyTimer->stop();
    const AliveGuard alive(m_aliveGuards);
    for (const Entry &entry : std::as_const(entries)) {
        if (!entry.done)
            continue;
        ModbusResult result = failure(true, timeoutText(entry.timeoutMs));
        result.cancelled = true;
        entry.done(result);
        if (!alive)
            return;
    }
}

} // namespace tmsl
