/*
 * Exercises the alarms of ProjectData from a JSON description through to the saved history. A test
 * configures a ProjectData, runs a first evaluate() as the full pass, then moves the temp point
 * with setTemp, which stores a sample and evaluates again. It then compares the alarm states, the
 * signals and the history entries. The tests that give a file path also wait for the writer,
 * because saving finishes after the call that caused it. The last two tests go through
 * RuntimeContext instead, with the data folder redirected by an environment variable that they
 * must restore.
 */
#include "core/document/project.h"
#include "core/logic/value_format.h"
#include "runtime/alarm_history.h"
#include "runtime/project_data.h"
#include "runtime/runtime_context.h"
#include "tests/support/test_main.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

using namespace tmsl;

namespace {

// The alarms as JSON in which an apostrophe stands for the quotes around the point names of the
// conditions, which keeps the rows readable.
QJsonObject alarmLogic(const QString &alarms)
{
    // T['temp'] becomes T[\"temp\"], which the JSON parser then reads as T["temp"]. An apostrophe
    // in an alarm text would be turned into a quote as well.
    QString text = alarms;
    text.replace(QLatin1Char(0x27), QLatin1String("\\\""));
    // The p point starts at 0 while temp has no value until setTemp is called, so a condition on
    // temp begins without a truth. A typing error in a row makes the parser return a null
    // document, and the result is then an empty object without points or alarms.
    const QByteArray json = R"({"points": [{"name": "temp"}, {"name": "p", "initialValue": 0}], "alarms": )"
                            + text.toUtf8() + "}";
    return QJsonDocument::fromJson(json).object();
}

// The comparison is strict, and ackRequired is left out, so the alarm takes the default and must
// be acknowledged after a raise.
const char *const kHotAlarm = R"([{"id": "A1", "text": "过温", "level": 3, "condition": "T['temp'] > 80"}])";

DataSource alarmSource()
{
    DataSource source;
    source.linkId = "serial";
    source.streamId = 1;
    return source;
}

// One call is one sample and one pass. The tests read states and signal counts straight after it,
// so the pass has to do its work before evaluate() returns.
void setTemp(ProjectData &data, const QVariant &value, DataQuality quality = DataQuality::Valid)
{
    data.setSample("temp", value, alarmSource(), quality);
    data.evaluate();
}

// Reduces the history to "id:event" in recorded order, for example "A1:raised". Times and entry
// ids differ from run to run, so whole entries can't be compared with fixed text.
QStringList events(const QJsonArray &history)
{
    QStringList result;
    for (const QJsonValue &entry : history)
        result.append(entry.toObject().value("id").toString() + ":" + entry.toObject().value("event").toString());
    return result;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows for the slot of the same name. Each test makes its own ProjectData or
// RuntimeContext, but the save counter, the standard paths mode and the environment belong to the
// whole process and carry over from one test to the next.
class TestAlarms : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Standard paths then point at test locations instead of the user's own data. The two tests
    // that switch this off have to switch it on again.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // No evaluate() is called here: the states have to exist as soon as configure() returns. A1
    // leaves out text, level and ackRequired and so shows the defaults: its id as text, level 2,
    // and acknowledgement required. An alarm that was never raised counts as acknowledged, since
    // there is nothing to confirm.
    void configureBuildsAlarmStates()
    {
        ProjectData data;
        const QDateTime before = QDateTime::currentDateTimeUtc();
        data.configure(alarmLogic(R"([{"id": "A1", "condition": " T['temp'] > 1 "},
                                      {"id": "A2", "text": "泵停", "level": 1, "ackRequired": false}])"),
                       QString());
        QCOMPARE(data.alarms().size(), 2);
        const AlarmState &first = data.alarms().at(0);
        QCOMPARE(first.id, QString("A1"));
        QCOMPARE(first.text, QString("A1"));
        QCOMPARE(first.level, 2);
        QVERIFY(first.ackRequired);
        QVERIFY(!first.active);
        QVERIFY(!first.conditionValid);
        QVERIFY(first.acknowledged);
        QVERIFY(!first.silenced);
        QVERIFY(first.raisedAt.isNull());
        QVERIFY(first.clearedAt.isNull());
        // The time is taken inside configure(), so it must lie between the two clock readings.
        // Both alarms share the same moment, which the next line checks.
        QVERIFY(first.invalidSince >= before && first.invalidSince <= QDateTime::currentDateTimeUtc());
        QCOMPARE(data.alarms().at(1).invalidSince, first.invalidSince);
        QCOMPARE(data.alarms().at(1).text, QString("泵停"));
        QCOMPARE(data.alarms().at(1).level, 1);
        QVERIFY(!data.alarms().at(1).ackRequired);
        QVERIFY(data.history().isEmpty());
    }

