// One reading through ProjectData (setSample, then evaluate) on a logic of 5,000 points: 4,000
// device points and 1,000 calculated points in a random DAG, each reading three points. Target: at
// most 1 ms per reading, also when all 1,000 calculated points depend on it. Beside each case run
// the floor (the prepared expressions of the same dirty points against a plain array) and the
// evaluator that parses each text anew (answering by name), which is what the prepared form saves. Expiry of 4,000
// device points must stay far below the 16 ms of one frame (target: at most 1 ms per tick).
#include "core/expression/expression.h"
#include "core/expression/expression_program.h"
#include "runtime/project_data.h"

#include <QCoreApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSet>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace tmsl;

constexpr int kDevicePoints = 4000;
constexpr int kCalculatedPoints = 1000;

QString deviceName(int i) { return QStringLiteral("d%1").arg(i); }
QString calculatedName(int i) { return QStringLiteral("c%1").arg(i); }

enum class Shape {
    Fanout,   // d0 is read by exactly 10 calculated points; other reads mostly of device points
    Upstream, // c0 reads d0 and every later point reads its predecessor: d0 reaches all of them
};

struct Fixture {
    QJsonObject logic;
    QHash<QString, QStringList> readers; // point name to the calculated points that read it
    QHash<QString, QString> expressions;
    QStringList dirtyOrder; // the calculated points one reading of d0 recomputes, in list order
};

Fixture makeFixture(Shape shape)
{
    QRandomGenerator random(shape == Shape::Fanout ? 7 : 11);
    Fixture fixture;
    QJsonArray points;
    for (int i = 0; i < kDevicePoints; ++i)
        points.append(QJsonObject{{QStringLiteral("name"), deviceName(i)}});
    QSet<int> readersOfD0;
    while (shape == Shape::Fanout && readersOfD0.size() < 10)
        readersOfD0.insert(random.bounded(kCalculatedPoints));
    for (int i = 0; i < kCalculatedPoints; ++i) {
        QStringList reads;
        if (shape == Shape::Upstream)
            reads.append(i == 0 ? deviceName(0) : calculatedName(i - 1));
        else if (readersOfD0.contains(i))
            reads.append(deviceName(0));
        while (reads.size() < 3) {
            // One read in ten goes to an earlier calculated point, so the graph has depth.
            const QString name = i > 0 && random.bounded(10) == 0 ? calculatedName(random.bounded(i))
                                                                  : deviceName(1 + random.bounded(kDevicePoints - 1));
            if (!reads.contains(name))
                reads.append(name);
        }
        const QString expression = QStringLiteral("(T['%1'] + T['%2']) * 0.5 - T['%3']").arg(reads.at(0), reads.at(1), reads.at(2));
        points.append(QJsonObject{{QStringLiteral("name"), calculatedName(i)}, {QStringLiteral("expression"), expression}});
        fixture.expressions.insert(calculatedName(i), expression);
        for (const QString &name : reads)
            fixture.readers[name].append(calculatedName(i));
    }
    fixture.logic = QJsonObject{{QStringLiteral("points"), points}};

    // Everything downstream of d0; calculated points are listed in creation order, which the
    // reads keep topological.
    QSet<QString> reached{deviceName(0)};
    for (int i = 0; i < kCalculatedPoints; ++i) {
        const QString name = calculatedName(i);
        const QStringList references = Expression::references(fixture.expressions.value(name));
        for (const QString &reference : references) {
            if (reached.contains(reference)) {
                reached.insert(name);
                fixture.dirtyOrder.append(name);
                break;
            }
        }
    }
    return fixture;
}

const Fixture &fixture(Shape shape)
{
    static const Fixture fanout = makeFixture(Shape::Fanout);
    static const Fixture upstream = makeFixture(Shape::Upstream);
    return shape == Shape::Fanout ? fanout : upstream;
}

// ProjectData's timer needs an application object.
void ensureApplication()
{
    static int argc = 1;
    static char name[] = "bench_project_data";
    static char *argv[] = {name, nullptr};
    static auto *application = new QCoreApplication(argc, argv);
    Q_UNUSED(application);
}

// A table of every point with a value, as the project data would hold after a first reading.
QHash<QString, QVariant> valueTable(const Fixture &setup)
{
    QHash<QString, QVariant> table;
    for (int i = 0; i < kDevicePoints; ++i)
        table.insert(deviceName(i), QVariant::fromValue<qint64>(i));
    for (int i = 0; i < kCalculatedPoints; ++i)
        table.insert(calculatedName(i), 0.5 * i);
    Q_UNUSED(setup);
    return table;
}

