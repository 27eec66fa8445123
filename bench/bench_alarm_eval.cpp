// One reading through ProjectData (setSample, then evaluate) on a logic of 1,000 alarms whose
// conditions all read the sampled point. Target: at most 1 ms per reading, both when no alarm
// changes state and when 100 of them raise or clear, each entry recorded and posted to the real
// history writer. Beside them runs the floor: the 1,000 prepared conditions evaluated against the
// value alone, which is what any alarm pass has to do, and the least plain Qt needs for the readings
// that change 100 alarms.
#include "core/expression/expression_program.h"
#include "runtime/alarm_history.h"
#include "runtime/project_data.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace tmsl;

constexpr int kAlarms = 1000;
constexpr int kSwitchingAlarms = 100;

void ensureEvalApplication()
{
    static int argc = 1;
    static char name[] = "bench_alarm_eval";
    static char *argv[] = {name, nullptr};
    static auto *application = new QCoreApplication(argc, argv);
    Q_UNUSED(application);
}

// The first 100 alarms trip above 50, the others only above 1000.
QString alarmCondition(int i) { return QStringLiteral("T[\"s\"] > %1").arg(i < kSwitchingAlarms ? 50 : 1000 + i); }

QJsonObject alarmBenchLogic()
{
    QJsonArray alarms;
    for (int i = 0; i < kAlarms; ++i) {
        alarms.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("A%1").arg(i)},
                                  {QStringLiteral("ackRequired"), false},
                                  {QStringLiteral("condition"), alarmCondition(i)}});
    }
    return QJsonObject{{QStringLiteral("points"), QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("s")}}}},
                       {QStringLiteral("alarms"), alarms}};
}

DataSource alarmBenchSource()
{
    DataSource source;
    source.linkId = QStringLiteral("serial");
    source.streamId = 1;
    return source;
}

void runReadings(benchmark::State &state, double low, double high)
{
    ensureEvalApplication();
    QTemporaryDir folder;
    ProjectData data;
    data.configure(alarmBenchLogic(), folder.filePath(QStringLiteral("alarms/bench.json")));
    data.evaluate();
    const DataSource source = alarmBenchSource();
    bool up = false;
    for (auto _ : state) {
        up = !up;
        data.setSample(QStringLiteral("s"), up ? high : low, source, DataQuality::Valid);
        data.evaluate();
    }
    // Everything posted is saved before the folder goes; the writer's reports are dropped.
    AlarmHistoryWriter *writer = historyWriter();
    QMetaObject::invokeMethod(writer, [writer] { writer->flush(5000); }, Qt::BlockingQueuedConnection);
    QCoreApplication::processEvents();
}

void BM_AlarmReadingNoChange(benchmark::State &state) { runReadings(state, 1.0, 2.0); }

void BM_AlarmReadingHundredChanges(benchmark::State &state)
{
    runReadings(state, 10.0, 60.0);
    state.counters["entries/reading"] = kSwitchingAlarms;
}

void BM_AlarmConditionsFloor(benchmark::State &state)
{
    QList<ExpressionProgram> programs;
    for (int i = 0; i < kAlarms; ++i)
        programs.append(ExpressionProgram(alarmCondition(i)));
    bool up = false;
    for (auto _ : state) {
        up = !up;
        const QVariant value(up ? 60.0 : 10.0);
        int raised = 0;
        for (const ExpressionProgram &program : programs)
            raised += program.evaluate(QVariant(), [&value](const QString &) { return value; }).toBool();
        benchmark::DoNotOptimize(raised);
    }
}

// The least plain Qt needs for the readings that change 100 alarms: the 1,000 thresholds compared
// as doubles, and for each alarm that changes state an event record (a fresh id, the reading's time
// as text, the alarm's id, text and level, the event) appended to a list kept to the history limit.
struct FloorEvent {
    QString entryId;
    QString time;
    QString id;
    QString text;
    int level = 0;
    QString event;
};

struct FloorAlarm {
    double threshold = 0;
    QString id;
    QString text;
    int level = 1;
    bool active = false;
};

void BM_AlarmEventsFloor(benchmark::State &state)
{
    QList<FloorAlarm> alarms;
    for (int i = 0; i < kAlarms; ++i)
        alarms.append({i < kSwitchingAlarms ? 50.0 : 1000.0 + i, QStringLiteral("A%1").arg(i), QString(), 1, false});
    const QString raised = QStringLiteral("raised"), cleared = QStringLiteral("cleared");
    QList<FloorEvent> events;
    bool up = false;
    for (auto _ : state) {
        up = !up;
        const double value = up ? 60.0 : 10.0;
        const QString time = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
        for (FloorAlarm &alarm : alarms) {
            const bool active = value > alarm.threshold;
            if (active == alarm.active)
                continue;
            alarm.active = active;
            events.append({QUuid::createUuid().toString(QUuid::WithoutBraces), time, alarm.id, alarm.text, alarm.level,
                           active ? raised : cleared});
            if (events.size() > kAlarmHistoryLimit)
                events.removeFirst();
        }
        benchmark::DoNotOptimize(events.constData());
    }
    state.counters["entries/reading"] = kSwitchingAlarms;
}

} // namespace

BENCHMARK(BM_AlarmReadingNoChange)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AlarmReadingHundredChanges)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AlarmConditionsFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AlarmEventsFloor)->Unit(benchmark::kMicrosecond);
