// The property panel's full rebuild on selection, offscreen: a real-time chart with 8 curves, a CAN
// card and a Modbus push button. Goal: each within 50 ms, half of what a user notices, and at most
// 3 times building the same number of bare kit rows (label and line edit in a form) beside it.
#include "bench/property_panel_fixture.h"
#include "kit/card/card_widget.h"
#include "kit/edit/line_edit.h"
#include "kit/label/label.h"
#include "kit/scroll/scroll_area.h"

#include <QApplication>
#include <QFormLayout>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

namespace {

using namespace tmsl;

using bench::PanelSubject;
using bench::PropertyPanel;

const PanelSubject kSubjects[] = {
    {"RealtimeChart", QJsonObject{{"curveCount", 8}}},
    {"CanConfigCard", QJsonObject()},
    {"PushButton", QJsonObject{{"commandMode", "Modbus"}, {"mbFunc", "06 写单寄存器"}}},
};

// Each rebuild retires the old form; its deletion is part of the cost a user sees. A running loop
// deletes what deleteLater left, processEvents alone does not.
void BM_Rebuild(benchmark::State &state)
{
    PropertyPanel panel(kSubjects[state.range(0)]);
    for (auto _ : state) {
        panel.editor.rebuild();
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["rows"] = double(panel.editor.rows.size());
    state.SetLabel(kSubjects[state.range(0)].type);
}
BENCHMARK(BM_Rebuild)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The floor: as many label and line-edit rows as the panel builds for that item, in a card of a
// scroll area of the same size, the old rows deleted as the next are shown.
void BM_BareRows(benchmark::State &state)
{
    const int rowCount = int(PropertyPanel(kSubjects[state.range(0)]).editor.rows.size());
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
        // The area deletes the old rows where they are; taken out first, they would be restyled.
        area.setWidget(content);
        QApplication::processEvents();
    }
    state.counters["rows"] = double(rowCount);
    state.SetLabel(kSubjects[state.range(0)].type);
}
BENCHMARK(BM_BareRows)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
