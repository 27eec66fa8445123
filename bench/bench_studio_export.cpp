// The application export from the main window beside a direct export of the same project: a
// project with about 50 MB of images is packed on the worker thread while a 10 ms timer runs on the
// GUI thread. The window has to stay responsive (max_gap_ms, the longest gap between two ticks
// during the window's export) and the thread hop and the dialog must cost next to nothing against
// the exporter itself (wall_vs_direct, the window's wall time up to its result over that of a direct
// ExportService::exportApplication into the same folder, in the same iteration).
#include "designer/export/export_service.h"
#include "studio/designer_page.h"
#include "studio/main_window.h"
#include "tests/designer/export/export_fixture.h"
#include "tests/studio/main_window_fixture.h"
#include "widgets/file_dialogs.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>

using namespace tmsl;

namespace {

constexpr int kImages = 5;
// 1600 x 1600 ARGB noise stored without compression: about 10 MB a file.
constexpr int kImageSide = 1600;

bool writeNoiseImage(const QString &path)
{
    QImage image(kImageSide, kImageSide, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        QRandomGenerator::global()->fillRange(line, image.width());
    }
    return QDir().mkpath(QFileInfo(path).absolutePath()) && image.save(path, "PNG", 100);
}

void BM_WindowExport(benchmark::State &state)
{
    const test::MainWindowSettings settings;
    const test::ExportFixture fixture;
    QJsonArray widgets;
    for (int i = 0; i < kImages; ++i) {
        const QString relative = QStringLiteral("images/noise%1.png").arg(i);
        if (!writeNoiseImage(fixture.projectFolder() + u'/' + relative)) {
            state.SkipWithError("cannot write the images");
            return;
        }
        widgets.append(test::node(QStringLiteral("picture%1").arg(i), "ImageDisplay", {{"imagePath", relative}}));
    }
    const QString folder = fixture.targetFolder();
    const FileDialogs previous = fileDialogs();
    fileDialogs().existingFolder = [folder](QWidget *, const QString &, const QString &) { return folder; };

    MainWindow window;
    window.show();
    if (!window.designPage()->load(fixture.project(QStringLiteral("Noise"), widgets))) {
        state.SkipWithError("cannot load the project");
        return;
    }
    const Project project = window.designPage()->snapshot();
    const QString archive = ExportService::targetPath(project, folder);

    // The tick measures the GUI thread's gaps and notices the window's result within 10 ms.
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0;
    qint64 maxGap = 0;
    qint64 finishedAt = -1;
    bool sawRunning = false;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        maxGap = std::max(maxGap, now - lastTick);
        lastTick = now;
        sawRunning = sawRunning || window.isExportRunning();
        if (sawRunning && finishedAt < 0 && !window.isExportRunning())
            finishedAt = now;
    });

    const auto windowExport = [&]() -> qint64 {
        QFile::remove(archive);
        sawRunning = false;
        finishedAt = -1;
        maxGap = 0;
        tick.start();
        const qint64 started = clock.nsecsElapsed();
        lastTick = started;
        window.exportApplication();
        tick.stop();
        return finishedAt < 0 ? -1 : finishedAt - started;
    };
    const auto directExport = [&]() -> qint64 {
        QFile::remove(archive);
        QElapsedTimer wall;
        wall.start();
        QString error;
        const bool done = !ExportService::exportApplication(project, folder, &error, false,
                                                            ExportService::currentAppearance())
                               .isEmpty();
        return done ? wall.nsecsElapsed() : -1;
    };

    // One untimed round of each: the first export pays for cold caches.
    if (windowExport() < 0 || directExport() < 0) {
        state.SkipWithError("the export failed");
        fileDialogs() = previous;
        return;
    }
    double windowNs = 0;
    double directNs = 0;
    qint64 worstGap = 0;
    for (auto _ : state) {
        const qint64 viaWindow = windowExport();
        worstGap = std::max(worstGap, maxGap);
        const qint64 direct = directExport();
        if (viaWindow < 0 || direct < 0) {
            state.SkipWithError("the export failed");
            break;
        }
        windowNs += double(viaWindow);
        directNs += double(direct);
        state.SetIterationTime(double(viaWindow) / 1e9);
    }
    fileDialogs() = previous;
    state.counters["max_gap_ms"] = double(worstGap) / 1e6;
    state.counters["wall_vs_direct"] = directNs > 0 ? windowNs / directNs : 0;
}

} // namespace

BENCHMARK(BM_WindowExport)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
