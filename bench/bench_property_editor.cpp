// The property panel's full rebuild on selection, offscreen: a real-time chart with 8 curves, a CAN
// card and a Modbus push button. Goal: each within 50 ms, half of what a user notices, and at most
// 3 times building the same number of bare kit rows (label and line edit in a form) beside it.
#include "core/catalog/widget_meta.h"
#include "core/document/project.h"
#include "designer/canvas/canvas_item.h"
#include "designer/canvas/design_scene.h"
#include "designer/properties/property_editor.h"
#include "kit/card/card_widget.h"
#include "kit/edit/line_edit.h"
#include "kit/label/label.h"
#include "kit/scroll/scroll_area.h"
#include "widgets/widget_factory.h"

#include <QApplication>
#include <QDir>
#include <QFormLayout>
#include <QJsonObject>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

namespace {

using namespace tmsl;

struct Subject {
    const char *type;
    QJsonObject overrides;
};

const Subject kSubjects[] = {
    {"RealtimeChart", QJsonObject{{"curveCount", 8}}},
    {"CanConfigCard", QJsonObject()},
    {"PushButton", QJsonObject{{"commandMode", "modbus"}, {"mbFunction", "06 写单寄存器"}}},
};

struct Panel {
    Project project;
    DesignScene scene;
    PropertyEditor editor;
    CanvasItem *item = nullptr;

    explicit Panel(const Subject &subject)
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
        item = new CanvasItem(type, properties, type.toLower() + QStringLiteral("1"), QDir::currentPath());
        scene.addItem(item);
        editor.showItem(item);
        QApplication::processEvents();
    }
};

// Each rebuild retires the old form; its deletion is part of the cost a user sees.
void BM_Rebuild(benchmark::State &state)
{
    Panel panel(kSubjects[state.range(0)]);
    for (auto _ : state) {
        panel.editor.rebuild();
        QApplication::processEvents();
    }
    state.counters["rows"] = double(panel.editor.rows.size());
    state.SetLabel(kSubjects[state.range(0)].type);
}
BENCHMARK(BM_Rebuild)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The floor: as many label and line-edit rows as the panel builds for that item, in a card of a
// scroll area of the same size, built and retired the same way.
void BM_BareRows(benchmark::State &state)
{
    const int rowCount = int(Panel(kSubjects[state.range(0)]).editor.rows.size());
    LumoraQt::ScrollArea area;
    area.setWidgetResizable(true);
    area.resize(360, 720);
    area.show();
    for (auto _ : state) {
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        auto *card = new LumoraQt::SimpleCardWidget(content);
        auto *form = new QFormLayout(card);
        for (int row = 0; row < rowCount; ++row)
            form->addRow(new LumoraQt::BodyLabel(QStringLiteral("属性 %1").arg(row), card),
                         new LumoraQt::LineEdit(card));
        column->addWidget(card);
        delete area.takeWidget();
        area.setWidget(content);
        QApplication::processEvents();
    }
    state.counters["rows"] = double(rowCount);
    state.SetLabel(kSubjects[state.range(0)].type);
}
BENCHMARK(BM_BareRows)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
