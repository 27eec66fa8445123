// TamselRuntime under a live stream: the player window on the designed 2,000-widget project (its 10
// TCP cards as clients of 10 loopback devices) plus 50 numeric displays on keys a–e of each device
// and 5 real-time charts of 4 curves of 5,000 display points, or on those 65 widgets alone. Each
// device is a thread sending its lines "a=<seq>,b=…,c=…,d=…,e=…" at a steady rate. Measured over a
// few seconds: frames (the window's update requests), the worst gap of a 1 ms precise timer, the
// longest single event of the GUI thread, the worst lag of a device's sequence number as a display
// shows it, the GUI thread's CPU, and the lines lost from the chart histories against those sent.
// Beside it the least plain Qt does for the same job: 10 QTcpSocket clients, lines cut with memchr,
// 4 rings of 5,000 points per chart, 5 chart widgets painting polylines every 33 ms, 50 labels set
// to the latest values every 16 ms and 2,000 (or no) plain labels as the canvas fill.
// The CPU time of a case is the GUI thread's over the measured seconds. The memory case runs the
// 2,055 widgets for a minute and tells how far resident memory grew after the first 5 s.
// The same project with other devices: modbus10ms, the 10 devices are Modbus TCP servers
// (libmodbus) whose holding registers 0–4 hold a–e, answering every read with the next reading,
// and the TCP cards poll them every 10 ms through the displays' and curves' Modbus bindings; its
// floor reads them with 10 libmodbus clients on a 10 ms timer. mqtt5000, the 10 devices publish
// 5,000 messages "a=<seq>,…" a second each at QoS 0 to a topic of their own on one mosquitto broker,
// and the TCP cards become MQTT cards subscribed to them; its floor subscribes with 10 QTcpSocket
// MQTT clients. Both floors feed the same plain widgets as the line floor. studio: the same cases
// (lines, and the 2,055 widgets on the Modbus and MQTT devices) in TamselStudio's main window, the
// project open in its design page and running on its preview page, beside the same floors.
#include "bench_memory.h"
#include "core/document/project.h"
#include "core/pointmap/chart_history.h"
#include "player/player_window.h"
#include "project_fixture.h"
#include "runtime/runtime_surface.h"
#include "studio/main_window.h"
#include "studio/preview_page.h"
#include "widgets/cards/link_cards.h"
#include "widgets/charts/realtime_chart.h"
#include "widgets/widget_factory.h"
#include "tests/support/libmodbus_api.h"
#include "tests/studio/main_window_fixture.h"
#include "tests/support/mosquitto_broker.h"

#include "kit/window/title_bar.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sched.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using namespace tmsl;

namespace {

constexpr int kDevices = 10;
constexpr int kCharts = 5;
constexpr int kDisplayPoints = 5000;
constexpr double kWarmUpSeconds = 1;
constexpr double kMeasuredSeconds = 3;
// The long run of the memory case, and the seconds after which its growth counts.
constexpr double kMemorySeconds = 60;
constexpr double kMemorySettleSeconds = 5;
const char kKeys[] = "abcde";

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double threadCpuSeconds()
{
    timespec time{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
}

// The application whose notify tells the longest single event of the GUI thread while measuring.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (!measuring || depth > 0)
            return QApplication::notify(receiver, event);
        ++depth;
        const qint64 start = nowNs();
        const QEvent::Type type = event->type();
        const bool result = QApplication::notify(receiver, event);
        const qint64 spent = nowNs() - start;
        longestNs = std::max(longestNs, spent);
        if (type == QEvent::UpdateRequest)
            paintNs += spent;
        --depth;
        return result;
    }

    bool measuring = false;
    int depth = 0;
    qint64 longestNs = 0;
    qint64 paintNs = 0;
};

TimedApplication *timedApplication()
{
    return static_cast<TimedApplication *>(QCoreApplication::instance());
}

// A line of the stream: a = the sequence number, b–e derived from it.
int formatLine(char *line, size_t size, qint64 seq)
{
    return std::snprintf(line, size, "a=%lld,b=%.2f,c=%d,d=%.1f,e=%d", static_cast<long long>(seq),
                         double(seq % 10000) * 0.25, int(seq % 1000), double(seq % 100) * 0.1, int(seq % 7));
}

cpu_set_t everyCore()
{
    cpu_set_t all;
    CPU_ZERO(&all);
    for (long cpu = 0; cpu < sysconf(_SC_NPROCESSORS_ONLN) && cpu < CPU_SETSIZE; ++cpu)
        CPU_SET(int(cpu), &all);
    return all;
}

// What every device keeps: when each of its readings left it, by sequence number, and how many
// did. A device is another machine: its thread runs on any core, not on the one the GUI thread is
// pinned to.
class Device {
public:
    explicit Device(size_t readings) : m_sentAt(readings) {}
    virtual ~Device() = default;
    Device(const Device &) = delete;
    Device &operator=(const Device &) = delete;

