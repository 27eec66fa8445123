// The running project's due times: a data point's expiry, the alarm history's gathering window
// and the periodic automation rules, each on the real clock. Only the lower bound is checked:
// nothing may happen before its time, while a shared machine may well be late.

#include "core/document/project.h"
#include "runtime/alarm_history.h"
#include "runtime/project_data.h"
#include "runtime/runtime_context.h"
#include "runtime/runtime_surface.h"
#include "tests/support/test_main.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace tmsl;

namespace {

constexpr qint64 kNsPerMs = 1'000'000;

// When an effect happened, in nanoseconds from its cause, with the least time it had to wait.
struct Observed {
    qint64 took = 0;
    qint64 leastMs = 0;
};

// From the receipt of a valid sample to the point turning old, a few samples in a row.
void pointExpiry(int staleAfterMs, QList<Observed> &observed)
{
    ProjectData data;
    data.configure(QJsonObject{{"points", QJsonArray{QJsonObject{{"name", "p"}, {"staleAfterMs", staleAfterMs}}}}},
                   QString());
    DataSource source;
    source.linkId = QStringLiteral("tcp1");
    source.streamId = nextDataStream();
    source.endpoint = QStringLiteral("127.0.0.1:502");
    QElapsedTimer clock;
    qint64 took = -1;
    QObject::connect(&data, &ProjectData::valuesChanged, &data, [&] {
        if (took < 0 && data.sample(QStringLiteral("p")).quality == DataQuality::Old)
            took = clock.nsecsElapsed();
    });
    for (int value = 1; value <= 4; ++value) {
        took = -1;
        clock.start();
        data.setSample(QStringLiteral("p"), value, source, DataQuality::Valid);
        QCOMPARE(data.sample(QStringLiteral("p")).quality, DataQuality::Valid);
        QVERIFY(QTest::qWaitFor([&took] { return took >= 0; }, staleAfterMs + 5000));
        observed.append({took, staleAfterMs});
    }
}

// From the first queued entry to the one write that saves it.
void historyFlush(int windowMs, QList<Observed> &observed)
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("h.json"));
    AlarmHistoryWriter writer;
    QElapsedTimer clock;
    qint64 took = -1;
    QObject::connect(&writer, &AlarmHistoryWriter::ready, &writer, [&] { took = clock.nsecsElapsed(); });
    for (int second = 1; second <= 3; ++second) {
        took = -1;
        clock.start();
        const QString time = QStringLiteral("2025-03-14T09:30:%1.000Z").arg(second, 2, 10, QChar('0'));
        writer.append(path, QJsonObject{{"time", time},
                                        {"entryId", QString::number(second)},
                                        {"id", "A1"},
                                        {"text", "过温"},
                                        {"level", 3},
                                        {"event", "raised"}});
        QVERIFY(QTest::qWaitFor([&took] { return took >= 0; }, windowMs + 5000));
        observed.append({took, windowMs});
    }
}

// From the start of the run to each execution of a periodic rule: the n-th one comes no sooner
// than n intervals.
void periodicRule(int intervalMs, QList<Observed> &observed)
{
    Project project;
    project.canvasWidth = 200;
    project.canvasHeight = 100;
    const QJsonObject increment{{"kind", "setParameter"}, {"target", "count"}, {"expression", "T['count'] + 1"}};
    const QJsonObject counting{{"trigger", "periodic"}, {"intervalMs", intervalMs}, {"actions", QJsonArray{increment}}};
    project.logic = QJsonObject{{"points", QJsonArray{QJsonObject{{"name", "count"}, {"initialValue", 0}}}},
                                {"rules", QJsonArray{counting}}};
    RuntimeSurface surface;
    QElapsedTimer clock;
    QList<qint64> runs;
    int seen = 0;
    clock.start();
    surface.build(project, true);
    ProjectData *data = surface.context()->projectData();
    QObject::connect(data, &ProjectData::valuesChanged, &surface, [&] {
        const int count = data->sample(QStringLiteral("count")).value.toInt();
        for (; seen < count; ++seen)
            runs.append(clock.nsecsElapsed());
    });
    const int wanted = std::clamp(1000 / intervalMs, 3, 10);
    QVERIFY(QTest::qWaitFor([&runs, wanted] { return runs.size() >= wanted; }, wanted * intervalMs + 5000));
    for (qsizetype i = 0; i < runs.size(); ++i)
        observed.append({runs.at(i), (i + 1) * intervalMs});
}

} // namespace

class TstRuntimeDueTimes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void nothingHappensBeforeItsTime_data()
    {
        QTest::addColumn<QString>("timer");
        QTest::addColumn<int>("intervalMs");
        for (const int stale : {1, 100, 300})
            QTest::addRow("point expiry %d ms", stale) << "point expiry" << stale;
        QTest::newRow("alarm history flush 250 ms") << "alarm history flush" << 250;
        for (const int interval : {50, 200})
            QTest::addRow("periodic rule %d ms", interval) << "periodic rule" << interval;
    }
    void nothingHappensBeforeItsTime()
    {
        QFETCH(QString, timer);
        QFETCH(int, intervalMs);
        QList<Observed> observed;
        if (timer == u"point expiry")
            pointExpiry(intervalMs, observed);
        else if (timer == u"alarm history flush")
            historyFlush(intervalMs, observed);
        else
            periodicRule(intervalMs, observed);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!observed.isEmpty());
        for (const Observed &one : std::as_const(observed)) {
            const QString seen = QStringLiteral("%1 after %2 µs, due after %3 ms");
            QVERIFY2(one.took >= one.leastMs * kNsPerMs,
                     qPrintable(seen.arg(timer).arg(one.took / 1000).arg(one.leastMs)));
        }
    }
};

TMSL_TEST_MAIN(TstRuntimeDueTimes)
#include "tst_runtime_due_times.moc"