void readingThroughProjectData(benchmark::State &state, Shape shape)
{
    ensureApplication();
    const Fixture &setup = fixture(shape);
    ProjectData data;
    data.configure(setup.logic, QString());
    DataSource source;
    source.linkId = QStringLiteral("tcp1");
    source.streamId = nextDataStream();
    source.endpoint = QStringLiteral("10.0.0.1:502");
    for (int i = 0; i < kDevicePoints; ++i)
        data.setSample(deviceName(i), QVariant::fromValue<qint64>(i), source, DataQuality::Valid);
    data.evaluate();
    qint64 reading = 0;
    qsizetype reported = 0;
    QObject::connect(&data, &ProjectData::valuesChanged, [&reported](const Message &message) { reported = message.size(); });
    for (auto _ : state) {
        data.setSample(deviceName(0), QVariant::fromValue<qint64>(++reading), source, DataQuality::Valid);
        data.evaluate();
    }
    state.counters["recomputed"] = double(setup.dirtyOrder.size());
    state.counters["reported"] = double(reported);
}

// The prepared programs of the dirty points, their references resolved to a plain array once:
// what is left of a pass without any bookkeeping.
void floorOfPreparedExpressions(benchmark::State &state, Shape shape)
{
    const Fixture &setup = fixture(shape);
    const QHash<QString, QVariant> table = valueTable(setup);
    QList<QVariant> slots;
    QHash<QString, qsizetype> slotOf;
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        slotOf.insert(it.key(), slots.size());
        slots.append(it.value());
    }
    struct Prepared {
        ExpressionProgram program;
        QList<qsizetype> references;
    };
    QList<Prepared> programs;
    for (const QString &name : setup.dirtyOrder) {
        Prepared prepared{ExpressionProgram(setup.expressions.value(name)), {}};
        for (const QString &reference : prepared.program.references())
            prepared.references.append(slotOf.value(reference));
        programs.append(prepared);
    }
    for (auto _ : state) {
        for (const Prepared &prepared : std::as_const(programs)) {
            benchmark::DoNotOptimize(prepared.program.evaluate(QVariant(), [&](qsizetype reference) {
                return slots.at(prepared.references.at(reference));
            }));
        }
    }
    state.counters["recomputed"] = double(programs.size());
}

void parsingEachTextAnew(benchmark::State &state, Shape shape)
{
    const Fixture &setup = fixture(shape);
    const QHash<QString, QVariant> table = valueTable(setup);
    QStringList texts;
    for (const QString &name : setup.dirtyOrder)
        texts.append(setup.expressions.value(name));
    const Expression::Lookup lookup = [&table](const QString &name) { return table.value(name); };
    for (auto _ : state) {
        for (const QString &text : std::as_const(texts))
            benchmark::DoNotOptimize(Expression::evaluate(text, QVariant(), lookup));
    }
    state.counters["recomputed"] = double(texts.size());
}

void BM_ReadingReadByTen(benchmark::State &state) { readingThroughProjectData(state, Shape::Fanout); }
void BM_ReadingReadByTenFloor(benchmark::State &state) { floorOfPreparedExpressions(state, Shape::Fanout); }
void BM_ReadingReadByTenParsedAnew(benchmark::State &state) { parsingEachTextAnew(state, Shape::Fanout); }
void BM_ReadingUpstreamOfAll(benchmark::State &state) { readingThroughProjectData(state, Shape::Upstream); }
void BM_ReadingUpstreamOfAllFloor(benchmark::State &state) { floorOfPreparedExpressions(state, Shape::Upstream); }
void BM_ReadingUpstreamOfAllParsedAnew(benchmark::State &state) { parsingEachTextAnew(state, Shape::Upstream); }

// One expiry tick over 4,000 device points that may turn Old: the walk and the pass that finds
// nothing changed.
void BM_ExpiryTick(benchmark::State &state)
{
    ensureApplication();
    QJsonArray points;
    for (int i = 0; i < kDevicePoints; ++i)
        points.append(QJsonObject{{QStringLiteral("name"), deviceName(i)}, {QStringLiteral("staleAfterMs"), 5000}});
    ProjectData data;
    data.setMonotonicClock([] { return qint64(0); });
    data.configure(QJsonObject{{QStringLiteral("points"), points}}, QString());
    DataSource source;
    source.linkId = QStringLiteral("tcp1");
    source.streamId = nextDataStream();
    for (int i = 0; i < kDevicePoints; ++i)
        data.setSample(deviceName(i), QVariant::fromValue<qint64>(i), source, DataQuality::Valid);
    data.evaluate();
    auto *timer = data.findChild<QTimer *>();
    // The clock stands still: no sample is old enough, as in steady operation.
    for (auto _ : state) {
        // The timer's slot, reached the way the event loop reaches it.
        QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
    }
    state.counters["points"] = kDevicePoints;
}

} // namespace

BENCHMARK(BM_ReadingReadByTen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadingReadByTenFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadingReadByTenParsedAnew)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadingUpstreamOfAll)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadingUpstreamOfAllFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadingUpstreamOfAllParsedAnew)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExpiryTick)->Unit(benchmark::kMicrosecond);
