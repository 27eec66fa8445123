// The widget factory, offscreen: 1,000 mixed widgets of the basic and display types created through
// createHmiWidget with the widget library's table installed, beside the floor of the same classes
// built with their constructor and one setProperties of already merged properties, and beside the
// plain Qt classes they wrap, made with the same texts (BM_PlainQtClasses). Targets: at most 250 ms
// for the 1,000, at most 1.5 times the direct construction and 3 times the plain Qt classes. A live
// surface build of 500 widgets through the same factory shows what the factory costs in a run's
// start.
#include "core/catalog/widget_meta.h"
#include "core/catalog/widget_properties.h"
#include "core/document/project.h"
#include "runtime/hmi_widget.h"
#include "runtime/hmi_widget_factory.h"
#include "runtime/runtime_surface.h"
#include "widgets/controls/button_widgets.h"
#include "widgets/controls/edit_widgets.h"
#include "widgets/controls/gauge_widgets.h"
#include "widgets/controls/slider_spin_label.h"
#include "widgets/display_widgets.h"
#include "widgets/widget_factory.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDial>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace tmsl;

constexpr int kWidgets = 1000;

const QStringList &mixedTypes()
{
    static const QStringList types = {"PushButton",  "Label",         "LineEdit",    "ComboBox",    "ToggleSwitch",
                                      "Slider",      "SpinBox",       "LEDIndicator", "NumericDisplay", "ProgressBar",
                                      "ProgressRingDisplay", "ImageDisplay", "GaugeMeter"};
    return types;
}

// What a stored node carries: a few properties of its own.
QJsonObject nodeProperties(int index)
{
    return QJsonObject{{"title", QStringLiteral("项 %1").arg(index)}, {"text", QStringLiteral("文本 %1").arg(index)}};
}

// The class the table gives each type, so the floor builds the same widgets as the factory.
HmiWidget *constructDirectly(const WidgetMeta &meta, QWidget *parent)
{
    if (meta.type == u"NumericDisplay")
        return new NumericDisplayWidget(meta, parent);
    if (meta.type == u"LEDIndicator")
        return new LedWidget(meta, parent);
    if (meta.type == u"PushButton")
        return new PushButtonWidget(meta, parent);
    if (meta.type == u"ToggleSwitch")
        return new ToggleSwitchWidget(meta, parent);
    if (meta.type == u"Label")
        return new LabelWidget(meta, parent);
    if (meta.type == u"LineEdit")
        return new LineEditWidget(meta, parent);
    if (meta.type == u"ComboBox")
        return new ComboBoxWidget(meta, parent);
    if (meta.type == u"Slider")
        return new SliderWidget(meta, parent);
    if (meta.type == u"SpinBox")
        return new SpinBoxWidget(meta, parent);
    if (meta.type == u"ProgressBar")
        return new ProgressBarWidget(meta, parent);
    if (meta.type == u"ProgressRingDisplay")
        return new ProgressRingWidget(meta, parent);
    if (meta.type == u"ImageDisplay")
        return new ImageWidget(meta, parent);
    if (meta.type == u"GaugeMeter")
        return new GaugeWidget(meta, parent);
    return new PlaceholderWidget(meta, parent);
}

// The registry and the catalogue are built on first use; no run pays for that.
void warmUp()
{
    delete buildHmiWidget(QStringLiteral("Label"), {}, nullptr, {});
}

struct TableFactoryScope {
    TableFactoryScope() : previous(installHmiWidgetFactory()) { warmUp(); }
    ~TableFactoryScope() { setHmiWidgetFactory(std::move(previous)); }
    HmiWidgetFactory previous;
};

// Makes the 1,000 mixed widgets on a fresh canvas per iteration; the teardown is not timed.
template <typename Make>
void makeMixed(benchmark::State &state, Make make)
{
    const QStringList &types = mixedTypes();
    std::vector<QJsonObject> properties;
    for (int i = 0; i < kWidgets; ++i)
        properties.push_back(nodeProperties(i));
    for (auto _ : state) {
        auto canvas = std::make_unique<QWidget>();
        for (int i = 0; i < kWidgets; ++i)
            benchmark::DoNotOptimize(make(types.at(i % types.size()), properties[i], canvas.get()));
        state.PauseTiming();
        canvas.reset();
        state.ResumeTiming();
    }
    state.counters["widgets"] = kWidgets;
}

void BM_FactoryMixed(benchmark::State &state)
{
    TableFactoryScope scope;
    makeMixed(state, [](const QString &type, const QJsonObject &properties, QWidget *canvas) {
        return createHmiWidget(type, properties, canvas, {});
    });
}
BENCHMARK(BM_FactoryMixed)->Unit(benchmark::kMillisecond);

