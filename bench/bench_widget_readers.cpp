// The property readers of the widget base: text() of a key the widget holds and of one that falls
// back to its type's default, beside QJsonObject::value of the same key. Widgets read their
// properties in every apply() and nothing is cached, so a read must stay close to the bare lookup.
// Targets: at least 1M reads/s and at most 3 times the bare lookup.
#include "core/catalog/widget_meta.h"
#include "runtime/hmi_widget.h"
#include "widgets/widget_factory.h"

#include <QJsonObject>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace tmsl;

// A push button whose own properties lack "confirmBeforeSend", one of its last definitions.
std::unique_ptr<HmiWidget> readerWidget()
{
    const WidgetMeta &meta = *WidgetRegistry::instance().find(QStringLiteral("PushButton"));
    auto widget = std::make_unique<PlaceholderWidget>(meta);
    QJsonObject properties = meta.defaultProperties();
    properties.insert("text", "启动");
    properties.remove("confirmBeforeSend");
    widget->setProperties(properties);
    return widget;
}

void BM_TextPresent(benchmark::State &state)
{
    const std::unique_ptr<HmiWidget> widget = readerWidget();
    for (auto _ : state)
        benchmark::DoNotOptimize(widget->text("text"));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TextPresent);

void BM_JsonValuePresent(benchmark::State &state)
{
    const std::unique_ptr<HmiWidget> widget = readerWidget();
    const QJsonObject &properties = widget->properties();
    const QString key = QStringLiteral("text");
    for (auto _ : state)
        benchmark::DoNotOptimize(properties.value(key));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_JsonValuePresent);

void BM_TextDefault(benchmark::State &state)
{
    const std::unique_ptr<HmiWidget> widget = readerWidget();
    for (auto _ : state)
        benchmark::DoNotOptimize(widget->text("confirmBeforeSend"));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TextDefault);

void BM_JsonValueDefault(benchmark::State &state)
{
    const std::unique_ptr<HmiWidget> widget = readerWidget();
    const QJsonObject &properties = widget->properties();
    const QString key = QStringLiteral("confirmBeforeSend");
    for (auto _ : state)
        benchmark::DoNotOptimize(properties.value(key));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_JsonValueDefault);

} // namespace
