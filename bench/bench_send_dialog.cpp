// Opening the send configuration of a HEX button that sends a sequence of 10 frame templates, in
// the 2,000-widget project. Target: under 100 ms (the dialog opens on a click), and at most 5×
// building its two input editors alone, which read the same widget tree.
#include "bench/project_fixture.h"
#include "core/document/project.h"
#include "designer/canvas/canvas_item.h"
#include "designer/frames/frame_template_editor_p.h"
#include "designer/properties/command_inputs_editor.h"
#include "designer/properties/frame_field_inputs_editor.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

#include <benchmark/benchmark.h>

namespace {

using tmsl::Project;

Project sendProject()
{
    Project project;
    project.widgets = bench::makeWidgets();
    project.logic = bench::makeLogic();
    // The ids T0 to T9 have to match those that sequenceSend() refers to; change both loops
    // together.
    for (int index = 0; index < 10; ++index)
        project.frameTemplates.insert(QStringLiteral("T%1").arg(index), bench::makeHexFrameTemplate(index));
    return project;
}

QJsonObject sequenceSend()
{
    QJsonArray sequence;
    for (int index = 0; index < 10; ++index) {
        // Each step names its template and sets that template's temp field to the step's own
        // index, so step 3 sends T3 with temp = 3 and no two steps are alike.
        sequence.append(QJsonObject{
            {QStringLiteral("sendFrameTemplateId"), QStringLiteral("T%1").arg(index)},
            {QStringLiteral("sendFrameFieldBindings"),
             QJsonArray{QJsonObject{{QStringLiteral("field"), QStringLiteral("temp")}, {QStringLiteral("value"), index}}}}});
    }
    // The send carries both named inputs and a frame sequence, so the dialog has content for both
    // kinds of editor when it opens.
    return QJsonObject{{QStringLiteral("commandMode"), QStringLiteral("HEX")},
                       {QStringLiteral("commandTargetId"), bench::tcpCard(0)},
                       {QStringLiteral("commandInputs"),
                        QJsonArray{QJsonObject{{QStringLiteral("inputId"), QStringLiteral("w1")},
                                               {QStringLiteral("variable"), QStringLiteral("speed")}},
                                   QJsonObject{{QStringLiteral("inputId"), QStringLiteral("w6")},
                                               {QStringLiteral("variable"), QStringLiteral("mode")}}}},
                       {QStringLiteral("sendFrameSequence"), sequence}};
}

// One iteration covers construction, one changes() call and destruction; the dialog is never
// shown, so painting is not part of the figure. Project and canvas item are built once, outside
// the timing.
void BM_OpenSendDialog(benchmark::State &state)
{
    const Project project = sendProject();
    const tmsl::CanvasItem item(QStringLiteral("PushButton"), sequenceSend(), QStringLiteral("b1"), QDir::currentPath());
    for (auto _ : state) {
        auto *dialog = new tmsl::FrameTemplateEditor(item, project, {}, {}, true, nullptr);
        benchmark::DoNotOptimize(dialog->changes());
        // Deleted directly, since the loop does not return to an event loop that could carry out a
        // deleteLater(). Without it the dialogs would pile up over the iterations.
        delete dialog;
    }
}
BENCHMARK(BM_OpenSendDialog)->Unit(benchmark::kMillisecond);

// Uses the same project and send as BM_OpenSendDialog, so that the two times can be divided by
// each other.
void BM_InputEditorsAlone(benchmark::State &state)
{
    const Project project = sendProject();
    const QJsonObject properties = sequenceSend();
    for (auto _ : state) {
        // Owns both editors and deletes them at the end of each iteration, inside the timing, just
        // as the dialog's deletion is timed.
        QWidget parent;
        auto *inputs = new tmsl::CommandInputsEditor(properties, {}, tmsl::CommandEncoder::hexDataTypes(),
                                                     project.widgets, true, &parent);
        // Starts from an empty list of bindings, so this editor adds its bare set-up cost and no
        // rows from the send.
        auto *fields = new tmsl::FrameFieldInputsEditor(QJsonArray(), {}, true, true, &parent);
        benchmark::DoNotOptimize(inputs->toJson());
        benchmark::DoNotOptimize(fields->bindings());
    }
}
BENCHMARK(BM_InputEditorsAlone)->Unit(benchmark::kMillisecond);

} // namespace
