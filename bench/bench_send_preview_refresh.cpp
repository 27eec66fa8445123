// The send preview's refresh, which runs on every keystroke in the send configuration: a HEX
// send building a 64-byte frame (0) and a 10-frame template sequence (1), in a project of 1,000
// widgets (20 connection cards) and 1,000 data points. Target: a median under 5 ms, inside one
// 60 Hz frame, and at most 4× encoding the same command alone.
#include "bench/project_fixture.h"
#include "core/document/project.h"
#include "designer/canvas/canvas_item.h"
#include "designer/frames/frame_sequence_editor.h"
#include "designer/frames/frame_template_editor_p.h"
#include "designer/properties/command_inputs_editor.h"
#include "designer/properties/command_preview_text.h"
#include "kit/view/item_views.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using tmsl::Project;

Project refreshProject()
{
    Project project;
    QJsonArray widgets = bench::makeCards();
    // Runs on the size of the array, not on index, so the cards already in it count towards the
    // 1000: with 20 cards, index goes from 0 to 979.
    for (int index = 0; widgets.size() < 1000; ++index)
        widgets.append(bench::makeWidget(index));
    project.widgets = widgets;
    QJsonObject logic = bench::makeLogic();
    QJsonArray points = logic.value(QStringLiteral("points")).toArray();
    // Tops up whatever makeLogic() supplies and numbers on from there: with 500 points present it
    // adds p500 to p999, and with 1000 or more it adds nothing.
    for (int index = int(points.size()); index < 1000; ++index)
        points.append(QJsonObject{{QStringLiteral("name"), QStringLiteral("p%1").arg(index)},
                                  {QStringLiteral("initialValue"), index}});
    // points and logic are copies, so the longer list must be written back into logic, and logic
    // into the project, to have any effect.
    logic.insert(QStringLiteral("points"), points);
    project.logic = logic;
    for (int index = 0; index < 10; ++index)
        project.frameTemplates.insert(QStringLiteral("T%1").arg(index), bench::makeHexFrameTemplate(index));
    return project;
}

QJsonObject refreshSend(bool sequence)
{
    QJsonObject send{{QStringLiteral("commandMode"), QStringLiteral("HEX")},
                     {QStringLiteral("commandTargetId"), bench::tcpCard(0)},
                     {QStringLiteral("frameHeader"), QStringLiteral("AA 55")},
                     {QStringLiteral("frameTail"), QStringLiteral("0D 0A")},
                     {QStringLiteral("commandInputs"),
                      QJsonArray{QJsonObject{{QStringLiteral("inputId"), QStringLiteral("w1")},
                                             {QStringLiteral("variable"), QStringLiteral("speed")},
                                             {QStringLiteral("dataType"), QStringLiteral("uint16")}},
                                 QJsonObject{{QStringLiteral("inputId"), QStringLiteral("w6")},
                                             {QStringLiteral("variable"), QStringLiteral("mode")},
                                             {QStringLiteral("dataType"), QStringLiteral("uint16")}}}}};
    // 2 header + 56 fixed + 2 × 2 inputs + 2 footer: 64 bytes.
    QStringList fixed;
    // Two hex digits with a leading zero, so that each entry reads as one full byte: 5 becomes 05,
    // 10 becomes 0a and 55 becomes 37.
    for (int index = 0; index < 56; ++index)
        fixed.append(QStringLiteral("%1").arg(index, 2, 16, QLatin1Char('0')));
    // Puts one input in the middle and one at the end: 00 to 1b, {speed}, 1c to 37, {mode}. The
    // spaces around the placeholders are needed because join() adds none at the ends of its
    // halves.
    const QString text = fixed.mid(0, 28).join(u' ') + QStringLiteral(" {speed} ") + fixed.mid(28).join(u' ')
                       + QStringLiteral(" {mode}");
    send.insert(QStringLiteral("commandTemplate"), text);
    // The sequence is added to the single-frame send, whose template text and inputs stay in
    // place. Its ids must exist among the templates of refreshProject().
    if (sequence) {
        QJsonArray frames;
        for (int index = 0; index < 10; ++index) {
            frames.append(QJsonObject{{QStringLiteral("sendFrameTemplateId"), QStringLiteral("T%1").arg(index)},
                                      {QStringLiteral("sendFrameFieldBindings"),
                                       QJsonArray{QJsonObject{{QStringLiteral("field"), QStringLiteral("temp")},
                                                              {QStringLiteral("value"), index}}}}});
        }
        send.insert(QStringLiteral("sendFrameSequence"), frames);
    }
    return send;
}