    // Follows the signal counts through one raise and one clear. alarmsChanged must come when the
    // truth or the validity changes, and alarmRaised just for the step to active.
    void raisesAndClearsOnChangesOnly()
    {
        ProjectData data;
        data.configure(alarmLogic(kHotAlarm), QString());
        QSignalSpy changes(&data, &ProjectData::alarmsChanged);
        QSignalSpy raises(&data, &ProjectData::alarmRaised);
        data.evaluate(); // the full pass: temp has no value yet
        QCOMPARE(changes.size(), 1);
        QVERIFY(!data.alarms().at(0).conditionValid);

        // 75 is not above 80, so the condition goes from invalid to valid and false. That counts
        // as a change although the alarm stays inactive.
        setTemp(data, 75);
        QCOMPARE(changes.size(), 2); // the condition is valid now
        QVERIFY(data.alarms().at(0).conditionValid);
        QVERIFY(data.alarms().at(0).invalidSince.isNull());
        setTemp(data, 85);
        QCOMPARE(changes.size(), 3);
        QCOMPARE(raises.size(), 1);
        // The signal carries the state as an argument, and the spy keeps it. The copy still holds
        // the time of the raise after the alarm has cleared, which the check of the entry's time
        // relies on.
        const AlarmState raised = raises.at(0).at(0).value<AlarmState>();
        QVERIFY(raised.active);
        QVERIFY(!raised.acknowledged);
        QVERIFY(raised.raisedAt.isValid());
        // 85.5 gives the same truth as 85, so there is no further signal or entry. Without this
        // rule a fluctuating reading above the limit would flood the history.
        setTemp(data, 85.5);
        QCOMPARE(changes.size(), 3);
        setTemp(data, 70);
        QCOMPARE(changes.size(), 4);
        QCOMPARE(raises.size(), 1);
        QVERIFY(!data.alarms().at(0).active);
        QVERIFY(data.alarms().at(0).clearedAt.isValid());
        QCOMPARE(events(data.history()), QStringList({"A1:raised", "A1:cleared"}));

        const QJsonObject entry = data.history().at(0).toObject();
        // QJsonObject returns its keys sorted, so the expected list is alphabetical and not in the
        // order of writing.
        QCOMPARE(entry.keys(), QStringList({"entryId", "event", "id", "level", "text", "time"}));
        QCOMPARE(entry.value("event").toString(), QString("raised"));
        QCOMPARE(data.history().at(1).toObject().value("event").toString(), QString("cleared"));
        QCOMPARE(entry.value("text").toString(), QString("过温"));
        QCOMPARE(entry.value("level").toInt(), 3);
        // The entry repeats the raise time as ISO text with milliseconds. It must be UTC, hence
        // the trailing Z.
        QCOMPARE(entry.value("time").toString(), raised.raisedAt.toString(Qt::ISODateWithMs));
        QVERIFY(entry.value("time").toString().endsWith('Z'));
        // The id is a UUID in lower case without the braces that QUuid adds by default.
        static const QRegularExpression uuid("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$");
        QVERIFY(uuid.match(entry.value("entryId").toString()).hasMatch());
        QVERIFY(entry.value("entryId") != data.history().at(1).toObject().value("entryId"));
    }

