/*
 * Drives a CAN adapter that speaks the slcan text protocol over a serial port. open sets the
 * adapter up with blocking commands and learns whether it answers at all. With an answering
 * adapter, send queues frames, sendNext keeps one request in flight, and onReadyRead passes the
 * incoming bytes to scanBytes, settles that request, emits the signals and sends the next one; a
 * timer closes the channel when an answer stays out. With a silent adapter frames are written
 * directly and the status is not polled. close may run inside any signal handler, so a generation
 * counter tells onReadyRead to stop.
 */
#include "comm/can/slcan_backend.h"

#include "comm/links/serial_link.h"
#include "core/text/error_text.h"
#include "core/text/hex_digit.h"
#include "core/text/translation.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <iterator>

namespace tmsl {

namespace {

// The adapter's refusal: a single byte that needs no line end after it.
constexpr char kSlcanBell = '\x07';
constexpr char kSlcanReturn = '\r';
constexpr char kSlcanLineFeed = '\n';
// The largest 11-bit identifier; the extended limit below is the largest one of 29 bits.
constexpr quint32 kSlcanStandardMax = 0x7FF;
constexpr quint32 kSlcanExtendedMax = 0x1FFFFFFF;
constexpr int kSlcanMaxData = 8;
// Some adapters append a time stamp of four hex digits to received frames. decodeFrame accepts it
// and drops it.
constexpr int kSlcanStampDigits = 4;
constexpr quint8 kSlcanStatusWarning = 0x04;
constexpr quint8 kSlcanStatusPassive = 0x20;

constexpr int kSlcanPollIntervalMs = 1000;
constexpr int kSlcanReplyTimeoutMs = 500;
constexpr int kSlcanDrainMs = 100;
constexpr int kSlcanSetupWaitMs = 500;
// A 115200-baud line carries about 524 frame lines a second, so 4096 waiting frames are some
// eight seconds of line; a longer queue would only hide a stalled adapter and grow without bound.
constexpr qsizetype kSlcanMaxQueued = 4096;
constexpr qint32 kSlcanSerialBaud = 115200;

// True for empty text, which decodeFrame relies on when a frame has no data and no time stamp.
bool slcanAllHex(QByteArrayView text)
{
    for (char c : text) {
        if (hexDigitValue(c) < 0)
            return false;
    }
    return true;
}

CanBusState slcanBusStateOf(quint8 flags)
{
    // Passive is tested first because both bits may be set: flags 0x24 contain 0x20 and 0x04 and
    // must give ErrorPassive.
    if (flags & kSlcanStatusPassive)
        return CanBusState::ErrorPassive;
    if (flags & kSlcanStatusWarning)
        return CanBusState::ErrorWarning;
    return CanBusState::Normal;
}

} // namespace

namespace Slcan {

// The code is the position in the table: 500000 is at index 6, so open sends "S6". Only exact
// matches count, and any other rate gives -1.
int bitrateCode(quint32 bitrate)
{
    static constexpr quint32 kRates[] = {10000, 20000, 50000, 100000, 125000, 250000, 500000, 800000, 1000000};
    for (int code = 0; code < int(std::size(kRates)); ++code) {
        if (kRates[code] == bitrate)
            return code;
    }
    return -1;
}

// Gives nothing for a frame the protocol cannot express: FD, an error frame, more than 8 bytes, or
// an identifier too large for its format. Identifier 0x123 with the bytes 11 22 becomes
// "t12321122" and a carriage return.
std::optional<QByteArray> encodeFrame(const CanFrame &frame)
{
    if (frame.fd || frame.error || frame.data.size() > kSlcanMaxData)
        return std::nullopt;
    if (frame.id > (frame.extended ? kSlcanExtendedMax : kSlcanStandardMax))
        return std::nullopt;
    QByteArray line;
    line.reserve(1 + 8 + 1 + 2 * kSlcanMaxData + 1);
    line.append(frame.remote ? (frame.extended ? 'R' : 'r') : (frame.extended ? 'T' : 't'));
    // The identifier has a fixed width, 3 or 8 digits, because no separator stands between it and
    // the length digit.
    line.append(QByteArray::number(frame.id, 16).toUpper().rightJustified(frame.extended ? 8 : 3, '0'));
    // One digit is enough since the size was limited to 8 above. A remote frame keeps this length
    // but sends no data digits.
    line.append(char('0' + frame.data.size()));
    if (!frame.remote)
        line.append(frame.data.toHex().toUpper());
    line.append(kSlcanReturn);
    return line;
}

// Accepts a line without its terminator and refuses anything that is not exactly a frame, since
// scanBytes takes the lines refused here as possible answers.
std::optional<CanFrame> decodeFrame(QByteArrayView line)
{
    if (line.isEmpty())
        return std::nullopt;
    const char letter = line.front();
    if (letter != 't' && letter != 'T' && letter != 'r' && letter != 'R')
        return std::nullopt;
    const bool extended = letter == 'T' || letter == 'R';
    const bool remote = letter == 'r' || letter == 'R';
    const qsizetype idDigits = extended ? 8 : 3;
    // The letter, the identifier and the length digit: 5 characters for a standard frame and 10
    // for an extended one.
    const qsizetype header = idDigits + 2;
    if (line.size() < header)
        return std::nullopt;
    const QByteArrayView idText = line.sliced(1, idDigits);
    if (!slcanAllHex(idText))
        return std::nullopt;
    quint32 id = 0;
    for (char c : idText)
        id = id << 4 | quint32(hexDigitValue(c));
    if (id > (extended ? kSlcanExtendedMax : kSlcanStandardMax))
        return std::nullopt;
    const char lengthChar = line.at(header - 1);
    if (lengthChar < '0' || lengthChar > '8')
        return std::nullopt;
    const int length = lengthChar - '0';
    const qsizetype dataDigits = remote ? 0 : 2 * length;
    // What is left after the data must be nothing or a time stamp. "t12321122" has 9 characters,
    // less 5 and 4 leaves 0; with a stamp it has 13 and leaves 4.
    const qsizetype rest = line.size() - header - dataDigits;
    if (rest != 0 && rest != kSlcanStampDigits)
        return std::nullopt;
    const QByteArrayView digits = line.sliced(header);
    // Checks data and time stamp digits together, so the conversion below never meets a negative
    // digit value.
    if (!slcanAllHex(digits))
        return std::nullopt;

    CanFrame frame;
    frame.id = id;
    frame.extended = extended;
    frame.remote = remote;
    if (remote) {
        // The requested length of a remote frame is kept as the size of a zero-filled payload, the
        // same form encodeFrame reads it from.
        frame.data = QByteArray(length, '\0');
    } else {
        frame.data.resize(length);
        for (int i = 0; i < length; ++i)
            frame.data[i] = char(hexDigitValue(digits[2 * i]) << 4 | hexDigitValue(digits[2 * i + 1]));
    }
    return frame;
}

// Accepts exactly "F" and two hex digits: "F24" gives 0x24.
std::optional<quint8> decodeStatus(QByteArrayView line)
{
    if (line.size() != 3 || line.front() != 'F')
        return std::nullopt;
    const int high = hexDigitValue(line.at(1));
    const int low = hexDigitValue(line.at(2));
    if (high < 0 || low < 0)
        return std::nullopt;
    return quint8(high << 4 | low);
}

// Splits the bytes into lines and sorts them into received frames and the answer to the request in
// flight. lineBuffer carries an unfinished line over to the next call. inFlight is set to None
// once the request is answered, which is how the caller learns of it, and so at most one answer is
// credited per call.
Scan scanBytes(QByteArrayView bytes, QByteArray &lineBuffer, InFlight &inFlight, bool extendedRequest,
               bool answers, qint64 wallClockMs)
{
    Scan scan;
    qint64 monotonic = -1;
    for (char byte : bytes) {
        if (byte == kSlcanBell) {
            // A refusal may arrive in the middle of a line; the partial text is dropped so it
            // cannot join the next line.
            lineBuffer.clear();
            if (inFlight == InFlight::Transmit)
                scan.refused = true;
            else if (inFlight == InFlight::Status)
                scan.statusRefused = true;
            else if (!answers)
                scan.strayRefusal = true;
            inFlight = InFlight::None;
            continue;
        }
        if (byte == kSlcanReturn || byte == kSlcanLineFeed) {
            const QByteArray line = lineBuffer;
            lineBuffer.clear();
            // Frames are tried first, so one received between a request and its answer is
            // delivered and leaves the request waiting.
            if (auto frame = decodeFrame(line)) {
                // Read once, at the first frame, and shared by all frames of this call, so frames
                // that arrived together carry equal times.
                if (monotonic < 0)
                    monotonic = Can::monotonicMs();
                frame->timestampMs = wallClockMs;
                frame->monotonicMs = monotonic;
                scan.received.append(*frame);
                continue;
            }
            if (inFlight == InFlight::Transmit) {
                // Only a carriage return confirms, after an empty line or after the letter that
                // matches the frame's format. With "z\r\n" the return confirms and the line feed
                // then ends an empty line that means nothing.
                const bool confirms = byte == kSlcanReturn
                    && (line.isEmpty() || line == QByteArrayView(extendedRequest ? "Z" : "z"));
                if (confirms) {
                    scan.confirmed = true;
                    inFlight = InFlight::None;
                }
            } else if (inFlight == InFlight::Status) {
                // A line that is not a status leaves the request in flight, so the caller's reply
                // timer keeps running.
                if (auto flags = decodeStatus(line)) {
                    scan.status = flags;
                    inFlight = InFlight::None;
                }
            }
            continue;
        }
        // Bytes beyond the limit are dropped until the next terminator, so a stream without line
        // ends cannot grow the buffer.
        if (lineBuffer.size() < kMaxLineLength)
            lineBuffer.append(byte);
    }
    return scan;
}

} // namespace Slcan

SlcanBackend::SlcanBackend()
    : m_port(this)
    , m_pollTimer(new QTimer(this))
    , m_replyTimer(new QTimer(this))
{
    m_port.react(this, &QSerialPort::readyRead, &SlcanBackend::onReadyRead);
    m_port.react(this, &QSerialPort::errorOccurred, &SlcanBackend::onPortError);
    // Both precise: a coarse timer may fire up to 5 % early, which would give up on an adapter that
    // still had time to answer, and query the status more often than once a second.
    m_pollTimer->setTimerType(Qt::PreciseTimer);
    m_pollTimer->setInterval(kSlcanPollIntervalMs);
    // The tick only sets a flag. If a request is in flight the query waits for its answer, and
    // several ticks in the meantime still lead to one query.
    connect(m_pollTimer, &QTimer::timeout, this, [this] {
        m_pollPending = true;
        sendNext();
    });
    m_replyTimer->setSingleShot(true);
    m_replyTimer->setTimerType(Qt::PreciseTimer);
    // Answers carry no number, so a late one could be credited to the next request. The channel is
    // therefore closed instead of moving on.
    connect(m_replyTimer, &QTimer::timeout, this,
            [this] { failChannel(translated("slcan 适配器应答超时，请重新连接")); });
}

SlcanBackend::~SlcanBackend()
{
    SlcanBackend::close();
}

// Blocks the caller while the adapter is set up, up to a few hundred milliseconds per command when
// it stays silent. Silence is not a failure: only a refusal or a failed write ends the setup.
bool SlcanBackend::open(const CanSettings &settings, QString *error)
{
    close();

    // The error text is built by the caller before this closes the port, so the port's error
    // string still describes the failure.
    const auto giveUp = [&](const QString &text) {
        if (m_port->isOpen())
            m_port->close();
        return fail(error, text);
    };
    if (settings.fd)
        return giveUp(translated("slcan 不支持 CAN FD"));
    const int code = Slcan::bitrateCode(settings.bitrate);
    if (code < 0)
        return giveUp(translated("slcan 只能设置 10k、20k、50k、100k、125k、250k、500k、800k、1M"));
    const QString channel = settings.channel.trimmed();
    if (channel.isEmpty())
        return giveUp(translated("请先选择串口"));

    m_port->setPortName(channel);
    if (!m_port->open(QIODevice::ReadWrite))
        return giveUp(translated("无法打开串口 %1: %2").arg(settings.channel, m_port->errorString()));
    m_port->setBaudRate(kSlcanSerialBaud, QSerialPort::AllDirections);
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setParity(QSerialPort::NoParity);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);