// The input widgets' current values, as the property panel hands them over.
tmsl::CommandInputSamples refreshSamples()
{
    // Keyed by the same widget ids as the inputId entries of refreshSend(). 1200 needs two bytes
    // and 3 would fit in one, but both inputs are uint16, so the frame keeps its 64 bytes.
    tmsl::CommandInputSamples samples;
    samples.insert(QStringLiteral("w1"), tmsl::CommandInputSample{1200, QStringLiteral("转速"), std::nullopt});
    samples.insert(QStringLiteral("w6"), tmsl::CommandInputSample{3, QStringLiteral("模式"), std::nullopt});
    return samples;
}

// The order of the members matters: they are initialised as declared, and dialog is built from
// project and item. Destruction runs the other way round, so the dialog goes before what it was
// built from.
struct RefreshFixture {
    Project project = refreshProject();
    tmsl::CanvasItem item;
    std::unique_ptr<tmsl::FrameTemplateEditor> dialog;

    explicit RefreshFixture(bool sequence)
        : item(QStringLiteral("PushButton"), refreshSend(sequence), QStringLiteral("b1"), QDir::currentPath()),
          dialog(std::make_unique<tmsl::FrameTemplateEditor>(item, project, QList<tmsl::CanPreviewSource>(),
                                                             refreshSamples(), true, nullptr))
    {
        // Makes the first frame the current row before any timing starts, so each refresh of the
        // sequence case works with the same selection.
        if (sequence)
            dialog->sequence()->orderList()->setCurrentRow(0);
    }
};

// Calls the refresh directly, without simulating a keystroke, on one dialog kept for all
// iterations; building the project and the dialog stays outside the timing.
void BM_RefreshPreview(benchmark::State &state)
{
    RefreshFixture fixture(state.range(0) == 1);
    for (auto _ : state)
        fixture.dialog->refreshPreview();
}
BENCHMARK(BM_RefreshPreview)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The figure to divide BM_RefreshPreview by. The command and the samples are taken from the dialog
// itself, from whichever editor the case uses, so both benchmarks work on the same input.
void BM_PreviewInputCommand(benchmark::State &state)
{
    const bool sequence = state.range(0) == 1;
    RefreshFixture fixture(sequence);
    const QJsonObject properties = fixture.dialog->draft();
    const tmsl::CommandInputSamples samples
        = sequence ? fixture.dialog->sequence()->sampleValues() : fixture.dialog->inputs()->values();
    // Checks the frame length once before timing, because a command that fails to encode could
    // return quickly and make the comparison meaningless. A sequence has no single frame to
    // measure, so it skips this step.
    if (!sequence) {
        tmsl::BinaryFrameExample example;
        tmsl::previewInputCommand(properties, {}, samples, false, &example, fixture.project.frameTemplates);
        if (example.bytes.size() != 64)
            state.SkipWithError("the send does not build a 64-byte frame");
    }
    for (auto _ : state) {
        // Fresh in each iteration, so no bytes carry over from the previous one. The sequence case
        // passes null instead and asks for no example frame.
        tmsl::BinaryFrameExample example;
        benchmark::DoNotOptimize(tmsl::previewInputCommand(properties, {}, samples, false,
                                                           sequence ? nullptr : &example,
                                                           fixture.project.frameTemplates));
    }
}
// 0 is the single frame and 1 the sequence, the same arguments as for BM_RefreshPreview, so the
// results pair up case by case.
BENCHMARK(BM_PreviewInputCommand)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
