// The property panel's visibility pass for one shown item, offscreen: a Modbus push button, a
// real-time chart with 8 curves and a line edit. Goal: each within 5 ms, and at most 5 times the
// bare loop that shows or hides every row of the same form once.
#include "core/catalog/widget_meta.h"
#include "core/document/project.h"
#include "designer/canvas/canvas_item.h"
#include "designer/canvas/design_scene.h"
#include "designer/properties/property_editor.h"
#include "widgets/widget_factory.h"

#include <QApplication>
#include <QDir>
#include <QJsonObject>

#include <benchmark/benchmark.h>

namespace {

using namespace tmsl;

struct VisibilitySubject {
    const char *type;
    QJsonObject overrides;
};

const VisibilitySubject kVisibilitySubjects[] = {
    {"PushButton", QJsonObject{{"commandMode", "Modbus"}, {"mbFunc", "06 写单寄存器"}}},
    {"RealtimeChart", QJsonObject{{"curveCount", 8}}},
    {"LineEdit", QJsonObject{{"inputType", "integer"}, {"inputMin", "0"}, {"inputMax", "100"}}},
};

struct VisibilityPanel {
    Project project;
    DesignScene scene;
    PropertyEditor editor;

    explicit VisibilityPanel(const VisibilitySubject &subject)
    {
        static const bool installed = (installHmiWidgetFactory(), true);
        Q_UNUSED(installed);
        editor.scene = &scene;
        editor.setProject(&project);
        editor.resize(360, 720);
        editor.show();
        const QString type = QString::fromLatin1(subject.type);
        QJsonObject properties = WidgetRegistry::instance().find(type)->newWidgetProperties();
        for (auto it = subject.overrides.begin(); it != subject.overrides.end(); ++it)
            properties.insert(it.key(), it.value());
        auto *item = new CanvasItem(type, properties, type.toLower() + QStringLiteral("1"), QDir::currentPath());
        scene.addItem(item);
        editor.showItem(item);
        QApplication::processEvents();
    }
};

void BM_UpdateVisibility(benchmark::State &state)
{
    VisibilityPanel panel(kVisibilitySubjects[state.range(0)]);
    for (auto _ : state)
        panel.editor.updateVisibility();
    state.counters["rows"] = double(panel.editor.rows.size());
    state.SetLabel(kVisibilitySubjects[state.range(0)].type);
}
BENCHMARK(BM_UpdateVisibility)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The floor: every row of the same form shown once, as the rules leave it.
void BM_BareSetRowVisible(benchmark::State &state)
{
    VisibilityPanel panel(kVisibilitySubjects[state.range(0)]);
    const QStringList keys = panel.editor.rows.keys();
    for (auto _ : state) {
        for (const QString &key : keys) {
            const auto row = panel.editor.rows.constFind(key);
            panel.editor.setRowVisible(key, !row->second->isHidden());
        }
    }
    state.counters["rows"] = double(keys.size());
    state.SetLabel(kVisibilitySubjects[state.range(0)].type);
}
BENCHMARK(BM_BareSetRowVisible)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
