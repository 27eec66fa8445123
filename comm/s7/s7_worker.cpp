/*
 * Drives the S7 library from one single-shot timer: a step connects if needed, then makes one
 * queued write or, with none queued, the read that is due first, and rearms the timer. The jobs
 * restart, stop, needs and write run between steps on the same thread, so the members need no
 * lock; the cell behind currentLife is what both threads touch. A library call can block for long,
 * so the life is compared again after each connect, write and read, and a stale result is dropped.
 * Transport errors go through lost, which ends the connection, reports it and sets the earliest
 * time of the next attempt.
 */
#include "comm/s7/s7_worker.h"

#include "core/text/translation.h"

#include <QThread>

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

namespace tmsl {

namespace {

std::atomic<int> workersAlive{0};
std::atomic<int> needsJobsRun{0};

// The library's area constants.
int areaCode(qint32 area)
{
    switch (area) {
    case S7::Flags:
        return 0x83;
    case S7::Inputs:
        return 0x81;
    case S7::Outputs:
        return 0x82;
    default:
        return 0x84;
    }
}

// The library's TCP and ISO error fields; any of them set means the connection itself failed.
constexpr int TransportErrorMask = 0xFFFFF;

// Looks at the low 20 bits only: 0x00010000 ends the connection, while 0x00100000 fails that one
// read or write and keeps it up.
bool isTransportFailure(int code)
{
    return (code & TransportErrorMask) != 0;
}

QString errorTextOf(int code)
{
    char text[512];
    std::memset(text, 0, sizeof text);
    S7::snap7().errorText(code, text, int(sizeof text));
    // The library may fill the whole buffer without a terminating zero.
    const auto length = qsizetype(strnlen(text, sizeof text));
    return QString::fromLocal8Bit(text, length);
}

// Points with the same address text and type name share one read, whatever their periods.
QString readKey(const S7::Point &point)
{
    return point.address.text + QLatin1Char(':') + point.dataType.name;
}

// The longest a connected worker sleeps between steps.
constexpr int IdleStepMs = 500;

// Due times are kept in nanoseconds of the worker's clock: compared in whole milliseconds, a read
// could come up to 1 ms before its period is over.
constexpr qint64 kNsPerMs = 1000000;

// A timer interval that never ends before the wait: rounded up to whole milliseconds.
int timerMs(qint64 waitNs)
{
    if (waitNs <= 0)
        return 0;
    // 1500000 ns gives 2 ms and 2000000 ns stays 2 ms. The cap keeps the cast to int in range.
    return int(std::min<qint64>((waitNs + kNsPerMs - 1) / kNsPerMs, INT_MAX));
}

} // namespace

S7Worker::S7Worker(const S7::Config &settings, std::shared_ptr<std::atomic<quint64>> currentLife)
    : settings(settings)
    , stepTimer(this)
    , currentLife(std::move(currentLife))
{
    ++workersAlive;
    // The timer is a child of the worker, so moveToThread takes it along and step runs on the
    // worker's thread.
    stepTimer.setSingleShot(true);
    connect(&stepTimer, &QTimer::timeout, this, &S7Worker::step);
    // Never restarted, so the due times in reads stay comparable across restarts.
    clock.start();
}

S7Worker::~S7Worker()
{
    stopWork();
    --workersAlive;
}

int S7Worker::alive()
{
    return workersAlive.load();
}

int S7Worker::needsJobs()
{
    return needsJobsRun.load();
}

// Can be called repeatedly: without a client it only clears the flag.
void S7Worker::dropClient()
{
    if (client != 0) {
        const S7::Snap7Api &api = S7::snap7();
        api.disconnect(client);
        api.destroy(&client);
        client = 0;
    }
    connected = false;
}

// The reads are kept, so a later restart goes on with the same points without a new needs job.
void S7Worker::stopWork()
{
    active = false;
    stepTimer.stop();
    writes.clear();
    dropClient();
}

void S7Worker::restart(const QString &cardId, const S7::Config &newSettings, quint64 newLife)
{
    stopWork();
    card = cardId;
    settings = newSettings;
    active = true;
    // Allows one attempt even when automatic reconnecting is off, and the zero time below lets it
    // start without a wait.
    attempted = false;
    reconnectAt = 0;
    life = newLife;
    // The base value of the life; each successful connect adds one.
    epoch = newLife << 32;
    stepTimer.start(0);
}

void S7Worker::stop()
{
    stopWork();
}

void S7Worker::teardown()
{
    stopWork();
    if (QThread *own = thread())
        own->quit();
}

void S7Worker::needs(const QList<S7::Point> &points)
{
    ++needsJobsRun;
    QHash<QString, Read> table;
    for (const S7::Point &point : points) {
        const QString key = readKey(point);
        // A point that was already read keeps its due time and last error, so a changed list
        // neither rereads nor logs everything anew. A new point starts at 0 and is due at once.
        Read entry = reads.value(key);
        if (!reads.contains(key)) {
            entry.due = 0;
            entry.lastError = 0;
        }
        const qint32 period = point.period > 0 ? point.period : settings.period;
        entry.point = point;
        entry.point.period = period;
        const auto earlier = table.constFind(key);
        // The shortest period wins for a shared read: 500 and 200 ms give one read each 200 ms.
        if (earlier != table.cend())
            entry.point.period = std::min(period, earlier->point.period);
        table.insert(key, entry);
    }
    reads = std::move(table);
    if (active)
        stepTimer.start(0);
}

void S7Worker::write(const S7::Command &command, quint64 jobLife, quint64 jobEpoch)
{
    // A write queued under an earlier connection is not sent over a newer one.
    if (jobLife == life && jobEpoch == epoch && connected && current()) {
        writes.append(command);
        stepTimer.start(0);
        return;
    }
    // Answers with the job's own life and epoch, by which the client matches the result to its
    // count.
    Q_EMIT written(jobLife, jobEpoch, false, translated("S7 未连接，写入未发送"));
}

void S7Worker::step()
{
    if (!active || !current())
        return;

    if (!connected) {
        // Without automatic reconnecting, a failed or lost connection stays down until the next
        // restart.
        if (attempted && !settings.autoReconnect)
            return;
        // The needs job also starts the timer, so a step can come before the reconnect interval is
        // over; it then sleeps for the rest.
        const qint64 wait = reconnectAt - clock.nsecsElapsed();
        if (wait > 0) {
            stepTimer.start(timerMs(wait));
            return;
        }
        attempted = true;
        // Sent before the blocking connect, so the text can show while the attempt is running.
        Q_EMIT state(life, epoch, false, translated("正在连接 S7…"), false);

        const S7::Snap7Api &api = S7::snap7();
        client = api.create();
        // The library reads these through a pointer, so each variable must have the width of its
        // parameter: 16 bits for the port, 32 for the time-outs.
        quint16 port = quint16(settings.port);
        qint32 timeout = settings.timeout;
        api.setParam(client, S7::RemotePort, &port);
        api.setParam(client, S7::PingTimeout, &timeout);
        api.setParam(client, S7::SendTimeout, &timeout);
        api.setParam(client, S7::ReceiveTimeout, &timeout);
        api.setConnectionType(client, quint16(settings.connectionType));
        const QByteArray host = settings.host.toLatin1();
        const int code = api.connectTo(client, host.constData(), settings.rack, settings.slot);

        // The card was closed, reopened or removed during the connect; the new client is dropped
        // without a report.
        if (!current()) {
            dropClient();
            return;
        }
        if (code != 0) {
            lost(code);
            if (settings.autoReconnect)
                stepTimer.start(settings.reconnectInterval);
            return;
        }
        // With life 3 the first connection gets 12884901889 and the next one 12884901890.
        ++epoch;
        connected = true;
        // Everything is read afresh on a new connection, and an error seen before is logged again.
        for (Read &entry : reads) {
            entry.due = 0;
            entry.lastError = 0;
        }
        Q_EMIT state(life, epoch, true, translated("S7 已连接"), false);
    }

    // Writes go first, one per step, so reads pause until the queue is empty.
    if (!writes.isEmpty())
        writeOne();
    else
        readOne();
    if (!active || !current())
        return;

    // Holds when the call above lost the connection; the next step then decides whether to
    // reconnect.
    int interval = settings.reconnectInterval;
    if (connected) {
        if (!writes.isEmpty()) {
            interval = 1;
        } else {
            // With the earliest read due in 120.4 ms the timer gets 121; with nothing due for long
            // it gets 500.
            qint64 next = IdleStepMs * kNsPerMs;
            for (const Read &entry : std::as_const(reads))
                next = std::min(next, entry.due - clock.nsecsElapsed());
            // A read already due goes in the next turn: a 1 ms rearm would halve a card's reads
            // against a device that answers within a millisecond. The turn still runs the jobs
            // queued meanwhile, so a write or a stop waits for one read at most.
            interval = timerMs(next);
        }
    }
    stepTimer.start(interval);
}

void S7Worker::writeOne()
{
    // Taken off the queue before the call, so lost cannot report this write a second time.
    S7::Command command = writes.takeFirst();
    const S7::Address &address = command.point.address;
    const bool isBool = command.point.dataType.name == QLatin1String("BOOL");
    // A bit is addressed by its number from the start of the area: byte 10, bit 3 gives 83. A
    // negative bit counts as 0.
    const int start = isBool ? address.byteOffset * 8 + std::max(address.bit, 0) : address.byteOffset;
    const int amount = isBool ? 1 : command.point.dataType.size;
    const int wordLength = isBool ? S7::WordLengthBit : S7::WordLengthByte;
    // The library reads amount bytes from the buffer whatever the command carries.
    QByteArray data = command.data;
    // Two bytes for a four-byte type gain two zero bytes; bytes beyond amount are not sent.
    if (data.size() < amount)
        data.append(amount - data.size(), '\0');

    const int code = S7::snap7().writeArea(client, areaCode(address.area), address.dbNumber, start, amount,
                                           wordLength, data.data());
    if (!current())
        return;
    QString text;
    // After a transport error the device may or may not have carried out the write, so the text
    // calls the result unknown. Other codes mean a refused write on a working connection.
    if (code != 0 && isTransportFailure(code))
        text = translated("S7 写入结果未知，未自动重发：%1").arg(errorTextOf(code));
    else if (code != 0)
        text = translated("S7 写入失败：%1").arg(errorTextOf(code));
    // Goes out before lost, so the client counts the result before the state signal resets its
    // counter.
    Q_EMIT written(life, epoch, code == 0, text);
    if (code != 0 && isTransportFailure(code))
        lost(code);
}

void S7Worker::readOne()
{
    const qint64 now = clock.nsecsElapsed();
    auto chosen = reads.end();
    for (auto it = reads.begin(); it != reads.end(); ++it) {
        // Of several overdue reads the one waiting longest goes first, so short periods cannot
        // starve the others.
        if (chosen == reads.end() || it->due < chosen->due)
            chosen = it;
    }
    if (chosen == reads.end() || chosen->due > now)
        return;
    Read &entry = *chosen;
    const qint32 period = entry.point.period > 0 ? entry.point.period : settings.period;
    // Counted from now and not from the old due time, so missed turns are not made up: due at 1000
    // ms, read at 1300 with a period of 500, next at 1800.
    entry.due = now + qint64(period) * kNsPerMs;

    const S7::Point point = entry.point;
    const S7::Address &address = point.address;
    const int size = point.dataType.size;
    QByteArray buffer(size, '\0');
    const int code = S7::snap7().readArea(client, areaCode(address.area), address.dbNumber, address.byteOffset,
                                          size, S7::WordLengthByte, buffer.data());
    if (!current())
        return;

    QVariant value;
    QString quality;
    if (code == 0) {
        entry.lastError = 0;
        const bool isBool = point.dataType.name == QLatin1String("BOOL");
        // A BOOL is read as whole bytes too, and its bit is picked out here.
        value = S7::decodeValue(buffer.constData(), buffer.size(), point.dataType, isBool ? address.bit : 0);
        quality = QStringLiteral("good");
    } else {
        // A read that keeps failing with the same code is logged once; a success or another code
        // makes it log again.
        if (code != entry.lastError) {
            entry.lastError = code;
            Q_EMIT readProblem(life, translated("S7 读取 %1 失败：%2").arg(address.text, errorTextOf(code)));
        }
        quality = QStringLiteral("bad");
    }
    publish(point, value, quality);
    if (code != 0 && isTransportFailure(code))
        lost(code);
}

// Also used for a failed connect. The epoch stays as it is, so the state and the samples below
// carry the same one and the client accepts both.
void S7Worker::lost(int code)
{
    dropClient();
    // Writes still queued were never sent; each accepted write still ends in one result.
    const QList<S7::Command> dropped = std::exchange(writes, {});
    for (qsizetype i = 0; i < dropped.size() && current(); ++i)
        Q_EMIT written(life, epoch, false, translated("S7 未连接，写入未发送"));
    reconnectAt = clock.nsecsElapsed() + qint64(settings.reconnectInterval) * kNsPerMs;
    // Sent ahead of the samples, because the client takes the epoch from this signal and drops
    // samples of any other.
    Q_EMIT state(life, epoch, false, translated("S7 连接断开：%1").arg(errorTextOf(code)), true);
    for (const Read &entry : std::as_const(reads)) {
        if (!current())
            break;
        S7::Sample sample{card,        entry.point.address.text, entry.point.dataType.name, QVariant(),
                          QStringLiteral("disconnected"), QDateTime::currentDateTimeUtc(), epoch};
        Q_EMIT this->sample(life, sample);
    }
}

void S7Worker::publish(const S7::Point &point, const QVariant &value, const QString &quality)
{
    if (!current())
        return;
    S7::Sample sample{card, point.address.text, point.dataType.name, value, quality,
                      QDateTime::currentDateTimeUtc(), epoch};
    Q_EMIT this->sample(life, sample);
}

} // namespace tmsl
