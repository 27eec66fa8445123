// TamselRuntime: how long "--check" takes on the designed 2,000-widget project as a whole program,
// beside a plain-Qt program doing the same work and beside the load of the same file in process;
// how long the program takes from its start to the first painted frame of that project's canvas,
// beside a plain-Qt program showing the same widgets; and one frame of the scaled canvas, beside
// the frame of an empty window of the same size.
#include "player/player_window.h"
#include "player_binary.h"
#include "project_fixture.h"

#include "core/document/project.h"
#include "widgets/widget_factory.h"

#include "kit/window/title_bar.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPixmap>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace tmsl;

namespace {

QTemporaryDir &benchFolder()
{
    static QTemporaryDir folder;
    return folder;
}

// The designed project as a file, written once.
QString designedProjectFile()
{
    static const QString path = [] {
        const QString file = benchFolder().filePath(QStringLiteral("designed.qdsn"));
        const QJsonObject document{{"version", "1.5"},
                                   {"appName", "Bench"},
                                   {"canvas", QJsonObject{{"width", 1200}, {"height", 800}}},
                                   {"widgets", bench::makeWidgets()},
                                   {"logic", bench::makeLogic()}};
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(document).toJson()) <= 0)
            return QString();
        return file;
    }();
    return path;
}

// Runs the program on the designed project; its wall time in ms from the start to its exit, or
// with a line given to the moment that line of its output arrives. -1 unless it exited with 0.
double processMs(const QString &program, const QStringList &options, const QByteArray &untilLine = {})
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), benchFolder().filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), benchFolder().filePath(QStringLiteral("data")));
    if (!untilLine.isEmpty())
        environment.insert(QStringLiteral("TMSL_EXIT_AFTER_FIRST_FRAME"), QStringLiteral("1"));
    QProcess process;
    process.setProcessEnvironment(environment);
    QElapsedTimer wall;
    wall.start();
    process.start(program, QStringList(options) << designedProjectFile());
    qint64 untilNs = -1;
    if (!untilLine.isEmpty()) {
        QByteArray output;
        const QByteArray afterLine = QByteArray(1, '\n') + untilLine;
        while (untilNs < 0 && wall.elapsed() < 60000 && process.waitForReadyRead(60000)) {
            output += process.readAllStandardOutput();
            if (output.startsWith(untilLine) || output.contains(afterLine))
                untilNs = wall.nsecsElapsed();
        }
        if (untilNs < 0) {
            process.kill();
            process.waitForFinished();
            return -1;
        }
    }
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return -1;
    return double(untilNs < 0 ? wall.nsecsElapsed() : untilNs) / 1e6;
}

// Runs the player and beside it in each iteration its plain-Qt floor, each with its options, to
// their exit or to the line given; wallMs is the player's mean wall time, vsPlain its ratio to the
// floor's.
void processBesideFloor(benchmark::State &state, const QStringList &playerOptions, const QStringList &plainOptions,
                        const QByteArray &untilLine, const char *failure)
{
    double totalMs = 0;
    double plainMs = 0;
    for (auto _ : state) {
        const double ms = processMs(QStringLiteral(TMSL_PLAYER_BINARY), playerOptions, untilLine);
        const double plain = processMs(QStringLiteral(TMSL_PLAIN_CHECK), plainOptions, untilLine);
        if (ms < 0 || plain < 0) {
            state.SkipWithError(failure);
            return;
        }
        state.SetIterationTime(ms / 1000);
        totalMs += ms;
        plainMs += plain;
    }
    // The operator waits for the whole program; this thread's CPU time would leave the child out.
    state.counters["wallMs"] = totalMs / double(state.iterations());
    state.counters["plainMs"] = plainMs / double(state.iterations());
    state.counters["vsPlain"] = plainMs > 0 ? totalMs / plainMs : 0;
}

// The floor: a plain-Qt program that reads and parses the same file and makes the same widgets as
// plain Qt classes without showing them.
void BM_CheckProcess(benchmark::State &state)
{
    processBesideFloor(state, {QStringLiteral("--check")}, {}, {}, "the check did not pass");
}
BENCHMARK(BM_CheckProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// From the start of the program to the first painted frame of the project's canvas, the window
// shown offscreen. The floor: a plain-Qt program that reads and parses the same file, makes the
// same widgets as plain Qt classes and shows them in one window until its first paint.
void BM_FirstFrameProcess(benchmark::State &state)
{
    processBesideFloor(state, {}, {QStringLiteral("--show")}, QByteArrayLiteral("first frame\n"),
                       "no first frame was painted");
}
BENCHMARK(BM_FirstFrameProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LoadInProcess(benchmark::State &state)
{
    const QString file = designedProjectFile();
    for (auto _ : state) {
        Project project;
        if (!Project::load(file, &project)) {
            state.SkipWithError("the project did not load");
            return;
        }
        benchmark::DoNotOptimize(project.widgets);
    }
}
BENCHMARK(BM_LoadInProcess)->Unit(benchmark::kMillisecond);

// A 1200 × 800 canvas, with the widgets given, in a window whose canvas view scales it by 1.5.
std::unique_ptr<PlayerWindow> scaledWindow(int widgets)
{
    installHmiWidgetFactory();
    QJsonArray nodes;
    for (int index = 0; index < widgets; ++index) {
        const bool display = index % 2 == 0;
        nodes.append(QJsonObject{
            {"id", QStringLiteral("w%1").arg(index)},
            {"type", display ? "NumericDisplay" : "Label"},
            {"geometry", QJsonObject{{"x", (index % 20) * 60}, {"y", (index / 20) * 53}, {"w", 58}, {"h", 50}}},
            {"properties", display ? QJsonObject{{"value", QString::number(index)}} : QJsonObject{{"text", "标签"}}}});
    }
    Project project;
    project.canvasWidth = 1200;
    project.canvasHeight = 800;
    project.widgets = nodes;
    auto window = std::make_unique<PlayerWindow>(project, nullptr, false);
    window->show();
    window->resize(1800, 1200 + window->titleBar()->height());
    QCoreApplication::processEvents();
    return window;
}

void grabFrames(benchmark::State &state, int widgets)
{
    const auto window = scaledWindow(widgets);
    const qreal scale = window->canvasView()->transform().m11();
    if (std::abs(scale - 1.5) > 0.01) {
        state.SkipWithError("the canvas is not scaled by 1.5");
        return;
    }
    for (auto _ : state) {
        QPixmap frame = window->grab();
        benchmark::DoNotOptimize(frame);
    }
}

void BM_GrabScaled(benchmark::State &state)
{
    grabFrames(state, 300);
}
BENCHMARK(BM_GrabScaled)->Unit(benchmark::kMillisecond);

void BM_GrabEmpty(benchmark::State &state)
{
    grabFrames(state, 0);
}
BENCHMARK(BM_GrabEmpty)->Unit(benchmark::kMillisecond);

} // namespace
