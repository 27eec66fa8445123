/*
 * Tests the two analyses of a project: the issues it has, and the places where its data points are
 * used. A project is built from inline JSON or from a fixture file, handed to the collectors, and
 * the results are flattened into texts joined with bars, so that one comparison covers content and
 * order. Issues read as code, location, target and message; references read as owner kind, owner
 * id, location, point name and label. The collectors take the finished project, so a test fills in
 * all sections before it calls them.
 */
#include "core/diagnostics/project_diagnostics.h"
#include "core/document/project.h"
#include "core/logic/project_logic.h"
#include "tests/core/support/project_fixture.h"
#include "tests/support/json_text.h"
#include "tests/support/test_main.h"

#include <QFile>
#include <QJsonDocument>
#include <QTest>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Just these three sections are carried over, so anything else in a fixture has no effect on the
// checks. A section that is missing or of the wrong type becomes empty.
Project projectFrom(const QJsonObject &document)
{
    Project project;
    project.widgets = document.value(QLatin1String("widgets")).toArray();
    project.logic = document.value(QLatin1String("logic")).toObject();
    project.enumTables = document.value(QLatin1String("enumTables")).toObject();
    return project;
}

Project diagnosticsFixture(const char *name)
{
    // QFINDTESTDATA looks the file up relative to the test's source, among other places, so the
    // test doesn't depend on the working directory.
    QFile file(QFINDTESTDATA(QStringLiteral("fixtures/diagnostics/") + QLatin1String(name)));
    // A fixture that can't be opened gives an empty project; the tests using it then fail on their
    // expected issues instead of here.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return projectFrom(objectFromJson(file.readAll()));
}

// The text must be a JSON array of points. Anything else gives an empty list, and the project
// would then have no issues to compare.
Project withPoints(const QByteArray &pointsJson)
{
    Project project;
    project.logic.insert(QStringLiteral("points"), QJsonDocument::fromJson(pointsJson).array());
    return project;
}

// The owner kind is written as its number, so the expected texts depend on the enumerator values:
// 0 stands for a point, 1 for an alarm, 2 for a rule and 3 for a widget.
QStringList referenceTexts(const QList<ProjectReference> &references)
{
    QStringList texts;
    for (const ProjectReference &reference : references)
        texts.append(QString::number(qint32(reference.ownerKind)) + u'|' + reference.ownerId + u'|' + reference.location
                     + u'|' + reference.pointName + u'|' + reference.detail);
    return texts;
}

} // namespace

