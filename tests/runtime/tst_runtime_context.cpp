/*
 * Drives a RuntimeContext directly, without a surface around it, and checks what it answers and
 * signals. A test typically hands a Project to configureData, registers RecordingWidget objects by
 * id, feeds samples through projectData() and reads the outcome from the context's accessors or a
 * QSignalSpy. Service signals are emitted by hand where only their forwarding matters, so no
 * connection has to be opened. The tests make their own contexts but share the application names
 * set in initTestCase, on which the expected alarm history folder depends.
 */
#include "comm/comm_hub.h"
#include "core/document/project.h"
#include "core/document/safe_path_name.h"
#include "runtime/automation_engine.h"
#include "runtime/periodic_sender.h"
#include "runtime/runtime_context.h"
#include "tests/runtime/recording_widget.h"
#include "tests/support/json_text.h"
#include "tests/support/test_main.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace tmsl;
using namespace tmsl::test;
using tmsl::test::RecordingWidget;

namespace {

// The node carries no geometry, because these tests give projects to a context and never place
// widgets.
QJsonObject card(const QString &id, const QString &type, const QJsonArray &children = {})
{
    return QJsonObject{{"id", id}, {"type", type}, {"properties", QJsonObject()}, {"children", children}};
}

// A project with one TCP card and a device point "temp" read by key.
Project tcpProject()
{
    Project project;
    // A single card keeps the point's route unambiguous: the binding names no source connection,
    // and with a second TCP card the point would turn SourceMisconfigured, as
    // unresolvableBindingsBecomeProblems shows.
    project.widgets = QJsonArray{card("tcp1", "TcpConfigCard")};
    project.logic = objectFromJson(R"({"points": [
        {"name": "temp", "binding": {"parseMode": "键值匹配", "key": "temp", "expression": "value / 10"}}]})");
    return project;
}

// Each call asks nextDataStream for a stream id, so a test whose samples must come from one stream
// keeps the returned source, as pointInputsHaveAValueOnlyWhileValid does.
DataSource tcpSource()
{
    DataSource source;
    source.linkId = "tcp1";
    source.streamId = nextDataStream();
    return source;
}

} // namespace