    void conditionsWithoutABooleanKeepTheState()
    {
        ProjectData data;
        data.configure(alarmLogic(kHotAlarm), QString());
        data.evaluate();
        // The alarm is raised before the spy exists, so the counts below start at zero with an
        // active alarm.
        setTemp(data, 85);
        QSignalSpy changes(&data, &ProjectData::alarmsChanged);
        // The number is the same, but with the quality Old the condition no longer yields a
        // boolean. The alarm stays active and the history gets no entry: losing the reading is not
        // a clear.
        setTemp(data, 85, DataQuality::Old);
        QCOMPARE(changes.size(), 1);
        // This is a copy, so it keeps the values of this moment while the later passes change the
        // state inside data.
        AlarmState alarm = data.alarms().at(0);
        QVERIFY(!alarm.conditionValid);
        QVERIFY(alarm.active);
        QVERIFY(alarm.invalidSince.isValid());
        QCOMPARE(events(data.history()), QStringList({"A1:raised"}));

        // Still no boolean in a partial pass: invalidSince stays, nothing changes.
        const QDateTime since = alarm.invalidSince;
        // Moves the clock on, so that an invalidSince written anew would differ from the one kept.
        // Without the wait both could fall in the same millisecond.
        QTest::qWait(5);
        setTemp(data, 86, DataQuality::Old);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(data.alarms().at(0).invalidSince, since);

        // Valid again with the same truth: valid, no entry.
        setTemp(data, 90);
        QCOMPARE(changes.size(), 2);
        QVERIFY(data.alarms().at(0).conditionValid);
        QVERIFY(data.alarms().at(0).active);
        QVERIFY(data.alarms().at(0).invalidSince.isNull());
        QCOMPARE(data.history().size(), 1);

        // Invalid, then valid with the other truth: the clear is recorded.
        setTemp(data, 90, DataQuality::Old);
        // The old reading makes the third change and the valid 20 the fourth. The fourth turns the
        // alarm valid and clears it in one signal.
        setTemp(data, 20);
        QCOMPARE(changes.size(), 4);
        QCOMPARE(events(data.history()), QStringList({"A1:raised", "A1:cleared"}));
    }

    // A condition's truth is what its value means as a boolean, whichever form computes it: reals
    // go through the numeric form, other readings through the full evaluation.
    void conditionsReadTheirTruthFromTheReading_data()
    {
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QVariant>("reading");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("active");
        // The rows separate two outcomes that both leave the alarm inactive: a valid condition
        // that is false, and one that has no truth at all. Because each row starts from a fresh
        // alarm, an invalid condition shows as inactive.
        const double infinity = std::numeric_limits<double>::infinity();
        QTest::newRow("real above") << "T['temp'] > 80" << QVariant(85.5) << true << true;
        QTest::newRow("real below") << "T['temp'] > 80" << QVariant(79.5) << true << false;
        QTest::newRow("integer above") << "T['temp'] > 80" << QVariant::fromValue<qint64>(85) << true << true;
        QTest::newRow("text above") << "T['temp'] > 80" << QVariant(QStringLiteral("85")) << true << true;
        QTest::newRow("infinite reading") << "T['temp'] > 80" << QVariant(infinity) << false << false;
        // 80 - 80 is 0, which is a usable value meaning false, while 0.5 in the next row means
        // true.
        QTest::newRow("number zero") << "T['temp'] - 80" << QVariant(80.0) << true << false;
        QTest::newRow("number not zero") << "T['temp'] - 80" << QVariant(80.5) << true << true;
        // 10 * 1e308 lies beyond the largest double, about 1.8e308, so the result is infinite.
        // Like the infinite reading above, it counts as no value and not as true.
        QTest::newRow("number overflowing") << "T['temp'] * 1e308" << QVariant(10.0) << false << false;
        QTest::newRow("division by zero") << "T['temp'] / 0" << QVariant(10.0) << false << false;
        QTest::newRow("reading itself") << "T['temp']" << QVariant(0.0) << true << false;
        QTest::newRow("range") << "T['temp'] > 80 and T['temp'] < 90" << QVariant(85.0) << true << true;
        // p keeps its initial value 0 from alarmLogic, so the comparison is 0.5 > 0.
        QTest::newRow("two points") << "T['temp'] > T['p']" << QVariant(0.5) << true << true;
        QTest::newRow("not a point") << "T['temp'] > T['nothing']" << QVariant(85.0) << false << false;
    }

