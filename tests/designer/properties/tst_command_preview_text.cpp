// What a send preview shows: encoded bytes with their input values, CAN frames over several
// sources with every refusal, the rules of sample inputs, and the Modbus switch summary.
#include "designer/properties/command_preview_text.h"

#include "comm/can/can_initial_state.h"
#include "core/can/dbc.h"
#include "tests/support/json_text.h"
#include "tests/support/test_main.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace tmsl;
using namespace tmsl::test;

namespace {

CommandInputSample sample(const QVariant &value, const QString &label, const QJsonObject &rules = {})
{
    CommandInputSample result{value, label, std::nullopt};
    if (!rules.isEmpty())
        result.rules = LineInputRules(rules);
    return result;
}

const QByteArray kMotorDbc = "VERSION \"\"\n\n"
                             "BO_ 291 Motor: 8 ECU\n"
                             " SG_ Speed : 0|16@1+ (1,0) [0|65535] \"rpm\" ECU\n"
                             " SG_ Mode : 16|4@1+ (1,0) [0|15] \"\" ECU\n\n"
                             "BO_ 1024 Wide: 16 ECU\n"
                             " SG_ Big : 0|8@1+ (1,0) [0|255] \"\" ECU\n\n"
                             "BO_ 292 Feedback: 8 ECU\n"
                             " SG_ SpeedBack : 0|16@1+ (1,0) [0|65535] \"rpm\" ECU\n"
                             " SG_ BigBack : 16|8@1+ (1,0) [0|255] \"\" ECU\n";

CanPreviewSource canSource(const QString &card, const QString &channel, bool canFd = false)
{
    CanPreviewSource source;
    source.cardId = card;
    source.channel = channel;
    source.canFd = canFd;
    QString error;
    const std::optional<CanDatabase> database = Dbc::parse(kMotorDbc, &error);
    if (database)
        source.signalSet = CanSignalSet::build(std::make_shared<const CanDatabase>(*database), QString(), &error);
    source.signalProblem = error;
    return source;
}

const QJsonObject kSpeedCommand = objectFromJson(R"({"commandMode": "CAN", "canId": "Motor", "commandTemplate": "Speed={p1}",
                                            "commandInputs": [{"inputId": "speed", "variable": "p1"}]})");

} // namespace

Q_DECLARE_METATYPE(tmsl::CanPreviewSource)

