// Serial receive through a connected serial card on a live surface: a writer on the far end of a
// socat pty sends 16-byte lines, the card's link (parser "line") decodes them and a hub listener
// counts the records. The peer in the same run is a bare SerialLink registered with a hub, fed
// the same way. A 921,600-baud line carries 5,760 such lines a second; the card is to add no work
// per record, so its CPU time per line stays at the bare link's.
#include "bench/serial_line_feed.h"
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

#include <QJsonArray>
#include <QJsonObject>

#include <fcntl.h>
#include <unistd.h>

using namespace tmsl;

namespace {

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
                bench::feedSerialLines(state, surface.context()->hub(), &CommHub::messageReceived, writer);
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
    bench::feedSerialLines(state, &hub, &CommHub::messageReceived, writer);
    ::close(writer);
    link.close();
    hub.removeLink(&link);
}
BENCHMARK(BareSerialReceive)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
