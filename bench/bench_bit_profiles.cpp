// One keystroke in a bit name of the project form's bit profile section, on the 2,000-widget
// project with 50 status word panels and 10 timing charts on the canvas. Goals: within a 60 Hz
// frame, and at most twice the scene's own hand-over of the profiles to every item beside it.
#include "core/document/project.h"
#include "core/logic/bit_profiles.h"
#include "designer/canvas/canvas_item.h"
#include "designer/canvas/design_scene.h"
#include "designer/properties/property_editor.h"
#include "kit/edit/line_edit.h"
#include "widgets/widget_factory.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include "project_fixture.h"

namespace {

using namespace tmsl;

// Takes the fixture's widgets and adds 60 that name the same bit profile, "default", so a single
// change to that profile concerns both added types at once.
QJsonArray statusWidgets()
{
    QJsonArray widgets = bench::makeWidgets();
    for (int index = 0; index < 50; ++index) {
        widgets.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("status%1").arg(index)},
                                   {QStringLiteral("type"), QStringLiteral("StatusWordPanel")},
                                   {QStringLiteral("geometry"), bench::geometry(index)},
                                   {QStringLiteral("properties"), QJsonObject{{QStringLiteral("bitProfile"),
                                                                               QStringLiteral("default")}}}});
    }
    // Geometry indices go on where the panels stopped at 49: timing0 gets index 50 and timing9
    // gets 59.
    for (int index = 0; index < 10; ++index) {
        widgets.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("timing%1").arg(index)},
                                   {QStringLiteral("type"), QStringLiteral("DigitalTimingChart")},
                                   {QStringLiteral("geometry"), bench::geometry(index + 50)},
                                   {QStringLiteral("properties"), QJsonObject{{QStringLiteral("bitProfile"),
                                                                               QStringLiteral("default")}}}});
    }
    return widgets;
}

// Member order matters: the editor holds pointers to the scene and the project, and being declared
// last it is destroyed first, while both still exist.
struct BitProfileDesign {
    Project project;
    DesignScene scene;
    PropertyEditor editor;

    BitProfileDesign()
    {
        // The static initializer runs the installation once per process, however often a benchmark
        // builds this struct, and before the widgets are loaded.
        static const bool installed = (installHmiWidgetFactory(), true);
        Q_UNUSED(installed);
        project.widgets = statusWidgets();
        scene.loadWidgets(project.widgets);
        editor.scene = &scene;
        editor.resize(360, 720);
        editor.setProject(&project);
        editor.show();
        // Handles the events queued by showing the editor here, so they don't fall into the first
        // timed round.
        QApplication::processEvents();
    }

    // Finds the edit inside the row keyed by bit, so 3 looks up "profile.bit3". An unknown key
    // yields a null row and hence a null result, which the caller has to check.
    LumoraQt::LineEdit *bitName(int bit) const
    {
        QWidget *row = editor.rows.value(QStringLiteral("profile.bit%1").arg(bit)).second;
        return row ? row->findChild<LumoraQt::LineEdit *>() : nullptr;
    }
};

void BM_BitNameKeystroke(benchmark::State &state)
{
    BitProfileDesign design;
    LumoraQt::LineEdit *name = design.bitName(3);
    if (!name) {
        state.SkipWithError("no bit row");
        return;
    }
    bool odd = false;
    for (auto _ : state) {
        // The text must differ from the previous round's, because setting an equal text signals no
        // change. The first round writes "Pumq", the next "Pump", both four characters long.
        name->setText(odd ? QStringLiteral("Pump") : QStringLiteral("Pumq"));
        odd = !odd;
    }
}
BENCHMARK(BM_BitNameKeystroke)->Unit(benchmark::kMillisecond);

void BM_SceneSetBitProfiles(benchmark::State &state)
{
    BitProfileDesign design;
    // The same change the keystroke makes: one bit name of the default profile.
    const QJsonObject stored = effectiveBitProfile(QJsonObject(), QStringLiteral("default"));
    bool odd = false;
    for (auto _ : state) {
        // Starting from the stored profile keeps rounds independent, so nothing accumulates in the
        // JSON. Building the changed profile is part of the measured time.
        QJsonObject profile = stored;
        QJsonArray bits = profile.value(QStringLiteral("bits")).toArray();
        QJsonObject bit = bits.at(3).toObject();
        bit.insert(QStringLiteral("name"), odd ? QStringLiteral("Pump") : QStringLiteral("Pumq"));
        // The array and the bit object are copies, so the edit only counts once the bit is back in
        // the array and the array back in the profile. Index 3 must exist, so the profile needs at
        // least four bits.
        bits.replace(3, bit);
        profile.insert(QStringLiteral("bits"), bits);
        odd = !odd;
        design.scene.setBitProfiles(QJsonObject{{QStringLiteral("default"), profile}});
    }
}
BENCHMARK(BM_SceneSetBitProfiles)->Unit(benchmark::kMillisecond);

} // namespace
