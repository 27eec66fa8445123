// What the manual send card makes of typed text: text lines with their line ending, framed HEX,
// CAN frames with templates and padding, and the refusals, as the runtime receives them.
#include "core/encoder/manual_command.h"

#include "tests/core/encoder/hex_template_fixture.h"
#include "tests/support/test_main.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// One template "t" with the default AA 55 header and 55 AA footer; command bytes 10 2F at 2.
const QJsonObject &templates()
{
    static const QJsonObject library{{"t", hexTemplate("T", QJsonObject{{"matchBytes", "10 2f"}, {"matchOffset", 2}})}};
    return library;
}

QString hexOf(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

} // namespace

class TstManualCommand : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void textAndHexGoThroughTheCommandEncoder_data()
    {
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");

        const auto text = [](const QJsonValue &newline) {
            QJsonObject properties{{"commandMode", "文本"}};
            if (!newline.isUndefined())
                properties.insert("commandNewline", newline);
            return properties;
        };
        QTest::newRow("no line ending") << text("无") << "  hello " << QByteArray("hello") << "";
        QTest::newRow("line feed") << text("\\n") << "hello" << QByteArray("hello\n") << "";
        QTest::newRow("carriage return") << text("\\r") << "hello" << QByteArray("hello\r") << "";
        QTest::newRow("CR LF") << text("\\r\\n") << "hello" << QByteArray("hello\r\n") << "";
        QTest::newRow("missing line ending") << text(QJsonValue::Undefined) << "hello" << QByteArray("hello\r\n") << "";
        QTest::newRow("bogus line ending") << text("x") << "hello" << QByteArray("hello\r\n") << "";
        QTest::newRow("missing mode is text") << QJsonObject{{"commandNewline", "无"}} << "温度" << QByteArray("温度") << "";
        QTest::newRow("HEX framed") << QJsonObject{{"commandMode", "HEX"}, {"frameHeader", "AA"}, {"frameTail", "55"}}
                                    << "01 02" << QByteArray::fromHex("AA010255") << "";
        QTest::newRow("HEX with a template")
            << QJsonObject{{"commandMode", "HEX"}, {"sendFrameTemplateId", "t"}} << "10 2F 00"
            << QByteArray::fromHex("AA55102F0055AA") << "";
        QTest::newRow("HEX not hex") << QJsonObject{{"commandMode", "HEX"}} << "0G" << QByteArray()
                                     << "HEX 格式错误，请检查内容、帧头和帧尾";
        for (const char *mode : {"文本", "HEX", "CAN", "JSON"})
            QTest::newRow(qPrintable(QStringLiteral("blank input in %1").arg(mode)))
                << QJsonObject{{"commandMode", mode}} << " \t " << QByteArray() << "请输入数据";
        for (const char *mode : {"JSON", "Modbus", "S7", ""})
            QTest::newRow(qPrintable(QStringLiteral("unknown mode '%1'").arg(mode)))
                << QJsonObject{{"commandMode", mode}} << "x" << QByteArray() << QStringLiteral("未知发送模式：%1").arg(mode);
    }
    void textAndHexGoThroughTheCommandEncoder()
    {
        QFETCH(QJsonObject, properties);
        QFETCH(QString, input);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);

        properties.insert("commandTargetId", "tcp1");
        const CommandResult result = ManualCommand::encode(properties, input, templates(), true);
        QCOMPARE(result.error, error);
        QCOMPARE(result.command.has_value(), error.isEmpty());
        if (!result.command)
            return;
        QCOMPARE(result.command->kind, EncodedCommand::Bytes);
        QCOMPARE(hexOf(result.command->payload), hexOf(bytes));
        QCOMPARE(result.command->target, (DataRoute{"tcp1", ""}));
    }

    void canTextBecomesOneReadyFrame_data()
    {
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("exactPayload");
        QTest::addColumn<QString>("payload");
        QTest::addColumn<bool>("fd");
        QTest::addColumn<bool>("remote");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("error");

        const QJsonObject can{{"commandMode", "CAN"}, {"commandTargetId", "can"}};
        QJsonObject channel = can;
        channel.insert("commandEndpoint", "CAN3");
        QJsonObject network = can;
        network.insert("commandEndpoint", "10.0.0.2:502");
        QJsonObject templated = can;
        templated.insert("sendFrameTemplateId", "t");
        const QString nine = "123##1" + QString("010203040506070809");
        const QString notice = QStringLiteral("发送内容与接收模板的命令字不同（从字节 2 开始，接收匹配 10 2F）。");

        QTest::newRow("classic") << can << "123#DEADBEEF" << true << "DE AD BE EF" << false << false << "" << "";
        QTest::newRow("sub-channel endpoint") << channel << "123#01" << true << "01" << false << false << "" << "";
        QTest::newRow("network endpoint refused before parsing")
            << network << "not a frame" << true << "" << false << false << "" << "当前模式不支持子通道";
        QTest::newRow("FD padded") << can << nine << false << "01 02 03 04 05 06 07 08 09 00 00 00" << true << false << ""
                                   << "";
        QTest::newRow("FD exact") << can << nine << true << "01 02 03 04 05 06 07 08 09" << true << false << "" << "";
        QTest::newRow("template frame") << templated << "123#102F00" << true << "AA 55 10 2F 00 55 AA" << false << false
                                        << "" << "";
        QTest::newRow("template notice") << templated << "123#112F00" << true << "AA 55 11 2F 00 55 AA" << false << false
                                         << notice << "";
        QTest::newRow("remote frame skips the template") << templated << "123#R" << true << "" << false << true << "" << "";
        QTest::newRow("template frame over 4096 bytes")
            << templated << "123#" + QString(4095 * 2, QLatin1Char('1')) << true << "" << false << false << ""
            << "发送数据超出 CAN 帧的载荷上限";
    }
    void canTextBecomesOneReadyFrame()
    {
        QFETCH(QJsonObject, properties);
        QFETCH(QString, input);
        QFETCH(bool, exactPayload);
        QFETCH(QString, payload);
        QFETCH(bool, fd);
        QFETCH(bool, remote);
        QFETCH(QString, notice);
        QFETCH(QString, error);

        const CommandResult result = ManualCommand::encode(properties, input, templates(), exactPayload);
        QCOMPARE(result.error, error);
        QCOMPARE(result.command.has_value(), error.isEmpty());
        if (!result.command)
            return;
        const EncodedCommand &command = *result.command;
        QCOMPARE(command.kind, EncodedCommand::RawCanFrame);
        QCOMPARE(command.canFrame.id, 0x123u);
        QCOMPARE(hexOf(command.canFrame.data), payload);
        QCOMPARE(command.canFrame.fd, fd);
        QCOMPARE(command.canFrame.remote, remote);
        QCOMPARE(command.sendNotice, notice);
        QCOMPARE(command.target, (DataRoute{"can", properties.value("commandEndpoint").toString()}));
        QVERIFY(command.payload.isEmpty());
    }

    void aCanParseFailurePassesUnchanged()
    {
        const CommandResult result = ManualCommand::encode(QJsonObject{{"commandMode", "CAN"}}, "xyz", {}, true);
        QVERIFY(!result.command);
        QVERIFY(!result.error.isEmpty());
        QString parserError;
        QVERIFY(!Can::parseSendText(u"xyz", &parserError, false, true));
        QCOMPARE(result.error, parserError);
    }

    void hasFramingLooksAtTheFrameHeaderAndTail_data()
    {
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<bool>("framed");

        QTest::newRow("nothing") << QJsonObject() << false;
        QTest::newRow("empty frame, blank header, no tail")
            << QJsonObject{{"txFrame", QJsonObject()}, {"frameHeader", "  "}} << false;
        QTest::newRow("frame not an object") << QJsonObject{{"txFrame", "AA"}} << false;
        QTest::newRow("frame") << QJsonObject{{"txFrame", QJsonObject{{"header", "AA"}}}} << true;
        QTest::newRow("header") << QJsonObject{{"frameHeader", "AA"}} << true;
        QTest::newRow("tail") << QJsonObject{{"txFrame", QJsonObject()}, {"frameTail", " 55 "}} << true;
    }
    void hasFramingLooksAtTheFrameHeaderAndTail()
    {
        QFETCH(QJsonObject, properties);
        QTEST(ManualCommand::hasFraming(properties), "framed");
    }
};

TMSL_TEST_GUILESS_MAIN(TstManualCommand)
#include "tst_manual_command.moc"
