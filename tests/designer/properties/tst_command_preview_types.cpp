// Where a previewed send goes (cards, endpoints, Modbus roles, broadcasts and their refusals), the
// CAN preview source, and the small vocabulary of command input sources: labels, new text inputs,
// the value of an untouched combo box and the checked reading of stored numbers.
#include "designer/properties/can_preview_source.h"
#include "designer/properties/command_input_sources.h"
#include "designer/properties/command_preview_types.h"
#include "designer/properties/json_number.h"

#include "core/catalog/widget_meta.h"
#include "core/document/project.h"
#include "tests/designer/properties/route_cards_fixture.h"
#include "tests/support/test_main.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace tmsl;
using namespace tmsl::test;

namespace {

const QString kNoCard = QStringLiteral("尚未配置发送连接");
const QString kBroadcastRefused = QStringLiteral("等待设备回复不支持广播发送，请选择具体连接");

QJsonObject comboProperties(const QJsonValue &currentIndex)
{
    QJsonObject properties{{QStringLiteral("options"),
                            QJsonArray{QJsonObject{{QStringLiteral("label"), QStringLiteral("关")}, {QStringLiteral("value"), QString()}},
                                       QJsonObject{{QStringLiteral("label"), QStringLiteral("开")}, {QStringLiteral("value"), QStringLiteral("ON")}}}}};
    if (!currentIndex.isUndefined())
        properties.insert(QStringLiteral("currentIndex"), currentIndex);
    return properties;
}

} // namespace