    void conditionsReadTheirTruthFromTheReading()
    {
        QFETCH(QString, condition);
        QFETCH(QVariant, reading);
        QFETCH(bool, valid);
        QFETCH(bool, active);
        ProjectData data;
        // The condition is put in before alarmLogic runs, so its apostrophes become quotes in the
        // JSON. calculate() below gets the text with the apostrophes, so both ways of quoting a
        // point name have to work.
        data.configure(alarmLogic(QStringLiteral(R"([{"id": "A1", "condition": "%1"}])").arg(condition)), QString());
        data.evaluate();
        setTemp(data, reading);
        const AlarmState &alarm = data.alarms().at(0);
        QCOMPARE(alarm.conditionValid, valid);
        QCOMPARE(alarm.active, active);
        // The same as the condition's value read as a boolean.
        const std::optional<bool> truth = bindingBoolean(data.calculate(condition));
        QCOMPARE(truth.has_value(), valid);
        QCOMPARE(truth.value_or(false), active);
    }

    // With ackRequired false the alarm is already acknowledged while it is raised, so the sound
    // can't depend on the acknowledgement. acknowledge() then has no effect and leaves no entry,
    // as the final list shows.
    void alarmsWithoutAcknowledgementSoundUntilClearedOrSilenced()
    {
        ProjectData data;
        data.configure(alarmLogic(R"([{"id": "A1", "ackRequired": false, "condition": "T['temp'] > 80"}])"), {});
        data.evaluate();
        QVERIFY(!data.audible());
        setTemp(data, 85);
        QVERIFY(data.alarms().at(0).acknowledged);
        QVERIFY(data.audible());
        data.acknowledge("A1");
        QVERIFY(data.audible());
        setTemp(data, 70);
        QVERIFY(!data.audible());
        setTemp(data, 90);
        QVERIFY(data.audible());
        data.silence();
        QVERIFY(!data.audible());
        QCOMPARE(events(data.history()), QStringList({"A1:raised", "A1:cleared", "A1:raised", "A1:silenced"}));
    }

    void acknowledgingEveryAlarmIncludesClearedOnes()
    {
        ProjectData data;
        data.configure(alarmLogic(R"([{"id": "A1", "condition": "T['temp'] > 80"},
                                      {"id": "A2", "condition": "T['temp'] > 50"},
                                      {"id": "A3", "condition": "T['temp'] > 100"}])"),
                       {});
        data.evaluate();
        // 85 is above the limits of A1 and A2 but not above the 100 of A3, which is therefore
        // never raised and must not show up among the acknowledgements.
        setTemp(data, 85);
        setTemp(data, 60); // A1 cleared, still unacknowledged
        QVERIFY(data.audible());
        QSignalSpy changes(&data, &ProjectData::alarmsChanged);