class TstProjectDiagnostics : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emptyProjectHasNoIssuesOrReferences()
    {
        const Project empty;
        QVERIFY(collectProjectIssues(empty).isEmpty());
        QVERIFY(collectDataPointReferences(empty, {}).isEmpty());

        // Sections of the wrong type are treated as empty: they lead neither to an issue nor to a
        // reference.
        Project odd;
        odd.logic = objectFromJson(R"({"points": 3, "alarms": {"a": 1}, "rules": "x"})");
        QVERIFY(collectProjectIssues(odd).isEmpty());
        QVERIFY(collectDataPointReferences(odd, {}).isEmpty());
    }

    void ownerKindTravelsInVariant()
    {
        // Code that passes the kind through a QVariant relies on the type being known to the
        // meta-type system and on the value coming back unchanged.
        const QVariant value = QVariant::fromValue(ProjectOwnerKind::Rule);
        QVERIFY(QMetaType::fromType<ProjectOwnerKind>().isValid());
        QCOMPARE(value.value<ProjectOwnerKind>(), ProjectOwnerKind::Rule);
    }

    void repeatedKeyKeepsFirstMessage()
    {
        // Both points are inspected under one owner id; the first message of a key wins.
        const Project project = withPoints(R"([
            {"name": "P", "initialValue": true, "staleAfterMs": -1},
            {"name": "P", "staleAfterMs": "5", "initialValue": 1, "expression": "1"}
        ])");
        // There are three findings but two issues. The first point brings -1 as a stale time; the
        // second repeats that key with "5", which is dropped, and adds an initial value next to an
        // expression, which is a new key. Sharing the name P is what makes the stale time keys
        // equal.
        const QList<ProjectIssue> issues = collectProjectIssues(project);
        QCOMPARE(issueTexts(issues), QStringList({
            QStringLiteral("point.staleAfterMs|staleAfterMs||数据点 P 的有效时间无效"),
            QStringLiteral("parameter.initialValue|initialValue||工程参数 P 的初始值无效"),
        }));
        QCOMPARE(issues.first().ownerKind, ProjectOwnerKind::Point);
        QCOMPARE(issues.first().ownerId, QStringLiteral("P"));
    }

    void ownerIdStaysLiteralInPrefix()
    {
        // The name contains %2, which QString::arg would take for a placeholder if the name were
        // inserted before the other arguments. The message must show it as written.
        const Project project = withPoints(R"([{"name": "a%2b", "expression": "1 +"}])");
        QCOMPARE(issueTexts(collectProjectIssues(project)),
                 QStringList(QStringLiteral("expression.syntax|expression||a%2b · 表达式语法无效：1 +")));
    }

    // The range is 0 to 86400000, both ends included; the upper end is 24 * 60 * 60 * 1000, one
    // day. A value that is present has to be a whole number, so null and the text "100" are
    // refused, not read as missing or converted.
    void staleAfterMsMustBeWholeMilliseconds_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("valid");
        QTest::newRow("zero") << QByteArray("0") << true;
        QTest::newRow("one day") << QByteArray("86400000") << true;
        QTest::newRow("above a day") << QByteArray("86400001") << false;
        QTest::newRow("negative") << QByteArray("-1") << false;
        QTest::newRow("fraction") << QByteArray("1.5") << false;
        QTest::newRow("null") << QByteArray("null") << false;
        QTest::newRow("digits as text") << QByteArray("\"100\"") << false;
        QTest::newRow("huge") << QByteArray("1e300") << false;
    }
    void staleAfterMsMustBeWholeMilliseconds()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, valid);
        // The expression makes P a calculated point that is otherwise valid, so the stale time is
        // the only thing that can raise an issue.
        const Project project = withPoints(R"([{"name": "P", "expression": "1", "staleAfterMs": )" + value + "}]");
        const QStringList expected = valid ? QStringList()
                                           : QStringList(QStringLiteral("point.staleAfterMs|staleAfterMs||数据点 P 的有效时间无效"));
        QCOMPARE(issueTexts(collectProjectIssues(project)), expected);
    }

    // A boolean, a text or a number is allowed as an initial value. null, a list or an object is
    // not.
    void parameterInitialValue_data()
    {
        QTest::addColumn<QByteArray>("point");
        QTest::addColumn<bool>("valid");
        QTest::newRow("false") << QByteArray(R"({"name": "P", "initialValue": false})") << true;
        QTest::newRow("text") << QByteArray(R"({"name": "P", "initialValue": "x"})") << true;
        QTest::newRow("decimal") << QByteArray(R"({"name": "P", "initialValue": 3.5})") << true;
        // The mere presence of a binding or expression rules out an initial value: an empty object
        // and, in the next row, an empty text are enough.
        QTest::newRow("with binding") << QByteArray(R"({"name": "P", "initialValue": 1, "binding": {}})") << false;
        QTest::newRow("with expression") << QByteArray(R"({"name": "P", "initialValue": 1, "expression": ""})") << false;
        QTest::newRow("null") << QByteArray(R"({"name": "P", "initialValue": null})") << false;
        QTest::newRow("array") << QByteArray(R"({"name": "P", "initialValue": [1]})") << false;
        QTest::newRow("object") << QByteArray(R"({"name": "P", "initialValue": {}})") << false;
    }
    void parameterInitialValue()
    {
        QFETCH(QByteArray, point);
        QFETCH(bool, valid);
        const QStringList expected = valid ? QStringList()
                                           : QStringList(QStringLiteral("parameter.initialValue|initialValue||工程参数 P 的初始值无效"));
        QCOMPARE(issueTexts(collectProjectIssues(withPoints('[' + point + ']'))), expected);
    }

    void expressionNextToBindingDecidesKind()
    {
        // An expression with content makes calc a calculated point, so its binding is ignored and
        // the poll parameter in it is not listed. The expression of dev is only blanks, so dev
        // stays a device point and its binding is read.
        const Project project = withPoints(R"([
            {"name": "calc", "expression": "T['x'] + 1", "binding": {"parseMode": "Modbus", "mbPollEnableParameter": "on"}},
            {"name": "dev", "expression": "  ", "binding": {"parseMode": "Modbus", "mbPollEnableParameter": "on", "mbPollPeriodParameter": "ms"}}
        ])");
        // An empty name asks for the references to all points, not for those to a nameless one.
        QCOMPARE(referenceTexts(collectDataPointReferences(project, {})), QStringList({
            QStringLiteral("0|calc|expression|x|计算点 calc"),
            QStringLiteral("0|dev|binding.mbPollEnableParameter|on|数据点 dev"),
            QStringLiteral("0|dev|binding.mbPollPeriodParameter|ms|数据点 dev"),
        }));
    }

    void pollParameters()
    {
        // The parameter named on exists but starts as the number 1, so it can't serve as a switch;
        // ms doesn't exist at all. The two mistakes have to be reported under different codes.
        const Project project = withPoints(R"([
            {"name": "on", "initialValue": 1},
            {"name": "dev", "binding": {"parseMode": "Modbus", "mbPollEnableParameter": "on", "mbPollPeriodParameter": "ms"}}
        ])");
        // Single texts are searched for instead of comparing the whole list, so further issues of
        // the same device point don't disturb this test.
        const QStringList texts = issueTexts(collectProjectIssues(project));
        QVERIFY2(texts.contains(QStringLiteral("point.controlParameter|binding.mbPollEnableParameter|on|dev · 请选择布尔工程参数：on")),
                 qPrintable(texts.join(u'\n')));
        QVERIFY2(texts.contains(QStringLiteral("point.missing|binding.mbPollPeriodParameter|ms|数据点 dev 引用的数据点不存在：ms")),
                 qPrintable(texts.join(u'\n')));
        // A missing parameter is reported once as missing; it may not also be reported as having
        // the wrong type.
        for (const QString &text : texts)
            QVERIFY2(!text.startsWith(QStringLiteral("point.controlParameter|binding.mbPollPeriodParameter")), qPrintable(text));
    }

    void pointSourceNamesMissingCard()
    {
        // One point per mistake, told apart by name: unknown connections in a and b, the wildcard
        // in c, no connection in d, a prefix that is not hexadecimal in e, a conversion using
        // another point in f, and a negative period in g.
        const Project project = withPoints(R"([
            {"name": "a", "binding": {"parseMode": "键值匹配", "key": "t", "sourceCardId": "nope"}},
            {"name": "b", "binding": {"parseMode": "键值匹配", "key": "t", "sourceCardId": "nope", "sourceEndpoint": "ep"}},
            {"name": "c", "binding": {"parseMode": "键值匹配", "key": "t", "sourceCardId": "@all"}},
            {"name": "d", "binding": {"parseMode": "键值匹配", "key": "t"}},
            {"name": "e", "binding": {"parseMode": "CAN信号", "canPrefix": "XYZ"}},
            {"name": "f", "binding": {"parseMode": "键值匹配", "key": "t", "expression": "value * T['a']"}},
            {"name": "g", "binding": {"parseMode": "Modbus", "mbPeriod": -5}}
        ])");
        const QList<ProjectIssue> issues = collectProjectIssues(project);
        const QStringList texts = issueTexts(issues);
        QVERIFY2(texts.contains(QStringLiteral("point.source|binding|nope|a · 连接引用不存在：nope")), qPrintable(texts.join(u'\n')));
        // When an endpoint is given, it becomes the issue's target, while the message still names
        // the missing card. For a, which has no endpoint, the card is the target.
        QVERIFY2(texts.contains(QStringLiteral("point.source|binding|ep|b · 连接引用不存在：nope")), qPrintable(texts.join(u'\n')));
        QVERIFY2(texts.contains(QStringLiteral("point.source|binding||d · 请选择来源连接")), qPrintable(texts.join(u'\n')));
        QVERIFY2(texts.contains(QStringLiteral("binding.canPrefix|binding.canPrefix||e · 报文前缀须为有效的 HEX 字节（最多 16 字节），如 62 F1 90")),
                 qPrintable(texts.join(u'\n')));
        // A binding's conversion may work with the received value alone. T['a'] makes it invalid
        // even though point a exists, and for that reason it isn't listed as a reference to a
        // either.
        QVERIFY2(texts.contains(QStringLiteral("binding.conversion|binding.expression||f · 换算表达式无效")), qPrintable(texts.join(u'\n')));
        QVERIFY2(texts.contains(QStringLiteral("binding.modbus|binding||控件 g 的 mbPeriod 必须是 0–60000 的整数")), qPrintable(texts.join(u'\n')));
        // The wildcard @all is no card id and must not be looked up as one. Only this message is
        // ruled out for c; other issues are left open.
        for (const ProjectIssue &issue : issues) {
            if (issue.ownerId == u"c")
                QVERIFY2(!issue.message.contains(QStringLiteral("连接引用不存在")), qPrintable(issue.message));
        }
        // A conversion of the received value alone, and device point conversions, name no point.
        QVERIFY(collectDataPointReferences(project, QStringLiteral("a")).isEmpty());
    }

    void cyclesOfCalculatedPoints()
    {
        // The fixture yields other issues besides the cycles, so these are filtered by their code
        // before the list is compared.
        const QStringList texts = issueTexts(collectProjectIssues(diagnosticsFixture("cycles.json")));
        QStringList cycles;
        for (const QString &text : texts) {
            if (text.startsWith(QStringLiteral("point.cycle|")))
                cycles.append(text);
        }
        // Each point on a cycle gets its own issue with its own name as the target, so every place
        // that has to be edited can be found.
        QCOMPARE(cycles, QStringList({
            QStringLiteral("point.cycle|expression|A|A · 数据点表达式存在循环引用"),
            QStringLiteral("point.cycle|expression|B|B · 数据点表达式存在循环引用"),
            QStringLiteral("point.cycle|expression|C|C · 数据点表达式存在循环引用"),
            QStringLiteral("point.cycle|expression|S|S · 数据点表达式存在循环引用"),
        }));
        // C is on a cycle and also names a point that doesn't exist. Finding one problem must not
        // hide the other.
        QVERIFY(texts.contains(QStringLiteral("point.missing|expression|ghost|计算点 C 引用的数据点不存在：ghost")));
        QVERIFY(texts.contains(QStringLiteral("expression.value|expression||W · 工程表达式请用 T[\"名称\"] 引用数据点；value 仅用于单点绑定转换")));
    }

    void longChainDoesNotExhaustStack()
    {
        // Each point refers to the next, and the modulo makes P99999 refer back to P0, which
        // closes one ring of 100000 points. A search that called itself once per link would go
        // that deep into the stack.
        constexpr int kCount = 100000;
        QJsonArray points;
        for (int i = 0; i < kCount; ++i) {
            const QString next = QStringLiteral("P%1").arg((i + 1) % kCount);
            points.append(QJsonObject{{QStringLiteral("name"), QStringLiteral("P%1").arg(i)},
                                      {QStringLiteral("expression"), QStringLiteral("T['%1'] + 1").arg(next)}});
        }
        // The tail leads into the ring but nothing leads back to it, so it is not part of the
        // cycle.
        points.append(QJsonObject{{QStringLiteral("name"), QStringLiteral("tail")},
                                  {QStringLiteral("expression"), QStringLiteral("T['P0']")}});
        Project project;
        project.logic.insert(QStringLiteral("points"), points);
        const QList<ProjectIssue> issues = collectProjectIssues(project);
        // Exactly one issue per ring point shows that the tail was left out. The first and last
        // owners show that the issues keep the order of the points, not the order in which the
        // search met them.
        QCOMPARE(issues.size(), kCount);
        QCOMPARE(issues.first().ownerId, QStringLiteral("P0"));
        QCOMPARE(issues.last().ownerId, QStringLiteral("P99999"));
    }

    // Only numbers are checked, and only against the bounds: 0 and 4 fail, while 2.5 passes
    // because it lies between 1 and 3. Null, the text "9" and a missing level raise no issue.
    void alarmLevel_data()
    {
        QTest::addColumn<QByteArray>("level");
        QTest::addColumn<bool>("valid");
        QTest::newRow("one") << QByteArray(R"(, "level": 1)") << true;
        QTest::newRow("three") << QByteArray(R"(, "level": 3)") << true;
        QTest::newRow("zero") << QByteArray(R"(, "level": 0)") << false;
        QTest::newRow("four") << QByteArray(R"(, "level": 4)") << false;
        QTest::newRow("fraction") << QByteArray(R"(, "level": 2.5)") << true;
        QTest::newRow("null") << QByteArray(R"(, "level": null)") << true;
        QTest::newRow("text") << QByteArray(R"(, "level": "9")") << true;
        QTest::newRow("missing") << QByteArray() << true;
    }
    void alarmLevel()
    {
        QFETCH(QByteArray, level);
        QFETCH(bool, valid);
        Project project;
        // The row's text is pasted behind the condition, so it brings its own leading comma. The
        // row without a level adds nothing and still leaves valid JSON. The point t exists, which
        // keeps the condition free of issues.
        project.logic = objectFromJson(R"({"points": [{"name": "t", "initialValue": 1}], "alarms": [{"id": "A1", "condition": "T['t'] > 1")"
                                    + level + "}]}");
        const QStringList expected = valid ? QStringList()
                                           : QStringList(QStringLiteral("alarm.level|level||A1 · 报警级别必须为 1、2 或 3，3 级最高"));
        QCOMPARE(issueTexts(collectProjectIssues(project)), expected);
    }

    void alarmConditionNamesMissingPoint()
    {
        Project project;
        // There is no points section, so the name can't be resolved. The condition itself is well
        // formed, which is why this is the only issue.
        project.logic = objectFromJson(R"({"alarms": [{"id": "A1", "condition": "T['gone'] > 1"}]})");
        const QList<ProjectIssue> issues = collectProjectIssues(project);
        QCOMPARE(issueTexts(issues), QStringList(QStringLiteral("point.missing|condition|gone|报警 A1 引用的数据点不存在：gone")));
        QCOMPARE(issues.first().ownerKind, ProjectOwnerKind::Alarm);
    }

    void ruleChecks_data()
    {
        QTest::addColumn<QByteArray>("rule");
        QTest::addColumn<QStringList>("expected");
        // This action is valid against the fixture, so rows that use it test the trigger alone.
        const QByteArray ok = R"("actions": [{"kind": "setParameter", "target": "p", "expression": "1"}])";
        QTest::newRow("valid startup") << QByteArray(R"({"trigger": "startup", )" + ok + "}") << QStringList();
        // Trigger names are case-sensitive. An unknown trigger doesn't end the inspection: the
        // condition is still read and its missing point reported second.
        QTest::newRow("misspelt trigger") << QByteArray(R"({"trigger": "Startup", "condition": "T['gone']", )" + ok + "}")
                                          << QStringList({QStringLiteral("rule.trigger|trigger|Startup|R · 请选择有效的触发时机"),
                                                          QStringLiteral("point.missing|condition|gone|联动规则 R 引用的数据点不存在：gone")});
        // A condition made of blanks counts as missing.
        QTest::newRow("edge without condition") << QByteArray(R"({"trigger": "conditionRising", "condition": "  ", )" + ok + "}")
                                                << QStringList(QStringLiteral("rule.condition|condition||R · 请填写触发条件"));
        // The page triggers need a tab widget. Without one the message ends where the id would
        // stand.
        QTest::newRow("page without tab") << QByteArray(R"({"trigger": "pageEnter", )" + ok + "}")
                                          << QStringList(QStringLiteral("rule.tab|tabWidgetId||R · 找不到页签控件 "));
        QTest::newRow("page on a button") << QByteArray(R"({"trigger": "pageLeave", "tabWidgetId": "btn", "tabIndex": 0, )" + ok + "}")
                                          << QStringList(QStringLiteral("rule.tab|tabWidgetId|btn|R · 找不到页签控件 btn"));
        // For a periodic rule the tab is optional, so leaving it out is no issue. Once a tab is
        // named, its index is checked as well, as the row without an index shows further down.
        QTest::newRow("periodic without tab") << QByteArray(R"({"trigger": "periodic", )" + ok + "}") << QStringList();
        // The fixture's tabs widget accepts the indexes 0 to 2, so the rows test both ends and the
        // values next to them, 3 and -1.
        const QString tabIndex = QStringLiteral("rule.tabIndex|tabIndex|tabs|R · 控件 tabs 的页签序号超出范围");
        QTest::newRow("tab index 0") << QByteArray(R"({"trigger": "pageEnter", "tabWidgetId": "tabs", "tabIndex": 0, )" + ok + "}") << QStringList();
        QTest::newRow("tab index 2") << QByteArray(R"({"trigger": "pageEnter", "tabWidgetId": "tabs", "tabIndex": 2, )" + ok + "}") << QStringList();
        QTest::newRow("tab index 3") << QByteArray(R"({"trigger": "pageEnter", "tabWidgetId": "tabs", "tabIndex": 3, )" + ok + "}") << QStringList(tabIndex);
        QTest::newRow("tab index -1") << QByteArray(R"({"trigger": "pageEnter", "tabWidgetId": "tabs", "tabIndex": -1, )" + ok + "}") << QStringList(tabIndex);
        QTest::newRow("tab index missing") << QByteArray(R"({"trigger": "periodic", "tabWidgetId": "tabs", )" + ok + "}") << QStringList(tabIndex);
        // A tab widget that lists no pages counts as having one, so index 0 is valid and index 1
        // in the next row is not.
        QTest::newRow("one default page") << QByteArray(R"({"trigger": "pageEnter", "tabWidgetId": "bare", "tabIndex": 0, )" + ok + "}") << QStringList();
        QTest::newRow("past default page") << QByteArray(R"({"trigger": "pageEnter", "tabWidgetId": "bare", "tabIndex": 1, )" + ok + "}")
                                           << QStringList(QStringLiteral("rule.tabIndex|tabIndex|bare|R · 控件 bare 的页签序号超出范围"));
        // Both limits are included: 50 and 86400000 pass, 49 and 86400001 fail. The value must be
        // a whole number, so 100.5, null and the text "100" fail with the same message.
        const QString interval = QStringLiteral("rule.interval|intervalMs||R · 执行周期必须为 50 到 86400000 毫秒的整数");
        for (const char *value : {"50", "86400000"})
            QTest::newRow(value) << QByteArray(R"({"trigger": "periodic", "intervalMs": )" + QByteArray(value) + ", " + ok + "}") << QStringList();
        for (const char *value : {"49", "86400001", "100.5", "null", "\"100\""})
            QTest::newRow(value) << QByteArray(R"({"trigger": "periodic", "intervalMs": )" + QByteArray(value) + ", " + ok + "}")
                                 << QStringList(interval);
        // The interval has a meaning for periodic rules only, so an out-of-range 1 on a startup
        // rule is ignored.
        QTest::newRow("interval off periodic") << QByteArray(R"({"trigger": "startup", "intervalMs": 1, )" + ok + "}") << QStringList();
        QTest::newRow("no actions") << QByteArray(R"({"trigger": "startup", "actions": []})")
                                    << QStringList(QStringLiteral("rule.actions|actions||R · 请至少添加一个执行动作"));
        // As with triggers, an unknown kind doesn't stop the check: the action's expression is
        // still searched for missing points.
        QTest::newRow("unknown kind") << QByteArray(R"({"trigger": "startup", "actions": [{"kind": "jump", "expression": "T['gone']"}]})")
                                      << QStringList({QStringLiteral("rule.actionKind|actions[0].kind|jump|R · 请选择有效的动作类型"),
                                                      QStringLiteral("point.missing|actions[0].expression|gone|联动规则 R 引用的数据点不存在：gone")});
        // A target that doesn't exist is reported just as missing. The question whether it can be
        // written arises only for an existing point, such as the calculated c in the next row.
        QTest::newRow("write missing point") << QByteArray(R"({"trigger": "startup", "actions": [{"kind": "writePoint", "target": "gone", "expression": "1"}]})")
                                             << QStringList(QStringLiteral("point.missing|actions[0].target|gone|联动规则 R 引用的数据点不存在：gone"));
        QTest::newRow("write calculated point") << QByteArray(R"({"trigger": "startup", "actions": [{"kind": "writePoint", "target": "c", "expression": "1"}]})")
                                                << QStringList(QStringLiteral("rule.writePoint|actions[0].target|c|R · 请选择可写的 Modbus 或 S7 设备数据点"));
        // Setting a parameter uses one code for both cases: a target that exists but is
        // calculated, and, in the next row, no target at all.
        QTest::newRow("set a calculated point") << QByteArray(R"({"trigger": "startup", "actions": [{"kind": "setParameter", "target": "c", "expression": "1"}]})")
                                                << QStringList(QStringLiteral("rule.parameter|actions[0].target|c|R · 请选择已有的工程参数"));
        QTest::newRow("set nothing") << QByteArray(R"({"trigger": "startup", "actions": [{"kind": "setParameter", "target": "", "expression": "1"}]})")
                                     << QStringList(QStringLiteral("rule.parameter|actions[0].target||R · 请选择已有的工程参数"));
        // A missing expression is treated like an empty one and fails the syntax check.
        QTest::newRow("action without expression") << QByteArray(R"({"trigger": "startup", "actions": [{"kind": "setParameter", "target": "p"}]})")
                                                   << QStringList(QStringLiteral("expression.syntax|actions[0].expression||R · 表达式语法无效："));
        // Pressing a button needs no value, so its expression isn't checked and the missing point
        // in it raises no issue. The target, however, must be a button, which the tab widget in
        // the next row is not.
        QTest::newRow("press a button") << QByteArray(R"({"trigger": "startup", "actions": [{"kind": "triggerButton", "target": "btn", "expression": "T['gone']"}]})")
                                        << QStringList();
        QTest::newRow("press a tab") << QByteArray(R"({"trigger": "startup", "actions": [{"kind": "triggerButton", "target": "tabs"}]})")
                                     << QStringList(QStringLiteral("rule.button|actions[0].target|tabs|R · 找不到按钮控件 tabs"));
    }
    void ruleChecks()
    {
        QFETCH(QByteArray, rule);
        QFETCH(QStringList, expected);
        Project project = diagnosticsFixture("rules.json");
        QJsonObject ruleObject = objectFromJson(rule);
        // A row whose JSON fails to parse would give an empty object; stopping here shows that the
        // row is at fault, not the diagnostics.
        QVERIFY(!ruleObject.isEmpty());
        // The rows leave out the name because it is the same for all of them; it is the R that
        // opens the expected messages.
        ruleObject.insert(QStringLiteral("name"), QStringLiteral("R"));
        // This replaces any rules the fixture has, so the issues come from the row's rule and from
        // nothing else.
        project.logic.insert(QStringLiteral("rules"), QJsonArray{ruleObject});
        QCOMPARE(issueTexts(collectProjectIssues(project)), expected);
    }

    void widgetChecks()
    {
        // One widget per behaviour; the project has no connection card at all.
        const Project project = diagnosticsFixture("widgets.json");
        // Issues of other owners in the fixture are filtered out. The owner id is put in front, as
        // the usual text doesn't contain it and many widgets share one list here.
        const QList<ProjectIssue> issues = collectProjectIssues(project);
        QStringList widgetIssues;
        for (const ProjectIssue &issue : issues) {
            if (issue.ownerKind == ProjectOwnerKind::Widget)
                widgetIssues.append(issue.ownerId + u'|' + issue.code + u'|' + issue.location + u'|' + issue.target + u'|' + issue.message);
        }
        // The list follows the order of the widgets and, within a widget, the order of its checks.
        // Locations count from zero and messages from one: _curve_1 is the second curve, and
        // commandInputs[2] is row 3. Equal messages at different locations stay separate, as the
        // three missing inputs of seq show.
        QCOMPARE(widgetIssues, QStringList({
            QStringLiteral("sw|point.controlParameter|parameterName|p|sw · 请选择布尔工程参数：p"),
            QStringLiteral("tc|point.missing|_curve_1|gone|tc 的曲线 2 绑定的数据点不存在：gone"),
            QStringLiteral("rc|point.missing|_curve_1|gone|rc 的曲线 2 绑定的数据点不存在：gone"),
            QStringLiteral("conv|widget.bindingRoute|binding|nope|conv · 连接引用不存在：nope"),
            QStringLiteral("conv|binding.conversion|binding.expression||conv · 换算表达式无效"),
            QStringLiteral("say|widget.sendRoute|commandTargetId||say · 请选择目标连接"),
            QStringLiteral("wr|widget.writePoint|mbWritePoint|dev|wr · 数据点 dev · 请选择同一协议的可写设备数据点"),
            QStringLiteral("seq|point.missing|sendFrameSequence[0].sendFrameFieldBindings[0].inputId|gone|seq · 发送输入第 1 行 引用的数据点不存在：gone"),
            QStringLiteral("seq|point.missing|sendFrameSequence[0].sendFrameFieldBindings[1].inputId|gone|seq · 发送输入第 1 行 引用的数据点不存在：gone"),
            QStringLiteral("seq|point.missing|sendFrameSequence[1].sendFrameFieldBindings[0].inputId|gone|seq · 发送输入第 1 行 引用的数据点不存在：gone"),
            QStringLiteral("seq|widget.inputMissing|sendFrameSequence[1].sendFrameFieldBindings[1].inputId|@widget:nobody|seq 的发送配置第 2 行来源不存在：@widget:nobody"),
            // Protocol issues are taken over unchanged, before the route checks.
            QStringLiteral("seq|widget.template|sendFrameSequence[0].sendFrameTemplateId||seq 的混发序列引用了无效的 HEX 模板"),
            QStringLiteral("seq|widget.template|sendFrameSequence[1].sendFrameTemplateId||seq 的混发序列引用了无效的 HEX 模板"),
            QStringLiteral("seq|widget.sendRoute|commandTargetId||seq · 请选择目标连接"),
            QStringLiteral("old|widget.inputAmbiguous|commandInputs[0].inputId|@data:le|old 的发送来源 @data:le 有歧义，请重新选择"),
            QStringLiteral("old|widget.inputMissing|commandInputs[2].inputId|@widget:missing|old 的发送配置第 3 行来源不存在：@widget:missing"),
            QStringLiteral("old|widget.sendRoute|commandTargetId||old · 请选择目标连接"),
            QStringLiteral("le|widget.parameter|parameterName|dev|le · 请选择已有的工程参数"),
            QStringLiteral("s7i|widget.sendRoute|commandTargetId||s7i · 请选择 S7 连接"),
            QStringLiteral("s7i|widget.s7Command|s7Command||s7i · S7 输入区 I 只读，请选择 DB、M 或 Q 写入"),
        }));

        // References are collected whether or not the point exists, so gone is listed along with
        // p. Inputs that name a widget, such as @widget:missing, are left out because they don't
        // refer to a data point. The ambiguous @data:le of old is still listed, under the bare
        // name le.
        QCOMPARE(referenceTexts(collectDataPointReferences(project, {})), QStringList({
            QStringLiteral("3|sw|parameterName|p|sw"),
            QStringLiteral("3|tc|binding|lost|tc · 控件绑定"),
            QStringLiteral("3|tc|_curve_1|gone|tc · 通道 2"),
            QStringLiteral("3|rc|_curve_1|gone|rc · 曲线 2"),
            QStringLiteral("3|np|binding|p|np · 控件绑定"),
            QStringLiteral("3|wr|mbWritePoint|dev|wr · 写入地址"),
            QStringLiteral("3|seq|sendFrameSequence[0].sendFrameFieldBindings[0].inputId|gone|seq · 发送输入第 1 行"),
            QStringLiteral("3|seq|sendFrameSequence[0].sendFrameFieldBindings[1].inputId|gone|seq · 发送输入第 1 行"),
            QStringLiteral("3|seq|sendFrameSequence[1].sendFrameFieldBindings[0].inputId|gone|seq · 发送输入第 1 行"),
            QStringLiteral("3|old|commandInputs[0].inputId|le|old · 发送输入第 1 行"),
            QStringLiteral("3|le|parameterName|dev|le · 参数输入"),
            QStringLiteral("3|table|recordTriggerPoint|p|table · 记录触发点"),
            QStringLiteral("3|table|recordColumns[1].field|dev|table · 记录列"),
        }));
    }

    void widgetTakesOverConfigurationIssues()
    {
        Project project;
        // The project has no enumeration tables, so the name can't be found, and colorRanges is a
        // number where a list is needed. Both must come back as issues of the widget.
        project.widgets = QJsonArray{objectFromJson(R"({"id": "w", "type": "GaugeMeter", "properties": {"colorRanges": 1, "enumTable": "无"}})")};
        // The two messages are passed on as they are: the first begins with the widget id and the
        // second does not.
        QCOMPARE(issueTexts(collectProjectIssues(project)), QStringList({
            QStringLiteral("widget.colorRanges|colorRanges||w · 颜色区间必须是列表"),
            QStringLiteral("widget.enumTable|enumTable|无|枚举表引用无效：无"),
        }));
    }

    void referencesFilterByExactName()
    {
        Project project = diagnosticsFixture("rules.json");
        // The condition names p, P and gone, so it tests the comparison of names with case and the
        // listing of a point that doesn't exist.
        project.logic.insert(QStringLiteral("alarms"), QJsonArray{objectFromJson(R"({"id": "A1", "condition": "T['p'] + T['P'] + T['gone']"})")});
        project.logic.insert(QStringLiteral("rules"), QJsonArray{objectFromJson(R"({"name": "R", "trigger": "startup", "actions": [
            {"kind": "setParameter", "target": "p", "expression": "T['p']"},
            {"kind": "triggerButton", "target": "btn", "expression": "T['p']"}]})")});
        // P is not matched by p. Within an action the target comes before the expression. The
        // button's target is a widget and isn't listed, but its expression is, although the issue
        // check ignores the expression of such an action.
        QCOMPARE(referenceTexts(collectDataPointReferences(project, QStringLiteral("p"))), QStringList({
            QStringLiteral("0|c|expression|p|计算点 c"),
            QStringLiteral("1|A1|condition|p|报警 A1"),
            QStringLiteral("2|R|actions[0].target|p|联动规则 R"),
            QStringLiteral("2|R|actions[0].expression|p|联动规则 R"),
            QStringLiteral("2|R|actions[1].expression|p|联动规则 R"),
        }));
        const QStringList all = referenceTexts(collectDataPointReferences(project, {}));
        QVERIFY(all.contains(QStringLiteral("1|A1|condition|gone|报警 A1")));
        QVERIFY(all.contains(QStringLiteral("1|A1|condition|P|报警 A1")));
        // The total is the five references to p plus one each to P and gone, so nothing else in
        // the fixture refers to a point.
        QCOMPARE(all.size(), 7);

        // Here an owner is named once, however often it uses the point: the three references of
        // rule R become one label.
        QCOMPARE(dataPointReferences(project, QStringLiteral("p")),
                 QStringList({QStringLiteral("计算点 c"), QStringLiteral("报警 A1"), QStringLiteral("联动规则 R")}));
        // Without a name this function returns nothing, unlike the collector above, where an empty
        // name means all points.
        QVERIFY(dataPointReferences(project, {}).isEmpty());
    }
};

TMSL_TEST_GUILESS_MAIN(TstProjectDiagnostics)
#include "tst_project_diagnostics.moc"