class TestCommandPreviewTypes : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void previewTargetsDescribeTheDestination_data()
    {
        QTest::addColumn<QJsonArray>("widgets");
        QTest::addColumn<QByteArray>("properties");
        QTest::addColumn<QString>("connection");
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<bool>("blocked");

        const QJsonArray targets{tcpWithTargets(QStringLiteral("tcp1"), {QStringLiteral("192.168.1.20:502")})};
        QTest::newRow("a TCP card with its endpoint")
            << targets
            << QByteArray(R"({"commandMode": "文本", "commandTargetId": "tcp1", "commandEndpoint": "192.168.1.20:502"})")
            << QStringLiteral("tcp1") << QStringLiteral("192.168.1.20:502")
            << QStringLiteral("目标连接 tcp1 · 192.168.1.20:502") << QString() << false;
        QTest::newRow("the single target completes the endpoint")
            << targets << QByteArray(R"({"commandMode": "文本", "commandTargetId": "tcp1"})") << QStringLiteral("tcp1")
            << QStringLiteral("192.168.1.20:502") << QStringLiteral("目标连接 tcp1 · 192.168.1.20:502") << QString() << false;
        QTest::newRow("Modbus names the card's role")
            << QJsonArray{cardNode(QStringLiteral("mb1"), QStringLiteral("TcpConfigCard"),
                                   objectFromJson(R"({"defaultParser": "modbus_tcp", "tcpTargets": [{"host": "10.0.0.5", "port": 502}]})"))}
            << QByteArray(R"({"commandMode": "Modbus", "commandTargetId": "mb1", "commandEndpoint": "10.0.0.5:502"})")
            << QStringLiteral("mb1") << QStringLiteral("10.0.0.5:502")
            << QStringLiteral("目标连接 mb1 · Modbus TCP · 10.0.0.5:502") << QString() << false;
        QTest::newRow("a broadcast that waits for a reply is refused")
            << QJsonArray{tcpServer(QStringLiteral("a")), tcpServer(QStringLiteral("b"))}
            << QByteArray(R"({"commandMode": "文本", "commandTargetId": "@all", "waitForReply": true})")
            << QStringLiteral("@all") << QString() << QString() << kBroadcastRefused << true;
        QTest::newRow("a broadcast names every card")
            << QJsonArray{tcpServer(QStringLiteral("a")), cardNode(QStringLiteral("com1"), QStringLiteral("SerialConfigCard")),
                          canCard(QStringLiteral("can1"))}
            << QByteArray(R"({"commandMode": "HEX", "commandTargetId": "@all"})") << QStringLiteral("@all") << QString()
            << QStringLiteral("广播到 a, com1") << QString() << false;
        QTest::newRow("a Modbus broadcast falls back to byte cards in tree order")
            << QJsonArray{withChildren(cardNode(QStringLiteral("g"), QStringLiteral("GroupBox")),
                                       QJsonArray{cardNode(QStringLiteral("com1"), QStringLiteral("SerialConfigCard"))}),
                          tcpServer(QStringLiteral("srv"))}
            << QByteArray(R"({"commandMode": "Modbus", "commandTargetId": "@all"})") << QStringLiteral("@all") << QString()
            << QStringLiteral("广播到 com1 · 连接时选择 Modbus 解析, srv · 连接时选择 Modbus 解析") << QString() << false;
        QTest::newRow("a card inside a container is found")
            << QJsonArray{withChildren(cardNode(QStringLiteral("g"), QStringLiteral("GroupBox")),
                                       QJsonArray{tcpServer(QStringLiteral("inner"))})}
            << QByteArray(R"({"commandMode": "文本", "commandTargetId": "inner"})") << QStringLiteral("inner") << QString()
            << QStringLiteral("目标连接 inner") << QString() << false;
        QTest::newRow("a resolved id that is not on the canvas")
            << QJsonArray() << QByteArray(R"({"commandMode": "文本", "commandTargetId": "ghost"})")
            << QStringLiteral("ghost") << QString() << QString() << kNoCard << false;
        QTest::newRow("no card at all") << QJsonArray() << QByteArray(R"({"commandMode": "文本"})") << QString()
                                        << QString() << QString() << kNoCard << false;
        QTest::newRow("an unresolvable route blocks the preview")
            << QJsonArray{tcpServer(QStringLiteral("a")), tcpServer(QStringLiteral("b"))}
            << QByteArray(R"({"commandMode": "文本"})") << QString() << QString() << QString()
            << QStringLiteral("有多个匹配的发送连接，请选择目标连接或明确启用广播") << true;
    }
    void previewTargetsDescribeTheDestination()
    {
        QFETCH(QJsonArray, widgets);
        QFETCH(QByteArray, properties);
        const Project project = projectOf(widgets);
        const CommandTargetPreview preview
            = previewCommandTarget(objectFromJson(properties), QStringLiteral("PushButton"), project);
        QTEST(preview.connection, "connection");
        QTEST(preview.endpoint, "endpoint");
        QTEST(preview.text, "text");
        QTEST(preview.problem, "problem");
        QTEST(preview.blocked, "blocked");
    }

    void defaultValuesOfThePreviewTypes()
    {
        const CommandInputSample sample;
        QVERIFY(sample.value.isNull());
        QVERIFY(sample.label.isEmpty());
        QVERIFY(!sample.rules);

        BinaryFrameExample example;
        example.bytes = QByteArray("\x01\x02", 2);
        example.frameLength = 2;
        example.frameText = QStringLiteral("old");
        example.layout.fieldSpans.append({QStringLiteral("f"), 0, 1});
        example.reset();
        QVERIFY(example.bytes.isEmpty());
        QCOMPARE(example.frameLength, 0);
        QVERIFY(example.frameText.isEmpty());
        QVERIFY(example.inputsText.isEmpty());
        QVERIFY(example.layout.fieldSpans.isEmpty());
        QVERIFY(example.layout.segmentLengths.isEmpty());

        const CommandTargetPreview preview;
        QVERIFY(preview.connection.isEmpty() && preview.text.isEmpty() && preview.problem.isEmpty());
        QVERIFY(!preview.blocked);
    }

    void canPreviewSourcesNameCardAndChannel()
    {
        CanPreviewSource source;
        QVERIFY(source.cardId.isEmpty());
        QVERIFY(!source.signalSet);
        QVERIFY(!source.isoTpRules);
        QVERIFY(!source.canFd);
        QVERIFY(source.displayName().isEmpty());
        // Unknown is not refused; only a known classic channel is.
        QVERIFY(!source.refusesCanFd());

        source.cardId = QStringLiteral("can1");
        QCOMPARE(source.displayName(), QStringLiteral("can1"));
        source.channel = QStringLiteral("CAN0");
        QCOMPARE(source.displayName(), QStringLiteral("can1 · CAN0"));
        source.canFd = true;
        QVERIFY(!source.refusesCanFd());
        source.canFd = false;
        QVERIFY(source.refusesCanFd());

        for (const char *word : {"J1939", "GB/T 27930"}) {
            source.transport = QString::fromUtf8(word);
            QVERIFY(source.j1939Transport());
        }
        source.transport = QStringLiteral("ISO-TP");
        QVERIFY(!source.j1939Transport());
    }

    void sourceLabelsTellPointsFromWidgets_data()
    {
        QTest::addColumn<QString>("inputId");
        QTest::addColumn<QString>("sampleLabel");
        QTest::addColumn<QString>("label");
        QTest::newRow("point") << QStringLiteral("@point:temp") << QStringLiteral("whatever")
                               << QStringLiteral("temp · 工程数据");
        QTest::newRow("legacy point") << QStringLiteral("@data:temp") << QString() << QStringLiteral("temp · 工程数据");
        QTest::newRow("widget with its own label") << QStringLiteral("lineEdit1") << QStringLiteral("速度")
                                                   << QStringLiteral("速度 · lineEdit1");
        QTest::newRow("widget without a label") << QStringLiteral("lineEdit1") << QString() << QStringLiteral("lineEdit1");
        QTest::newRow("label equal to the id") << QStringLiteral("lineEdit1") << QStringLiteral("lineEdit1")
                                               << QStringLiteral("lineEdit1");
        QTest::newRow("a widget whose id looks like a point")
            << QStringLiteral("@widget:@point:x") << QStringLiteral("输入") << QStringLiteral("输入 · @point:x");
        QTest::newRow("the same without a label") << QStringLiteral("@widget:@point:x") << QString()
                                                  << QStringLiteral("@point:x");
    }
    void sourceLabelsTellPointsFromWidgets()
    {
        QFETCH(QString, inputId);
        QFETCH(QString, sampleLabel);
        CommandInputSample sample;
        sample.value = 3;
        sample.label = sampleLabel;
        QTEST(label(inputId, sample), "label");
    }

    void aTextInputIsAnInputOnlyLineEdit()
    {
        const PendingCommandInput input = textInput(QStringLiteral("参数 1"));
        QCOMPARE(input.type, QStringLiteral("LineEdit"));
        QCOMPARE(input.title, QStringLiteral("参数 1"));
        QCOMPARE(input.properties, (QJsonObject{{QStringLiteral("title"), QStringLiteral("参数 1")},
                                                {QStringLiteral("inputOnly"), true}}));
    }

    void anUntouchedComboBoxSendsItsStoredChoice_data()
    {
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<QJsonObject>("enumTables");
        QTest::addColumn<QVariant>("value");

        const QVariant first = QStringLiteral("关");
        const QVariant second = QStringLiteral("ON");
        const QJsonObject none;
        QTest::newRow("index 1") << comboProperties(1) << none << second;
        QTest::newRow("index 1.9 truncated") << comboProperties(1.9) << none << second;
        QTest::newRow("text 0 sends the label of an empty value") << comboProperties(QStringLiteral("0")) << none << first;
        QTest::newRow("text 1") << comboProperties(QStringLiteral(" 1 ")) << none << second;
        QTest::newRow("index 7 out of range") << comboProperties(7) << none << first;
        QTest::newRow("index -1") << comboProperties(-1) << none << first;
        QTest::newRow("text that is no number") << comboProperties(QStringLiteral("x")) << none << first;
        QTest::newRow("no index") << comboProperties(QJsonValue(QJsonValue::Undefined)) << none << first;
        QTest::newRow("null index") << comboProperties(QJsonValue()) << none << first;
        QTest::newRow("NaN") << comboProperties(std::nan("")) << none << first;
        QTest::newRow("infinity") << comboProperties(std::numeric_limits<double>::infinity()) << none << first;
        QTest::newRow("1e300") << comboProperties(1e300) << none << first;
        QTest::newRow("beyond int") << comboProperties(4294967297.0) << none << first;
        QTest::newRow("empty options") << QJsonObject{{QStringLiteral("options"), QJsonArray()}} << none << QVariant();
        QTest::newRow("options that are no list")
            << QJsonObject{{QStringLiteral("options"), QStringLiteral("a,b")}} << none << QVariant();
        QTest::newRow("options from a project enumeration")
            << QJsonObject{{QStringLiteral("enumTable"), QStringLiteral("mode")}, {QStringLiteral("currentIndex"), 1}}
            << objectFromJson(R"({"mode": "0=停止\n1=运行"})") << QVariant(QStringLiteral("1"));
        QTest::newRow("a missing enumeration")
            << QJsonObject{{QStringLiteral("enumTable"), QStringLiteral("gone")}} << objectFromJson(R"({"mode": "0=停止"})")
            << QVariant();
    }
    void anUntouchedComboBoxSendsItsStoredChoice()
    {
        QFETCH(QJsonObject, properties);
        QFETCH(QJsonObject, enumTables);
        QFETCH(QVariant, value);
        const QVariant result = defaultDropdownValue(properties, enumTables);
        QCOMPARE(result.isValid(), value.isValid());
        if (value.isValid())
            QCOMPARE(result.toString(), value.toString());
    }

    void withoutOptionsTheCatalogueDefaultApplies()
    {
        const WidgetMeta *meta = WidgetRegistry::instance().find(u"ComboBox");
        QVERIFY(meta);
        const PropDef *options = meta->prop(u"options");
        QVERIFY(options);
        const QList<CommandEncoder::SelectionOption> defaults
            = CommandEncoder::selectionOptions(options->defaultValue.toArray());
        QVERIFY(!defaults.isEmpty());
        const QString expected = defaults.first().value.isEmpty() ? defaults.first().label : defaults.first().value;
        QCOMPARE(defaultDropdownValue(QJsonObject(), QJsonObject()).toString(), expected);
    }

    void storedNumbersBecomeIntsOnlyWhenTheyFit_data()
    {
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("usable");
        QTest::newRow("whole") << QJsonValue(42) << 42 << true;
        QTest::newRow("fraction truncated") << QJsonValue(-2.7) << -2 << true;
        QTest::newRow("text") << QJsonValue(QStringLiteral("-15")) << -15 << true;
        QTest::newRow("boolean") << QJsonValue(true) << 1 << true;
        QTest::newRow("int max") << QJsonValue(2147483647.0) << 2147483647 << true;
        QTest::newRow("int min") << QJsonValue(-2147483648.0) << int(-2147483647 - 1) << true;
        QTest::newRow("past int max") << QJsonValue(2147483648.0) << -9 << false;
        QTest::newRow("1e300") << QJsonValue(1e300) << -9 << false;
        QTest::newRow("NaN") << QJsonValue(std::nan("")) << -9 << false;
        QTest::newRow("minus infinity") << QJsonValue(-std::numeric_limits<double>::infinity()) << -9 << false;
        QTest::newRow("null") << QJsonValue() << -9 << false;
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << -9 << false;
        QTest::newRow("array") << QJsonValue(QJsonArray{1}) << -9 << false;
        QTest::newRow("text with a fraction") << QJsonValue(QStringLiteral("1.5")) << -9 << false;
    }
    void storedNumbersBecomeIntsOnlyWhenTheyFit()
    {
        QFETCH(QJsonValue, stored);
        QFETCH(int, expected);
        QFETCH(bool, usable);
        QJsonObject properties;
        if (!stored.isUndefined())
            properties.insert(QStringLiteral("n"), stored);
        const std::optional<int> checked = checkedIntProperty(properties, QStringLiteral("n"));
        QCOMPARE(checked.has_value(), usable);
        QCOMPARE(intPropertyOr(properties, QStringLiteral("n"), -9), expected);
        if (usable)
            QCOMPARE(*checked, expected);
    }
};

TMSL_TEST_MAIN(TestCommandPreviewTypes)
#include "tst_command_preview_types.moc"
