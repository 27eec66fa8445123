/*
 * Runs table-driven Qt tests over the logic part of a project: the order in which points are
 * evaluated, their names and groups, the texts shown for sources and problems, and the completion
 * of a write command from a point. A slot ending in _data fills rows, and the slot of the same
 * name fetches them by column name and compares one result per row. Inputs are inline JSON, except
 * that the rule and write tests look up points in a shared fixture, so their rows depend on the
 * point names stored there. Messages are compared as whole strings, so changing the wording or the
 * order of checks in the tested code breaks rows here.
 */
#include "core/document/project.h"
#include "core/logic/data_points.h"
#include "core/logic/project_logic.h"
#include "tests/support/json_text.h"
#include "tests/support/test_main.h"

#include <QFile>
#include <QJsonDocument>
#include <QSet>
#include <QTest>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Reads the file again on every call, so no test can leave a changed fixture behind for the next
// one. A file that can't be opened aborts the whole run, but text that isn't valid JSON gives an
// empty object, which shows up later as failing rows.
QJsonObject writesFixture()
{
    // The directory comes from the environment, so the test program has to be started with
    // TMSL_TEST_DATA set.
    QFile file(QString::fromLocal8Bit(qgetenv("TMSL_TEST_DATA")) + QStringLiteral("/fixtures/logic/writes.json"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture writes.json");
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Points named in order, each with the given expression (empty: a parameter).
QJsonObject pointsWith(const QList<std::pair<const char *, const char *>> &points)
{
    // The list keeps the order of the arguments, which matters because the expected evaluation
    // order depends on it.
    QJsonArray list;
    for (const auto &[name, expression] : points) {
        QJsonObject point{{QStringLiteral("name"), QString::fromUtf8(name)}};
        // Tests the first character, so a parameter has to be passed as "" and not as a null
        // pointer.
        if (*expression)
            point.insert(QStringLiteral("expression"), QString::fromUtf8(expression));
        else
            point.insert(QStringLiteral("initialValue"), 0);
        list.append(point);
    }
    return {{QStringLiteral("points"), list}};
}

} // namespace

// Qt Test finds the private slots through the meta-object, so a new test only needs a slot here,
// plus a _data slot if it has rows.
class TstProjectLogic : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // An empty expected list means that no order exists. The answer is all or nothing: in
    // "missing", b could be evaluated on its own, yet the list is still empty.
    void order_data()
    {
        // The column name and type must match the QFETCH in the test slot, otherwise the fetch
        // fails at run time and not at compile time.
        QTest::addColumn<QJsonObject>("logic");
        QTest::addColumn<QStringList>("expected");
        // a reads c, so c moves ahead of a, while b keeps its place after a. Emitting every
        // independent point first would give b, c, a and fail this row.
        QTest::newRow("reads first") << pointsWith({{"a", "T['c'] + 1"}, {"b", ""}, {"c", ""}}) << QStringList{"c", "a", "b"};
        // The list is in exactly the wrong order: x needs y and y needs z, so the result is the
        // reverse.
        QTest::newRow("chain") << pointsWith({{"x", "T['y']"}, {"y", "T['z'] * 2"}, {"z", ""}}) << QStringList{"z", "y", "x"};
        QTest::newRow("cycle") << pointsWith({{"a", "T['b']"}, {"b", "T['a']"}}) << QStringList{};
        // A point that reads itself is a cycle of length one.
        QTest::newRow("self") << pointsWith({{"a", "T['a'] + 1"}}) << QStringList{};
        QTest::newRow("missing") << pointsWith({{"a", "T['gone']"}, {"b", ""}}) << QStringList{};
        QTest::newRow("no points") << QJsonObject{} << QStringList{};
    }
    void order()
    {
        QFETCH(QJsonObject, logic);
        QFETCH(QStringList, expected);
        QCOMPARE(dataPointOrder(logic), expected);
    }

    // p0 reads p1, p1 reads p2, and so on, so the first point in the list depends on all the
    // others. A walk that called itself for each read would go 20000 levels deep starting from p0
    // and could exhaust the stack.
    void longChainDoesNotRecurse()
    {
        QJsonArray points;
        const int length = 20000;
        for (int i = 0; i < length; ++i) {
            QJsonObject point{{QStringLiteral("name"), QStringLiteral("p%1").arg(i)}};
            // The last point has to be a parameter. If it read p20000, which isn't in the list,
            // the result would be empty, as in the "missing" row of the order test.
            if (i + 1 < length)
                point.insert(QStringLiteral("expression"), QStringLiteral("T['p%1'] + 1").arg(i + 1));
            else
                point.insert(QStringLiteral("initialValue"), 1);
            points.append(point);
        }
        const QStringList order = dataPointOrder({{QStringLiteral("points"), points}});
        // The size is compared first because QCOMPARE leaves the slot on failure, so first() and
        // last() are never called on an empty list.
        QCOMPARE(order.size(), length);
        // The end of the chain, p19999, reads nothing and so comes first; p0 needs everything else
        // and comes last.
        QCOMPARE(order.first(), QStringLiteral("p%1").arg(length - 1));
        QCOMPARE(order.last(), QStringLiteral("p0"));
    }

    void namesAndGroups()
    {
        // The list mixes a repeated name, an empty name, a group with outer spaces and an entry
        // that isn't an object.
        const QJsonObject logic = objectFromJson(R"({"dataPointGroups": ["B", "A"], "points": [
            {"name": "x", "group": "C"}, {"name": "", "initialValue": 1, "group": " A "}, {"name": "x", "initialValue": 2}, 5]})");
        // Nothing is skipped or merged: the number 5 still yields an empty name, so position i in
        // the names matches position i in the points.
        QCOMPARE(dataPointNames(logic), (QStringList{"x", "", "x", ""}));
        // With the flag set, only entries with an initialValue remain. The first x has none and
        // drops out, as does the 5, which leaves the empty name and the second x.
        QCOMPARE(dataPointNames(logic, true), (QStringList{"", "x"}));
        // Declared groups come first in their declared order, then groups found only on points. "
        // A " is trimmed and matches the declared A, so only C is added.
        QCOMPARE(dataPointGroups(logic), (QStringList{"B", "A", "C"}));
    }

    // The whole logic object is compared, so a row also proves that unrelated entries survive and
    // that removed keys are really gone and not left empty.
    void renameGroup_data()
    {
        QTest::addColumn<QJsonObject>("logic");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QJsonObject>("expected");
        // B already exists, so A disappears from the declared list instead of leaving B in it
        // twice. The point's " A " still matches because stored groups are trimmed too.
        QTest::newRow("merge into declared") << objectFromJson(R"({"dataPointGroups": ["A", "B"], "points": [{"name": "p", "group": " A "}]})")
                                             << "A" << "B" << objectFromJson(R"({"dataPointGroups": ["B"], "points": [{"name": "p", "group": "B"}]})");
        // Both arguments are trimmed, so " A" to "Z " renames A to Z. The group keeps its place
        // between X and Y, and a group that isn't text, the 5, is left as it is.
        QTest::newRow("rename in place") << objectFromJson(R"({"dataPointGroups": ["X", "A", "Y"], "points": [{"name": "p", "group": "A"}, {"name": "q", "group": 5}]})")
                                         << " A" << "Z "
                                         << objectFromJson(R"({"dataPointGroups": ["X", "Z", "Y"], "points": [{"name": "p", "group": "Z"}, {"name": "q", "group": 5}]})");
        // A blank target removes the group key from p. The declared list would then be empty, so
        // its key goes too, while q stays in the undeclared group B.
        QTest::newRow("blank deletes") << objectFromJson(R"({"dataPointGroups": ["A"], "points": [{"name": "p", "group": "A"}, {"name": "q", "group": "B"}]})")
                                       << "A" << "  " << objectFromJson(R"({"points": [{"name": "p"}, {"name": "q", "group": "B"}]})");
        // Only the point changes: renaming a group that was never declared doesn't add the new
        // name to the declared list.
        QTest::newRow("undeclared group") << objectFromJson(R"({"dataPointGroups": ["B"], "points": [{"name": "p", "group": "A"}]})")
                                          << "A" << "C" << objectFromJson(R"({"dataPointGroups": ["B"], "points": [{"name": "p", "group": "C"}]})");
    }
    void renameGroup()
    {
        QFETCH(QJsonObject, logic);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QJsonObject, expected);
        Project project;
        project.logic = logic;
        renameDataPointGroup(&project, from, to);
        QCOMPARE(project.logic, expected);
        // A null project must be tolerated; the check is simply that the call returns.
        renameDataPointGroup(nullptr, from, to);
    }

    // Each expected text is a set of parts joined by " · ", starting with the source connection.
    // Parts that don't apply are left out and leave no empty gap.
    void sourceText_data()
    {
        QTest::addColumn<QJsonObject>("binding");
        QTest::addColumn<QString>("expected");
        // The binding names no area, so the text falls back to holding registers. The slave number
        // appears because the binding filters on one.
        QTest::newRow("modbus register") << objectFromJson(R"({"parseMode": "Modbus", "sourceCardId": "mb1", "mbRegIndex": 100,
            "mbDataType": "float32", "mbSlaveFilter": 1})") << QStringLiteral("mb1 · Modbus · 保持寄存器 100 · float32 · 从站 1");
        // A bit is written after the register as 100.3 and takes the place of the data type. The
        // endpoint follows the connection it belongs to.
        QTest::newRow("register bit") << objectFromJson(R"({"parseMode": "Modbus", "sourceCardId": "mb1", "sourceEndpoint": "dev", "mbRegIndex": 100, "mbBit": 3})")
                                      << QStringLiteral("mb1 · dev · Modbus · 保持寄存器 100.3");
        // A register has bits 0 to 15, so 16 selects none and the binding reads as a whole
        // register, with uint16 as the default type. Without a connection id the text says that
        // the only matching connection is used.
        QTest::newRow("bit 16 is no bit") << objectFromJson(R"({"parseMode": "Modbus", "mbRegIndex": 100, "mbBit": 16})")
                                          << QStringLiteral("自动匹配唯一连接 · Modbus · 保持寄存器 100 · uint16");
        // A coil is a single bit, so the float32 in the binding is ignored and not shown.
        QTest::newRow("coil") << objectFromJson(R"({"parseMode": "Modbus", "sourceCardId": "c", "mbArea": "线圈", "mbRegIndex": 4, "mbDataType": "float32"})")
                              << QStringLiteral("c · Modbus · 线圈 4");
        QTest::newRow("s7") << objectFromJson(R"({"parseMode": "S7", "sourceCardId": "plc", "s7": {"address": "DB1.DBD4", "dataType": "REAL"}})")
                            << QStringLiteral("plc · S7 · DB1.DBD4 · REAL");
        QTest::newRow("hex") << objectFromJson(R"({"parseMode": "HEX字节提取", "sourceCardId": "u", "byteOffset": 3, "dataType": "int16"})")
                             << QStringLiteral("u · 字节 3 · int16");
        QTest::newRow("can extended") << objectFromJson(R"({"parseMode": "CAN信号", "sourceCardId": "can", "canId": "18FF50E5", "canStartBit": 8, "canBitLength": 12})")
                                      << QStringLiteral("can · 0x18FF50E5 · 起始位 8 · 12 位");
        QTest::newRow("json path") << objectFromJson(R"({"parseMode": "JSON路径", "sourceCardId": "m", "jsonPath": "a.b"})") << QStringLiteral("m · a.b");
        // Without a parse mode the key itself describes the source.
        QTest::newRow("key") << objectFromJson(R"({"sourceCardId": "t", "key": "temp"})") << QStringLiteral("t · temp");
        QTest::newRow("empty") << QJsonObject{} << QStringLiteral("未配置");
    }
    void sourceText()
    {
        QFETCH(QJsonObject, binding);
        QFETCH(QString, expected);
        QCOMPARE(dataPointSourceText(binding), expected);
    }

    // An empty expected text means that the expression is usable. The rows also fix which problem
    // is reported when there are several.
    void expressionChecks_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("expected");
        // This expression has three faults: it uses value, reads the unknown point zz and ends in
        // an operator. The one about value has to win.
        QTest::newRow("value first") << "value + T['zz'] +" << QStringLiteral("工程表达式请用 T[\"名称\"] 引用数据点；value 仅用于单点绑定转换");
        // The message repeats the expression. The point a is known here, so only the dangling
        // operator can be at fault.
        QTest::newRow("syntax") << "T['a'] +" << QStringLiteral("表达式语法无效：T['a'] +");
        QTest::newRow("missing") << "T['a'] + T['b']" << QStringLiteral("表达式引用的数据点不存在：b");
        QTest::newRow("fine") << "T['a'] * 2" << QString();
    }
    void expressionChecks()
    {
        QFETCH(QString, expression);
        QFETCH(QString, expected);
        // Only the name a is known to the check, which is why T['b'] counts as missing and T['a']
        // doesn't.
        QCOMPARE(expressionProblem(expression, {QStringLiteral("a")}), expected);
    }

    // One text is returned for the whole logic, the first problem found, and an empty text when
    // there is none. A row with several faults therefore also fixes the order of the checks.
    void logicProblem_data()
    {
        QTest::addColumn<QJsonObject>("logic");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << QJsonObject{} << QString();
        QTest::newRow("empty lists") << objectFromJson(R"({"points": [], "alarms": [], "rules": []})") << QString();
        // A list may be absent or empty, but a key that is present must hold a list; an object or
        // a text is refused.
        QTest::newRow("points object") << objectFromJson(R"({"points": {}})") << QStringLiteral("数据点和报警定义必须是列表");
        QTest::newRow("alarms text") << objectFromJson(R"({"alarms": "x"})") << QStringLiteral("数据点和报警定义必须是列表");
        QTest::newRow("rules object") << objectFromJson(R"({"rules": {}})") << QStringLiteral("联动规则必须是列表");
        // Names are trimmed before they are compared, so "a" and " a " are the same point.
        QTest::newRow("trimmed duplicate") << objectFromJson(R"({"points": [{"name": "a", "initialValue": 1}, {"name": " a ", "initialValue": 2}]})")
                                           << QStringLiteral("数据点名称不能为空或重复");
        // Points and alarms are checked for duplicates separately, so both may be called a.
        QTest::newRow("point and alarm share a name")
            << objectFromJson(R"({"points": [{"name": "a", "initialValue": 1}], "alarms": [{"id": "a", "condition": "T['a'] > 1"}]})") << QString();
        QTest::newRow("group number") << objectFromJson(R"({"points": [{"name": "a", "group": 5, "initialValue": 1}]})")
                                      << QStringLiteral("数据点 a 的分类 group 必须是字符串");
        QTest::newRow("null parameter") << objectFromJson(R"({"points": [{"name": "a", "initialValue": null}]})") << QStringLiteral("工程参数 a 的初始值无效");
        // The presence of the expression key is enough to clash with an initial value, even when
        // its text is empty.
        QTest::newRow("parameter with expression") << objectFromJson(R"({"points": [{"name": "a", "initialValue": 1, "expression": ""}]})")
                                                   << QStringLiteral("工程参数 a 的初始值无效");
        // The allowed range is 0 to 86400000 ms, both ends included; the upper end is one day, 24
        // × 3600 × 1000.
        QTest::newRow("stale 0") << objectFromJson(R"({"points": [{"name": "a", "initialValue": 1, "staleAfterMs": 0}]})") << QString();
        QTest::newRow("stale day") << objectFromJson(R"({"points": [{"name": "a", "initialValue": 1, "staleAfterMs": 86400000}]})") << QString();
        // Each entry is raw JSON pasted into the point, so "\"100\"" becomes a JSON text and
        // "null" a JSON null. Together they cover one past the upper end, a negative number, a
        // fraction and two wrong types.
        for (const char *stale : {"86400001", "-1", "1.5", "\"100\"", "null"}) {
            QTest::addRow("stale %s", stale) << objectFromJson(QByteArray(R"({"points": [{"name": "a", "initialValue": 1, "staleAfterMs": )") + stale + "}]}")
                                            << QStringLiteral("数据点 a 的有效时间无效");
        }
        // A device point can't take another project point as its source, so this binding counts as
        // incomplete although it has a key.
        QTest::newRow("device reads a point") << objectFromJson(R"({"points": [{"name": "d", "binding": {"parseMode": "工程数据点", "key": "x"}}]})")
                                              << QStringLiteral("数据点 d 的来源绑定不完整");
        QTest::newRow("device unusable") << objectFromJson(R"({"points": [{"name": "d", "binding": {"parseMode": "键值匹配"}}]})")
                                         << QStringLiteral("数据点 d 的来源绑定不完整");
        // The word value is allowed here because it stands for the raw reading of this one
        // binding; in a project expression the same word is refused.
        QTest::newRow("conversion with value") << objectFromJson(R"({"points": [{"name": "d", "binding": {"key": "k", "expression": "value * 2"}}]})")
                                               << QString();
        // A conversion may not read other points, even one that exists: p is defined and the row
        // still fails.
        QTest::newRow("conversion reads a point")
            << objectFromJson(R"({"points": [{"name": "p", "initialValue": 1}, {"name": "d", "binding": {"key": "k", "expression": "value * T['p']"}}]})")
            << QStringLiteral("数据点 d 的换算表达式无效");
        // a and b read each other, and b also reads c, which doesn't exist. The missing point is
        // reported first, so the cycle stays hidden until that is fixed.
        QTest::newRow("missing before cycle") << objectFromJson(R"({"points": [{"name": "a", "expression": "T['b']"}, {"name": "b", "expression": "T['a'] + T['c']"}]})")
                                              << QStringLiteral("表达式引用的数据点不存在：c");
        QTest::newRow("cycle") << objectFromJson(R"({"points": [{"name": "a", "expression": "T['b']"}, {"name": "b", "expression": "T['a']"}]})")
                               << QStringLiteral("数据点表达式存在循环引用");
        QTest::newRow("self") << objectFromJson(R"({"points": [{"name": "a", "expression": "T['a'] + 1"}]})") << QStringLiteral("数据点表达式存在循环引用");
        // The valid point p comes first and is read by a, so the search must go on past a good
        // point to find the loop between a and b.
        QTest::newRow("cycle after a plain point")
            << objectFromJson(R"({"points": [{"name": "p", "initialValue": 1}, {"name": "a", "expression": "T['p'] + T['b']"}, {"name": "b", "expression": "T['a']"}]})")
            << QStringLiteral("数据点表达式存在循环引用");
        // A point may read one that stands later in the list. a leads to b and b to p, where the
        // chain ends, so this must not be taken for a cycle.
        QTest::newRow("chain ending at a later plain point")
            << objectFromJson(R"({"points": [{"name": "a", "expression": "T['b'] * 2"}, {"name": "b", "expression": "T['p']"}, {"name": "p", "initialValue": 1}]})")
            << QString();
        // An alarm is named by its id; having a text doesn't replace it.
        QTest::newRow("alarm unnamed") << objectFromJson(R"({"alarms": [{"text": "x", "condition": "1"}]})") << QStringLiteral("报警名称不能为空或重复");
        QTest::newRow("alarm level 0") << objectFromJson(R"({"alarms": [{"id": "A", "level": 0, "condition": "1"}]})")
                                       << QStringLiteral("报警级别必须为 1、2 或 3，3 级最高");
        QTest::newRow("alarm level 4") << objectFromJson(R"({"alarms": [{"id": "A", "level": 4, "condition": "1"}]})")
                                       << QStringLiteral("报警级别必须为 1、2 或 3，3 级最高");
        // The limits 1 to 3 apply to whole numbers. A fraction or a text is no whole number and is
        // accepted without a problem, unlike 0 and 4.
        QTest::newRow("alarm level 2.5 counts as 2") << objectFromJson(R"({"alarms": [{"id": "A", "level": 2.5, "condition": "1"}]})") << QString();
        QTest::newRow("alarm level text counts as 2") << objectFromJson(R"({"alarms": [{"id": "A", "level": "3", "condition": "1"}]})") << QString();
        // A missing condition is treated as an empty expression, so nothing follows the last colon
        // of the message.
        QTest::newRow("alarm empty condition") << objectFromJson(R"({"alarms": [{"id": "A"}]})") << QStringLiteral("报警 A：表达式语法无效：");
        // Rule names are trimmed like point names, so "r" and " r" collide.
        QTest::newRow("rule repeated") << objectFromJson(R"({"rules": [{"name": "r", "trigger": "startup", "actions": [{"kind": "triggerButton", "target": "b"}]},
            {"name": " r", "trigger": "startup", "actions": [{"kind": "triggerButton", "target": "b"}]}]})")
                                       << QStringLiteral("联动规则名称不能为空或重复");
        // Actions are counted from 1 in messages. The first two are valid, so the check has to
        // reach the third, whose expression is only a space and counts as not filled in.
        QTest::newRow("third action")
            << objectFromJson(R"({"points": [{"name": "p", "initialValue": 1}], "rules": [{"name": "r", "trigger": "startup", "actions": [
                {"kind": "triggerButton", "target": "b"}, {"kind": "setParameter", "target": "p", "expression": "1"},
                {"kind": "setParameter", "target": "p", "expression": " "}]}]})")
            << QStringLiteral("联动规则 r · 动作 3 · 请填写动作表达式");
    }
    void logicProblem()
    {
        QFETCH(QJsonObject, logic);
        QFETCH(QString, expected);
        QCOMPARE(projectLogicProblem(logic), expected);
    }

    // The rules refer to points of the fixture, such as flow, param and readOnly, so renaming one
    // there changes results here.
    void ruleProblems_data()
    {
        QTest::addColumn<QJsonObject>("rule");
        QTest::addColumn<QString>("expected");
        // A valid action shared by the rows about other fields, so that only the field under test
        // can cause a problem.
        const QByteArray button = R"("actions": [{"kind": "triggerButton", "target": "b"}])";
        // Pastes raw JSON members between the name and the action. With "trigger": "startup" the
        // result is {"name": "r", "trigger": "startup", "actions": [...]}. The text must not end
        // in a comma, as one is added here.
        auto rule = [&](const char *fields) { return objectFromJson("{\"name\": \"r\", " + QByteArray(fields) + ", " + button + "}"); };
        // This rule has no actions either, but the name is checked first.
        QTest::newRow("blank name") << objectFromJson(R"({"name": " ", "trigger": "startup"})") << QStringLiteral("联动规则名称不能为空或重复");
        QTest::newRow("enabled text") << rule(R"("enabled": "yes", "trigger": "startup")") << QStringLiteral("启用状态必须为布尔值");
        // Triggers are matched with case: startup is valid and Startup isn't.
        QTest::newRow("unknown trigger") << rule(R"("trigger": "Startup")") << QStringLiteral("请选择有效的触发时机");
        QTest::newRow("condition number") << rule(R"("trigger": "startup", "condition": 1)") << QStringLiteral("触发条件必须是表达式文本");
        QTest::newRow("condition missing point") << rule(R"("trigger": "startup", "condition": "T['q'] > 1")")
                                                 << QStringLiteral("表达式引用的数据点不存在：q");
        // A condition is optional for startup, but an edge trigger has nothing to watch without
        // one, and spaces alone count as none.
        QTest::newRow("edge without condition") << rule(R"("trigger": "conditionRising", "condition": "  ")") << QStringLiteral("请填写触发条件");
        QTest::newRow("page without tab") << rule(R"("trigger": "pageEnter")") << QStringLiteral("请选择页签范围");
        // The tab widget must be given as text, so the number 3 counts as no choice at all.
        QTest::newRow("page tab number") << rule(R"("trigger": "pageLeave", "tabWidgetId": 3)") << QStringLiteral("请选择页签范围");
        QTest::newRow("page without index") << rule(R"("trigger": "pageEnter", "tabWidgetId": "tabs")")
                                            << QStringLiteral("页签序号必须为非负整数");
        // Indexes start at 0, so 0 must not be mistaken for a missing index.
        QTest::newRow("page index") << rule(R"("trigger": "pageEnter", "tabWidgetId": "tabs", "tabIndex": 0)") << QString();
        // The same widget without an index is fine here because tab fields are checked only for
        // the page triggers.
        QTest::newRow("startup ignores tab") << rule(R"("trigger": "startup", "tabWidgetId": "tabs")") << QString();
        // The interval may be left out. If it is given, it has to be a whole number from 50 to
        // 86400000, and a number written as text is refused.
        QTest::newRow("periodic default") << rule(R"("trigger": "periodic")") << QString();
        QTest::newRow("periodic 49") << rule(R"("trigger": "periodic", "intervalMs": 49)")
                                     << QStringLiteral("执行周期必须为 50 到 86400000 毫秒的整数");
        QTest::newRow("periodic 50") << rule(R"("trigger": "periodic", "intervalMs": 50)") << QString();
        QTest::newRow("periodic day") << rule(R"("trigger": "periodic", "intervalMs": 86400000)") << QString();
        QTest::newRow("periodic text") << rule(R"("trigger": "periodic", "intervalMs": "1000")")
                                       << QStringLiteral("执行周期必须为 50 到 86400000 毫秒的整数");
        // Actions that aren't a list are treated like having none.
        QTest::newRow("no actions") << objectFromJson(R"({"name": "r", "trigger": "startup", "actions": {}})") << QStringLiteral("请至少添加一个执行动作");
        QTest::newRow("bad kind") << objectFromJson(R"({"name": "r", "trigger": "startup", "actions": [{"kind": "wait"}]})")
                                  << QStringLiteral("动作 1 · 请选择有效的动作类型");
        // The two kinds accept different targets: setParameter needs a parameter and refuses the
        // device point flow, while writePoint needs a writable device point and refuses param.
        QTest::newRow("set a device point") << objectFromJson(R"({"name": "r", "trigger": "startup", "actions": [{"kind": "setParameter", "target": "flow", "expression": "1"}]})")
                                            << QStringLiteral("动作 1 · 请选择已有的工程参数");
        QTest::newRow("write a parameter") << objectFromJson(R"({"name": "r", "trigger": "startup", "actions": [{"kind": "writePoint", "target": "param", "expression": "1"}]})")
                                           << QStringLiteral("动作 1 · 请选择可写的 Modbus 或 S7 设备数据点");
        QTest::newRow("write read-only") << objectFromJson(R"({"name": "r", "trigger": "startup", "actions": [{"kind": "writePoint", "target": "readOnly", "expression": "1"}]})")
                                         << QStringLiteral("动作 1 · 请选择可写的 Modbus 或 S7 设备数据点");
        // The expression of an action may read any point of the logic, here a parameter that
        // couldn't itself be the target of writePoint.
        QTest::newRow("write a point") << objectFromJson(R"({"name": "r", "trigger": "startup", "actions": [{"kind": "writePoint", "target": "flow", "expression": "T['param'] + 1"}]})")
                                       << QString();
        QTest::newRow("button without target") << objectFromJson(R"({"name": "r", "trigger": "startup", "actions": [{"kind": "triggerButton", "target": " "}]})")
                                               << QStringLiteral("动作 1 · 请选择要触发的按钮");
    }
    void ruleProblems()
    {
        QFETCH(QJsonObject, rule);
        QFETCH(QString, expected);
        const QJsonObject logic = writesFixture().value(QLatin1String("logic")).toObject();
        QCOMPARE(automationRuleProblem(rule, logic), expected);
        // A pass over many rules indexes the points once and must find the same problems.
        QSet<QString> names;
        // The loop runs over the array that toArray() returns, which the range-based for keeps
        // alive until the loop ends.
        for (const QJsonValue &point : logic.value(QLatin1String("points")).toArray())
            names.insert(point.toObject().value(QLatin1String("name")).toString());
        QCOMPARE(automationRuleProblem(rule, pointsByName(logic), names), expected);
    }

    // An empty expected object means that the point can't be written by a rule. Otherwise the
    // result holds the protocol, the point under the key of that protocol and, for Modbus, the
    // function to use.
    void writeProperties_data()
    {
        QTest::addColumn<QString>("point");
        QTest::addColumn<QJsonObject>("expected");
        // A float32 fills two 16-bit registers, so it needs function 16; the uint16 in the next
        // row fits one register and gets 06.
        QTest::newRow("float32") << "flow" << objectFromJson(R"({"commandMode": "Modbus", "mbWritePoint": "flow", "mbFunc": "16 写多个寄存器"})");
        QTest::newRow("uint16") << "speed" << objectFromJson(R"({"commandMode": "Modbus", "mbWritePoint": "speed", "mbFunc": "06 写单寄存器"})");
        QTest::newRow("coil") << "pump" << objectFromJson(R"({"commandMode": "Modbus", "mbWritePoint": "pump", "mbFunc": "05 写单线圈"})");
        // A register bit is written through its register, so it gets 06 and not the coil function
        // 05.
        QTest::newRow("register bit") << "alarmBit" << objectFromJson(R"({"commandMode": "Modbus", "mbWritePoint": "alarmBit", "mbFunc": "06 写单寄存器"})");
        QTest::newRow("input register") << "temp" << QJsonObject{};
        QTest::newRow("read-only") << "readOnly" << QJsonObject{};
        QTest::newRow("parameter") << "param" << QJsonObject{};
        QTest::newRow("calculated") << "calc" << QJsonObject{};
        QTest::newRow("s7 marker") << "marker" << objectFromJson(R"({"commandMode": "S7", "s7WritePoint": "marker"})");
        QTest::newRow("s7 input") << "input" << QJsonObject{};
    }
    void writeProperties()
    {
        QFETCH(QString, point);
        QFETCH(QJsonObject, expected);
        const QJsonObject logic = writesFixture().value(QLatin1String("logic")).toObject();
        QCOMPARE(automationWriteProperties(findDataPoint(logic, point)), expected);
    }

    // A row expects either an error or a completed command, never both. Rows with an error leave
    // the last column empty because it isn't looked at.
    void resolveWrite_data()
    {
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<QString>("widgetType");
        QTest::addColumn<QString>("error");
        // Keys the completed command must hold; keys listed with null must be absent.
        QTest::addColumn<QJsonObject>("expected");
        // The second argument is raw JSON that has to begin with its own comma. modbus("pump", ",
        // \"mbBit\": 4") gives {"commandMode": "Modbus", "mbWritePoint": "pump", "mbBit": 4}.
        auto modbus = [](const char *point, const char *more = "") {
            return objectFromJson(QByteArray(R"({"commandMode": "Modbus", "mbWritePoint": ")") + point + "\"" + QByteArray(more) + "}");
        };
        // The command mode decides whether the point counts. In text mode mbWritePoint is ignored
        // and the command comes back unchanged.
        QTest::newRow("no point write") << objectFromJson(R"({"commandMode": "文本", "mbWritePoint": "flow"})") << "PushButton" << QString()
                                        << objectFromJson(R"({"commandMode": "文本", "mbWritePoint": "flow"})");
        QTest::newRow("empty point") << modbus("") << "PushButton" << QString() << modbus("");
        QTest::newRow("missing") << modbus("nope") << "PushButton" << QStringLiteral("数据点 nope · 请选择同一协议的可写设备数据点") << QJsonObject{};
        QTest::newRow("parameter") << modbus("param") << "PushButton" << QStringLiteral("数据点 param · 请选择同一协议的可写设备数据点") << QJsonObject{};
        QTest::newRow("calculated") << modbus("calc") << "PushButton" << QStringLiteral("数据点 calc · 请选择同一协议的可写设备数据点") << QJsonObject{};
        // marker can be written through S7, as a later row shows, but not by a command in Modbus
        // mode.
        QTest::newRow("s7 point as modbus") << modbus("marker") << "PushButton" << QStringLiteral("数据点 marker · 请选择同一协议的可写设备数据点")
                                            << QJsonObject{};
        QTest::newRow("read-only") << modbus("readOnly") << "PushButton" << QStringLiteral("数据点 readOnly · 该数据点为只读") << QJsonObject{};
        // Address, type, scale and offset are filled in from the point, and mbBit -1 means the
        // whole register. The raw string needs the delimiter x because "大端(AB CD)" contains )" and
        // would end a plain one.
        QTest::newRow("float32 gets 16")
            << modbus("flow") << "PushButton" << QString()
            << objectFromJson(R"x({"commandTargetId": "s1", "commandEndpoint": "", "mbFunc": "16 写多个寄存器", "mbSlave": 3, "mbAddress": 100,
                "mbDataType": "float32", "mbRegOrder": "大端(AB CD)", "mbBit": -1, "mbScale": 0.1, "mbOffset": 2})x");
        QTest::newRow("uint16 gets 06") << modbus("speed") << "PushButton" << QString()
                                        << objectFromJson(R"({"mbFunc": "06 写单寄存器", "mbSlave": 5, "mbAddress": 10, "mbScale": 1, "mbOffset": 0})");
        // Scaling has no meaning for a single bit, so mbScale must be absent and not 1.
        QTest::newRow("coil gets 05") << modbus("pump") << "PushButton" << QString()
                                      << objectFromJson(R"({"mbFunc": "05 写单线圈", "mbAddress": 5, "mbScale": null})");
        QTest::newRow("input register") << modbus("temp") << "PushButton"
                                        << QStringLiteral("数据点 temp · 请选择与写入功能匹配的线圈或保持寄存器") << QJsonObject{};
        // A function that was chosen explicitly is checked against the point and not silently
        // replaced by the fitting one.
        QTest::newRow("coil with 06") << modbus("pump", R"(, "mbFunc": "06 写单寄存器")") << "PushButton"
                                      << QStringLiteral("数据点 pump · 请选择与写入功能匹配的线圈或保持寄存器") << QJsonObject{};
        QTest::newRow("bit with 16") << modbus("alarmBit", R"(, "mbFunc": "16 写多个寄存器")") << "PushButton"
                                     << QStringLiteral("数据点 alarmBit · 寄存器位数据点请使用 06 写单寄存器") << QJsonObject{};
        // Bit 16 lies outside 0 to 15, so the point is a whole register: function 16 is allowed,
        // unlike for alarmBit, and mbBit becomes -1.
        QTest::newRow("bit 16 is a register") << modbus("bit16", R"(, "mbFunc": "16 写多个寄存器")") << "PushButton" << QString()
                                              << objectFromJson(R"({"mbBit": -1, "mbAddress": 20})");
        // The widget type changes the result for the same point. A button gets the function and
        // the bit but no area, while a switch in the next row gets the area that marks a register
        // bit.
        QTest::newRow("button on a bit") << modbus("alarmBit") << "PushButton" << QString()
                                         << objectFromJson(R"({"mbFunc": "06 写单寄存器", "mbBit": 3, "mbArea": null, "mbScale": null})");
        QTest::newRow("switch on a bit") << modbus("alarmBit") << "ToggleSwitch" << QString()
                                         << objectFromJson(R"({"mbArea": "保持寄存器位", "mbBit": 3})");
        // The command still carries an mbBit of 4 from before. A coil has no bit number, so the
        // key has to be removed.
        QTest::newRow("switch on a coil") << modbus("pump", R"(, "mbBit": 4)") << "ToggleSwitch" << QString()
                                          << objectFromJson(R"({"mbArea": "线圈", "mbBit": null, "mbFunc": "05 写单线圈"})");
        // Here the endpoint key must be absent, whereas the float32 row expects it present with an
        // empty text.
        QTest::newRow("mqtt drops endpoint") << modbus("viaMqtt") << "PushButton" << QString()
                                             << objectFromJson(R"({"commandTargetId": "m1", "commandEndpoint": null, "mbSlave": 1})");
        // 247 is the highest address of a single Modbus slave, so a larger one is lowered to it.
        // Address 0 in the next row is refused instead, since it's the broadcast address.
        QTest::newRow("slave clamped") << modbus("farSlave") << "PushButton" << QString() << objectFromJson(R"({"commandTargetId": "s2", "mbSlave": 247})");
        QTest::newRow("slave 0") << modbus("slaveZero") << "PushButton"
                                 << QStringLiteral("数据点 slaveZero · 写入对象的从站地址须为 1–247，或跟随连接的默认从站") << QJsonObject{};
        QTest::newRow("float32 with 06") << modbus("flow", R"(, "mbFunc": "06 写单寄存器")") << "PushButton"
                                         << QStringLiteral("数据点 flow · 数据点的类型需要使用写多个寄存器") << QJsonObject{};
        // With an input chosen, an empty input list and no function, the list is built with one
        // entry that takes its type from the point.
        QTest::newRow("inputs synthesised") << modbus("flow", R"x(, "mbInputId": "@widget:Edit1", "commandInputs": [])x") << "PushButton" << QString()
                                            << objectFromJson(R"({"commandInputs": [{"inputId": "@widget:Edit1", "dataType": "float32"}]})");
        // Same input, but the function was chosen explicitly, so no list may be added.
        QTest::newRow("inputs kept with a chosen function")
            << modbus("flow", R"(, "mbFunc": "16 写多个寄存器", "mbInputId": "@widget:Edit1")") << "PushButton" << QString()
            << objectFromJson(R"({"commandInputs": null})");
        // A given list isn't corrected: its first entry has to match the type of the point, and
        // uint16 against float32 is an error.
        QTest::newRow("first input type")
            << modbus("flow", R"(, "mbFunc": "16 写多个寄存器", "commandInputs": [{"inputId": "@widget:E", "dataType": "uint16"}])") << "PushButton"
            << QStringLiteral("数据点 flow · 写入列表首项的数据类型应为 float32") << QJsonObject{};
        // The address of the point replaces the old DB9.DBX0.0 and the type is added, while the
        // value to write stays.
        QTest::newRow("s7 marker")
            << objectFromJson(R"({"commandMode": "S7", "s7WritePoint": "marker", "s7Command": {"value": "1", "address": "DB9.DBX0.0"}})") << "PushButton" << QString()
            << objectFromJson(R"({"commandTargetId": "plc", "s7Command": {"value": "1", "address": "M0.0", "dataType": "BOOL"}})");
        QTest::newRow("s7 input") << objectFromJson(R"({"commandMode": "S7", "s7WritePoint": "input"})") << "PushButton"
                                  << QStringLiteral("数据点 input · S7 输入区 I 只读，请选择 DB、M 或 Q 写入") << QJsonObject{};
    }
    void resolveWrite()
    {
        QFETCH(QJsonObject, properties);
        QFETCH(QString, widgetType);
        QFETCH(QString, error);
        QFETCH(QJsonObject, expected);
        const QJsonObject project = writesFixture();
        QString problem;
        const std::optional<QJsonObject> result =
            resolvePointWrite(properties, project.value(QLatin1String("logic")).toObject(), project.value(QLatin1String("widgets")).toArray(),
                              QStringLiteral("line"), &problem, widgetType, ModbusParserChoice::ChooseAtConnect);
        QCOMPARE(problem, error);
        // Success and an error text exclude each other; a result together with a message, or
        // neither, fails the row.
        QCOMPARE(result.has_value(), error.isEmpty());
        // Error rows end here, before the empty optional would be dereferenced.
        if (!result)
            return;
        // Only the listed keys are compared, so the command may hold further keys without failing
        // the row.
        for (auto it = expected.constBegin(); it != expected.constEnd(); ++it) {
            if (it.value().isNull())
                QVERIFY2(!result->contains(it.key()), qPrintable(it.key()));
            else
                QCOMPARE(result->value(it.key()), it.value());
        }
        // Keys the write does not name are kept.
        for (auto it = properties.constBegin(); it != properties.constEnd(); ++it) {
            // mbFunc and s7Command are left out because completing the write may rewrite them. Any
            // other given key that changes has to be listed in the expected column, as with mbBit
            // in "switch on a coil".
            if (!expected.contains(it.key()) && it.key() != u"mbFunc" && it.key() != u"s7Command")
                QCOMPARE(result->value(it.key()), it.value());
        }
    }

    // When several connections fit the point, the write must fail and ask for a choice instead of
    // taking the first match, which could send the value to the wrong device.
    void ambiguousRoute()
    {
        const QJsonObject project = writesFixture();
        QString problem;
        const auto result = resolvePointWrite(objectFromJson(R"({"commandMode": "Modbus", "mbWritePoint": "anyCard"})"),
                                              project.value(QLatin1String("logic")).toObject(),
                                              project.value(QLatin1String("widgets")).toArray(), QStringLiteral("line"), &problem,
                                              QStringLiteral("PushButton"), ModbusParserChoice::ChooseAtConnect);
        QVERIFY(!result);
        QCOMPARE(problem, QStringLiteral("数据点 anyCard · 有多个匹配的来源连接，请明确选择"));
    }

};

// The .moc include after this line is needed because the Q_OBJECT class is defined in a .cpp file;
// without it the meta-object code is never compiled and linking fails.
TMSL_TEST_GUILESS_MAIN(TstProjectLogic)
#include "tst_project_logic.moc"
