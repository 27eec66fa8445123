// One keystroke in the expression row of the binding form (the commit and the visibility pass) on
// a 300-widget project with 10 Modbus cards, a 2,000-point map and a frame template with a 200-byte
// sample, offscreen. Goal: within one 60 Hz frame, and at most 20 times storing the same binding
// into the canvas item alone beside it.
#include "core/document/project.h"
#include "core/pointmap/modbus_map.h"
#include "designer/canvas/canvas_item.h"
#include "designer/canvas/design_scene.h"
#include "designer/properties/property_editor.h"
#include "kit/edit/line_edit.h"
#include "widgets/widget_factory.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct BindingFormPanel {
    QTemporaryDir dir;
    tmsl::Project project;
    tmsl::DesignScene scene;
    tmsl::PropertyEditor editor;
    tmsl::CanvasItem *shown = nullptr;

    BindingFormPanel()
    {
        static const bool installed = (tmsl::installHmiWidgetFactory(), true);
        Q_UNUSED(installed);
        tmsl::ModbusMap map;
        for (int i = 0; i < 2000; ++i) {
            tmsl::ModbusMapPoint point;
            point.key = QStringLiteral("p%1").arg(i);
            point.name = QStringLiteral("点%1").arg(i);
            point.address = i;
            map.points.append(point);
        }
        if (!map.save(dir.filePath(QStringLiteral("device.mbmap.json"))))
            qFatal("cannot write the point map");
        project.filePath = dir.filePath(QStringLiteral("project.qdsn"));
        project.frameTemplates.insert(
            QStringLiteral("tpl1"),
            QJsonObject{{"name", "Sample"}, {"parser", "line"}, {"sample", QString(200, QLatin1Char('a'))}});
        const auto add = [this](const QString &type, const QString &id, const QJsonObject &overrides) {
            QJsonObject properties = tmsl::WidgetRegistry::instance().find(type)->newWidgetProperties();
            for (auto it = overrides.begin(); it != overrides.end(); ++it)
                properties.insert(it.key(), it.value());
            auto *item = new tmsl::CanvasItem(type, properties, id, dir.path());
            scene.addItem(item);
            return item;
        };
        for (int i = 0; i < 10; ++i)
            add(QStringLiteral("SerialConfigCard"), QStringLiteral("mb%1").arg(i),
                {{"defaultParser", "modbus"}, {"modbusMapFile", "device.mbmap.json"}});
        for (int i = 0; i < 290; ++i)
            add(QStringLiteral("NumericDisplay"), QStringLiteral("w%1").arg(i), {});
        shown = scene.findItem(QStringLiteral("w0"));
        shown->binding = QJsonObject{{"parseMode", "Modbus"}, {"sourceCardId", "mb0"}, {"mbMapKey", "p7"}};
        editor.scene = &scene;
        editor.setProject(&project);
        editor.resize(360, 720);
        editor.show();
        editor.showItem(shown);
        QApplication::processEvents();
    }
};

void BM_ExpressionKeystroke(benchmark::State &state)
{
    BindingFormPanel panel;
    auto *expression = qobject_cast<QLineEdit *>(panel.editor.bindingFields.value(QStringLiteral("expression")));
    if (!expression) {
        state.SkipWithError("no expression row");
        return;
    }
    qint64 typed = 0;
    for (auto _ : state)
        expression->setText(QStringLiteral("value * %1").arg(++typed % 2 + 1));
    QApplication::processEvents();
}
BENCHMARK(BM_ExpressionKeystroke)->Unit(benchmark::kMillisecond);

// The floor: storing the same bindings into the item directly. Each round starts from the stored
// binding: a QJsonObject keeps the bytes of every string it replaced, so reusing one object would
// copy a buffer that grows with the number of rounds and make the floor depend on it.
void BM_StoreBinding(benchmark::State &state)
{
    BindingFormPanel panel;
    const QJsonObject stored = panel.shown->binding;
    qint64 typed = 0;
    for (auto _ : state) {
        QJsonObject binding = stored;
        binding.insert(QStringLiteral("expression"), QStringLiteral("value * %1").arg(++typed % 2 + 1));
        panel.shown->binding = binding;
        benchmark::DoNotOptimize(panel.shown->binding);
    }
    QApplication::processEvents();
}
BENCHMARK(BM_StoreBinding)->Unit(benchmark::kMillisecond);

} // namespace