class TestRuntimeContext : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Test mode moves the QStandardPaths locations away from the user's own data. It has to be
        // on before the first path is asked for.
        QStandardPaths::setTestModeEnabled(true);
        // Both names are folders in the path that alarmHistoryFileIsNamedByTheProjectKey expects,
        // so they change together with it.
        QCoreApplication::setOrganizationName("TamselTests");
        QCoreApplication::setApplicationName("tst_runtime_context");
    }

    void registryKeepsTheLaterWidgetAndIgnoresEmptyIds()
    {
        RuntimeContext context;
        RecordingWidget first("Label"), second("Label"), unnamed("Label");
        context.registerWidget("w1", &first);
        context.registerWidget("w1", &second);
        // An empty id must leave no trace: neither an entry that registeredWidget("") could find,
        // nor the tmslWidgetId property, whose invalid QVariant shows that it was never set.
        context.registerWidget("", &unnamed);
        QCOMPARE(context.registeredWidget("w1"), &second);
        QCOMPARE(second.property("tmslWidgetId").toString(), QString("w1"));
        QVERIFY(!unnamed.property("tmslWidgetId").isValid());
        QCOMPARE(context.registeredWidget(""), nullptr);
        {
            // The inner scope destroys the widget while its id is still registered. The lookup
            // afterwards has to give null instead of a dangling pointer.
            RecordingWidget gone("Label");
            context.registerWidget("w2", &gone);
        }
        QCOMPARE(context.registeredWidget("w2"), nullptr);
    }

    void preferenceGroupsFollowTheCanonicalProjectPath()
    {
        QTemporaryDir dir;
        const QString real = dir.filePath("real.qdsn");
        const QString alias = dir.filePath("alias.qdsn");
        QFile file(real);
        // The target has to exist before the link is compared with it: a path to a missing file
        // has no canonical form.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(QFile::link(real, alias));

        RuntimeContext viaReal, viaAlias, unsaved;
        // One Project serves both contexts and only its filePath changes in between, so equal
        // roots can come from nothing but the two paths leading to the same file.
        Project project;
        project.filePath = real;
        viaReal.configureData(project);
        project.filePath = alias;
        viaAlias.configureData(project);
        unsaved.configureData(Project());

        QVERIFY(viaReal.preferenceRoot().startsWith("runtimeProjects/"));
        // The temporary folder has a different name on each run, so the key cannot be compared
        // with a fixed text, only by its length of 64 characters and between the two contexts.
        QCOMPARE(viaReal.preferenceRoot().size(), QString("runtimeProjects/").size() + 64);
        QCOMPARE(viaAlias.preferenceRoot(), viaReal.preferenceRoot());
        QVERIFY(unsaved.preferenceRoot().isEmpty());

        RecordingWidget widget("NumericDisplay"), anonymous("NumericDisplay");
        viaReal.registerWidget("温度", &widget);
        // "温度" in UTF-8 is e6 b8 a9 e5 ba a6.
        QCOMPARE(viaReal.widgetPreferencesGroup(widget), viaReal.preferenceRoot() + "/NumericDisplay/e6b8a9e5baa6");
        // A widget that was never registered has no id to build a group from.
        QVERIFY(viaReal.widgetPreferencesGroup(anonymous).isEmpty());
        // Here the widget does have an id, but the context has no project path. Without a root the
        // group stays empty, so no preferences of an unsaved project land under a shared name.
        unsaved.registerWidget("温度", &widget);
        QVERIFY(unsaved.widgetPreferencesGroup(widget).isEmpty());
    }

    void connectionCardsAreCollectedInDocumentOrder()
    {
        Project project;
        // The expected order is depth first with a parent ahead of its children. "g" is no card,
        // yet the search goes through it to "u1"; "t1" is a card and is still searched, which
        // gives "m1"; the label is dropped.
        project.widgets = QJsonArray{
            card("s1", "SerialConfigCard"),
            QJsonObject{{"id", "g"}, {"type", "GroupBox"}, {"children", QJsonArray{card("u1", "UdpConfigCard")}}},
            card("t1", "TcpConfigCard", QJsonArray{card("m1", "MqttConfigCard"), card("lbl", "Label")}),
            card("c1", "CanConfigCard"),
            card("p1", "S7ConfigCard"),
        };
        RuntimeContext context;
        context.configureData(project);
        QStringList ids;
        for (const QJsonValue &node : context.connectionCards())
            ids << node.toObject().value("id").toString();
        QCOMPARE(ids, QStringList({"s1", "u1", "t1", "m1", "c1", "p1"}));
    }

    void alarmHistoryFileIsNamedByTheProjectKey_data()
    {
        // The rows take away one candidate for the key after another: a text id comes first, the
        // number 7 does not count as an id and leaves the file path, and with neither of them the
        // app name is used.
        QTest::addColumn<QString>("logic");
        QTest::addColumn<QString>("filePath");
        QTest::addColumn<QString>("fileName");
        const QString alarms = R"("alarms": [{"id": "a1", "condition": "1"}])";
        QTest::newRow("logic id") << "{\"id\": \"plant-7\", " + alarms + "}" << "/tmp/alarmkey/project.qdsn"
                                  << "47f05648defdc8bd0419796c4ec54331363f38a690a92128b74d50515303cea9.json";
        QTest::newRow("file path") << "{\"id\": 7, " + alarms + "}" << "/tmp/alarmkey/project.qdsn"
                                   << "a0c7cacd864ae839b0ebc80a050cd3ce93b1e8993d8e1638f97d16fa043cd3fd.json";
        QTest::newRow("app name") << "{" + alarms + "}" << ""
                                  << "b159b927941ab05714f2c450437f1b29cb4859fdcc1fadbfb3ccd9a6887d5b61.json";
        // The id is usable here, but a project without alarms gets no history file. The empty
        // fileName tells the test to expect an empty path.
        QTest::newRow("no alarms") << R"({"id": "plant-7", "alarms": []})" << "/tmp/alarmkey/project.qdsn" << "";
    }
    void alarmHistoryFileIsNamedByTheProjectKey()
    {
        QFETCH(QString, logic);
        QFETCH(QString, filePath);
        QFETCH(QString, fileName);
        Project project;
        // The app name is the same in all rows, so the rows with an id or a path also show that it
        // does not take part when something better is there.
        project.appName = "Boiler panel";
        project.filePath = filePath;
        project.logic = QJsonDocument::fromJson(logic.toUtf8()).object();
        RuntimeContext context;
        context.configureData(project);
        if (fileName.isEmpty()) {
            QVERIFY(context.alarmHistoryPath().isEmpty());
            return;
        }
        // GenericDataLocation does not contain the organization or application name, so the
        // expected folder adds both itself.
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                               + "/TamselTests/tst_runtime_context/alarms/";
        QCOMPARE(context.alarmHistoryPath(), folder + fileName);
    }

    void pathNamesFromProjectsStayInTheirFolder_data()
    {
        // Separators become underscores before the leading dots go: "../../etc" turns into
        // ".._.._etc" and then into "_.._etc". Control characters are removed without a
        // replacement, and blanks inside a name stay. If nothing is left, as with "...", the name
        // is "TamselRuntime".
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("safe");
        QTest::newRow("plain") << "Boiler panel" << "Boiler panel";
        QTest::newRow("slashes") << "a/b\\c" << "a_b_c";
        QTest::newRow("parent") << "../../etc" << "_.._etc";
        QTest::newRow("controls") << QString("x\ny\x7fz") << "xyz";
        QTest::newRow("leading dots and blanks") << " . .hidden" << "hidden";
        QTest::newRow("empty") << "" << "TamselRuntime";
        QTest::newRow("only dots") << "..." << "TamselRuntime";
    }
    void pathNamesFromProjectsStayInTheirFolder()
    {
        QFETCH(QString, name);
        QFETCH(QString, safe);
        QCOMPARE(safePathName(name), safe);
    }

    void unresolvableBindingsBecomeProblems()
    {
        Project project;
        // Both cards fit a key-value binding that names no source, so the resolver cannot choose
        // between them.
        project.widgets = QJsonArray{card("tcp1", "TcpConfigCard"), card("tcp2", "TcpConfigCard")};
        project.logic = objectFromJson(R"({"points": [{"name": "temp", "binding": {"parseMode": "键值匹配", "key": "t"}}]})");
        RuntimeContext context;
        context.configureData(project);
        const DataPointSample point = context.projectData()->sample("temp");
        // The point is not dropped: its sample carries the quality and the reason, while no entry
        // reaches the bindings that incoming data is matched against.
        QCOMPARE(point.quality, DataQuality::SourceMisconfigured);
        QCOMPARE(point.problem, QString("有多个匹配的来源连接，请明确选择"));
        QVERIFY(context.bindings().isEmpty());

        RecordingWidget widget("NumericDisplay");
        context.registerWidget("n1", &widget);
        std::optional<BindingEntry> entry = BindingEntry::fromWidget(objectFromJson(
            R"({"id": "n1", "type": "NumericDisplay", "binding": {"parseMode": "键值匹配", "key": "t"}})"));
        // Parsing succeeds, so the refusal below comes from addBinding resolving the route and not
        // from a malformed binding.
        QVERIFY(entry);
        context.addBinding(*entry);
        QVERIFY(context.bindings().isEmpty());
        // The widget is told its status once, and its problem text puts a request to choose a
        // source in front of the same reason the point got.
        QCOMPARE(widget.statuses, QList<HmiWidget::BindingStatus>{HmiWidget::BindingStatus::Waiting});
        QCOMPARE(widget.problem(), QString("请选择来源连接 · 有多个匹配的来源连接，请明确选择"));
    }

    void pointInputsHaveAValueOnlyWhileValid()
    {
        RuntimeContext context;
        context.configureData(tcpProject());
        const DataSource source = tcpSource();
        QVERIFY(!context.inputValue("@point:temp"));
        // A sample with the value 3 exists in both rounds. It is the quality alone that keeps it
        // from being used as an input.
        for (DataQuality quality : {DataQuality::Old, DataQuality::Invalid}) {
            context.projectData()->setSample("temp", 3, source, quality);
            QVERIFY(!context.inputValue("@point:temp"));
        }
        // setSample stores the value as given. The binding's expression "value / 10" is not
        // applied on this way in, so 25.3 comes back as 25.3 and not as 2.53.
        context.projectData()->setSample("temp", 25.3, source, DataQuality::Valid);
        const auto value = context.inputValue("@point:temp");
        QVERIFY(value);
        QCOMPARE(value->first, QVariant(25.3));
        QCOMPARE(value->second, QString("temp"));

        // A legacy id naming a line edit is the line edit's, not the point's.
        RecordingWidget edit("LineEdit");
        // The point "temp" is still valid here, so the missing value shows that the lookup stopped
        // at the edit, which has no input, and did not fall back to the point.
        context.registerWidget("@data:temp", &edit);
        QVERIFY(!context.inputValue("@data:temp"));
    }

    void widgetInputsCarryTheTrimmedTitle()
    {
        RuntimeContext context;
        RecordingWidget withInput("LineEdit", QJsonObject{{"title", "  设定值 "}});
        RecordingWidget withoutInput("Label");
        withInput.input = QVariant("42");
        context.registerWidget("in", &withInput);
        context.registerWidget("plain", &withoutInput);
        const auto value = context.inputValue("in");
        QVERIFY(value);
        QCOMPARE(value->first, QVariant("42"));
        QCOMPARE(value->second, QString("设定值"));
        // The "@widget:" prefix and the bare id lead to the same widget.
        QVERIFY(context.inputValue("@widget:in"));
        // A registered widget without an input and an id nobody registered give the same answer:
        // no value, which callers have to check before use.
        QVERIFY(!context.inputValue("plain"));
        QVERIFY(!context.inputValue("missing"));
    }

    void deactivatingANeverRunContextStillClears()
    {
        RuntimeContext context;
        context.configureData(tcpProject());
        context.projectData()->setSample("temp", 253, tcpSource(), DataQuality::Valid);
        QSignalSpy active(&context, &RuntimeContext::activeChanged);
        // The context was never active, and the call still does the full stop: it signals once and
        // puts the valid sample back to Waiting. An early return for an unchanged state would
        // leave the old value on display.
        context.setActive(false);
        QCOMPARE(active.size(), 1);
        QCOMPARE(active.at(0).at(0).toBool(), false);
        QCOMPARE(context.projectData()->sample("temp").quality, DataQuality::Waiting);
        QVERIFY(!context.isActive());
    }

    void activationEvaluatesFirstAndStartsAutomationLast()
    {
        RuntimeContext context;
        // An engine without rules never runs.
        Project project = tcpProject();
        QJsonObject logic = project.logic;
        // A single startup rule without any actions is enough to make the engine run.
        logic.insert("rules", QJsonArray{QJsonObject{{"trigger", "startup"}}});
        project.logic = logic;
        context.configureData(project);
        QStringList order;
        // The handlers write into one list, so the sequence of the two signals can be compared. If
        // the engine were running when activeChanged arrives, an extra entry would follow "active"
        // and the comparison would fail; its rules must find evaluated values and an active
        // context.
        connect(context.projectData(), &ProjectData::valuesChanged, &context, [&] { order << "values"; });
        connect(&context, &RuntimeContext::activeChanged, &context, [&](bool on) {
            order << (on ? "active" : "inactive");
            if (context.automationEngine()->isRunning())
                order << "automation already running";
        });
        context.setActive(true);
        QCOMPARE(order, QStringList({"values", "active"}));
        QVERIFY(context.automationEngine()->isRunning());
        QVERIFY(context.isActive());

        context.setActive(false);
        QVERIFY(!context.automationEngine()->isRunning());
        // The stop is complete when setActive returns; nothing of it is left for the event loop.
        QVERIFY(!context.isStopping());
    }

    void clearForgetsTheProjectButKeepsBitProfiles()
    {
        RuntimeContext context;
        Project project = tcpProject();
        // The test's own executable is a file that surely exists, so the context has a preference
        // root to forget.
        project.filePath = QCoreApplication::applicationFilePath();
        context.configureData(project);
        context.setBitProfiles(objectFromJson(R"({"p": {"bits": []}})"));
        RecordingWidget widget("Label");
        context.registerWidget("w", &widget);
        context.setActive(true);
        // The point's binding is there before the clear, which gives the empty list afterwards its
        // meaning.
        QVERIFY(!context.bindings().isEmpty());

        context.clear();
        QVERIFY(context.bindings().isEmpty());
        QVERIFY(context.connectionCards().isEmpty());
        QVERIFY(context.preferenceRoot().isEmpty());
        QCOMPARE(context.registeredWidget("w"), nullptr);
        QVERIFY(context.projectData()->points().isEmpty());
        QCOMPARE(context.bitProfiles(), objectFromJson(R"({"p": {"bits": []}})"));
        // Clearing does not end the run. Whoever wants it stopped has to call setActive(false) as
        // well.
        QVERIFY(context.isActive());
    }

    void servicesReportThroughNotificationsAndHubEvents()
    {
        RuntimeContext context;
        QSignalSpy notices(&context, &RuntimeContext::notificationRequested);
        QSignalSpy infos(context.hub(), &CommHub::linkInfo);
        QSignalSpy errors(context.hub(), &CommHub::linkError);

        // Five signals go in and three notices, two infos and one error come out. The refused
        // write is reported twice, as a notice and as a hub error, while the confirmed write and
        // the status change appear only as hub infos.
        Q_EMIT context.periodicSender()->failed("泵 发送失败，周期任务已停止");
        Q_EMIT context.projectData()->storageError("磁盘已满");
        Q_EMIT context.s7Client()->writeFinished("plc1", true, QString());
        Q_EMIT context.s7Client()->writeFinished("plc1", false, "写入被拒绝");
        Q_EMIT context.s7Client()->statusChanged("plc1", true, "已连接");

        QCOMPARE(notices.size(), 3);
        QCOMPARE(notices.at(0), QVariantList({"周期发送", "泵 发送失败，周期任务已停止", "警告", 2000}));
        QCOMPARE(notices.at(1), QVariantList({"报警历史", "磁盘已满", "错误", 2000}));
        QCOMPARE(notices.at(2), QVariantList({"S7 写入", "写入被拒绝", "错误", 2000}));
        QCOMPARE(infos.size(), 2);
        QCOMPARE(infos.at(0).at(0).toString(), QString("S7 写入已收到设备应答"));
        const DataSource s7 = infos.at(0).at(1).value<DataSource>();
        // The S7 client reports just a connection id, so the source has its linkId set and its
        // other fields at their defaults.
        DataSource expected;
        expected.linkId = "plc1";
        QCOMPARE(s7, expected);
        QCOMPARE(infos.at(1).at(0).toString(), QString("已连接"));
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.at(0).at(0).toString(), QString("写入被拒绝"));
    }

    void raisedAlarmsAreAnnounced()
    {
        RuntimeContext context;
        int beeps = 0;
        // The counter takes the place of the bell, so the test can tell whether a sound was asked
        // for.
        context.setBell([&] { ++beeps; });
        QSignalSpy notices(&context, &RuntimeContext::notificationRequested);
        AlarmState alarm;
        alarm.id = "hot";
        alarm.text = "温度过高";
        alarm.level = 3;
        // The signal is emitted without evaluating any alarm condition. Level 3 is announced as an
        // error and level 2 as a warning.
        Q_EMIT context.projectData()->alarmRaised(alarm);
        alarm.level = 2;
        Q_EMIT context.projectData()->alarmRaised(alarm);
        QCOMPARE(notices.size(), 2);
        QCOMPARE(notices.at(0), QVariantList({"3 级报警 · hot", "温度过高", "错误", 5000}));
        QCOMPARE(notices.at(1).at(2).toString(), QString("警告"));
        // No alarm state is active, so nothing is audible.
        QCOMPARE(beeps, 0);
    }

    void receivePointActionExistsOnlyWithAListener()
    {
        RuntimeContext context;
        QVERIFY(!context.receivePointAction());
        // Constructing the spy connects to receivePointRequested, and that connection is the
        // listener. The same call returned an empty function one line earlier.
        QSignalSpy requests(&context, &RuntimeContext::receivePointRequested);
        auto action = context.receivePointAction();
        QVERIFY(action);
        action(QJsonObject{{"key", "temp"}}, "温度");
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.at(0).at(1).toString(), QString("温度"));
    }
};

// A Q_OBJECT class defined in a source file needs its moc code included after the class is
// complete.
TMSL_TEST_MAIN(TestRuntimeContext)
#include "tst_runtime_context.moc"