    // Whatever an earlier session left half-typed in the adapter, and an open channel, go first.
    flush(QByteArrayLiteral("\r\r\r"));
    // An adapter refuses setup commands while its channel is open, so the close command goes
    // before the rate. Its answer is discarded, as a refusal only means that nothing was open.
    flush(QByteArrayLiteral("C\r"));

    // From here until m_channelOpen is set, onReadyRead returns at once. It may be triggered while
    // setupCommand waits, and would otherwise take the answer away.
    const SetupResult rate = setupCommand(QByteArray("S") + char('0' + code) + kSlcanReturn);
    if (rate == SetupResult::WriteFailed)
        return giveUp(translated("slcan 写入失败: %1").arg(m_port->errorString()));
    if (rate == SetupResult::Refused)
        return giveUp(translated("slcan 适配器拒绝了波特率设置"));

    const bool listenOnly = settings.listenOnly;
    const SetupResult opened = setupCommand(listenOnly ? QByteArrayLiteral("L\r") : QByteArrayLiteral("O\r"));
    if (opened == SetupResult::WriteFailed)
        return giveUp(translated("slcan 写入失败: %1").arg(m_port->errorString()));
    if (opened == SetupResult::Refused) {
        return giveUp(listenOnly ? translated("slcan 适配器不支持只听模式（L 命令）")
                                 : translated("slcan 适配器无法打开 CAN 通道"));
    }