    // Whether the device is up: listening, or connected to its broker.
    bool started() const { return m_started; }
    quint16 port() const { return m_port; }
    bool accepted() const { return m_accepted.load(); }
    void go() { m_go.store(true); }
    void stop() { m_stop.store(true); }
    qint64 sent() const { return m_sent.load(); }
    // When the reading after seq was sent, 0 when none was.
    virtual qint64 nextSentAt(qint64 seq) const
    {
        const qint64 next = seq + 1;
        if (next < 0 || next >= m_sent.load() || size_t(next) >= m_sentAt.size())
            return 0;
        return m_sentAt[size_t(next)].load(std::memory_order_relaxed);
    }

protected:
    static void runAnywhere()
    {
        const cpu_set_t all = everyCore();
        pthread_setaffinity_np(pthread_self(), sizeof all, &all);
    }
    bool stopping() const { return m_stop.load(); }
    void waitForGo() const
    {
        while (!m_go.load() && !m_stop.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    qint64 capacity() const { return qint64(m_sentAt.size()); }
    // Reading seq left at now; the count sent becomes seq + 1.
    void markSent(qint64 seq, qint64 now)
    {
        if (seq < capacity())
            m_sentAt[size_t(seq)].store(now, std::memory_order_relaxed);
        m_sent.store(seq + 1);
    }
    // Once told to go, sends `rate` readings a second to the socket in 1 ms steps, with blocking
    // writes (TCP flow control holds it back, nothing is lost), until stopped; append adds the
    // bytes of reading seq.
    template <typename Append>
    void sendAtRate(int socket, int rate, Append append)
    {
        waitForGo();
        const qint64 start = nowNs();
        qint64 seq = 0;
        QByteArray bytes;
        while (!stopping()) {
            const qint64 now = nowNs();
            const qint64 due = std::min<qint64>(qint64(double(now - start) * rate / 1e9), capacity());
            bytes.clear();
            const qint64 first = seq;
            for (; seq < due; ++seq)
                append(bytes, seq);
            for (qsizetype at = 0; at < bytes.size();) {
                const ssize_t written = ::send(socket, bytes.constData() + at, size_t(bytes.size() - at), MSG_NOSIGNAL);
                if (written <= 0) {
                    stop();
                    break;
                }
                at += written;
            }
            for (qint64 each = first; each < seq; ++each)
                markSent(each, now);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Stops the thread; a subclass calls it before its own members go.
    void finish()
    {
        stop();
        if (m_thread.joinable())
            m_thread.join();
    }

    quint16 m_port = 0;
    bool m_started = false;
    std::atomic<bool> m_accepted{false};
    std::thread m_thread;

private:
    std::vector<std::atomic<qint64>> m_sentAt;
    std::atomic<qint64> m_sent{0};
    std::atomic<bool> m_go{false};
    std::atomic<bool> m_stop{false};
};

// One line device: a loopback listener whose thread takes one client and sends it `rate` lines a
// second.
class LineDevice : public Device {
public:
    LineDevice(int rate, double seconds) : Device(size_t(rate * (seconds + 30))), m_rate(rate)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), length) != 0 || ::listen(m_listener, 1) != 0
            || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_started = true;
        m_thread = std::thread([this] { run(); });
    }
    ~LineDevice() override
    {
        stop();
        ::shutdown(m_listener, SHUT_RDWR);
        finish();
        ::close(m_listener);
        if (m_client >= 0)
            ::close(m_client);
    }

private:
    void run()
    {
        runAnywhere();
        m_client = ::accept(m_listener, nullptr, nullptr);
        if (m_client < 0)
            return;
        m_accepted.store(true);
        sendAtRate(m_client, m_rate, [](QByteArray &bytes, qint64 seq) {
            char line[128];
            bytes.append(line, formatLine(line, sizeof line, seq));
            bytes.append('\n');
        });
    }

    int m_rate;
    int m_listener = -1;
    int m_client = -1;
};

// Holding registers 0–4 of a Modbus device: a to e of the reading seq, whole numbers.
constexpr int kRegisters = 5;
// More replies a second than a 10 ms poll can ask for.
constexpr int kMostPollsPerSecond = 1000;
// A Modbus device's reading is the milliseconds since it took its client: a value that changes
// whether or not anyone reads it, so a slow poll shows as lag.
constexpr qint64 kTickNs = 1'000'000;

void fillRegisters(uint16_t *registers, qint64 seq)
{
    registers[0] = uint16_t(seq);
    registers[1] = uint16_t(seq % 10000);
    registers[2] = uint16_t(seq % 1000);
    registers[3] = uint16_t(seq % 100);
    registers[4] = uint16_t(seq % 7);
}

// One Modbus TCP device served by libmodbus: its thread takes one client and answers every read
// with its reading of the moment; sent() counts the replies, each a sample for the charts. Once
// stopped it keeps the connection and answers no more.
class ModbusDevice : public Device {
public:
    // When the reading after seq began: seq + 1 ms after the start, 0 while it has not.
    qint64 nextSentAt(qint64 seq) const override
    {
        const qint64 start = m_startNs.load();
        const qint64 next = start + (seq + 1) * kTickNs;
        return start > 0 && seq >= 0 && next <= nowNs() ? next : 0;
    }

