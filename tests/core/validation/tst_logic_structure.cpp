#include "core/document/project.h"
#include "core/validation/logic_structure.h"
#include "tests/support/test_main.h"

#include <QJsonDocument>
#include <QTest>

using namespace tmsl;

class TstLogicStructure : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstStructureProblem_data()
    {
        QTest::addColumn<QByteArray>("logic");
        QTest::addColumn<QString>("problem");
        const auto row = [](const char *name, const char *logic, const char *problem) {
            QTest::newRow(name) << QByteArray(logic) << QString::fromUtf8(problem);
        };

        row("empty", "{}", "");
        row("only extras", R"({"id": "L", "soundEnabled": true, "dataPointGroups": ["A"]})", "");
        row("points not a list", R"({"points": {}})", "logic 的字段 points 类型错误");
        row("alarms not a list", R"({"alarms": null})", "logic 的字段 alarms 类型错误");
        row("rules not a list", R"({"rules": "x"})", "logic 的字段 rules 类型错误");
        row("id not text", R"({"id": 3})", "logic 的字段 id 类型错误");
        row("sound as number", R"({"soundEnabled": 1})", "logic 的字段 soundEnabled 类型错误");
        row("lists before id", R"({"id": 3, "rules": 1})", "logic 的字段 rules 类型错误");

        row("point names repeat trimmed", R"({"points": [{"name": "a"}, {"name": " a "}]})",
            "数据点名称不能为空或重复");
        row("point name blank", R"({"points": [{"name": "  "}]})", "数据点名称不能为空或重复");
        row("point name not text", R"({"points": [{"name": 5}]})", "数据点名称不能为空或重复");
        row("point not an object", R"({"points": [3]})", "数据点名称不能为空或重复");
        row("same name in three lists",
            R"({"points": [{"name": "a"}], "alarms": [{"id": "a"}], "rules": [{"name": "a"}]})", "");
        row("alarm without id", R"({"alarms": [{"text": "hot"}]})", "报警名称不能为空或重复");
        row("alarm ids repeat", R"({"alarms": [{"id": "x"}, {"id": "x "}]})", "报警名称不能为空或重复");
        row("rule names repeat", R"({"rules": [{"name": "r"}, {"name": "r"}]})", "联动规则名称不能为空或重复");
        row("points before alarms",
            R"({"alarms": [{"id": ""}], "points": [{"name": ""}]})", "数据点名称不能为空或重复");

        row("group null", R"({"points": [{"name": " p", "group": null}]})", "数据点  p 的分类 group 必须是字符串");
        row("group empty", R"({"points": [{"name": "p", "group": ""}]})", "");
        row("unit number", R"({"points": [{"name": "p", "unit": 1}]})", "p 的字段 unit 类型错误");
        row("expression null", R"({"points": [{"name": "p", "expression": null}]})", "p 的字段 expression 类型错误");
        row("binding list", R"({"points": [{"name": "p", "binding": []}]})", "p 的字段 binding 类型错误");
        row("stale as text", R"({"points": [{"name": "p", "staleAfterMs": "5"}]})", "p 的字段 staleAfterMs 类型错误");
        row("stale out of range is the full check's",
            R"({"points": [{"name": "p", "staleAfterMs": -5}]})", "");
        row("binding field type", R"({"points": [{"name": "p", "binding": {"mbPeriod": "5"}}]})",
            "p 的字段 mbPeriod 类型错误");
        row("binding point-map check", R"({"points": [{"name": "p", "binding": {"mbScale": 0}}]})",
            "p · 缩放系数必须为有限非零数值");
        row("incomplete binding passes", R"({"points": [{"name": "p", "binding": {"parseMode": "Modbus"}}]})", "");
        row("initial null", R"({"points": [{"name": "p", "initialValue": null}]})", "工程参数 p 的初始值无效");
        row("initial list", R"({"points": [{"name": "p", "initialValue": [1]}]})", "工程参数 p 的初始值无效");
        row("initial object", R"({"points": [{"name": "p", "initialValue": {}}]})", "工程参数 p 的初始值无效");
        row("initial text", R"({"points": [{"name": "p", "initialValue": "abc"}]})", "");
        row("initial boolean", R"({"points": [{"name": "p", "initialValue": false}]})", "");
        row("initial number", R"({"points": [{"name": "p", "initialValue": -1.5e300}]})", "");
        row("group before types", R"({"points": [{"name": "p", "unit": 1, "group": 2}]})",
            "数据点 p 的分类 group 必须是字符串");
        row("types before initial value", R"({"points": [{"name": "p", "initialValue": null, "unit": 1}]})",
            "p 的字段 unit 类型错误");

        row("alarm condition", R"({"alarms": [{"id": "A1", "condition": 1}]})", "A1 的字段 condition 类型错误");
        row("alarm level text", R"({"alarms": [{"id": "A1", "level": "3"}]})", "A1 的字段 level 类型错误");
        row("alarm level 9 is the full check's", R"({"alarms": [{"id": "A1", "level": 9}]})", "");
        row("alarm acknowledgement", R"({"alarms": [{"id": "A1", "ackRequired": 0}]})",
            "A1 的字段 ackRequired 类型错误");

        row("unknown trigger word", R"({"rules": [{"name": "r", "trigger": "whenever"}]})", "");
        row("tab index as text", R"({"rules": [{"name": "r", "tabIndex": "1"}]})", "r 的字段 tabIndex 类型错误");
        row("rule id number", R"({"rules": [{"name": "r", "id": 1}]})", "r 的字段 id 类型错误");
        row("enabled number", R"({"rules": [{"name": "r", "enabled": 1}]})", "r 的字段 enabled 类型错误");
        row("actions hold a number", R"({"rules": [{"name": "r", "actions": [1]}]})",
            "r 的字段 actions 必须是对象列表");
        row("actions not a list", R"({"rules": [{"name": "r", "actions": {}}]})", "r 的字段 actions 类型错误");
        row("action target number", R"({"rules": [{"name": "r", "actions": [{"kind": "writePoint", "target": 1}]}]})",
            "r 的字段 target 类型错误");
        row("complete rule",
            R"({"rules": [{"name": "r", "id": "x", "enabled": true, "trigger": "periodic", "intervalMs": 100,
                "tabWidgetId": "", "tabIndex": 0, "condition": "",
                "actions": [{"kind": "setParameter", "target": "p", "expression": "1"}]}]})",
            "");
    }
    void firstStructureProblem()
    {
        QFETCH(QByteArray, logic);
        QFETCH(QString, problem);
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(logic, &parseError);
        QCOMPARE(parseError.error, QJsonParseError::NoError);
        QString error;
        QCOMPARE(editingLogicStructure(document.object(), &error), problem.isEmpty());
        QCOMPARE(error, problem);
        QCOMPARE(editingLogicStructure(document.object()), problem.isEmpty());
    }

    // Opening a design checks only the structure of its logic, not its meaning.
    void editingOpenChecksLogicStructure_data()
    {
        QTest::addColumn<QByteArray>("logic");
        QTest::addColumn<QString>("problem");
        QTest::newRow("unfinished rule") << QByteArray(R"({"rules": [{"name": "r", "trigger": "pageEnter"}]})")
                                         << QString();
        QTest::newRow("bad initial value") << QByteArray(R"({"points": [{"name": "p", "initialValue": null}]})")
                                           << QStringLiteral("工程参数 p 的初始值无效");
    }
    void editingOpenChecksLogicStructure()
    {
        QFETCH(QByteArray, logic);
        QFETCH(QString, problem);
        const QJsonObject document{{QStringLiteral("version"), QStringLiteral("1.5")},
                                   {QStringLiteral("logic"), QJsonDocument::fromJson(logic).object()}};
        Project project;
        QString error;
        QCOMPARE(Project::fromJsonForEditing(document, &project, &error), problem.isEmpty());
        QCOMPARE(error, problem);
    }
};

TMSL_TEST_APPLESS_MAIN(TstLogicStructure)
#include "tst_logic_structure.moc"