    m_channelOpen = true;
    m_busState = CanBusState::Normal;
    // One accepted command is enough to show that the adapter answers. This decides for the whole
    // session whether send uses the queue or writes directly.
    m_answers = rate == SetupResult::Accepted || opened == SetupResult::Accepted;
    m_descriptionText = QStringLiteral("slcan %1 @ %2").arg(channel, CanAdapter::bitrateText(settings.bitrate));
    if (listenOnly)
        m_descriptionText += translated(" 只听");
    if (m_answers)
        m_pollTimer->start();
    return true;
}

// Writes the bytes and throws away whatever comes back for up to 100 ms, so that no late answer is
// mistaken for the reply to the first setup command.
void SlcanBackend::flush(const QByteArray &bytes)
{
    m_port->write(bytes);
    m_port->waitForBytesWritten(kSlcanDrainMs);
    const QDeadlineTimer deadline(kSlcanDrainMs);
    while (!deadline.hasExpired()) {
        m_port->readAll();
        // The wait is at least 1 ms even when the deadline passes between the loop test and this
        // call. A wait that brings nothing ends the draining.
        if (!m_port->waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
            break;
    }
    m_port->readAll();
    m_port->clear(QSerialPort::Input);
}

// Sends one command and reads until a bell, an empty line or the deadline. Writing and reading
// each have their own 500 ms limit.
SlcanBackend::SetupResult SlcanBackend::setupCommand(const QByteArray &bytes)
{
    if (m_port->write(bytes) != bytes.size())
        return SetupResult::WriteFailed;
    if (m_port->bytesToWrite() > 0 && !m_port->waitForBytesWritten(kSlcanSetupWaitMs))
        return SetupResult::WriteFailed;

    const QDeadlineTimer deadline(kSlcanSetupWaitMs);
    bool lineHasText = false;
    for (;;) {
        const QByteArray read = m_port->readAll();
        for (char byte : read) {
            if (byte == kSlcanBell)
                return SetupResult::Refused;
            if (byte == kSlcanReturn) {
                // Only a carriage return on an empty line accepts. In "t1230\r\r" the first return
                // merely ends a leftover frame line and the second one is the answer.
                if (!lineHasText)
                    return SetupResult::Accepted;
                lineHasText = false;
            } else if (byte != kSlcanLineFeed) {
                lineHasText = true;
            }
        }
        if (deadline.hasExpired())
            return SetupResult::NoReply;
        // A port that fails at once would otherwise spin here until the deadline.
        if (!m_port->waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())))
            && m_port->error() != QSerialPort::TimeoutError && m_port->error() != QSerialPort::NoError) {
            return SetupResult::NoReply;
        }
    }
}

