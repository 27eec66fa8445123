/*
 * Checks how the oldest format version able to hold a project follows from its content, and how
 * loading treats a document that declares a version. Three data-driven tests share this shape: a
 * function ending in _data fills a table of JSON snippets, and QtTest calls the function of the
 * same name once per row. The first compares the computed version with an expected one, directly
 * and through a cache. The second compares two feature queries with each other, so its rows carry
 * no expected value. The third loads whole documents and compares the verdict and the exact error
 * text.
 */
#include "core/document/format_version.h"
#include "core/document/project.h"
#include "core/document/project_json_cache.h"
#include "tests/support/test_main.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace tmsl;

class TstFormatVersion : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Rows mostly come in near pairs that differ in one detail, so together they pin down where a
    // version step begins. A new rule needs both sides: a row that triggers it and a close one
    // that does not. JSON cells are wrapped in QByteArray because QtTest streams a bare literal as
    // QString, which fits the version column but not the other three.
    void lowestSufficientVersion_data()
    {
        QTest::addColumn<QByteArray>("widgets");
        QTest::addColumn<QByteArray>("logic");
        QTest::addColumn<QByteArray>("enumTables");
        QTest::addColumn<QString>("version");
        const QByteArray none = "{}";
        QTest::newRow("empty project") << QByteArray("[]") << none << none << "1.0";
        // The presence of the key counts, not the number of points: {} stays at 1.0 while an empty
        // list already needs 1.3.
        QTest::newRow("logic with an empty list") << QByteArray("[]") << QByteArray(R"({"points": []})") << none << "1.3";
        // No widget refers to table t, yet its mere presence raises the version to 1.4.
        QTest::newRow("unused enum table") << QByteArray("[]") << none << QByteArray(R"({"t": "1=a"})") << "1.4";
        QTest::newRow("poll parameter as number does not count")
            << QByteArray(R"([{"type": "NumericDisplay", "binding": {"mbPollEnableParameter": 1}}])") << none << none << "1.0";
        // The parameter name sits one level down, so this row fails if the search stops at
        // top-level widgets. Unlike the number 1 in the row before, the string "p" counts as a
        // parameter.
        QTest::newRow("poll parameter in a child")
            << QByteArray(R"([{"type": "GroupBox", "children": [{"type": "NumericDisplay", "binding": {"mbPollEnableParameter": "p"}}]}])")
            << none << none << "1.5";
        QTest::newRow("input type Integer") << QByteArray(R"([{"type": "LineEdit", "properties": {"inputType": "Integer"}}])")
                                            << none << none << "1.0";
        // The comparison is case sensitive: "Integer" stays at 1.0, "integer" needs 1.5.
        QTest::newRow("input type integer") << QByteArray(R"([{"type": "LineEdit", "properties": {"inputType": "integer"}}])")
                                            << none << none << "1.5";
        // Curve 5 lies beyond the curveCount of 1, but its stored key still counts, since the
        // document contains it whether or not the curve is in use.
        QTest::newRow("hidden curve names a poll parameter")
            << QByteArray(R"([{"type": "RealtimeChart", "properties": {"curveCount": 1, "_curve_5_mbPollPeriodParameter": "p"}}])")
            << none << none << "1.5";
        QTest::newRow("press button") << QByteArray(R"([{"type": "PushButton", "properties": {"triggerMode": "按下即发"}}])")
                                      << none << none << "1.4";
        QTest::newRow("empty trigger is click") << QByteArray(R"([{"type": "PushButton", "properties": {"triggerMode": ""}}])")
                                                << none << none << "1.0";
        // A reset on release leaves the version at 1.0 when nothing else is configured, whereas a
        // set on release in the next row is enough by itself for 1.4.
        QTest::newRow("release reset without command")
            << QByteArray(R"([{"type": "PushButton", "properties": {"releaseMbBitAction": "复位"}}])") << none << none << "1.0";
        QTest::newRow("release set") << QByteArray(R"([{"type": "PushButton", "properties": {"releaseMbBitAction": "置位"}}])")
                                     << none << none << "1.4";
        // The boundary lies between -1 and 0: -1 selects no bit and stays at 1.0, while 0 is a
        // real bit number and needs 1.3. A test for non-zero would get both rows wrong.
        QTest::newRow("Modbus bit -1") << QByteArray(R"([{"type": "NumericDisplay", "binding": {"parseMode": "Modbus", "mbBit": -1}}])")
                                       << none << none << "1.0";
        QTest::newRow("Modbus bit 0") << QByteArray(R"([{"type": "NumericDisplay", "binding": {"parseMode": "Modbus", "mbBit": 0}}])")
                                      << none << none << "1.3";
        QTest::newRow("standard ZLG sample point")
            << QByteArray(R"([{"type": "CanConfigCard", "properties": {"zlgSamplePoint": "设备标准"}}])") << none << none << "1.0";
        QTest::newRow("custom ZLG sample point")
            << QByteArray(R"([{"type": "CanConfigCard", "properties": {"zlgSamplePoint": "80%"}}])") << none << none << "1.3";
        // The JSON type decides here: an array needs 1.3 even when empty, and the same property as
        // text stays at 1.0.
        QTest::newRow("options as empty array") << QByteArray(R"([{"type": "ComboBox", "properties": {"options": []}}])")
                                                << none << none << "1.3";
        QTest::newRow("options as text") << QByteArray(R"([{"type": "ComboBox", "properties": {"options": "a,b"}}])")
                                         << none << none << "1.0";
        QTest::newRow("auto save") << QByteArray(R"([{"type": "LogBox", "properties": {"autoSave": true}}])") << none << none << "1.2";
        QTest::newRow("auto save with rows")
            << QByteArray(R"([{"type": "LogBox", "properties": {"autoSave": true, "autoSaveRows": 10}}])") << none << none << "1.3";
        // With parse mode S7 a sourceCardId asks for 1.1, although no card with that id is in the
        // tree. The same key under the key-value mode further down asks for 1.2.
        QTest::newRow("S7 binding with card") << QByteArray(R"([{"type": "NumericDisplay", "binding": {"parseMode": "S7", "sourceCardId": "s7"}}])")
                                              << none << none << "1.1";
        QTest::newRow("S7 card") << QByteArray(R"([{"type": "S7ConfigCard", "id": "s7"}])") << none << none << "1.1";
        QTest::newRow("key-value source card")
            << QByteArray(R"([{"type": "NumericDisplay", "binding": {"parseMode": "键值匹配", "sourceCardId": "tcp"}}])") << none << none << "1.2";
        QTest::newRow("conditional alarm") << QByteArray("[]") << QByteArray(R"({"alarms": [{"condition": "1 if T['a'] else 0"}]})")
                                           << none << "1.4";
        QTest::newRow("multi-state LED") << QByteArray(R"([{"type": "LEDIndicator", "properties": {"stateMode": "多状态"}}])")
                                         << none << none << "1.4";
        QTest::newRow("alarm widget") << QByteArray(R"([{"type": "AlarmBanner"}])") << none << none << "1.3";
        QTest::newRow("send template") << QByteArray(R"([{"type": "PushButton", "properties": {"sendFrameTemplateId": "t"}}])")
                                       << none << none << "1.3";
        // The result depends on two widgets at different depths: the endpoint is inside a group
        // and names card c, which is a CAN card at the top level. That match gives 1.4; naming d
        // in the next row leaves 1.2.
        QTest::newRow("endpoint of a CAN card")
            << QByteArray(R"([{"type": "CanConfigCard", "id": "c"}, {"type": "GroupBox", "children": [
                {"type": "NumericDisplay", "properties": {"sourceCardId": "c", "sourceEndpoint": "ch1"}}]}])")
            << none << none << "1.4";
        QTest::newRow("endpoint of another card")
            << QByteArray(R"([{"type": "CanConfigCard", "id": "c"}, {"type": "GroupBox", "children": [
                {"type": "NumericDisplay", "properties": {"sourceCardId": "d", "sourceEndpoint": "ch1"}}]}])")
            << none << none << "1.2";
        // Here the nesting is reversed and the reference comes from logic instead of a widget: the
        // CAN card is inside a group and must still be found by its id. Points alone account for
        // 1.3, so the step to 1.4 comes from the card type, as the serial row below shows with an
        // identical point.
        QTest::newRow("point on a CAN card endpoint")
            << QByteArray(R"([{"type": "GroupBox", "children": [{"type": "CanConfigCard", "id": "c"}]}])")
            << QByteArray(R"({"points": [{"name": "p", "binding": {"sourceCardId": "c", "sourceEndpoint": "ch1"}}]})") << none
            << "1.4";
        QTest::newRow("point on a serial endpoint")
            << QByteArray(R"([{"type": "SerialConfigCard", "id": "c"}])")
            << QByteArray(R"({"points": [{"name": "p", "binding": {"sourceCardId": "c", "sourceEndpoint": "ch1"}}]})") << none
            << "1.3";
    }
    void lowestSufficientVersion()
    {
        QFETCH(QByteArray, widgets);
        QFETCH(QByteArray, logic);
        QFETCH(QByteArray, enumTables);
        QFETCH(QString, version);
        QCOMPARE(Project::formatVersion(QJsonDocument::fromJson(widgets).array(), QJsonDocument::fromJson(logic).object(),
                                        QJsonObject(), QJsonDocument::fromJson(enumTables).object()),
                 version);
        // The stamp of a document converted through a cache, the first time and from what it kept.
        Project project;
        project.widgets = QJsonDocument::fromJson(widgets).array();
        project.logic = QJsonDocument::fromJson(logic).object();
        project.enumTables = QJsonDocument::fromJson(enumTables).object();
        // The cache is local, so each row starts with nothing kept. The project does not change
        // between the two calls, so both must give the same version; a stamp derived just from
        // freshly converted widgets would differ on the second.
        ProjectJsonCache cache;
        QCOMPARE(project.toJson(&cache).value("version").toString(), version);
        QCOMPARE(project.toJson(&cache).value("version").toString(), version);
    }

    // These rows probe shapes where a query on one widget and a query on a list could drift apart:
    // nested children, children of the wrong type, stray entries, and values that are not objects.
    // They state no expected answer, because the test asks for agreement alone.
    void oneWidgetAnswersAsTheTreeOfIt_data()
    {
        QTest::addColumn<QByteArray>("widget");
        QTest::newRow("plain label") << QByteArray(R"({"id": "a", "type": "Label", "properties": {"text": "x"}})");
        QTest::newRow("integer input") << QByteArray(R"({"type": "LineEdit", "properties": {"inputType": "integer"}})");
        QTest::newRow("input hint") << QByteArray(R"({"type": "LineEdit", "properties": {"inputHint": "h"}})");
        QTest::newRow("parameter switch") << QByteArray(R"({"type": "ToggleSwitch", "properties": {"parameterName": "p"}})");
        QTest::newRow("poll parameter") << QByteArray(R"({"type": "NumericDisplay", "binding": {"mbPollEnableParameter": "p"}})");
        QTest::newRow("send expression")
            << QByteArray(R"({"type": "PushButton", "properties": {"commandInputs": [{"valueExpression": "a + 1"}]}})");
        QTest::newRow("poll parameter in a child")
            << QByteArray(R"({"type": "GroupBox", "children": [{"type": "Label"}, {"type": "NumericDisplay", "binding": {"mbPollPeriodParameter": "q"}}]})");
        QTest::newRow("children not an array") << QByteArray(R"({"type": "GroupBox", "children": {"type": "LineEdit", "properties": {"inputHint": "h"}}})");
        QTest::newRow("stray entries among children") << QByteArray(R"({"type": "GroupBox", "children": [3, null, "x", {"type": "Label"}]})");
        QTest::newRow("S7 card") << QByteArray(R"({"type": "S7ConfigCard", "id": "s7"})");
        QTest::newRow("routed label") << QByteArray(R"({"type": "Label", "binding": {"sourceCardId": "tcp1"}})");
        QTest::newRow("not an object") << QByteArray("7");
        QTest::newRow("an array") << QByteArray(R"([{"type": "LineEdit", "properties": {"inputHint": "h"}}])");
        QByteArray deep = R"({"type": "LineEdit", "properties": {"inputHint": "h"}})";
        // Wraps the input hint in one more group per pass, so after the pass with index depth it
        // lies below depth + 1 groups. Rows are taken at 63, 64 and 65 groups, around the point
        // where a depth limit could be off by one between the two queries, and the last row has
        // 70.
        for (int depth = 0; depth < 70; ++depth) {
            deep = R"({"type": "GroupBox", "children": [)" + deep + "]}";
            if (depth == 62 || depth == 63 || depth == 64)
                QTest::newRow(QByteArray("hint below groups " + QByteArray::number(depth + 1)).constData()) << deep;
        }
        QTest::newRow("hint below more groups than a walk descends") << deep;
    }

    void oneWidgetAnswersAsTheTreeOfIt()
    {
        QFETCH(QByteArray, widget);
        QJsonParseError error;
        // The brackets let a row hold a bare value such as 7, because a JSON text is read here as
        // an array and its first element taken. If parsing failed, at(0) would give an undefined
        // value on which both queries might agree, hence the check of the parse error that
        // follows.
        const QJsonValue value = QJsonDocument::fromJson("[" + widget + "]", &error).array().at(0);
        QCOMPARE(error.error, QJsonParseError::NoError);
        using Feature = WidgetTreeFeatures::Feature;
        // Features are compared one by one, since a combined version could hide a difference in a
        // lower one. QCOMPARE leaves the function at the first mismatch, so the features after it
        // are not compared for that row.
        for (Feature feature : {Feature::V15, Feature::V13, Feature::NewCanConfiguration, Feature::StructuredRows,
                                Feature::Routing, Feature::S7})
            QCOMPARE(widgetUses(feature, value), widgetsUse(feature, QJsonArray{value}));
    }

    // An empty error column means the document must be accepted. The other rows hold the full
    // message, so rewording one in the loader means changing it here too.
    void declaredVersionTooLow_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("error");
        // The document has no version key and is treated as 1.0, so the S7 card is refused.
        QTest::newRow("S7 in 1.0") << QByteArray(R"({"widgets": [{"type": "S7ConfigCard", "id": "s7"}]})")
                                   << QStringLiteral("S7 工程需要使用 1.1 格式");
        QTest::newRow("routing in 1.1")
            << QByteArray(R"({"version": "1.1", "widgets": [{"id": "w", "type": "LogBox", "properties": {"autoSave": true}}]})")
            << QStringLiteral("多通道配置需要使用 1.2 格式");
        QTest::newRow("poll parameter in 1.4")
            << QByteArray(R"({"version": "1.4", "widgets": [{"id": "w", "type": "LineEdit", "properties": {"inputType": "decimal"}}]})")
            << QStringLiteral("此工程需要使用 QDSN 1.5 格式");
        QTest::newRow("ZLG timing in 1.2")
            << QByteArray(R"({"version": "1.2", "widgets": [{"id": "w", "type": "CanConfigCard", "properties": {"zlgCustomTiming": "x"}}]})")
            << QStringLiteral("CAN 发送初值或 ZLG 自定义时序需要使用 1.3 格式");
        // Loading is more lenient than the computed version: an options array yields 1.3 in the
        // first test, yet a document declaring 1.2 with it is accepted.
        QTest::newRow("structured rows in 1.2 pass")
            << QByteArray(R"({"version": "1.2", "widgets": [{"id": "w", "type": "ComboBox", "properties": {"options": []}}]})") << QString();
    }
    void declaredVersionTooLow()
    {
        QFETCH(QByteArray, document);
        QFETCH(QString, error);
        QString message;
        // The message starts empty and must stay so on success, which lets one column supply both
        // expectations: the verdict and the text.
        const bool accepted = Project::fromJsonForEditing(QJsonDocument::fromJson(document).object(), nullptr, &message);
        QCOMPARE(accepted, error.isEmpty());
        QCOMPARE(message, error);
    }
};

// The class with Q_OBJECT is defined in this source and not in a header, so the generated moc code
// is included here, after the full class definition it needs.
TMSL_TEST_GUILESS_MAIN(TstFormatVersion)
#include "tst_format_version.moc"