class TestCommandPreviewText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void hexPreviewFillsTheExampleAndPlacesTheInputs_data()
    {
        QTest::addColumn<QByteArray>("properties");
        QTest::addColumn<bool>("showInputs");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("inputsText");

        QTest::newRow("inputs listed after the body")
            << QByteArray(R"({"commandMode": "HEX", "commandTemplate": "AA {p1} 55",
                              "commandInputs": [{"inputId": "n", "variable": "p1", "dataType": "uint16"}]})")
            << true << QStringLiteral("AA 01 02 55\n\n数 = 258") << QString();
        QTest::newRow("inputs left out without asking")
            << QByteArray(R"({"commandMode": "HEX", "commandTemplate": "AA {p1} 55",
                              "commandInputs": [{"inputId": "n", "variable": "p1", "dataType": "uint16"}]})")
            << false << QStringLiteral("AA 01 02 55") << QString();
        QTest::newRow("a conversion puts the inputs first")
            << QByteArray(R"({"commandMode": "HEX", "commandTemplate": "AA {p1} 55",
                              "commandInputs": [{"inputId": "n", "variable": "p1", "dataType": "uint16",
                                                 "valueExpression": "value * 2"}]})")
            << false << QStringLiteral("数 = 258 → 516\n\nAA 02 04 55") << QStringLiteral("数 = 258 → 516");
    }
    void hexPreviewFillsTheExampleAndPlacesTheInputs()
    {
        QFETCH(QByteArray, properties);
        QFETCH(bool, showInputs);
        const CommandInputSamples samples{{QStringLiteral("n"), sample(258, QStringLiteral("数"))}};
        BinaryFrameExample example;
        example.frameText = QStringLiteral("stale");
        const QString text = previewInputCommand(QJsonDocument::fromJson(properties).object(), {}, samples, showInputs,
                                                 &example, {});
        QTEST(text, "text");
        QCOMPARE(example.bytes, QByteArray::fromHex(text.contains(u'→') ? "AA020455" : "AA010255"));
        QCOMPARE(example.frameLength, 4);
        QCOMPARE(example.frameText, QString());
        QCOMPARE(example.layout.segmentLengths, (QList<qint64>{1, 2, 1}));
        QTEST(example.inputsText, "inputsText");
    }

    void theEncoderNoticeComesLast()
    {
        const QJsonObject templates = objectFromJson(R"j({
            "a": {"name": "A", "parser": "hex", "parserConfig": {"header": "A1", "footer": "", "idleTimeout": 10,
                  "matchBytes": "EE", "matchOffset": 1, "fields": [["x", 0, 1, "uint8"]]}}})j");
        const QJsonObject properties = objectFromJson(R"({"commandMode": "HEX", "sendFrameSequence": [
            {"sendFrameTemplateId": "a", "sendFrameFieldBindings": [{"field": "x", "inputId": "in"}]}]})");
        const CommandInputSamples samples{{QStringLiteral("in"), sample(7, QStringLiteral("In"))}};
        const QString notice = QStringLiteral("1. A · 发送内容与接收模板的命令字不同（从字节 1 开始，接收匹配 EE）。");
        QCOMPARE(previewInputCommand(properties, {}, samples, false, nullptr, templates),
                 QStringLiteral("1. A · A1 07\n\n") + notice);
        const QString listed = previewInputCommand(properties, {}, samples, true, nullptr, templates);
        QVERIFY2(listed.startsWith(QStringLiteral("1. A · A1 07\n\n1. A · x = 7")), qPrintable(listed));
        QVERIFY(listed.endsWith(QStringLiteral("\n\n") + notice));
    }

    void resultsWithoutCommandShowOnlyTheirError()
    {
        const CommandInputSamples none;
        QJsonObject unnamed = kSpeedCommand;
        unnamed.insert(QStringLiteral("canId"), QStringLiteral(" "));
        QCOMPARE(previewInputCommand(unnamed, {}, {{QStringLiteral("speed"), sample(1, QString())}}, true, nullptr, {}),
                 QStringLiteral("CAN 模式请填写报文名或 CAN ID"));
        QCOMPARE(previewInputCommand(objectFromJson(R"({"commandMode": "HEX", "commandTemplate": "AA {p1}",
                                              "commandInputs": [{"inputId": "gone", "variable": "p1"}]})"),
                                     {}, none, true, nullptr, {}),
                 QStringLiteral("输入列表第 1 行没有可用的输入值（gone）"));
    }

    void nothingToSendSaysSo()
    {
        QCOMPARE(previewInputCommand(objectFromJson(R"({"commandMode": "文本"})"), {}, {}, true, nullptr, {}),
                 QStringLiteral("未配置发送内容"));
    }

    void sampleRulesClampOrRefuse_data()
    {
        QTest::addColumn<QString>("inputId");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("inputsText");

        QTest::newRow("a clamp notes the adjusted value before the command")
            << QStringLiteral("t") << QStringLiteral("温度") << QVariant(25)
            << QStringLiteral("温度 · 超出输入上限，已调整为 10\n\nSET 10") << QStringLiteral("温度 · 超出输入上限，已调整为 10");
        QTest::newRow("a low value is raised to the minimum")
            << QStringLiteral("t") << QStringLiteral("温度") << QVariant(-3)
            << QStringLiteral("温度 · 低于输入下限，已调整为 0\n\nSET 0") << QStringLiteral("温度 · 低于输入下限，已调整为 0");
        QTest::newRow("an accepted value adds no note")
            << QStringLiteral("t") << QStringLiteral("温度") << QVariant(7) << QStringLiteral("SET 7") << QString();
        QTest::newRow("a refusal is the whole preview")
            << QStringLiteral("t") << QStringLiteral("温度") << QVariant(QStringLiteral("abc"))
            << QStringLiteral("温度 · 请输入整数") << QString();
        QTest::newRow("an unlabelled input is named by its widget id")
            << QStringLiteral("@widget:@point:t") << QString() << QVariant(QStringLiteral("x"))
            << QStringLiteral("@point:t · 请输入整数") << QString();
    }
    void sampleRulesClampOrRefuse()
    {
        QFETCH(QString, inputId);
        QFETCH(QString, label);
        QFETCH(QVariant, value);
        QJsonObject properties = objectFromJson(R"({"commandTemplate": "SET {p1}", "commandNewline": "无"})");
        properties.insert(QStringLiteral("commandInputs"),
                          QJsonArray{QJsonObject{{QStringLiteral("inputId"), inputId}, {QStringLiteral("variable"), QStringLiteral("p1")}}});
        const QJsonObject rules = objectFromJson(R"({"inputType": "integer", "inputMin": 0, "inputMax": 10, "outOfRange": "clamp"})");
        QJsonObject rejecting = rules;
        rejecting.remove(QStringLiteral("outOfRange"));
        const CommandInputSamples samples{{inputId, sample(value, label, rules)}};
        BinaryFrameExample example;
        QTEST(previewInputCommand(properties, {}, samples, false, &example, {}), "text");
        QTEST(example.inputsText, "inputsText");
    }

    void refusalWithoutClampNamesTheLimit()
    {
        const QJsonObject properties = objectFromJson(R"({"commandTemplate": "SET {p1}", "commandNewline": "无",
                                                "commandInputs": [{"inputId": "t", "variable": "p1"}]})");
        const CommandInputSamples samples{
            {QStringLiteral("t"), sample(25, QStringLiteral("温度"), objectFromJson(R"({"inputType": "integer", "inputMax": 10})"))}};
        QCOMPARE(previewInputCommand(properties, {}, samples, true, nullptr, {}), QStringLiteral("温度 · 输入值不能大于 10"));
    }

    void canSignalLinesCoverEverySource_data()
    {
        QTest::addColumn<QList<CanPreviewSource>>("sources");
        QTest::addColumn<QString>("text");

        const CanPreviewSource first = canSource(QStringLiteral("can1"), QStringLiteral("CAN0"));
        const CanPreviewSource second = canSource(QStringLiteral("can2"), QString());
        QTest::newRow("two sources share the content line")
            << QList<CanPreviewSource>{first, second}
            << QStringLiteral("CAN 报文 Motor\ncan1 · CAN0 · 0x123 · CAN · 标准帧\n信号赋值 Speed=1200\n本次写入 16/64 位\n"
                              "can2 · 0x123 · CAN · 标准帧\n本次写入 16/64 位");
        CanPreviewSource broken;
        broken.cardId = QStringLiteral("can3");
        broken.signalProblem = QStringLiteral("DBC 文件不存在");
        QTest::newRow("a source without signals stops with its problem alone")
            << QList<CanPreviewSource>{first, broken} << QStringLiteral("can3 · DBC 文件不存在");
        CanPreviewSource mapped = first;
        mapped.initialState = QStringLiteral("Motor.Speed=Feedback.SpeedBack");
        QTest::newRow("a mapped target needs feedback first")
            << QList<CanPreviewSource>{mapped}
            << QStringLiteral("CAN 报文 Motor\ncan1 · CAN0 · 0x123 · CAN · 标准帧\n信号赋值 Speed=1200\n本次写入 16/64 位\n"
                              "首次发送需要有效反馈");
        CanPreviewSource unmapped = first;
        unmapped.initialState = QStringLiteral("Wide.Big=Feedback.BigBack");
        QTest::newRow("a mapping of another message adds nothing")
            << QList<CanPreviewSource>{unmapped}
            << QStringLiteral("CAN 报文 Motor\ncan1 · CAN0 · 0x123 · CAN · 标准帧\n信号赋值 Speed=1200\n本次写入 16/64 位");
        CanPreviewSource malformed = first;
        malformed.initialState = QStringLiteral("Motor.Nothing=Feedback.SpeedBack");
        QString mappingError;
        CanInitialState::build(*malformed.signalSet, malformed.initialState, &mappingError);
        QTest::newRow("a malformed mapping is the whole text") << QList<CanPreviewSource>{first, malformed} << mappingError;
    }
    void canSignalLinesCoverEverySource()
    {
        QFETCH(QList<CanPreviewSource>, sources);
        QVERIFY(sources.first().signalSet);
        const CommandInputSamples samples{{QStringLiteral("speed"), sample(1200, QStringLiteral("速度"))}};
        BinaryFrameExample example;
        QTEST(previewInputCommand(kSpeedCommand, sources, samples, false, &example, {}), "text");
        // Signal payloads give no example bytes.
        QCOMPARE(example.bytes, QByteArray());
        QCOMPARE(example.frameLength, 0);
    }

    void canFdMessageOnAClassicSourceIsRefused()
    {
        QJsonObject properties = kSpeedCommand;
        properties.insert(QStringLiteral("canId"), QStringLiteral("Wide"));
        properties.insert(QStringLiteral("commandTemplate"), QStringLiteral("Big={p1}"));
        const CommandInputSamples samples{{QStringLiteral("speed"), sample(3, QString())}};
        QCOMPARE(previewInputCommand(properties, {canSource(QStringLiteral("can1"), QStringLiteral("CAN0"))}, samples,
                                     false, nullptr, {}),
                 QStringLiteral("can1 · CAN0 · 报文 Wide 是 CAN FD 报文，请在 CAN 卡片上勾选 CAN FD 后重新连接"));
        const QString accepted = previewInputCommand(
            properties, {canSource(QStringLiteral("can1"), QStringLiteral("CAN0"), true)}, samples, false, nullptr, {});
        QVERIFY2(accepted.contains(QStringLiteral("0x400 · CAN FD · 标准帧")), qPrintable(accepted));
    }

    void rawCanDataFillsTheExampleWithoutAnyCard()
    {
        const QJsonObject properties = objectFromJson(R"({"commandMode": "CAN", "canId": "7FF", "commandTemplate": "11 {p1}",
                                                "commandInputs": [{"inputId": "v", "variable": "p1", "dataType": "uint8"}]})");
        const CommandInputSamples samples{{QStringLiteral("v"), sample(34, QStringLiteral("值"))}};
        BinaryFrameExample example;
        const QString text = previewInputCommand(properties, {}, samples, false, &example, {});
        QCOMPARE(text, QStringLiteral("CAN 报文 7FF\n0x7FF · CAN · 标准帧\n数据 11 22"));
        QCOMPARE(example.bytes, QByteArray::fromHex("1122"));
        QCOMPARE(example.frameLength, 2);
        QCOMPARE(example.frameText, QStringLiteral("0x7FF · CAN · 标准帧"));
    }

    void modbusSwitchSummaryNamesFunctionAndBothWrites_data()
    {
        QTest::addColumn<QByteArray>("properties");
        QTest::addColumn<QString>("summary");
        QTest::newRow("coil") << QByteArray(R"({"commandMode": "Modbus", "mbAddress": 3})")
                              << QStringLiteral("05 写单线圈\n开 0xFF00 · 关 0x0000");
        QTest::newRow("register bit")
            << QByteArray(R"({"commandMode": "Modbus", "mbAddress": 3, "mbArea": "保持寄存器位", "mbBit": 3})")
            << QStringLiteral("06 写单寄存器\n开 位 3 = 1 · 关 位 3 = 0");
        QTest::newRow("register") << QByteArray(R"({"commandMode": "Modbus", "mbAddress": 3, "mbArea": "保持寄存器"})")
                                  << QStringLiteral("06 写单寄存器\n开 1 · 关 0");
    }
    void modbusSwitchSummaryNamesFunctionAndBothWrites()
    {
        QFETCH(QByteArray, properties);
        QTEST(modbusSwitchWriteSummary(QJsonDocument::fromJson(properties).object()), "summary");
    }

    void modbusSwitchSummaryOfABadWriteIsItsError()
    {
        const QJsonObject properties = objectFromJson(R"({"commandMode": "Modbus", "mbAddress": 70000})");
        const CommandResult on = CommandEncoder::modbusSwitchFromProperties(properties, true);
        QVERIFY(!on.command);
        QVERIFY(!on.error.isEmpty());
        QCOMPARE(modbusSwitchWriteSummary(properties), on.error);
    }
};

TMSL_TEST_MAIN(TestCommandPreviewText)
#include "tst_command_preview_text.moc"
