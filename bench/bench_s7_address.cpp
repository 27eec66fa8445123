// Address parsing runs for every S7 point of a project and every edit of an S7 row; the project
// check runs at every load, save and paste.
#include "core/document/s7_widgets.h"
#include "core/s7/s7_address.h"

#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonObject>

using namespace tmsl;

namespace {

// Target: at least 1 M addresses/s.
void parseAddresses(benchmark::State &state)
{
    // Mixes bit, word and double word addresses, three memory areas and lower case, so the figure
    // is not that of one parser path. The strings are built up front to keep their creation out of
    // the timing.
    const QString texts[] = {QStringLiteral("DB1.DBX0.0"), QStringLiteral("db12.dbd40"), QStringLiteral("M3.7"),
                             QStringLiteral("QW2")};
    S7::Address address;
    qsizetype i = 0;
    for (auto _ : state) {
        // Both the return value and the filled address are marked as used; otherwise the compiler
        // could drop work whose result nobody reads.
        benchmark::DoNotOptimize(S7::parseAddress(texts[i++ % 4], &address));
        benchmark::DoNotOptimize(address);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(parseAddresses);

// widgetCount includes the connection card, which takes slot 0, so 5000 gives the card and 4999
// widgets. A count of 0 or 1 still returns the card.
QJsonArray projectTree(int widgetCount)
{
    QJsonArray widgets{QJsonObject{{"type", "S7ConfigCard"}, {"id", "plc"}, {"properties", QJsonObject{{"host", "192.168.0.10"}}}}};
    for (int i = 1; i < widgetCount; ++i) {
        const QString id = QStringLiteral("w%1").arg(i);
        // Rotates through the places where a widget can hold an S7 address, so the check takes a
        // different route for neighbouring widgets. With 5000 widgets that is 1249 labels and 1250
        // of each other type.
        switch (i % 4) {
        case 0:
            // An address inside a read binding. Four bytes per REAL: i = 4 gives DB1.DBD16, i = 8
            // gives DB1.DBD32.
            widgets.append(QJsonObject{{"type", "Label"}, {"id", id}, {"properties", QJsonObject()},
                                       {"binding", QJsonObject{{"parseMode", "S7"}, {"sourceCardId", "plc"},
                                                               {"s7", QJsonObject{{"address", QStringLiteral("DB1.DBD%1").arg(4 * i)},
                                                                                  {"dataType", "REAL"}}}}}});
            break;
        case 1:
            // An address inside a write command with one fixed value. The offset is even, as i = 5
            // gives MW10, so these words do not overlap.
            widgets.append(QJsonObject{{"type", "PushButton"}, {"id", id},
                                       {"properties", QJsonObject{{"commandMode", "S7"}, {"commandTargetId", "plc"},
                                                                  {"s7Command", QJsonObject{{"address", QStringLiteral("MW%1").arg(2 * i)},
                                                                                            {"dataType", "INT"}, {"value", 7}}}}}});
            break;
        case 2:
            // A bit command carries a value for each switch position instead of a single one. Only
            // the byte number varies: i = 2 gives Q2.1.
            widgets.append(QJsonObject{{"type", "ToggleSwitch"}, {"id", id},
                                       {"properties", QJsonObject{{"commandMode", "S7"}, {"commandTargetId", "plc"},
                                                                  {"s7Command", QJsonObject{{"address", QStringLiteral("Q%1.1").arg(i)},
                                                                                            {"dataType", "BOOL"}, {"onValue", true},
                                                                                            {"offValue", false}}}}}});
            break;
        default:
            // Two points in one widget, under flat keys numbered by curve; curveCount must match
            // the numbers used. All charts share the same two addresses, which lie side by side:
            // bytes 0 and 1, then 2 and 3.
            widgets.append(QJsonObject{{"type", "RealtimeChart"}, {"id", id},
                                       {"properties", QJsonObject{{"curveCount", 2}, {"_curve_0_parseMode", "S7"},
                                                                  {"_curve_0_sourceCardId", "plc"},
                                                                  {"_curve_0_s7", QJsonObject{{"address", "DB2.DBW0"}, {"dataType", "WORD"}}},
                                                                  {"_curve_1_parseMode", "S7"}, {"_curve_1_sourceCardId", "plc"},
                                                                  {"_curve_1_s7", QJsonObject{{"address", "DB2.DBW2"}, {"dataType", "INT"}}}}}});
            break;
        }
    }
    return widgets;
}

// Target: at most 20 ms for 5 000 widgets.
void validateProjectTree(benchmark::State &state)
{
    const QJsonArray widgets = projectTree(int(state.range(0)));
    QString error;
    // A tree that fails the check might be rejected early and look fast. One untimed pass rules
    // that out, and after SkipWithError the timed loop does not run.
    if (!S7::validateWidgets(widgets, &error))
        state.SkipWithError(qPrintable(error));
    for (auto _ : state)
        benchmark::DoNotOptimize(S7::validateWidgets(widgets, &error));
    // Counts widgets, not passes: each iteration adds range(0), here 5000, so the reported rate is
    // widgets per second.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(validateProjectTree)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace
