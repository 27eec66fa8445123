// TamselStudio's own main window (with the kit's style sheets and icon library) on the 2,000-widget
// project written as a file, shown offscreen:
// - BM_StudioOpen: openProject until every widget is built and the window painted once, wall time
//   and the resident memory it adds, beside the floor run in the same iteration: the file read,
//   parsed and the same widgets made as plain Qt classes, each in a QGraphicsProxyWidget of a
//   QGraphicsScene, shown in a QGraphicsView of the same size and painted once.
// - BM_PropertyChange: one change of a numeric display's font size through the property editor, to
//   the end of its work (the step recorded, posted events and the repaint done); BM_Undo / BM_Redo
//   one undo or redo of such a change; BM_HundredStepsMemory what 100 such steps add. Their floor is
//   BM_ProjectSerialise, one QJsonDocument(...).toJson() of the same project.
#include "core/document/project.h"
#include "designer/canvas/canvas_item.h"
#include "designer/canvas/design_scene.h"
#include "designer/properties/property_editor.h"
#include "kit/theme.h"
#include "studio/designer_page.h"
#include "studio/main_window.h"
#include "tests/studio/main_window_fixture.h"
#include "widgets/widget_factory.h"

#include <malloc.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStyleFactory>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

#include "bench_memory.h"
#include "plain_widgets.h"
#include "project_fixture.h"

static void registerStudioResources()
{
    Q_INIT_RESOURCE(tamsel_app);
    Q_INIT_RESOURCE(tamsel_i18n);
    Q_INIT_RESOURCE(lumora_qss);
    Q_INIT_RESOURCE(lumora_icons);
}

namespace {

using namespace tmsl;

// The start-up the studio makes before its window, and the project file, once per process.
struct StudioSetup {
    test::MainWindowSettings settings;
    QTemporaryDir folder;
    QString path;
    QJsonObject document;

    StudioSetup()
    {
        registerStudioResources();
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        installHmiWidgetFactory();
        LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Light);
        Project project;
        project.widgets = ::bench::makeWidgets();
        project.logic = ::bench::makeLogic();
        path = folder.filePath(QStringLiteral("large.qdsn"));
        project.save(path);
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        document = QJsonDocument::fromJson(file.readAll()).object();
    }
};

StudioSetup &setup()
{
    static StudioSetup instance;
    return instance;
}

// Resident memory with the freed heap handed back, so what a path adds is what it keeps.
long trimmedRssKb()
{
    malloc_trim(0);
    return tmsl::bench::currentRssKb();
}

// What the event loop does next: posted events, paints and the deletions asked for with
// deleteLater, which processEvents alone leaves for a running loop.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void paintOnce(QWidget &window)
{
    settle();
    window.repaint();
}

// The floor's open: read, parse, make the plain widgets in proxies of a scene, paint once.
void openPlainScene(QWidget &window, QGraphicsScene &scene, const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QJsonArray widgets = QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String("widgets")).toArray();
    for (const QJsonValue &value : widgets) {
        QWidget *widget = ::bench::plainWidget(value.toObject());
        const QPoint at = widget->pos();
        QGraphicsProxyWidget *proxy = scene.addWidget(widget);
        proxy->setPos(at);
    }
    paintOnce(window);
}

void BM_StudioOpen(benchmark::State &state)
{
    StudioSetup &studio = setup();
    double wallMs = 0;
    double floorMs = 0;
    double addedMb = 0;
    double floorMb = 0;
    // The plain open, adding its wall time and resident memory.
    const auto openFloor = [&studio](double &ms, double &mb) {
        const long before = trimmedRssKb();
        QElapsedTimer clock;
        clock.start();
        QWidget window;
        window.resize(1440, 900);
        auto *scene = new QGraphicsScene(0, 0, 1600, 1000, &window);
        auto *view = new QGraphicsView(scene, &window);
        view->resize(window.size());
        window.show();
        openPlainScene(window, *scene, studio.path);
        ms += double(clock.nsecsElapsed()) / 1e6;
        mb += double(tmsl::bench::currentRssKb() - before) / 1024.0;
    };
    // Once unmeasured: what the first widgets of a process load (fonts, glyphs, styles) stays, and
    // the studio's window made before each open has loaded it too.
    static bool warm = false;
    if (!warm) {
        double ms = 0;
        double mb = 0;
        openFloor(ms, mb);
        settle();
        warm = true;
    }
    for (auto _ : state) {
        openFloor(floorMs, floorMb);
        settle();
        {
            MainWindow window;
            window.show();
            settle();
            const long before = trimmedRssKb();
            QElapsedTimer clock;
            clock.start();
            window.openProject(studio.path);
            paintOnce(window);
            const double elapsed = double(clock.nsecsElapsed()) / 1e6;
            wallMs += elapsed;
            addedMb += double(tmsl::bench::currentRssKb() - before) / 1024.0;
            state.SetIterationTime(elapsed / 1e3);
            if (window.designPage()->designScene()->allItems().size() < 2000)
                state.SkipWithError("the project did not open");
        }
        settle();
    }
    const double runs = double(state.iterations());
    state.counters["wallMs"] = wallMs / runs;
    state.counters["floorMs"] = floorMs / runs;
    state.counters["vsFloor"] = floorMs > 0 ? wallMs / floorMs : 0;
    state.counters["MB"] = addedMb / runs;
    state.counters["floorMB"] = floorMb / runs;
    state.counters["memVsFloor"] = floorMb > 0 ? addedMb / floorMb : 0;
}
BENCHMARK(BM_StudioOpen)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

} // namespace

namespace {

// One window with the project open and a numeric display's form shown, shared by the editing
// benchmarks.
struct OpenStudio {
    MainWindow window;
    CanvasItem *item = nullptr;
    int typed = 0;

    OpenStudio()
    {
        window.show();
        window.openProject(setup().path);
        paintOnce(window);
        show(QStringLiteral("w5"));
    }

    void show(const QString &id)
    {
        DesignScene *scene = window.designPage()->designScene();
        item = scene->findItem(id);
        scene->selectIds({id});
        settle();
    }

    // A font size other than the stored one.
    void changeFontSize()
    {
        window.designPage()->propertyPanel()->commitProperty(QStringLiteral("fontSize"), 10 + (++typed % 7));
        settle();
    }
};

OpenStudio &openStudio()
{
    static OpenStudio *instance = new OpenStudio;
    return *instance;
}

void BM_ProjectSerialise(benchmark::State &state)
{
    const QJsonObject &document = setup().document;
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument(document).toJson());
}
BENCHMARK(BM_ProjectSerialise)->Unit(benchmark::kMillisecond);

void BM_PropertyChange(benchmark::State &state)
{
    OpenStudio &studio = openStudio();
    // An undo or redo before this one rebuilt the display's item.
    studio.show(QStringLiteral("w5"));
    if (!studio.item || studio.window.designPage()->propertyPanel()->item != studio.item) {
        state.SkipWithError("the display's form is not shown");
        return;
    }
    for (auto _ : state)
        studio.changeFontSize();
}
BENCHMARK(BM_PropertyChange)->Unit(benchmark::kMillisecond);

// A change of its own to undo: the label is forgotten so it does not merge with the last one.
void recordOwnStep(OpenStudio &studio)
{
    studio.window.designPage()->forgetLastChangeLabel();
    studio.changeFontSize();
}

void BM_Undo(benchmark::State &state)
{
    OpenStudio &studio = openStudio();
    DesignerPage *page = studio.window.designPage();
    recordOwnStep(studio);
    for (auto _ : state) {
        page->undo();
        settle();
        state.PauseTiming();
        page->redo();
        settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Undo)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_Redo(benchmark::State &state)
{
    OpenStudio &studio = openStudio();
    DesignerPage *page = studio.window.designPage();
    recordOwnStep(studio);
    for (auto _ : state) {
        state.PauseTiming();
        page->undo();
        settle();
        state.ResumeTiming();
        page->redo();
        settle();
    }
}
BENCHMARK(BM_Redo)->Unit(benchmark::kMillisecond)->Iterations(10);

// 100 steps, each one property change of another widget's form.
void BM_HundredStepsMemory(benchmark::State &state)
{
    OpenStudio &studio = openStudio();
    for (auto _ : state) {
        const long before = trimmedRssKb();
        for (int step = 0; step < DesignerPage::maxHistorySteps; ++step) {
            studio.show(QStringLiteral("w%1").arg(5 * (step % 300)));
            recordOwnStep(studio);
        }
        state.counters["MB"] = double(trimmedRssKb() - before) / 1024.0;
    }
    studio.show(QStringLiteral("w5"));
}
BENCHMARK(BM_HundredStepsMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