bool SlcanBackend::send(const CanFrame &frame, QString *error)
{
    const std::optional<QByteArray> line = Slcan::encodeFrame(frame);
    if (!line)
        return fail(error, frame.fd ? translated("slcan 不支持 CAN FD") : translated("slcan 无法发送此报文"));
    if (!m_channelOpen || transmitState()->closing.load())
        return fail(error, translated("CAN 通道未打开"));
    // True here means accepted into the queue. The outcome follows later as framesSent or
    // frameSendFailed.
    if (m_answers) {
        if (m_queue.size() >= kSlcanMaxQueued)
            return fail(error, translated("CAN 发送队列已满"));
        m_queue.append(Request{*line, frame});
        sendNext();
        return true;
    }
    // Without answers a frame counts as sent once the port took it, so the initial-state frames,
    // which the link must know to have reached the bus, cannot be confirmed here.
    if (frame.initialStateMapped)
        return fail(error, translated("slcan 发送初值映射需要能应答的适配器"));
    // A partial write counts as a failure.
    if (m_port->write(*line) != line->size())
        return fail(error, translated("slcan 写入失败: %1").arg(m_port->errorString()));
    CanFrame sent = frame;
    sent.timestampMs = QDateTime::currentMSecsSinceEpoch();
    Q_EMIT framesSent({sent});
    return true;
}