    explicit ModbusDevice(double seconds) : Device(size_t(kMostPollsPerSecond * (seconds + 30)))
    {
        if (!m_modbus.load())
            return;
        m_context = m_modbus.newTcp("127.0.0.1", 0);
        m_map = m_modbus.newMapping(0, 0, 0, 0, 0, kRegisters, 0, 0);
        if (!m_context || !m_map)
            return;
        m_listener = m_modbus.listen(m_context, 1);
        sockaddr_in address{};
        socklen_t length = sizeof address;
        if (m_listener < 0 || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_started = true;
        m_thread = std::thread([this] { run(); });
    }
    ~ModbusDevice() override
    {
        finish();
        if (m_listener >= 0)
            ::close(m_listener);
        if (m_context) {
            m_modbus.close(m_context);
            m_modbus.free(m_context);
        }
        if (m_map)
            m_modbus.freeMapping(m_map);
    }

private:
    void run()
    {
        runAnywhere();
        while (!stopping()) {
            pollfd waiting{m_listener, POLLIN, 0};
            if (::poll(&waiting, 1, 100) > 0 && m_modbus.accept(m_context, &m_listener) >= 0)
                break;
        }
        if (stopping())
            return;
        m_startNs.store(nowNs());
        m_accepted.store(true);
        m_modbus.setIndicationTimeout(m_context, 0, 100000);
        uint8_t request[MODBUS_TCP_MAX_ADU_LENGTH];
        qint64 replies = 0;
        while (!stopping()) {
            const int size = m_modbus.receive(m_context, request);
            if (size < 0 && errno != ETIMEDOUT)
                return;
            if (size <= 0 || stopping())
                continue;
            const qint64 now = nowNs();
            fillRegisters(m_map->tab_registers, (now - m_startNs.load()) / kTickNs);
            if (m_modbus.reply(m_context, request, size, m_map) < 0)
                return;
            markSent(replies++, now);
        }
    }

    tmsl::test::LibModbus m_modbus;
    modbus_t *m_context = nullptr;
    modbus_mapping_t *m_map = nullptr;
    int m_listener = -1;
    std::atomic<qint64> m_startNs{0};
};

// The MQTT packets the publishers and the floor's client send and read (MQTT 3.1.1, QoS 0).
namespace mqtt {

void appendLength(QByteArray &packet, qsizetype length)
{
    do {
        char digit = char(length % 128);
        length /= 128;
        if (length > 0)
            digit = char(digit | 0x80);
        packet.append(digit);
    } while (length > 0);
}

void appendText(QByteArray &packet, const QByteArray &text)
{
    packet.append(char(text.size() >> 8)).append(char(text.size() & 0xFF)).append(text);
}

// CONNECT with a clean session and no keep-alive.
QByteArray connect(const QByteArray &clientId)
{
    QByteArray body;
    appendText(body, "MQTT");
    body.append(char(4)).append(char(2)).append(char(0)).append(char(0));
    appendText(body, clientId);
    QByteArray packet(1, char(0x10));
    appendLength(packet, body.size());
    return packet + body;
}

QByteArray subscribe(const QByteArray &topic)
{
    QByteArray body;
    body.append(char(0)).append(char(1));
    appendText(body, topic);
    body.append(char(0));
    QByteArray packet(1, char(0x82));
    appendLength(packet, body.size());
    return packet + body;
}

void appendPublish(QByteArray &packets, const QByteArray &topic, const char *payload, qsizetype size)
{
    packets.append(char(0x30));
    appendLength(packets, 2 + topic.size() + size);
    appendText(packets, topic);
    packets.append(payload, size);
}

// Calls take(type, body) for every whole packet at the front of buffer and removes them.
template <typename Take>
void takePackets(QByteArray &buffer, Take take)
{
    qsizetype at = 0;
    while (at + 2 <= buffer.size()) {
        qsizetype length = 0;
        int shift = 0;
        qsizetype cursor = at + 1;
        bool whole = false;
        while (cursor < buffer.size() && shift <= 21) {
            const auto digit = quint8(buffer[cursor++]);
            length |= qsizetype(digit & 0x7F) << shift;
            shift += 7;
            if (!(digit & 0x80)) {
                whole = true;
                break;
            }
        }
        if (!whole || cursor + length > buffer.size())
            break;
        take(quint8(buffer[at]) >> 4, buffer.constData() + cursor, length);
        at = cursor + length;
    }
    buffer.remove(0, at);
}

} // namespace mqtt

QByteArray deviceTopic(int device)
{
    return QByteArrayLiteral("live/dev") + QByteArray::number(device);
}

// One publisher of the broker: its thread publishes `rate` messages a second at QoS 0 to its own
// topic, each message a line of the line device without its line end (a message is a whole line).
class MqttPublisher : public Device {
public:
    MqttPublisher(quint16 broker, int device, int rate, double seconds)
        : Device(size_t(rate * (seconds + 30))), m_rate(rate), m_topic(deviceTopic(device))
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(broker);
        if (::connect(m_socket, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
            return;
        const QByteArray hello = mqtt::connect(QByteArrayLiteral("bench-publisher-") + QByteArray::number(device));
        char ack[4] = {};
        if (::send(m_socket, hello.constData(), size_t(hello.size()), MSG_NOSIGNAL) != hello.size()
            || ::recv(m_socket, ack, sizeof ack, MSG_WAITALL) != sizeof ack || ack[0] != 0x20 || ack[3] != 0)
            return;
        m_port = broker;
        m_started = true;
        m_accepted.store(true);
        m_thread = std::thread([this] { run(); });
    }
    ~MqttPublisher() override
    {
        finish();
        ::close(m_socket);
    }

private:
    void run()
    {
        runAnywhere();
        sendAtRate(m_socket, m_rate, [this](QByteArray &packets, qint64 seq) {
            char line[128];
            mqtt::appendPublish(packets, m_topic, line, formatLine(line, sizeof line, seq));
        });
    }

    int m_rate;
    QByteArray m_topic;
    int m_socket = -1;
};

// What the devices are: line devices, Modbus TCP servers, or publishers of one broker.
enum class Stream { Lines, Modbus, Mqtt };

// The run's broker, started on first use with its subscriptions logged but not its messages (50k
// log lines a second would be most of its work); null when it cannot start. It runs on any core.
tmsl::test::MosquittoBroker *liveBroker()
{
    static tmsl::test::MosquittoBroker broker(tmsl::test::MosquittoBroker::Listeners::Plain,
                                              tmsl::test::MosquittoBroker::Logging::WithoutMessages);
    static const bool started = [] {
        cpu_set_t pinned;
        pthread_getaffinity_np(pthread_self(), sizeof pinned, &pinned);
        const cpu_set_t all = everyCore();
        // The broker inherits the affinity of the thread that starts it.
        pthread_setaffinity_np(pthread_self(), sizeof all, &all);
        QString error;
        const bool ok = broker.start(&error);
        pthread_setaffinity_np(pthread_self(), sizeof pinned, &pinned);
        if (!ok)
            qWarning("mosquitto: %s", qPrintable(error));
        return ok;
    }();
    return started ? &broker : nullptr;
}

struct Devices {
    Stream stream;
    std::vector<std::unique_ptr<Device>> list;
    Devices(Stream kind, int rate, double seconds = kWarmUpSeconds + kMeasuredSeconds) : stream(kind)
    {
        tmsl::test::MosquittoBroker *broker = stream == Stream::Mqtt ? liveBroker() : nullptr;
        if (stream == Stream::Mqtt && !broker)
            return;
        for (int d = 0; d < kDevices; ++d) {
            if (stream == Stream::Lines)
                list.push_back(std::make_unique<LineDevice>(rate, seconds));
            else if (stream == Stream::Modbus)
                list.push_back(std::make_unique<ModbusDevice>(seconds));
            else
                list.push_back(std::make_unique<MqttPublisher>(broker->openPort, d, rate, seconds));
        }
    }
    bool listening() const
    {
        return list.size() == size_t(kDevices)
               && std::all_of(list.begin(), list.end(), [](const auto &device) { return device->started(); });
    }
    bool accepted() const
    {
        return std::all_of(list.begin(), list.end(), [](const auto &device) { return device->accepted(); });
    }
    void go()
    {
        for (const auto &device : list)
            device->go();
    }
    void stop()
    {
        for (const auto &device : list)
            device->stop();
    }
};

void runFor(double seconds)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < qint64(seconds * 1000))
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

template <typename Done>
bool runUntil(Done done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    QTimer wake;
    wake.start(5);
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

// What one measured run saw; the shown sequence numbers come from the case.
class Meter : public QObject {
public:
    explicit Meter(std::function<qint64(int)> shown, const Devices &devices)
        : m_shown(std::move(shown)), m_devices(devices)
    {
        m_gapTimer.setTimerType(Qt::PreciseTimer);
        connect(&m_gapTimer, &QTimer::timeout, this, [this] {
            const qint64 now = nowNs();
            m_worstGapNs = std::max(m_worstGapNs, now - m_lastTickNs);
            m_lastTickNs = now;
        });
        connect(&m_lagTimer, &QTimer::timeout, this, [this] { sampleLag(); });
    }

    void watch(QWidget *window) { window->installEventFilter(this); }

    void start()
    {
        m_startNs = nowNs();
        m_lastTickNs = m_startNs;
        m_cpuStart = threadCpuSeconds();
        m_gapTimer.start(1);
        m_lagTimer.start(10);
        timedApplication()->longestNs = 0;
        timedApplication()->paintNs = 0;
        timedApplication()->measuring = true;
        m_measuring = true;
        m_sentDuring = -sentByAll();
    }
    void stop()
    {
        m_measuring = false;
        timedApplication()->measuring = false;
        m_cpu = threadCpuSeconds() - m_cpuStart;
        m_wallNs = nowNs() - m_startNs;
        m_gapTimer.stop();
        m_lagTimer.stop();
        m_sentDuring += sentByAll();
    }

    void report(benchmark::State &state) const
    {
        const double wall = double(m_wallNs) / 1e9;
        std::vector<qint64> intervals;
        for (size_t i = 1; i < m_frames.size(); ++i)
            intervals.push_back(m_frames[i] - m_frames[i - 1]);
        std::sort(intervals.begin(), intervals.end());
        const auto percentile = [&](double p) {
            if (intervals.empty())
                return wall * 1000;
            return double(intervals[std::min(intervals.size() - 1, size_t(double(intervals.size()) * p))]) / 1e6;
        };
        state.counters["frames/s"] = double(m_frames.size()) / wall;
        state.counters["frameP50ms"] = percentile(0.5);
        state.counters["frameP99ms"] = percentile(0.99);
        state.counters["gapMs"] = double(m_worstGapNs) / 1e6;
        state.counters["longestEventMs"] = double(timedApplication()->longestNs) / 1e6;
        state.counters["lagMs"] = double(m_worstLagNs) / 1e6;
        state.counters["guiCpu%"] = 100 * m_cpu / wall;
        // The readings the devices sent a second (for Modbus the replies: polls answered).
        state.counters["sent/s"] = double(m_sentDuring) / wall;
        // The share of the wall time that frames took.
        state.counters["paint%"] = 100 * double(timedApplication()->paintNs) / double(m_wallNs);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_measuring && event->type() == QEvent::UpdateRequest) {
            m_frames.push_back(nowNs());
            sampleLag();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    qint64 sentByAll() const
    {
        qint64 sent = 0;
        for (const auto &device : m_devices.list)
            sent += device->sent();
        return sent;
    }

    void sampleLag()
    {
        if (!m_measuring)
            return;
        const qint64 now = nowNs();
        for (int d = 0; d < kDevices; ++d) {
            const qint64 sentAt = m_devices.list[size_t(d)]->nextSentAt(m_shown(d));
            if (sentAt > 0)
                m_worstLagNs = std::max(m_worstLagNs, now - sentAt);
        }
    }

    std::function<qint64(int)> m_shown;
    const Devices &m_devices;
    QTimer m_gapTimer;
    QTimer m_lagTimer;
    std::vector<qint64> m_frames;
    qint64 m_startNs = 0;
    qint64 m_lastTickNs = 0;
    qint64 m_worstGapNs = 0;
    qint64 m_worstLagNs = 0;
    qint64 m_wallNs = 0;
    qint64 m_sentDuring = 0;
    double m_cpuStart = 0;
    double m_cpu = 0;
    bool m_measuring = false;
};

qint64 seqOfText(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? qint64(value) : -1;
}

// Starts the devices, warms up, measures the window and stops the devices; the lines they sent.
void measureStream(benchmark::State &state, Devices &devices, QWidget *window, std::function<qint64(int)> shown)
{
    Meter meter(std::move(shown), devices);
    meter.watch(window);
    devices.go();
    runFor(kWarmUpSeconds);
    for (auto _ : state) {
        meter.start();
        runFor(kMeasuredSeconds);
        meter.stop();
    }
    devices.stop();
    meter.report(state);
    qint64 sent = 0;
    for (const auto &device : devices.list)
        sent += device->sent();
    state.counters["sent"] = double(sent);
}

// Starts the devices and runs the window's project for the long run: its resident memory after
// the first seconds and its growth from there to the end.
void measureMemory(benchmark::State &state, Devices &devices)
{
    devices.go();
    runFor(kMemorySettleSeconds);
    long settled = 0;
    long last = 0;
    for (auto _ : state) {
        settled = tmsl::bench::currentRssKb();
        runFor(kMemorySeconds - kMemorySettleSeconds);
        last = tmsl::bench::currentRssKb();
    }
    devices.stop();
    state.counters["rssMB"] = double(last) / 1024;
    state.counters["rssGrowthMB"] = double(last - settled) / 1024;
    qint64 sent = 0;
    for (const auto &device : devices.list)
        sent += device->sent();
    state.counters["sent"] = double(sent);
}

// Chart c draws keys a and b of devices 2c and 2c + 1.
int curveDevice(int chart, int curve)
{
    return 2 * chart + curve / 2;
}

QTemporaryDir &benchFolder()
{
    static QTemporaryDir folder;
    return folder;
}

} // namespace

namespace {

// ---- The player ----

QJsonObject at(int x, int y, int w, int h)
{
    return QJsonObject{{"x", x}, {"y", y}, {"w", w}, {"h", h}};
}

QString displayId(int device, int key)
{
    return QStringLiteral("live%1%2").arg(device).arg(QLatin1Char(kKeys[key]));
}

// The card of a device: the designed TCP cards, which the MQTT case turns into MQTT cards.
QString cardId(Stream stream, int device)
{
    return stream == Stream::Mqtt ? QStringLiteral("mqtt%1").arg(device) : ::bench::tcpCard(device);
}

// The designed widgets' references to the TCP cards follow them when they become MQTT cards.
void renameCards(QJsonArray &widgets)
{
    const auto renamed = [](QJsonObject &object, const QString &key) {
        const QString id = object.value(key).toString();
        if (id.startsWith(QLatin1String("tcp")))
            object.insert(key, QString(QStringLiteral("mqtt") + id.mid(3)));
    };
    for (qsizetype i = 0; i < widgets.size(); ++i) {
        QJsonObject widget = widgets.at(i).toObject();
        renamed(widget, QStringLiteral("id"));
        QJsonObject binding = widget.value("binding").toObject();
        renamed(binding, QStringLiteral("sourceCardId"));
        if (!binding.isEmpty())
            widget.insert("binding", binding);
        QJsonObject properties = widget.value("properties").toObject();
        renamed(properties, QStringLiteral("commandTargetId"));
        widget.insert("properties", properties);
        if (widget.contains("children")) {
            QJsonArray children = widget.value("children").toArray();
            renameCards(children);
            widget.insert("children", children);
        }
        widgets[i] = widget;
    }
}

// A card pointed at its device: a TCP card reading lines or polling Modbus TCP every 10 ms, or an
// MQTT card subscribed to the device's topic.
QJsonObject deviceCard(QJsonObject card, const Devices &devices, int device)
{
    QJsonObject properties = card.value("properties").toObject();
    const quint16 port = devices.list[size_t(device)]->port();
    properties.insert("defaultHost", "127.0.0.1");
    properties.insert("defaultPort", int(port));
    if (devices.stream == Stream::Mqtt) {
        card.insert("type", "MqttConfigCard");
        properties.insert("defaultSubscribe", QString::fromLatin1(deviceTopic(device)));
        properties.insert("defaultPublish", QString::fromLatin1(deviceTopic(device) + "/cmd"));
        properties.insert("defaultParser", "line");
    } else if (devices.stream == Stream::Modbus) {
        properties.insert("defaultParser", "modbus_tcp");
        properties.insert("modbusPeriod", 10);
    } else {
        properties.insert("defaultParser", "line");
    }
    card.insert("properties", properties);
    return card;
}

// Where a display or a curve takes key `key` (0–4 for a–e) of a device from: the key of its lines
// and messages, or the holding register of its Modbus device.
void bindReading(QJsonObject &binding, const QString &prefix, Stream stream, int device, int key)
{
    const auto member = [&](const char *name) { return QString(prefix + QLatin1String(name)); };
    binding.insert(member("sourceCardId"), cardId(stream, device));
    if (stream == Stream::Modbus) {
        binding.insert(member("parseMode"), "Modbus");
        binding.insert(member("mbArea"), "保持寄存器");
        binding.insert(member(prefix.isEmpty() ? "mbRegIndex" : "regIndex"), key);
        binding.insert(member("mbDataType"), "uint16");
    } else {
        binding.insert(member("parseMode"), "键值匹配");
        binding.insert(member("key"), QString(QLatin1Char(kKeys[key])));
    }
}

// The project file: the designed widgets (or the device cards alone) with the cards pointed at the
// devices, 50 displays and 5 charts.
QString liveProjectFile(const Devices &devices, bool fill)
{
    QJsonArray widgets;
    if (fill) {
        widgets = ::bench::makeWidgets();
    } else {
        for (const QJsonValue &card : ::bench::makeCards()) {
            if (card.toObject().value("type").toString() == QLatin1String("TcpConfigCard"))
                widgets.append(card);
        }
    }
    if (devices.stream == Stream::Mqtt)
        renameCards(widgets);
    for (qsizetype i = 0; i < widgets.size(); ++i) {
        const QJsonObject widget = widgets.at(i).toObject();
        if (widget.value("type").toString() == QLatin1String("TcpConfigCard"))
            widgets[i] = deviceCard(widget, devices, widget.value("id").toString().mid(devices.stream == Stream::Mqtt ? 4 : 3).toInt());
    }
    for (int device = 0; device < kDevices; ++device) {
        for (int key = 0; key < 5; ++key) {
            const int n = device * 5 + key;
            QJsonObject binding;
            bindReading(binding, QString(), devices.stream, device, key);
            widgets.append(QJsonObject{{"id", displayId(device, key)},
                                       {"type", "NumericDisplay"},
                                       {"geometry", at((n % 10) * 120, 560 + (n / 10) * 48, 118, 46)},
                                       {"properties", QJsonObject{{"fontSize", 12}}},
                                       {"binding", binding}});
        }
    }
    for (int chart = 0; chart < kCharts; ++chart) {
        QJsonObject properties{{"curveCount", 4}, {"displayPoints", kDisplayPoints}};
        for (int curve = 0; curve < 4; ++curve)
            bindReading(properties, QStringLiteral("_curve_%1_").arg(curve), devices.stream, curveDevice(chart, curve),
                        curve % 2);
        widgets.append(QJsonObject{{"id", QStringLiteral("chart%1").arg(chart)},
                                   {"type", "RealtimeChart"},
                                   {"geometry", at(chart * 240, 300, 238, 250)},
                                   {"properties", properties}});
    }
    const QJsonObject document{{"version", "1.5"},
                               {"appName", "Bench"},
                               {"canvas", QJsonObject{{"width", 1200}, {"height", 800}}},
                               {"widgets", widgets},
                               {"logic", fill ? ::bench::makeLogic() : QJsonObject()}};
    const QString file = benchFolder().filePath(fill ? "live_designed.qdsn" : "live_small.qdsn");
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(QJsonDocument(document).toJson()) <= 0)
        return QString();
    return file;
}

HmiWidget *widgetById(const RuntimeSurface &surface, const QString &id)
{
    for (HmiWidget *widget : surface.widgets()) {
        if (widget->property("tmslWidgetId").toString() == id)
            return widget;
    }
    return nullptr;
}

// The lines lost from the histories once every device stopped: waits until the histories hold
// every line sent, or gives up after 15 s.
qint64 lostFromHistories(const std::vector<RealtimeChartWidget *> &charts, const Devices &devices)
{
    const auto lost = [&] {
        qint64 missing = 0;
        for (int chart = 0; chart < kCharts; ++chart) {
            for (int curve = 0; curve < 4; ++curve) {
                const ChartHistory *history = charts[size_t(chart)]->history(curve);
                const qint64 kept = history ? history->count() : 0;
                missing += std::max<qint64>(0, devices.list[size_t(curveDevice(chart, curve))]->sent() - kept);
            }
        }
        return missing;
    };
    runUntil([&] { return lost() == 0; }, 15000);
    return lost();
}

// Whether the broker logged a subscription to every device's topic in the part of its log from
// `from` on.
bool everyTopicSubscribed(qsizetype from)
{
    tmsl::test::MosquittoBroker *broker = liveBroker();
    const QString log = broker ? broker->log().mid(from) : QString();
    for (int device = 0; device < kDevices; ++device) {
        if (!log.contains(QString::fromLatin1(deviceTopic(device) + '\n')))
            return false;
    }
    return true;
}

qsizetype brokerLogSize(Stream stream)
{
    return stream == Stream::Mqtt && liveBroker() ? liveBroker()->log().size() : 0;
}

// Connects the cards of the window to their devices; false when they did not connect (and, for
// MQTT, subscribe) within 10 s.
bool connectCards(const RuntimeSurface &surface, const Devices &devices)
{
    const qsizetype logFrom = brokerLogSize(devices.stream);
    std::vector<LinkCardBase *> cards;
    for (int device = 0; device < kDevices; ++device) {
        HmiWidget *card = widgetById(surface, cardId(devices.stream, device));
        if (auto *tcp = qobject_cast<TcpConfigCardWidget *>(card))
            tcp->connectEndpoint(0);
        else if (auto *mqtt = qobject_cast<MqttConfigCardWidget *>(card))
            mqtt->toggleConnection();
        else
            return false;
    }
    if (devices.stream != Stream::Mqtt)
        return runUntil([&] { return devices.accepted(); }, 10000);
    return runUntil([&] { return everyTopicSubscribed(logFrom); }, 10000);
}

// Where the project runs: the player's window, or TamselStudio's preview page.
enum class Host { Player, Studio };

// The window that runs the project: the player's own, or TamselStudio's main window with the
// project open in its design page and running on its preview page, as a user starts it.
struct LiveWindow {
    std::unique_ptr<tmsl::test::MainWindowSettings> studioSettings;
    std::unique_ptr<MainWindow> studio;
    std::unique_ptr<PlayerWindow> player;

    // False with the reason when the project did not start.
    bool start(Host host, const QString &file, QString *error)
    {
        if (host == Host::Player) {
            Project project;
            if (!Project::load(file, &project, error))
                return false;
            player = std::make_unique<PlayerWindow>(project, nullptr, true);
            player->show();
            player->resize(1200, 800 + player->titleBar()->height());
        } else {
            studioSettings = std::make_unique<tmsl::test::MainWindowSettings>();
            studio = std::make_unique<MainWindow>();
            studio->show();
            // Room for the 1200 × 800 canvas beside the navigation and under the preview's controls.
            studio->resize(1500, 1000);
            studio->openProject(file);
            studio->switchTo(QStringLiteral("preview"));
            studio->previewPage()->start();
        }
        QCoreApplication::processEvents();
        if (surface()->widgets().isEmpty()) {
            *error = QStringLiteral("the project did not start");
            return false;
        }
        return true;
    }
    QWidget *window() const { return player ? static_cast<QWidget *>(player.get()) : studio.get(); }
    RuntimeSurface *surface() const { return player ? player->surface() : studio->previewPage()->surface(); }
};

void liveRun(benchmark::State &state, Host host, Stream stream, bool fill, int rate, bool memory)
{
    Devices devices(stream, rate, memory ? kMemorySeconds : kWarmUpSeconds + kMeasuredSeconds);
    if (!devices.listening()) {
        state.SkipWithError("the devices could not start");
        return;
    }
    LiveWindow live;
    QString error;
    if (!live.start(host, liveProjectFile(devices, fill), &error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    const RuntimeSurface &surface = *live.surface();
    std::vector<QLabel *> shown;
    for (int device = 0; device < kDevices; ++device) {
        HmiWidget *display = widgetById(surface, displayId(device, 0));
        shown.push_back(display ? display->findChild<QLabel *>(QStringLiteral("numericDisplayValue")) : nullptr);
    }
    std::vector<RealtimeChartWidget *> charts;
    for (int chart = 0; chart < kCharts; ++chart)
        charts.push_back(dynamic_cast<RealtimeChartWidget *>(widgetById(surface, QStringLiteral("chart%1").arg(chart))));
    if (std::count(shown.begin(), shown.end(), nullptr) || std::count(charts.begin(), charts.end(), nullptr)) {
        state.SkipWithError("the project's displays or charts are missing");
        return;
    }
    if (!connectCards(surface, devices)) {
        state.SkipWithError("the cards did not connect");
        return;
    }
    if (memory)
        measureMemory(state, devices);
    else
        measureStream(state, devices, live.window(), [&](int device) { return seqOfText(shown[size_t(device)]->text()); });
    state.counters["lost"] = double(lostFromHistories(charts, devices));
}

void playerLive(benchmark::State &state, Stream stream, bool fill, int rate)
{
    liveRun(state, Host::Player, stream, fill, rate, false);
}

void playerMemory(benchmark::State &state, Stream stream, bool fill, int rate)
{
    liveRun(state, Host::Player, stream, fill, rate, true);
}

void studioLive(benchmark::State &state, Stream stream, bool fill, int rate)
{
    liveRun(state, Host::Studio, stream, fill, rate, false);
}

// ---- The plain-Qt floor ----

// Four rings of the newest points, painted as polylines.
class FloorChart : public QWidget {
public:
    explicit FloorChart(QWidget *parent) : QWidget(parent)
    {
        for (auto &ring : m_rings)
            ring.values.assign(kDisplayPoints, 0);
        // It paints every pixel: what lies below is not painted with it.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    void append(int curve, double value)
    {
        Ring &ring = m_rings[size_t(curve)];
        ring.values[size_t(ring.total % kDisplayPoints)] = value;
        ++ring.total;
    }
    qint64 total(int curve) const { return m_rings[size_t(curve)].total; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        QPolygonF line;
        for (size_t c = 0; c < m_rings.size(); ++c) {
            const Ring &ring = m_rings[c];
            const qint64 held = std::min<qint64>(ring.total, kDisplayPoints);
            line.resize(held);
            double low = 0;
            double high = 1;
            for (qint64 i = 0; i < held; ++i) {
                const double y = ring.values[size_t((ring.total - held + i) % kDisplayPoints)];
                low = i == 0 ? y : std::min(low, y);
                high = i == 0 ? y : std::max(high, y);
                line[i] = QPointF(double(i) * width() / kDisplayPoints, y);
            }
            const double span = high > low ? high - low : 1;
            for (QPointF &point : line)
                point.setY(height() - (point.y() - low) / span * height());
            painter.setPen(QColor::fromHsv(int(c) * 90, 200, 200));
            painter.drawPolyline(line);
        }
    }

private:
    struct Ring {
        std::vector<double> values;
        qint64 total = 0;
    };
    std::array<Ring, 4> m_rings;
};

// The five values of one line or message "a=…,b=…,…" into value, as far as it has them.
void parseReading(const char *begin, const char *end, std::array<double, 5> &value)
{
    int field = 0;
    for (const char *at = begin; at < end && field < 5;) {
        const char *equals = static_cast<const char *>(std::memchr(at, '=', size_t(end - at)));
        if (!equals)
            break;
        char *stop = nullptr;
        value[size_t(field++)] = std::strtod(equals + 1, &stop);
        const char *comma = static_cast<const char *>(std::memchr(stop, ',', size_t(end - stop)));
        at = comma ? comma + 1 : end;
    }
}

struct Floor {
    QWidget window;
    std::vector<QLabel *> latest;
    std::vector<FloorChart *> charts;
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    std::vector<QByteArray> pending;
    std::array<std::array<double, 5>, kDevices> values{};
    QTimer labels;
    QTimer repaint;
    // Modbus: one libmodbus client per device, all read in turn every 10 ms.
    tmsl::test::LibModbus modbus;
    std::vector<modbus_t *> clients;
    QTimer poll;
    // MQTT: the subscriptions the broker acknowledged.
    int subscribed = 0;

    Floor(const Devices &devices, bool fill)
    {
        window.resize(1200, 800);
        if (fill) {
            for (int i = 0; i < 2000; ++i) {
                auto *label = new QLabel(QStringLiteral("标签%1").arg(i), &window);
                label->setGeometry((i * 37) % 1200, (i * 53) % 800, 120, 40);
            }
        }
        for (int n = 0; n < kDevices * 5; ++n) {
            auto *label = new QLabel(&window);
            label->setGeometry((n % 10) * 120, 560 + (n / 10) * 48, 118, 46);
            label->setAutoFillBackground(true);
            latest.push_back(label);
        }
        for (int chart = 0; chart < kCharts; ++chart) {
            auto *widget = new FloorChart(&window);
            widget->setGeometry(chart * 240, 300, 238, 250);
            charts.push_back(widget);
        }
        if (devices.stream == Stream::Modbus)
            pollModbus(devices);
        else
            openSockets(devices);
        QObject::connect(&labels, &QTimer::timeout, &window, [this] {
            for (int n = 0; n < kDevices * 5; ++n)
                latest[size_t(n)]->setText(QString::number(values[size_t(n / 5)][size_t(n % 5)]));
        });
        QObject::connect(&repaint, &QTimer::timeout, &window, [this] {
            for (FloorChart *chart : charts)
                chart->update();
        });
        labels.start(16);
        repaint.start(33);
        window.show();
    }
    ~Floor()
    {
        for (modbus_t *client : clients) {
            if (client)
                modbus.release(client);
        }
    }

    bool ready(const Devices &devices) const
    {
        if (devices.stream == Stream::Mqtt)
            return subscribed == kDevices;
        return devices.accepted();
    }

    // Stops asking the devices once they stopped answering.
    void stop() { poll.stop(); }

    // A reading of a device: its latest values, and a and b into its chart's curves.
    void take(int device)
    {
        const std::array<double, 5> &value = values[size_t(device)];
        FloorChart *chart = charts[size_t(device / 2)];
        const int first = (device % 2) * 2;
        chart->append(first, value[0]);
        chart->append(first + 1, value[1]);
    }

    // Lines over TCP, or MQTT messages through the broker.
    void openSockets(const Devices &devices)
    {
        for (int device = 0; device < kDevices; ++device) {
            auto socket = std::make_unique<QTcpSocket>();
            QTcpSocket *raw = socket.get();
            pending.emplace_back();
            if (devices.stream == Stream::Mqtt) {
                QObject::connect(raw, &QTcpSocket::connected, raw, [raw, device] {
                    raw->write(mqtt::connect(QByteArrayLiteral("bench-floor-") + QByteArray::number(device))
                               + mqtt::subscribe(deviceTopic(device)));
                });
                QObject::connect(raw, &QTcpSocket::readyRead, raw, [this, raw, device] { readMessages(raw, device); });
            } else {
                QObject::connect(raw, &QTcpSocket::readyRead, raw, [this, raw, device] { readLines(raw, device); });
            }
            raw->connectToHost(QHostAddress::LocalHost, devices.list[size_t(device)]->port());
            sockets.push_back(std::move(socket));
        }
    }

    void readLines(QTcpSocket *socket, int device)
    {
        QByteArray &buffer = pending[size_t(device)];
        buffer += socket->readAll();
        const char *begin = buffer.constData();
        const char *end = begin + buffer.size();
        while (const char *newline = static_cast<const char *>(std::memchr(begin, '\n', size_t(end - begin)))) {
            parseReading(begin, newline, values[size_t(device)]);
            take(device);
            begin = newline + 1;
        }
        buffer.remove(0, begin - buffer.constData());
    }

    void readMessages(QTcpSocket *socket, int device)
    {
        QByteArray &buffer = pending[size_t(device)];
        buffer += socket->readAll();
        mqtt::takePackets(buffer, [&](int type, const char *body, qsizetype length) {
            if (type == 9) {
                ++subscribed;
            } else if (type == 3 && length >= 2) {
                // QoS 0: the topic, then the payload.
                const qsizetype topic = 2 + (quint8(body[0]) << 8 | quint8(body[1]));
                if (topic <= length) {
                    parseReading(body + topic, body + length, values[size_t(device)]);
                    take(device);
                }
            }
        });
    }

    void pollModbus(const Devices &devices)
    {
        if (!modbus.load())
            return;
        for (const auto &device : devices.list)
            clients.push_back(modbus.connectTcp(device->port()));
        poll.setTimerType(Qt::PreciseTimer);
        QObject::connect(&poll, &QTimer::timeout, &window, [this] {
            uint16_t registers[kRegisters];
            for (int device = 0; device < kDevices; ++device) {
                modbus_t *client = clients[size_t(device)];
                if (!client || modbus.readRegisters(client, 0, kRegisters, registers) != kRegisters)
                    continue;
                for (int r = 0; r < kRegisters; ++r)
                    values[size_t(device)][size_t(r)] = registers[r];
                take(device);
            }
        });
        poll.start(10);
    }

    qint64 lost(const Devices &devices) const
    {
        qint64 missing = 0;
        for (int chart = 0; chart < kCharts; ++chart) {
            for (int curve = 0; curve < 4; ++curve)
                missing += std::max<qint64>(
                    0, devices.list[size_t(curveDevice(chart, curve))]->sent() - charts[size_t(chart)]->total(curve));
        }
        return missing;
    }
};

void floorLive(benchmark::State &state, Stream stream, bool fill, int rate)
{
    Devices devices(stream, rate);
    if (!devices.listening()) {
        state.SkipWithError("the devices could not start");
        return;
    }
    Floor floor(devices, fill);
    if (!runUntil([&] { return floor.ready(devices); }, 10000)) {
        state.SkipWithError("the floor did not connect");
        return;
    }
    measureStream(state, devices, &floor.window,
                  [&](int device) { return seqOfText(floor.latest[size_t(device * 5)]->text()); });
    floor.stop();
    runUntil([&] { return floor.lost(devices) == 0; }, 15000);
    state.counters["lost"] = double(floor.lost(devices));
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The player keeps settings and alarm files: in a folder of this run.
    qputenv("XDG_CONFIG_HOME", benchFolder().filePath("config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", benchFolder().filePath("data").toLocal8Bit());
    TimedApplication application(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    QCoreApplication::setOrganizationName(QStringLiteral("Tamsel"));
    QCoreApplication::setApplicationName(QStringLiteral("Bench"));
    installHmiWidgetFactory();
    const struct {
        const char *name;
        void (*run)(benchmark::State &, Stream, bool, int);
        Stream stream;
        bool fill;
        int rate;
    } cases[] = {
        {"player/2055/5000", playerLive, Stream::Lines, true, 5000},
        {"floor/2055/5000", floorLive, Stream::Lines, true, 5000},
        {"player/65/5000", playerLive, Stream::Lines, false, 5000},
        {"floor/55/5000", floorLive, Stream::Lines, false, 5000},
        {"player/65/50000", playerLive, Stream::Lines, false, 50000},
        {"floor/55/50000", floorLive, Stream::Lines, false, 50000},
        {"player/2055/5000/memory", playerMemory, Stream::Lines, true, 5000},
        {"player/2055/modbus10ms", playerLive, Stream::Modbus, true, 0},
        {"floor/2055/modbus10ms", floorLive, Stream::Modbus, true, 0},
        {"player/65/modbus10ms", playerLive, Stream::Modbus, false, 0},
        {"floor/55/modbus10ms", floorLive, Stream::Modbus, false, 0},
        {"player/2055/mqtt5000", playerLive, Stream::Mqtt, true, 5000},
        {"floor/2055/mqtt5000", floorLive, Stream::Mqtt, true, 5000},
        {"player/65/mqtt5000", playerLive, Stream::Mqtt, false, 5000},
        {"floor/55/mqtt5000", floorLive, Stream::Mqtt, false, 5000},
        {"studio/2055/5000", studioLive, Stream::Lines, true, 5000},
        {"studio/65/50000", studioLive, Stream::Lines, false, 50000},
        {"studio/2055/modbus10ms", studioLive, Stream::Modbus, true, 0},
        {"studio/2055/mqtt5000", studioLive, Stream::Mqtt, true, 5000},
    };
    for (const auto &each : cases) {
        benchmark::RegisterBenchmark(each.name,
                                     [each](benchmark::State &state) { each.run(state, each.stream, each.fill, each.rate); })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
