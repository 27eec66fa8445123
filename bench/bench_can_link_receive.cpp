// The CAN link's receive path (frame in, decoded values out) against decoding alone, with batches
// of 8-byte frames of one 4-signal DBC message and a no-op receiver on every signal. For scale:
// a saturated bus carries at most about 21,300 frames/s (classic CAN at 1 Mbit/s) or 23,800
// frames/s (CAN FD at 1M/8M); the goal of the link is 1M frames/s on one core.
#include "comm/can/can_link.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <memory>

using namespace tmsl;

namespace {

constexpr double kClassicBusLimit = 21300;
constexpr double kFdBusLimit = 23800;

const char kBenchDbc[] = "VERSION \"\"\n\nBU_: Panel Device\n\n"
                         "BO_ 291 Motor: 8 Device\n"
                         " SG_ Speed : 0|16@1+ (0.1,0) [0|6553.5] \"km/h\" Panel\n"
                         " SG_ Temp : 16|8@1+ (1,-40) [-40|215] \"C\" Panel\n"
                         " SG_ Mode : 24|4@1+ (1,0) [0|15] \"\" Panel\n"
                         " SG_ Fault : 28|1@1+ (1,0) [0|1] \"\" Panel\n";

// Opens at once; the benchmark injects batches as a driver would report them.
class BenchCanDriver : public CanBackend {
public:
    bool open(const CanSettings &, QString *) override
    {
        m_open = true;
        return true;
    }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    bool send(const CanFrame &, QString *) override { return m_open; }
    QString description() const override { return QStringLiteral("bench"); }
    void inject(const QList<CanFrame> &frames) { Q_EMIT framesReceived(frames); }

private:
    bool m_open = false;
};

class BenchCanLink : public CanLink {
public:
    BenchCanDriver *driver = nullptr;

protected:
    std::unique_ptr<CanBackend> createBackend(const QString &, QString *) override
    {
        auto made = std::make_unique<BenchCanDriver>();
        driver = made.get();
        return made;
    }
};

QList<CanFrame> benchBatch(int size)
{
    QList<CanFrame> batch;
    for (int i = 0; i < size; ++i) {
        CanFrame frame;
        frame.id = 0x123;
        frame.data = QByteArray::fromHex("E8035A1300000000");
        frame.data[0] = char(i);
        frame.monotonicMs = i;
        batch.append(frame);
    }
    return batch;
}

QString benchDbcPath(QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("bench.dbc"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(kBenchDbc);
    return path;
}

void reportRate(benchmark::State &state, qint64 frames)
{
    state.SetItemsProcessed(frames);
    state.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    state.counters["classicBusLimit"] = kClassicBusLimit;
    state.counters["fdBusLimit"] = kFdBusLimit;
}

void linkReceive(benchmark::State &state)
{
    QTemporaryDir dir;
    BenchCanLink link;
    CanSettings settings;
    settings.adapter = QStringLiteral("bench");
    QString error;
    if (!link.open(settings, benchDbcPath(dir), {}, {}, &error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    QObject::connect(&link, &CanLink::canFrames, [](const QList<CanFrame> &, bool) {});
    QObject::connect(&link, &CanLink::frameDecoded, [](const CanFrame &, const Message &) {});
    QObject::connect(&link, &Link::rawReceived, [](const QByteArray &, const DataSource &) {});
    QObject::connect(&link, &Link::messageReceived, [](const Message &, const DataSource &) {});
    const QList<CanFrame> batch = benchBatch(int(state.range(0)));
    for (auto _ : state)
        link.driver->inject(batch);
    reportRate(state, state.iterations() * batch.size());
}
BENCHMARK(linkReceive)->Arg(1)->Arg(16)->Arg(256);

// The floor: decoding the same frames without the link.
void decodeOnly(benchmark::State &state)
{
    QTemporaryDir dir;
    const CanSignalSet set = *CanSignalSet::build(Dbc::loadShared(benchDbcPath(dir)), QString());
    const QList<CanFrame> batch = benchBatch(int(state.range(0)));
    for (auto _ : state) {
        for (const CanFrame &frame : batch) {
            Message message = set.decode(frame);
            benchmark::DoNotOptimize(message);
        }
    }
    reportRate(state, state.iterations() * batch.size());
}
BENCHMARK(decodeOnly)->Arg(1)->Arg(16)->Arg(256);

} // namespace
