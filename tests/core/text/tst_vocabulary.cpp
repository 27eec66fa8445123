#include "core/protocol/data_route.h"
#include "core/text/vocabulary.h"
#include "tests/support/test_main.h"

#include <QTest>

using namespace tmsl;

class TstVocabulary : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void wordsAreExact_data()
    {
        QTest::addColumn<QString>("constant");
        QTest::addColumn<QString>("word");
        const auto row = [](const char *name, Word constant, const char16_t *word) {
            QTest::newRow(name) << QString(constant) << QString::fromUtf16(word);
        };
        row("ParseMode::None", ParseMode::None, u"未绑定");
        row("ParseMode::DataPoint", ParseMode::DataPoint, u"工程数据点");
        row("ParseMode::KeyValue", ParseMode::KeyValue, u"键值匹配");
        row("ParseMode::JsonPath", ParseMode::JsonPath, u"JSON路径");
        row("ParseMode::HexBytes", ParseMode::HexBytes, u"HEX字节提取");
        row("ParseMode::CanSignal has no blank", ParseMode::CanSignal, u"CAN信号");
        row("ParseMode::CanField has one blank", ParseMode::CanField, u"CAN 信号名称");
        row("ButtonTrigger::Click", ButtonTrigger::Click, u"单击发送");
        row("ButtonTrigger::Press", ButtonTrigger::Press, u"按下即发");
        row("ButtonTrigger::Momentary", ButtonTrigger::Momentary, u"按住点动");
        row("CommandEncoder::SendInterval", CommandEncoder::SendInterval, u"sendIntervalMs");
        row("CommandEncoder::SendValueExpression", CommandEncoder::SendValueExpression, u"sendValueExpression");
        row("CommandEncoder::ValueExpression", CommandEncoder::ValueExpression, u"valueExpression");
        row("TimingSource::Channels", TimingSource::Channels, u"逐路绑定");
        row("TimingSource::StateWord", TimingSource::StateWord, u"状态字");
        row("CanByteOrder::MotorolaLsb", CanByteOrder::MotorolaLsb, u"Motorola LSB");
        row("ModbusArea::HoldingRegisterBit", ModbusArea::HoldingRegisterBit, u"保持寄存器位");
        row("ModbusPoll::PeriodParameter", ModbusPoll::PeriodParameter, u"mbPollPeriodParameter");
        row("CanTransportMode::Off", CanTransportMode::Off, u"关闭");
        row("CanTransportMode::Gb27930", CanTransportMode::Gb27930, u"GB/T 27930");
        row("CanTransportMode::IsoTp", CanTransportMode::IsoTp, u"ISO-TP");
        row("LinkParser::Inherit", LinkParser::Inherit, u"项目设置");
        row("FrameTemplates::SendRequired", FrameTemplates::SendRequired, u"sendRequiredFields");
        row("ModbusWritePoint", ModbusWritePoint, u"mbWritePoint");
        row("S7WritePoint", S7WritePoint, u"s7WritePoint");
        row("AutomationTrigger::ConditionFalling", AutomationTrigger::ConditionFalling, u"conditionFalling");
        row("AutomationActionKind::TriggerButton", AutomationActionKind::TriggerButton, u"triggerButton");
        row("IsoTpPadding::None", IsoTpPadding::None, u"不填充");
        row("IsoTpRole::Tester", IsoTpRole::Tester, u"诊断仪 (Tester)");
        row("IsoTpRole::Ecu", IsoTpRole::Ecu, u"模拟节点 (ECU)");
        row("CanAdapter::Virtual", CanAdapter::Virtual, u"虚拟 CAN");
        row("ManualCommand::Text", ManualCommand::Text, u"文本");
        row("kLanguageChinese", kLanguageChinese, u"zh_CN");
        row("DataRoute::Broadcast", DataRoute::Broadcast, u"@all");
        row("RequiresNewSender", ProjectSendKeys::RequiresNewSender, u"requiresSendConfiguration");
    }
    void wordsAreExact()
    {
        QFETCH(QString, constant);
        QFETCH(QString, word);
        QCOMPARE(constant.size(), word.size());
        for (qsizetype i = 0; i < word.size(); ++i)
            QCOMPARE(constant.at(i).unicode(), word.at(i).unicode());
    }

    void nearWordsDoNotMatch()
    {
        QVERIFY(QStringLiteral("CAN 信号") != ParseMode::CanSignal);
        QVERIFY(QStringLiteral("CAN信号名称") != ParseMode::CanField);
        QVERIFY(QStringLiteral("iso-tp") != CanTransportMode::IsoTp);
        QVERIFY(QStringLiteral("gb/t 27930") != CanTransportMode::Gb27930);
    }

    void defaultIsoTpPairsHasThreeLines()
    {
        const QString pairs = IsoTp::DefaultPairs;
        QCOMPARE(pairs.split(QLatin1Char('\n')),
                 (QStringList{QStringLiteral("7E0:7E8"), QStringLiteral("7DF:7E8-7EF"), QStringLiteral("18DA")}));
        QVERIFY(!pairs.endsWith(QLatin1Char('\n')));
    }

    void wordsShareTheirLiteral()
    {
        // A word turned into text points at the static literal instead of a copy.
        const QString text = ParseMode::KeyValue;
        QCOMPARE(static_cast<const void *>(text.constData()), static_cast<const void *>(ParseMode::KeyValue.data()));
    }
};

TMSL_TEST_APPLESS_MAIN(TstVocabulary)
#include "tst_vocabulary.moc"