// Starts the next request if none is in flight. Called after every event that may allow one: a new
// frame, a poll tick and a handled read.
void SlcanBackend::sendNext()
{
    if (!m_channelOpen || m_current || transmitState()->closing.load())
        return;
    // The status query goes ahead of waiting frames; behind a queue that never empties it would
    // not get its turn.
    if (m_pollPending) {
        m_pollPending = false;
        // A request without a frame is what marks a status query in onReadyRead.
        m_current = Request{QByteArrayLiteral("F\r"), std::nullopt};
    } else if (!m_queue.isEmpty()) {
        m_current = m_queue.takeFirst();
    } else {
        return;
    }
    if (m_port->write(m_current->bytes) == m_current->bytes.size()) {
        // Each frame waits for its answer, so the line leaves now rather than on the next pass of
        // the event loop.
        m_port->flush();
        m_replyTimer->start(kSlcanReplyTimeoutMs);
    } else {
        failChannel(translated("slcan 写入失败: %1").arg(m_port->errorString()));
    }
}

// The timer and the request end together, so the timer never runs without a request to blame.
void SlcanBackend::finishReply()
{
    m_replyTimer->stop();
    m_current.reset();
}

void SlcanBackend::failChannel(const QString &text)
{
    // Closes before it emits, so a handler sees a closed channel and may open it again at once.
    // Nothing may follow the emit, because the handler could also delete this object.
    close();
    Q_EMIT failed(text);
}

void SlcanBackend::onPortError(QSerialPort::SerialPortError error)
{
    if (!m_channelOpen)
        return;
    // These two errors mean that the port itself is gone, such as a pulled adapter. Other errors,
    // like the timeouts of the blocking waits, leave the channel open.
    if (error == QSerialPort::PermissionError || error == QSerialPort::ResourceError)
        failChannel(translated("slcan 串口出错: %1").arg(m_port->errorString()));
}