// The floor: the same classes, constructed and given their merged properties once.
void BM_DirectConstruction(benchmark::State &state)
{
    warmUp();
    const QStringList &types = mixedTypes();
    std::vector<const WidgetMeta *> metas;
    std::vector<QJsonObject> merged;
    for (int i = 0; i < kWidgets; ++i) {
        const WidgetMeta *meta = WidgetRegistry::instance().find(types.at(i % types.size()));
        QJsonObject properties = meta->defaultProperties();
        const QJsonObject own = normalizedWidgetProperties(meta->type, nodeProperties(i), QString());
        for (auto it = own.begin(); it != own.end(); ++it)
            properties.insert(it.key(), it.value());
        metas.push_back(meta);
        merged.push_back(properties);
    }
    for (auto _ : state) {
        auto canvas = std::make_unique<QWidget>();
        for (int i = 0; i < kWidgets; ++i) {
            HmiWidget *widget = constructDirectly(*metas[i], canvas.get());
            widget->setProperties(merged[i]);
        }
        state.PauseTiming();
        canvas.reset();
        state.ResumeTiming();
    }
    state.counters["widgets"] = kWidgets;
}
BENCHMARK(BM_DirectConstruction)->Unit(benchmark::kMillisecond);

// The plain Qt class nearest to each type, given the node's text: a lamp, a reading and an image
// are labels, a switch a check box, a ring a progress bar and a gauge a dial.
QWidget *plainQtWidget(const QString &type, const QJsonObject &node, QWidget *parent)
{
    const QString text = node.value(QLatin1String("text")).toString();
    if (type == u"PushButton")
        return new QPushButton(text, parent);
    if (type == u"LineEdit")
        return new QLineEdit(text, parent);
    if (type == u"ComboBox") {
        auto *combo = new QComboBox(parent);
        combo->addItem(text);
        return combo;
    }
    if (type == u"ToggleSwitch")
        return new QCheckBox(text, parent);
    if (type == u"Slider")
        return new QSlider(Qt::Horizontal, parent);
    if (type == u"SpinBox")
        return new QSpinBox(parent);
    if (type == u"ProgressBar" || type == u"ProgressRingDisplay")
        return new QProgressBar(parent);
    if (type == u"GaugeMeter")
        return new QDial(parent);
    return new QLabel(type == u"NumericDisplay" ? QStringLiteral("0.00") : text, parent);
}

void BM_PlainQtClasses(benchmark::State &state)
{
    makeMixed(state, plainQtWidget);
}
BENCHMARK(BM_PlainQtClasses)->Unit(benchmark::kMillisecond);

// A live build of 500 widgets as bench_runtime_surface lays them out (20 page containers of 10
// children, 300 of the displays bound), through the installed table.
Project surfaceProject()
{
    Project project;
    QJsonArray widgets{QJsonObject{{"id", "tcp1"}, {"type", "TcpConfigCard"}, {"properties", QJsonObject()}}};
    int index = 0;
    int bound = 0;
    auto node = [&](const QString &id, const QString &type) {
        QJsonObject n{{"id", id}, {"type", type}, {"properties", QJsonObject()},
                      {"geometry", QJsonObject{{"x", (index * 37) % 1100}, {"y", (index * 53) % 700}, {"w", 100}, {"h", 30}}}};
        if (type == u"NumericDisplay" && bound < 300) {
            n.insert("binding", QJsonObject{{"parseMode", "键值匹配"}, {"key", QStringLiteral("k%1").arg(bound)}});
            ++bound;
        }
        ++index;
        return n;
    };
    for (int c = 0; c < 20; ++c) {
        QJsonObject container = node(QStringLiteral("t%1").arg(c), QStringLiteral("TabWidget"));
        QJsonArray children;
        for (int i = 0; i < 10; ++i) {
            QJsonObject child = node(QStringLiteral("t%1c%2").arg(c).arg(i), QStringLiteral("NumericDisplay"));
            child.insert("tabIndex", i % 2);
            children.append(child);
        }
        container.insert("children", children);
        widgets.append(container);
    }
    for (int i = 0; i < 279; ++i)
        widgets.append(node(QStringLiteral("w%1").arg(i), i % 3 == 2 ? QStringLiteral("Label") : QStringLiteral("NumericDisplay")));
    project.widgets = widgets;
    return project;
}

void BM_SurfaceBuildThroughTable(benchmark::State &state)
{
    TableFactoryScope scope;
    const Project project = surfaceProject();
    RuntimeSurface surface;
    qsizetype built = 0;
    for (auto _ : state) {
        surface.build(project, true);
        state.PauseTiming();
        built = surface.widgets().size();
        surface.clear();
        state.ResumeTiming();
    }
    state.counters["widgets"] = double(built);
}
BENCHMARK(BM_SurfaceBuildThroughTable)->Unit(benchmark::kMillisecond);

} // namespace