        // Ids are compared whole: "A" is the beginning of all three ids and still matches none.
        data.acknowledge("A");
        QCOMPARE(changes.size(), 0);
        // The empty id stands for every alarm. Two alarms are acknowledged, one of them already
        // cleared, and both share a single alarmsChanged.
        data.acknowledge("");
        QCOMPARE(changes.size(), 1);
        QVERIFY(!data.audible());
        QCOMPARE(events(data.history()),
                 QStringList({"A1:raised", "A2:raised", "A1:cleared", "A1:acknowledged", "A2:acknowledged"}));
        // Nothing is left to acknowledge, so repeating the call gives neither a signal nor an
        // entry.
        data.acknowledge("");
        QCOMPARE(changes.size(), 1);
        QCOMPARE(data.history().size(), 5);
    }

    void silenceLastsUntilTheNextRaise()
    {
        ProjectData data;
        data.configure(alarmLogic(kHotAlarm), {});
        data.evaluate();
        setTemp(data, 85);
        QSignalSpy changes(&data, &ProjectData::alarmsChanged);
        data.silence();
        QCOMPARE(changes.size(), 1);
        QVERIFY(data.alarms().at(0).silenced);
        QVERIFY(!data.audible());
        // The alarm is silenced already, so a second call must not signal again.
        data.silence();
        QCOMPARE(changes.size(), 1);
        setTemp(data, 70);
        QVERIFY(data.alarms().at(0).silenced); // a clear keeps it
        setTemp(data, 95);
        QVERIFY(!data.alarms().at(0).silenced);
        QVERIFY(data.audible());
        // The alarm is still active at 95. Acknowledging is enough to end the sound of an alarm
        // that requires it.
        data.acknowledge("A1");
        QVERIFY(!data.audible());
        // Acknowledged and cleared: nothing left to silence.
        setTemp(data, 10);
        const qsizetype entries = data.history().size();
        data.silence();
        QCOMPARE(data.history().size(), entries);
    }

    // The condition "1" is constantly true and "x" gives no boolean, and neither names a point. No
    // sample can therefore lead a partial pass to them.
    void conditionsReadingNoPointRunInFullPassesOnly()
    {
        ProjectData data;
        data.configure(alarmLogic(R"([{"id": "always", "condition": "1"}, {"id": "never", "condition": "x"}])"), {});
        QSignalSpy raises(&data, &ProjectData::alarmRaised);
        setTemp(data, 1); // the first pass is full
        QCOMPARE(raises.size(), 1);
        QVERIFY(data.alarms().at(0).active);
        QVERIFY(!data.alarms().at(1).conditionValid);
        const QDateTime since = data.alarms().at(1).invalidSince;
        QVERIFY(since.isValid());
        // Leaves room between the two times. The later checks need a rewritten invalidSince to be
        // visibly newer than this one.
        QTest::qWait(5);
        setTemp(data, 2);
        QCOMPARE(data.alarms().at(1).invalidSince, since);
        // A new configure is a full pass again, and sets the time anew.
        data.configure(alarmLogic(R"([{"id": "never", "condition": "x"}])"), {});
        QSignalSpy changes(&data, &ProjectData::alarmsChanged);
        // The alarm was invalid before configure() and is invalid after it, and the full pass
        // still signals once.
        data.evaluate();
        QCOMPARE(changes.size(), 1);
        QVERIFY(data.alarms().at(0).invalidSince > since);
    }

    // The alarm reads a calculated point, so the pass has to compute it before it checks the
    // condition: 60 * 2 is 120, which is above 100.
    void alarmsReadCalculatedPoints()
    {
        ProjectData data;
        QJsonObject logic = alarmLogic(R"([{"id": "A1", "condition": "T['twice'] > 100"}])");
        QJsonArray points = logic.value("points").toArray();
        points.append(QJsonObject{{"name", "twice"}, {"expression", "T[\"temp\"] * 2"}});
        // toArray() returned a separate array, so the extended one has to be put back into the
        // object. Its expression has real quotes because it doesn't go through alarmLogic.
        logic.insert("points", points);
        data.configure(logic, {});
        data.evaluate();
        setTemp(data, 60);
        QVERIFY(data.alarms().at(0).active);
    }

    // Both alarms become true in the same pass, and the slot for the first raise replaces the
    // whole configuration with an empty one. The pass must cope with its alarms disappearing
    // during the signal: it may not go on with A2 or record anything into the new, empty history.
    void raiseSlotsMayReconfigure()
    {
        ProjectData data;
        data.configure(alarmLogic(R"([{"id": "A1", "condition": "T['temp'] > 1"},
                                      {"id": "A2", "condition": "T['temp'] > 1"}])"),
                       {});
        data.evaluate();
        connect(&data, &ProjectData::alarmRaised, &data, [&data] { data.configure(alarmLogic("[]"), {}); });
        setTemp(data, 5);
        QVERIFY(data.alarms().isEmpty());
        QVERIFY(data.history().isEmpty());
    }

    void raisesOfOnePassReachTheFileInOneWrite()
    {
        QTemporaryDir folder;
        // The alarms folder doesn't exist yet, so the writer has to create it.
        const QString path = folder.filePath("alarms/h.json");
        ProjectData data;
        data.configure(alarmLogic(R"([{"id": "A1", "condition": "T['temp'] > 80"},
                                      {"id": "A2", "condition": "T['temp'] > 50"}])"),
                       path);
        QSignalSpy historyChanges(&data, &ProjectData::historyChanged);
        data.evaluate();
        // The counter covers the whole process and includes the saves of earlier tests, so the
        // difference is what counts.
        const quint64 before = AlarmHistoryWriter::committedSaves();
        setTemp(data, 85);
        QCOMPARE(events(data.history()), QStringList({"A1:raised", "A2:raised"}));
        QTRY_COMPARE(readHistory(path), data.history());
        // Gives a second save the time to appear. Without the wait the count could be read before
        // an unwanted write was finished.
        QTest::qWait(100);
        QCOMPARE(AlarmHistoryWriter::committedSaves() - before, 1u);
        // The file holds what is shown already.
        QVERIFY(historyChanges.isEmpty());
        // Nothing but the history itself may be listed in the folder after the save.
        QCOMPARE(QDir(folder.filePath("alarms")).entryList(QDir::Files), QStringList({"h.json"}));
    }

    void theShownHistoryIsTheFilePlusThisRun()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("h.json");
        {
            // The block closes the file, and so writes it out in full, before configure() starts
            // to read it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(R"([{"entryId":"old","time":"2025-03-14T09:30:15.042Z","id":"A1","text":"过温","level":3,)"
                       R"("event":"raised"}])");
        }
        ProjectData data;
        QSignalSpy historyChanges(&data, &ProjectData::historyChanged);
        data.configure(alarmLogic(kHotAlarm), path);
        data.evaluate();
        setTemp(data, 85); // recorded before the file arrives
        QTRY_COMPARE(historyChanges.size(), 1);
        // The entries of the file come first and those of this run after them, although the raise
        // was recorded before the file had been read.
        QCOMPARE(events(data.history()), QStringList({"A1:raised", "A1:raised"}));
        QCOMPARE(data.history().at(0).toObject().value("entryId").toString(), QString("old"));
        QTRY_COMPARE(readHistory(path).size(), 2);

        // Another project's history and errors are not shown.
        data.updateHistory(folder.filePath("other.json"), {});
        QCOMPARE(data.history().size(), 2);
        QSignalSpy errors(&data, &ProjectData::storageError);
        // Of the two reports just the second has the configured path, so one error is expected,
        // with its text unchanged.
        data.reportHistoryError(folder.filePath("other.json"), "x");
        data.reportHistoryError(path, "磁盘已满");
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.at(0).at(0).toString(), QString("磁盘已满"));
    }

    void aDamagedFileIsReportedAndReplaced()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("h.json");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // This is valid JSON, but an object where the history has to be an array.
            file.write("{}");
        }
        ProjectData data;
        QSignalSpy errors(&data, &ProjectData::storageError);
        data.configure(alarmLogic(kHotAlarm), path);
        QTRY_COMPARE(errors.size(), 1);
        QCOMPARE(errors.at(0).at(0).toString(), QString("报警历史读取失败：报警历史文件格式无效"));
        data.evaluate();
        // The first save meets the damaged file, moves it to a name beginning with ".bad-" after
        // the old one, and writes a new history. The second error tells where the old content
        // went.
        setTemp(data, 85);
        QTRY_COMPARE(errors.size(), 2);
        QVERIFY(errors.at(1).at(0).toString().startsWith("报警历史文件格式无效，已移至 " + path + ".bad-"));
        QTRY_COMPARE(readHistory(path), data.history());
    }

    void historyKeepsTheNewest2000Entries()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("h.json");
        ProjectData data;
        data.configure(alarmLogic(R"([{"id": "A1", "ackRequired": false, "condition": "T['temp'] > 80"}])"), path);
        data.evaluate();
        // Even steps raise and odd steps clear, so 2001 passes make 2001 entries, one too many.
        // The raise of step 0 is dropped, which leaves the clear of step 1 first and the raise of
        // step 2000 last.
        for (int i = 0; i < 2001; ++i)
            setTemp(data, i % 2 == 0 ? 90 : 10);
        QCOMPARE(data.history().size(), 2000);
        QCOMPARE(data.history().first().toObject().value("event").toString(), QString("cleared"));
        QCOMPARE(data.history().last().toObject().value("event").toString(), QString("raised"));
        QTRY_COMPARE(readHistory(path), data.history());
    }

    void withoutAFileTheHistoryStaysInMemory()
    {
        ProjectData data;
        data.configure(alarmLogic(kHotAlarm), QString());
        QSignalSpy historyChanges(&data, &ProjectData::historyChanged);
        const quint64 before = AlarmHistoryWriter::committedSaves();
        data.evaluate();
        setTemp(data, 85);
        // Even an explicit flush must write nothing when there is no path. The wait that follows
        // leaves time for a delayed save to show in the counter.
        data.flushHistory();
        QTest::qWait(400);
        QCOMPARE(data.history().size(), 1);
        QCOMPARE(AlarmHistoryWriter::committedSaves(), before);
        QVERIFY(historyChanges.isEmpty());
    }

    void projectsWithoutAlarmsWriteNothing()
    {
        QTemporaryDir home;
        // The variable is used for the data location just while the test mode is off, so both are
        // changed together and restored together at the end.
        qputenv("XDG_DATA_HOME", home.path().toUtf8());
        QStandardPaths::setTestModeEnabled(false);
        const quint64 before = AlarmHistoryWriter::committedSaves();
        {
            // The inner block destroys the context before the checks, so a save made on
            // destruction would be noticed too.
            RuntimeContext context;
            Project project;
            project.logic = QJsonDocument::fromJson(R"({"id": "quiet", "points": [{"name": "p", "initialValue": 0}]})")
                                .object();
            context.configureData(project);
            QVERIFY(context.alarmHistoryPath().isEmpty());
            context.setActive(true);
            // Changes a point while the context is active, which runs the data without any alarm
            // to record.
            QVERIFY(context.projectData()->setParameter("p", "1"));
            context.setActive(false);
            QVERIFY(context.projectData()->history().isEmpty());
        }
        QTest::qWait(400);
        QCOMPARE(AlarmHistoryWriter::committedSaves(), before);
        QVERIFY(QDir(home.path()).isEmpty());
        QStandardPaths::setTestModeEnabled(true);
        qunsetenv("XDG_DATA_HOME");
    }

    void raisedAlarmsAreAnnouncedWithTheirLevel_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("sound");
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("beeps");
        // Levels 3 and 4 are announced as errors and level 2 as a warning. The bell depends on
        // soundEnabled and not on the level.
        QTest::newRow("error with sound") << 3 << true << "错误" << 1;
        QTest::newRow("warning with sound") << 2 << true << "警告" << 1;
        QTest::newRow("error without sound") << 4 << false << "错误" << 0;
    }

    void raisedAlarmsAreAnnouncedWithTheirLevel()
    {
        QFETCH(int, level);
        QFETCH(bool, sound);
        QFETCH(QString, type);
        QFETCH(int, beeps);
        QTemporaryDir home;
        qputenv("XDG_DATA_HOME", home.path().toUtf8());
        QStandardPaths::setTestModeEnabled(false);
        // Declared after home and therefore destroyed before it, so the folder still exists while
        // the context shuts down.
        RuntimeContext context;
        int rung = 0;
        // The replaced bell counts the calls, which makes the sound checkable without playing
        // anything.
        context.setBell([&] { ++rung; });
        QSignalSpy notices(&context, &RuntimeContext::notificationRequested);
        Project project;
        // The condition reads p, which starts at 0, so setting the parameter to 1 below is what
        // raises the alarm.
        project.logic = alarmLogic(QString(R"([{"id": "A1", "text": "过温", "level": %1, "condition": "T['p'] > 0"}])")
                                       .arg(level));
        project.logic.insert("soundEnabled", sound);
        project.logic.insert("id", "alarm-test");
        context.configureData(project);
        QVERIFY(context.alarmHistoryPath().startsWith(home.path()));
        context.setActive(true);
        QVERIFY(context.projectData()->setParameter("p", "1"));
        QCOMPARE(notices.size(), 1);
        // The title joins the level and the id, for example "3 级报警 · A1", and the alarm's text
        // becomes the message.
        QCOMPARE(notices.at(0), QVariantList({QString("%1 级报警 · A1").arg(level), "过温", type, 5000}));
        QCOMPARE(rung, beeps);
        context.setActive(false);
        // The writer saves on its own thread; the folder must not be made again after it is gone.
        QTRY_VERIFY(QFile::exists(context.alarmHistoryPath()));
        QTRY_COMPARE(events(readHistory(context.alarmHistoryPath())), QStringList({"A1:raised"}));
        QStandardPaths::setTestModeEnabled(true);
        qunsetenv("XDG_DATA_HOME");
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so the generated .moc file has to be
// included here after it. Without it the meta-object of the class would be undefined at link time.
TMSL_TEST_MAIN(TestAlarms)
#include "tst_alarms.moc"
