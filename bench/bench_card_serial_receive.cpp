// Serial receive through a connected serial card on a live surface: a writer on the far end of a
// socat pty sends 16-byte lines, the card's link (parser "line") decodes them and a hub listener
// counts the records. The peer in the same run is a bare SerialLink registered with a hub, fed
// the same way. A 921,600-baud line carries 5,760 such lines a second; the card is to add no work
// per record, so its CPU time per line stays at the bare link's.
#include "comm/comm_hub.h"
#include "comm/links/serial_link.h"
#include "core/document/project.h"
#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "runtime/runtime_context.h"
#include "runtime/runtime_surface.h"
#include "tests/support/socat_pair.h"
#include "widgets/cards/link_cards.h"
#include "widgets/widget_factory.h"

#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>

#include <chrono>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

using namespace tmsl;

namespace {

constexpr double kLineLimit = 921600.0 / 10.0 / 16.0;
constexpr int kLines = 20000;
constexpr int kLinesPerWrite = 64;

// Feeds kLines lines into the writer while the event loop counts the hub's records.
void feedLines(benchmark::State &state, CommHub *hub, int writer)
{
    QByteArray block;
    for (int i = 0; i < kLinesPerWrite; ++i)
        block += QByteArrayLiteral("t=12345,h=67890\n");
    int records = 0;
    QEventLoop loop;
    const QMetaObject::Connection counter = QObject::connect(hub, &CommHub::messageReceived, [&] {
        if (++records == kLines)
            loop.quit();
    });
    double elapsed = 0;
    qint64 lines = 0;
    for (auto _ : state) {
        records = 0;
        const auto start = std::chrono::steady_clock::now();
        std::thread feeder([&] {
            for (int sent = 0; sent < kLines; sent += kLinesPerWrite) {
                qsizetype offset = 0;
                while (offset < block.size()) {
                    const ssize_t written = ::write(writer, block.constData() + offset, size_t(block.size() - offset));
                    if (written <= 0)
                        return;
                    offset += written;
                }
            }
        });
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
        feeder.join();
        elapsed += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        lines += records;
    }
    QObject::disconnect(counter);
    const double rate = double(lines) / elapsed;
    state.counters["lines/s"] = rate;
    state.counters["ratio_to_921600_baud"] = rate / kLineLimit;
}

int openWriter(const test::SocatPair &socat)
{
    return ::open(socat.deviceB().toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
}

void CardSerialReceive(benchmark::State &state)
{
    test::SocatPair socat;
    QString error;
    if (!socat.start(&error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    const HmiWidgetFactory previous = installHmiWidgetFactory();
    {
        RuntimeSurface surface;
        Project project;
        project.widgets = QJsonArray{QJsonObject{
            {"id", "card"},
            {"type", "SerialConfigCard"},
            {"geometry", QJsonObject{{"x", 0}, {"y", 0}, {"w", 360}, {"h", 320}}},
            {"properties", QJsonObject{{"defaultParser", "line"}, {"defaultBaud", "921600"}}}}};
        surface.build(project, true);
        auto *card = surface.widgets().isEmpty() ? nullptr
                                                 : qobject_cast<SerialConfigCardWidget *>(surface.widgets().first());
        if (!card) {
            state.SkipWithError("no serial card");
        } else {
            card->portChoice()->addItem(socat.deviceA(), QIcon(), socat.deviceA());
            card->portChoice()->setCurrentIndex(card->portChoice()->count() - 1);
            card->connectButtonWidget()->click();
            const int writer = openWriter(socat);
            if (!card->serialLink() || !card->serialLink()->isConnected() || writer < 0)
                state.SkipWithError("the card did not connect");
            else
                feedLines(state, surface.context()->hub(), writer);
            if (writer >= 0)
                ::close(writer);
        }
        surface.clear();
    }
    setHmiWidgetFactory(previous);
}
BENCHMARK(CardSerialReceive)->Unit(benchmark::kMillisecond)->Iterations(3);

void BareSerialReceive(benchmark::State &state)
{
    test::SocatPair socat;
    QString error;
    if (!socat.start(&error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    CommHub hub;
    hub.configure(QJsonObject{{"parser", "line"}, {"parserConfig", Project::defaultSerial().value("parserConfig")}});
    SerialLink link(nullptr, hub.virtualSerialPair());
    hub.addLink(&link, QStringLiteral("bare"));
    link.setParser(hub.inheritedParser(), hub.inheritedParserConfig());
    SerialSettings settings;
    settings.portName = socat.deviceA();
    settings.baudRate = 921600;
    const int writer = openWriter(socat);
    if (!link.open(settings, &error) || writer < 0) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    feedLines(state, &hub, writer);
    ::close(writer);
    link.close();
    hub.removeLink(&link);
}
BENCHMARK(BareSerialReceive)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
