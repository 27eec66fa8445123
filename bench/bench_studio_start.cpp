// TamselStudio's start: "--version" as a whole program on the offscreen platform, which runs the
// whole preparation (resources, settings folder, kit settings, language, theme) before the parser
// answers; beside it, in the same iterations, a program that only makes a QApplication.
#include "studio_start_programs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void ensureStartBenchApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "bench_studio_start";
    static char *argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
}

// The wall-clock milliseconds from start to exit, with its standard output; negative when the
// program did not end with 0.
double runToEnd(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
                QByteArray *out)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    QElapsedTimer wall;
    wall.start();
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return -1;
    const double ms = double(wall.nsecsElapsed()) / 1e6;
    *out = process.readAllStandardOutput();
    return ms;
}

// The user waits for the whole program, so the figures are wall-clock times of the child; this
// thread's CPU time would leave the child out.
void BM_StudioVersion(benchmark::State &state)
{
    ensureStartBenchApplication();
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("HOME"), home.path());
    const QByteArray expected = "Tamsel Studio " TMSL_PROJECT_VERSION "\n";
    double studioMs = 0;
    double floorMs = 0;
    for (auto _ : state) {
        QByteArray out;
        const double floor = runToEnd(QStringLiteral(TMSL_MINIMAL_APPLICATION), {}, environment, &out);
        const double studio = runToEnd(QStringLiteral(TMSL_STUDIO_BINARY), {QStringLiteral("--version")}, environment, &out);
        if (floor < 0 || studio < 0 || out != expected) {
            state.SkipWithError("a program did not run to its end as expected");
            return;
        }
        state.SetIterationTime(studio / 1000);
        studioMs += studio;
        floorMs += floor;
    }
    const double runs = double(state.iterations());
    state.counters["wallMs"] = studioMs / runs;
    state.counters["minimalAppMs"] = floorMs / runs;
    state.counters["vsMinimalApp"] = studioMs / floorMs;
}
BENCHMARK(BM_StudioVersion)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
