// One start of a run: 1,000 bindings resolved against a 2,000-widget tree holding 20 cards.
#include "core/document/route_resolution.h"

#include <QJsonArray>
#include <QJsonObject>

#include <benchmark/benchmark.h>

namespace {

// kWidgets / kCards, here 100, is the distance between two cards. tree() places the cards by it
// and both benchmarks compute their ids from it, so kWidgets must stay a multiple of kCards.
constexpr int kWidgets = 2000;
constexpr int kCards = 20;
constexpr int kRoutes = 1000;

QJsonArray tree()
{
    const char *cardTypes[] = {"SerialConfigCard", "TcpConfigCard", "UdpConfigCard", "MqttConfigCard"};
    QJsonArray pages;
    QJsonArray children;
    for (int i = 0; i < kWidgets; ++i) {
        QJsonObject widget{{QStringLiteral("id"), QStringLiteral("w%1").arg(i)}};
        if (i % (kWidgets / kCards) == 0) {
            // The types take turns: w500 is card number 5, and 5 % 4 = 1 makes it a TcpConfigCard.
            // The 20 cards come to five of each type.
            widget.insert(QStringLiteral("type"), QLatin1String(cardTypes[(i / (kWidgets / kCards)) % 4]));
            widget.insert(QStringLiteral("properties"), QJsonObject{{QStringLiteral("defaultParser"), QStringLiteral("line")}});
        } else {
            widget.insert(QStringLiteral("type"), QStringLiteral("NumericDisplay"));
            widget.insert(QStringLiteral("properties"), QJsonObject{{QStringLiteral("text"), QStringLiteral("0")}});
        }
        children.append(widget);
        // Pages of 100 widgets, as a designed project nests them.
        if (children.size() == 100) {
            // Only full pages are added, so kWidgets must be a multiple of 100 or the last widgets
            // would be dropped. pages.size() is read before the append and numbers the pages from
            // 0: page3 holds w300 to w399, with its card first.
            pages.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("page%1").arg(pages.size())},
                                     {QStringLiteral("type"), QStringLiteral("GroupBox")},
                                     {QStringLiteral("children"), children}});
            children = {};
        }
    }
    return pages;
}

void BM_ResolveAtStart(benchmark::State &state)
{
    const QJsonArray widgets = tree();
    const tmsl::RouteFilter filter{tmsl::RouteTransport::Messages, 1, 3, false};
    for (auto _ : state) {
        // Built inside the timed loop, since a start pays for the resolver once and then shares it
        // among all 1,000 routes.
        const tmsl::RouteResolver resolver(widgets, QStringLiteral("line"));
        for (int i = 0; i < kRoutes; ++i) {
            // i = 27 gives 7 * 100, the card w700. Each card is asked for 50 times, and no route
            // names a widget that is not a card.
            const tmsl::DataRoute route{QStringLiteral("w%1").arg((i % kCards) * (kWidgets / kCards)), QString()};
            benchmark::DoNotOptimize(resolver.resolve(filter, route, tmsl::RoutePurpose::Binding));
        }
    }
    state.SetItemsProcessed(state.iterations() * kRoutes);
}

} // namespace

// The one-shot form walks the tree for every route.
void BM_ResolveOneByOne(benchmark::State &state)
{
    const QJsonArray widgets = tree();
    const tmsl::RouteFilter filter{tmsl::RouteTransport::Messages, 1, 3, false};
    for (auto _ : state) {
        // The tree, filter and routes equal those of BM_ResolveAtStart, so the two times differ by
        // the way of resolving alone.
        for (int i = 0; i < kRoutes; ++i) {
            const tmsl::DataRoute route{QStringLiteral("w%1").arg((i % kCards) * (kWidgets / kCards)), QString()};
            benchmark::DoNotOptimize(tmsl::resolveProjectRoute(widgets, QStringLiteral("line"), filter, route,
                                                               tmsl::RoutePurpose::Binding));
        }
    }
    state.SetItemsProcessed(state.iterations() * kRoutes);
}

BENCHMARK(BM_ResolveAtStart)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResolveOneByOne)->Unit(benchmark::kMillisecond);
