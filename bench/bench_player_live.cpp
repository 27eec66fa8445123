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
#include "bench_memory.h"
#include "core/document/project.h"
#include "core/pointmap/chart_history.h"
#include "player/player_window.h"
#include "project_fixture.h"
#include "runtime/runtime_surface.h"
#include "widgets/cards/link_cards.h"
#include "widgets/charts/realtime_chart.h"
#include "widgets/widget_factory.h"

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
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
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

// One device: a loopback listener whose thread takes one client and sends it `rate` lines a
// second, in 1 ms steps, with blocking writes (TCP flow control holds it back, nothing is lost).
// The time each line was handed to the socket is kept by its sequence number.
class Device {
public:
    Device(int rate, double seconds) : m_rate(rate), m_sentAt(size_t(rate * (seconds + 30)))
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
        m_thread = std::thread([this] { run(); });
    }
    ~Device()
    {
        stop();
        ::shutdown(m_listener, SHUT_RDWR);
        ::close(m_listener);
        if (m_thread.joinable())
            m_thread.join();
        if (m_client >= 0)
            ::close(m_client);
    }

    quint16 port() const { return m_port; }
    bool accepted() const { return m_accepted.load(); }
    void go() { m_go.store(true); }
    void stop() { m_stop.store(true); }
    qint64 sent() const { return m_sent.load(); }
    // When the line after seq was sent, 0 when none was.
    qint64 nextSentAt(qint64 seq) const
    {
        const qint64 next = seq + 1;
        if (next < 0 || next >= m_sent.load() || size_t(next) >= m_sentAt.size())
            return 0;
        return m_sentAt[size_t(next)].load(std::memory_order_relaxed);
    }

private:
    void run()
    {
        // A device is another machine: it runs on any core, not on the one the GUI thread is pinned to.
        cpu_set_t all;
        CPU_ZERO(&all);
        for (long cpu = 0; cpu < sysconf(_SC_NPROCESSORS_ONLN) && cpu < CPU_SETSIZE; ++cpu)
            CPU_SET(int(cpu), &all);
        pthread_setaffinity_np(pthread_self(), sizeof all, &all);
        m_client = ::accept(m_listener, nullptr, nullptr);
        if (m_client < 0)
            return;
        m_accepted.store(true);
        while (!m_go.load() && !m_stop.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const qint64 start = nowNs();
        qint64 seq = 0;
        QByteArray lines;
        char line[128];
        while (!m_stop.load()) {
            const qint64 now = nowNs();
            const qint64 due = std::min<qint64>(qint64(double(now - start) * m_rate / 1e9), qint64(m_sentAt.size()));
            lines.clear();
            for (; seq < due; ++seq) {
                const int n = std::snprintf(line, sizeof line, "a=%lld,b=%.2f,c=%d,d=%.1f,e=%d\n",
                                            static_cast<long long>(seq), double(seq % 10000) * 0.25, int(seq % 1000),
                                            double(seq % 100) * 0.1, int(seq % 7));
                lines.append(line, n);
                m_sentAt[size_t(seq)].store(now, std::memory_order_relaxed);
            }
            for (qsizetype at = 0; at < lines.size();) {
                const ssize_t written = ::send(m_client, lines.constData() + at, size_t(lines.size() - at), MSG_NOSIGNAL);
                if (written <= 0) {
                    m_stop.store(true);
                    break;
                }
                at += written;
            }
            m_sent.store(seq);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    int m_rate;
    int m_listener = -1;
    int m_client = -1;
    quint16 m_port = 0;
    std::vector<std::atomic<qint64>> m_sentAt;
    std::atomic<qint64> m_sent{0};
    std::atomic<bool> m_accepted{false};
    std::atomic<bool> m_go{false};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

struct Devices {
    std::vector<std::unique_ptr<Device>> list;
    explicit Devices(int rate, double seconds = kWarmUpSeconds + kMeasuredSeconds)
    {
        for (int d = 0; d < kDevices; ++d)
            list.push_back(std::make_unique<Device>(rate, seconds));
    }
    bool listening() const
    {
        return std::all_of(list.begin(), list.end(), [](const auto &device) { return device->port() != 0; });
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
    }
    void stop()
    {
        m_measuring = false;
        timedApplication()->measuring = false;
        m_cpu = threadCpuSeconds() - m_cpuStart;
        m_wallNs = nowNs() - m_startNs;
        m_gapTimer.stop();
        m_lagTimer.stop();
        m_sentDuring = 0;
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

QString curveKey(int curve)
{
    return QString(QLatin1Char(kKeys[curve % 2]));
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

// The project file: the designed widgets (or the TCP cards alone) with the cards pointed at the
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
    for (qsizetype i = 0; i < widgets.size(); ++i) {
        QJsonObject widget = widgets.at(i).toObject();
        const QString id = widget.value("id").toString();
        if (widget.value("type").toString() != QLatin1String("TcpConfigCard"))
            continue;
        const int device = id.mid(3).toInt();
        QJsonObject properties = widget.value("properties").toObject();
        properties.insert("defaultHost", "127.0.0.1");
        properties.insert("defaultPort", int(devices.list[size_t(device)]->port()));
        properties.insert("defaultParser", "line");
        widget.insert("properties", properties);
        widgets[i] = widget;
    }
    for (int device = 0; device < kDevices; ++device) {
        for (int key = 0; key < 5; ++key) {
            const int n = device * 5 + key;
            widgets.append(QJsonObject{
                {"id", displayId(device, key)},
                {"type", "NumericDisplay"},
                {"geometry", at((n % 10) * 120, 560 + (n / 10) * 48, 118, 46)},
                {"properties", QJsonObject{{"fontSize", 12}}},
                {"binding", QJsonObject{{"parseMode", "键值匹配"},
                                        {"key", QString(QLatin1Char(kKeys[key]))},
                                        {"sourceCardId", ::bench::tcpCard(device)}}}});
        }
    }
    for (int chart = 0; chart < kCharts; ++chart) {
        QJsonObject properties{{"curveCount", 4}, {"displayPoints", kDisplayPoints}};
        for (int curve = 0; curve < 4; ++curve) {
            const QString prefix = QStringLiteral("_curve_%1_").arg(curve);
            properties.insert(prefix + "parseMode", "键值匹配");
            properties.insert(prefix + "sourceCardId", ::bench::tcpCard(curveDevice(chart, curve)));
            properties.insert(prefix + "key", curveKey(curve));
        }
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

HmiWidget *widgetById(PlayerWindow &window, const QString &id)
{
    for (HmiWidget *widget : window.surface()->widgets()) {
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

void playerRun(benchmark::State &state, bool fill, int rate, bool memory)
{
    Devices devices(rate, memory ? kMemorySeconds : kWarmUpSeconds + kMeasuredSeconds);
    if (!devices.listening()) {
        state.SkipWithError("the devices could not listen");
        return;
    }
    Project project;
    QString error;
    if (!Project::load(liveProjectFile(devices, fill), &project, &error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    auto window = std::make_unique<PlayerWindow>(project, nullptr, true);
    window->show();
    window->resize(1200, 800 + window->titleBar()->height());
    QCoreApplication::processEvents();
    std::vector<QLabel *> shown;
    for (int device = 0; device < kDevices; ++device) {
        HmiWidget *display = widgetById(*window, displayId(device, 0));
        shown.push_back(display ? display->findChild<QLabel *>(QStringLiteral("numericDisplayValue")) : nullptr);
    }
    std::vector<RealtimeChartWidget *> charts;
    for (int chart = 0; chart < kCharts; ++chart)
        charts.push_back(dynamic_cast<RealtimeChartWidget *>(widgetById(*window, QStringLiteral("chart%1").arg(chart))));
    std::vector<TcpConfigCardWidget *> cards;
    for (int device = 0; device < kDevices; ++device)
        cards.push_back(qobject_cast<TcpConfigCardWidget *>(widgetById(*window, ::bench::tcpCard(device))));
    if (std::count(shown.begin(), shown.end(), nullptr) || std::count(charts.begin(), charts.end(), nullptr)
        || std::count(cards.begin(), cards.end(), nullptr)) {
        state.SkipWithError("the project's displays, charts or cards are missing");
        return;
    }
    for (TcpConfigCardWidget *card : cards)
        card->connectEndpoint(0);
    if (!runUntil([&] { return devices.accepted(); }, 10000)) {
        state.SkipWithError("the cards did not connect");
        return;
    }
    if (memory)
        measureMemory(state, devices);
    else
        measureStream(state, devices, window.get(), [&](int device) { return seqOfText(shown[size_t(device)]->text()); });
    state.counters["lost"] = double(lostFromHistories(charts, devices));
}

void playerLive(benchmark::State &state, bool fill, int rate)
{
    playerRun(state, fill, rate, false);
}

void playerMemory(benchmark::State &state, bool fill, int rate)
{
    playerRun(state, fill, rate, true);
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

struct Floor {
    QWidget window;
    std::vector<QLabel *> latest;
    std::vector<FloorChart *> charts;
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    std::vector<QByteArray> pending;
    std::array<std::array<double, 5>, kDevices> values{};
    QTimer labels;
    QTimer repaint;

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
        for (int device = 0; device < kDevices; ++device) {
            auto socket = std::make_unique<QTcpSocket>();
            QTcpSocket *raw = socket.get();
            pending.emplace_back();
            QObject::connect(raw, &QTcpSocket::readyRead, raw, [this, raw, device] { read(raw, device); });
            raw->connectToHost(QHostAddress::LocalHost, devices.list[size_t(device)]->port());
            sockets.push_back(std::move(socket));
        }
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

    void read(QTcpSocket *socket, int device)
    {
        QByteArray &buffer = pending[size_t(device)];
        buffer += socket->readAll();
        const char *begin = buffer.constData();
        const char *end = begin + buffer.size();
        FloorChart *chart = charts[size_t(device / 2)];
        const int first = (device % 2) * 2;
        std::array<double, 5> &value = values[size_t(device)];
        while (const char *newline = static_cast<const char *>(std::memchr(begin, '\n', size_t(end - begin)))) {
            int field = 0;
            for (const char *at = begin; at < newline && field < 5;) {
                const char *equals = static_cast<const char *>(std::memchr(at, '=', size_t(newline - at)));
                if (!equals)
                    break;
                char *stop = nullptr;
                value[size_t(field++)] = std::strtod(equals + 1, &stop);
                const char *comma = static_cast<const char *>(std::memchr(stop, ',', size_t(newline - stop)));
                at = comma ? comma + 1 : newline;
            }
            chart->append(first, value[0]);
            chart->append(first + 1, value[1]);
            begin = newline + 1;
        }
        buffer.remove(0, begin - buffer.constData());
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

void floorLive(benchmark::State &state, bool fill, int rate)
{
    Devices devices(rate);
    if (!devices.listening()) {
        state.SkipWithError("the devices could not listen");
        return;
    }
    Floor floor(devices, fill);
    if (!runUntil([&] { return devices.accepted(); }, 10000)) {
        state.SkipWithError("the sockets did not connect");
        return;
    }
    measureStream(state, devices, &floor.window,
                  [&](int device) { return seqOfText(floor.latest[size_t(device * 5)]->text()); });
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
        void (*run)(benchmark::State &, bool, int);
        bool fill;
        int rate;
    } cases[] = {
        {"player/2055/5000", playerLive, true, 5000},  {"floor/2055/5000", floorLive, true, 5000},
        {"player/65/5000", playerLive, false, 5000},   {"floor/55/5000", floorLive, false, 5000},
        {"player/65/50000", playerLive, false, 50000}, {"floor/55/50000", floorLive, false, 50000},
        {"player/2055/5000/memory", playerMemory, true, 5000},
    };
    for (const auto &each : cases) {
        benchmark::RegisterBenchmark(each.name, [each](benchmark::State &state) { each.run(state, each.fill, each.rate); })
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