// Settles all state first and emits afterwards, because each handler may send, close, reopen or
// delete this object.
void SlcanBackend::onReadyRead()
{
    if (!m_channelOpen)
        return;
    const QByteArray bytes = m_port->readAll();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();

    Slcan::InFlight inFlight = Slcan::InFlight::None;
    bool extendedRequest = false;
    if (m_current) {
        inFlight = m_current->frame ? Slcan::InFlight::Transmit : Slcan::InFlight::Status;
        extendedRequest = m_current->frame && m_current->frame->extended;
    }
    const Slcan::Scan scan = Slcan::scanBytes(bytes, m_lineBuffer, inFlight, extendedRequest, m_answers, now);

    std::optional<CanFrame> sentFrame;
    std::optional<CanFrame> refusedFrame;
    // The frame is copied out here because finishReply resets m_current before the signals are
    // sent.
    if (scan.confirmed) {
        sentFrame = *m_current->frame;
        sentFrame->timestampMs = now;
    }
    if (scan.refused)
        refusedFrame = *m_current->frame;
    if (scan.statusRefused) {
        // The adapter lacks the status command; asking again every second would only be refused.
        m_pollTimer->stop();
        m_pollPending = false;
    }
    // scanBytes sets inFlight to None when the answer came. Finishing before the signals lets a
    // handler's call to send put the next request on the line right away.
    if (m_current && inFlight == Slcan::InFlight::None)
        finishReply();

    const QPointer<SlcanBackend> alive(this);
    // close raises the generation, and open calls close. Comparing it also catches a handler that
    // closed and reopened the channel, where m_channelOpen alone would look unchanged.
    const quint64 generation = m_generation;
    const auto stopped = [&] { return !alive || m_generation != generation; };

    if (sentFrame) {
        Q_EMIT framesSent({*sentFrame});
        if (stopped())
            return;
    }
    if (refusedFrame) {
        Q_EMIT frameSendFailed(*refusedFrame, translated("slcan 适配器拒绝发送报文"));
        if (stopped())
            return;
    }
    if (!scan.received.isEmpty()) {
        Q_EMIT framesReceived(scan.received);
        if (stopped())
            return;
    }
    if (scan.strayRefusal) {
        Q_EMIT sendFailed(translated("slcan 适配器拒绝发送报文"));
        if (stopped())
            return;
    }
    if (scan.status) {
        const CanBusState state = slcanBusStateOf(*scan.status);
        // Only a change is announced, not every answer to the query that runs each second.
        if (state != m_busState) {
            m_busState = state;
            Q_EMIT busStateChanged(state);
            if (stopped())
                return;
        }
    }
    sendNext();
}

void SlcanBackend::close()
{
    // Raised even when nothing is open, so an onReadyRead further up the call stack stops after
    // the current signal.
    ++m_generation;
    const bool wasOpen = m_channelOpen;
    // Cleared before the port is used below, so port signals raised while it is written to and
    // closed are ignored by the handlers.
    m_channelOpen = false;
    m_pollTimer->stop();
    finishReply();
    m_pollPending = false;
    // Waiting frames are dropped without a signal.
    m_queue.clear();
    m_lineBuffer.clear();
    if (m_port->isOpen()) {
        // The close command is sent only if the CAN channel had been opened; the short wait gives
        // it time to leave before the port closes.
        if (wasOpen) {
            m_port->write(QByteArrayLiteral("C\r"));
            m_port->waitForBytesWritten(kSlcanDrainMs);
        }
        m_port->close();
    }
}

QList<CanChannel> SlcanBackend::channels()
{
    QList<CanChannel> found;
    // The port name serves as both name and label, and it is what open expects in
    // settings.channel.
    for (const QString &name : SerialLink::availablePorts())
        found.append({name, name});
    return found;
}

} // namespace tmsl
