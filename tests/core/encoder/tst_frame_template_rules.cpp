#include "core/encoder/frame_template_rules.h"
#include "tests/core/encoder/hex_template_fixture.h"
#include "tests/support/test_main.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace tmsl;
using namespace tmsl::test;

namespace {

HexFrameConfig parsedHexConfig(const QJsonObject &config)
{
    QString error;
    const std::optional<HexFrameConfig> result = hexFrameConfig(config, &error);
    if (!result)
        qFatal("bad fixture: %s", qPrintable(error));
    return *result;
}

QStringList names(const QList<HexField> &fields)
{
    QStringList result;
    for (const HexField &f : fields)
        result.append(f.name);
    return result;
}

} // namespace

class TstFrameTemplateRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sendParsers()
    {
        QCOMPARE(FrameTemplates::sendParser(u"HEX"), QStringLiteral("hex"));
        QCOMPARE(FrameTemplates::sendParser(u"CAN"), QStringLiteral("hex"));
        QCOMPARE(FrameTemplates::sendParser(u""), QStringLiteral("line"));
        QCOMPARE(FrameTemplates::sendParser(u"JSON"), QStringLiteral("line"));
        QCOMPARE(FrameTemplates::sendParser(u"Modbus"), QString());
        QCOMPARE(FrameTemplates::sendParser(u"hex"), QString());
        QVERIFY(FrameTemplates::isBinarySend(u"CAN"));
        QVERIFY(!FrameTemplates::isBinarySend(u"文本"));
    }

    void sendSettingsByMode_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("expected"); // template id whose config comes back, or ""
        QTest::newRow("can with hex") << "CAN" << "hexT" << "hexT";
        QTest::newRow("hex with hex") << "HEX" << "hexT" << "hexT";
        QTest::newRow("modbus with hex") << "Modbus" << "hexT" << "";
        QTest::newRow("text with line") << "" << "lineT" << "lineT";
        QTest::newRow("json with line") << "JSON" << "lineT" << "lineT";
        QTest::newRow("text with hex") << "文本" << "hexT" << "";
        QTest::newRow("unknown id") << "HEX" << "nope" << "";
    }
    void sendSettingsByMode()
    {
        QFETCH(QString, mode);
        QFETCH(QString, id);
        QFETCH(QString, expected);
        const QJsonObject hexConfig{{"header", "AA"}, {"fields", QJsonArray{templateField("a", 0, 1, "uint8")}}};
        const QJsonObject lineConfig{{"terminator", "\n"}};
        const QJsonObject templates{{"hexT", hexTemplate("H", hexConfig)},
                                    {"lineT", QJsonObject{{"name", "L"}, {"parser", "line"}, {"parserConfig", lineConfig}}}};
        const QJsonObject widget{{"commandMode", mode}, {"sendFrameTemplateId", id}};
        const std::optional<QJsonObject> settings = FrameTemplates::sendSettings(templates, widget);
        QCOMPARE(settings.has_value(), !expected.isEmpty());
        if (settings)
            QCOMPARE(*settings, expected == u"hexT" ? hexConfig : lineConfig);
        QCOMPARE(names(FrameTemplates::sendFields(templates, widget)),
                 expected == u"hexT" ? QStringList{"a"} : QStringList());
    }

    void writableFieldsRules_data()
    {
        QTest::addColumn<QJsonObject>("config");
        QTest::addColumn<QStringList>("writable");
        QTest::newRow("duplicate names") << QJsonObject{{"fields", QJsonArray{templateField("a", 0, 1, "uint8"), templateField("a", 1, 1, "uint8"),
                                                                             templateField("b", 2, 1, "uint8")}}}
                                         << QStringList{"b"};
        // Header 2, sum checksum 1, footer 2, fixed length 10: data may end at frame byte 7.
        QTest::newRow("fixed length edge") << QJsonObject{{"fixedLength", 10}, {"checksum", "和校验"},
                                                          {"fields", QJsonArray{templateField("in", 4, 1, "uint8"), templateField("out", 5, 1, "uint8")}}}
                                           << QStringList{"in"};
        QTest::newRow("max frame length edge") << QJsonObject{{"footer", ""}, {"idleTimeout", 10}, {"maxFrameLength", 6},
                                                              {"fields", QJsonArray{templateField("in", 2, 2, "uint16"), templateField("out", 3, 2, "uint16")}}}
                                               << QStringList{"in"};
        QTest::newRow("length field") << QJsonObject{{"lengthOffset", 2},
                                                     {"fields", QJsonArray{templateField("over", 0, 1, "uint8"), templateField("after", 1, 1, "uint8")}}}
                                      << QStringList{"after"};
        QTest::newRow("empty name") << QJsonObject{{"fields", QJsonArray{templateField("", 0, 1, "uint8")}}} << QStringList{};
    }
    void writableFieldsRules()
    {
        QFETCH(QJsonObject, config);
        QTEST(names(FrameTemplates::writableFields(parsedHexConfig(config))), "writable");
    }

    void requiredFieldsKeepDuplicates()
    {
        QCOMPARE(FrameTemplates::requiredFields(QJsonObject{{"sendRequiredFields", QJsonArray{"a", 3, "a", ""}}}),
                 (QStringList{"a", "", "a", ""}));
        QCOMPARE(FrameTemplates::requiredFields(QJsonObject{{"sendRequiredFields", "a"}}), QStringList());
    }

    void requiredFieldPayloadLength()
    {
        const QJsonObject config{{"header", "AA 55"},      {"footer", ""},
                                 {"lengthOffset", 2},       {"fields", QJsonArray{templateField("f", 1, 2, "uint16")}},
                                 {"sendRequiredFields", QJsonArray{"f"}}};
        QString error;
        HexFrameLayout layout;
        QCOMPARE(FrameTemplates::buildSendFrame(QByteArray::fromHex("0102"), config, &error, &layout),
                 std::optional<QByteArray>(QByteArray::fromHex("AA55020102")));
        QCOMPARE(layout.lengthOffset, 2);
        QVERIFY(!FrameTemplates::buildSendFrame(QByteArray::fromHex("01"), config, &error));
        QCOMPARE(error, QStringLiteral("必填字段 f 缺少发送值"));
        QVERIFY(!FrameTemplates::buildSendFrame(QByteArray(), QJsonObject{{"header", 5}}, &error));
        QCOMPARE(error, QStringLiteral("HEX 帧头或帧尾不是十六进制"));
    }

    void commandBytesFillFreePositions()
    {
        // Command bytes 55 10 at frame offset 1: the 55 lies in the header and is never written.
        const HexFrameConfig config = parsedHexConfig(QJsonObject{{"matchBytes", "55 10"}, {"matchOffset", 1}});
        QByteArray payload(3, '\0');
        FrameTemplates::fillUnassignedMatchBytes(payload, QByteArrayView(), config);
        QCOMPARE(payload, QByteArray::fromHex("100000"));
        QByteArray taken(3, '\0');
        FrameTemplates::fillUnassignedMatchBytes(taken, QByteArray("\1"), config);
        QCOMPARE(taken, QByteArray::fromHex("000000"));
        QByteArray shortMask(3, '\0');
        FrameTemplates::fillUnassignedMatchBytes(shortMask, QByteArray("\0\1", 2), config);
        QCOMPARE(shortMask, QByteArray::fromHex("100000"));
        // Inside the length field the command bytes are skipped too.
        const HexFrameConfig withLength = parsedHexConfig(QJsonObject{{"matchBytes", "10 20"}, {"matchOffset", 2}, {"lengthOffset", 2}});
        QByteArray lengthPayload(2, '\0');
        FrameTemplates::fillUnassignedMatchBytes(lengthPayload, QByteArrayView(), withLength);
        QCOMPARE(lengthPayload, QByteArray::fromHex("0020"));
    }

    void sendNotice_data()
    {
        QTest::addColumn<QJsonObject>("config");
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QString>("notice");
        const QJsonObject matching{{"matchBytes", "10 2f"}, {"matchOffset", 2}};
        const QString notice = QStringLiteral("发送内容与接收模板的命令字不同（从字节 2 开始，接收匹配 10 2F）。");
        QTest::newRow("matches") << matching << QByteArray::fromHex("AA55102F0055AA") << "";
        QTest::newRow("differs") << matching << QByteArray::fromHex("AA55112F0055AA") << notice;
        QTest::newRow("too short") << matching << QByteArray::fromHex("AA5510") << notice;
        QTest::newRow("no command bytes") << QJsonObject() << QByteArray::fromHex("00") << "";
        QTest::newRow("unparsable") << QJsonObject{{"matchBytes", "10"}, {"header", "X"}} << QByteArray::fromHex("00") << "";
    }
    void sendNotice()
    {
        QFETCH(QJsonObject, config);
        QFETCH(QByteArray, frame);
        QTEST(FrameTemplates::sendMatchNotice(frame, config), "notice");
    }

    // ---- library checks ----

    void libraryProblems_data()
    {
        QTest::addColumn<QJsonObject>("templates");
        QTest::addColumn<QString>("problem");
        const QJsonObject hexConfig{{"fields", QJsonArray{templateField("a", 0, 1, "uint8"), templateField("b", 1, 1, "uint8")}}};
        const QString nameText = QStringLiteral("帧格式模板的名称不能为空或重复");
        QTest::newRow("empty map") << QJsonObject() << "";
        QTest::newRow("trailing blank differs") << QJsonObject{{"a", hexTemplate("T", hexConfig)}, {"b", hexTemplate("T ", hexConfig)}}
                                                << "";
        QTest::newRow("duplicate name") << QJsonObject{{"a", hexTemplate("T", hexConfig)}, {"b", hexTemplate("T", hexConfig)}}
                                        << nameText;
        QTest::newRow("blank name") << QJsonObject{{"a", hexTemplate(" ", hexConfig)}} << nameText;
        QTest::newRow("blank id") << QJsonObject{{" ", hexTemplate("T", hexConfig)}} << nameText;
        QTest::newRow("not an object") << QJsonObject{{"a", 1}} << nameText;
        QTest::newRow("bad parser") << QJsonObject{{"a", QJsonObject{{"name", "T"}, {"parser", "csv"}, {"parserConfig", QJsonObject()}}}}
                                    << "帧格式模板 T 的解析模式或配置无效";
        QTest::newRow("config not object") << QJsonObject{{"a", QJsonObject{{"name", "T"}, {"parser", "line"}, {"parserConfig", 1}}}}
                                           << "帧格式模板 T 的解析模式或配置无效";
        QTest::newRow("parser refuses")
            << QJsonObject{{"a", QJsonObject{{"name", "T"}, {"parser", "line"}, {"parserConfig", QJsonObject{{"separator", ""}}}}}}
            << "帧格式模板 T · 行分隔符不能为空";
        QJsonObject badDefaults = hexConfig;
        badDefaults.insert("sendDefaults", QJsonObject{{"zz", "1"}});
        QTest::newRow("defaults fail") << QJsonObject{{"a", hexTemplate("T", badDefaults)}} << "帧格式模板 T · 模板字段 zz 不存在或不可写";
        QJsonObject goodDefaults = hexConfig;
        goodDefaults.insert("sendDefaults", QJsonObject{{"a", "5"}});
        goodDefaults.insert("sendRequiredFields", QJsonArray{"a"});
        QTest::newRow("defaults build") << QJsonObject{{"a", hexTemplate("T", goodDefaults)}} << "";
    }
    void libraryProblems()
    {
        QFETCH(QJsonObject, templates);
        QTEST(FrameTemplates::problem(templates), "problem");
    }

    void sendRuleProblems_data()
    {
        QTest::addColumn<QString>("parser");
        QTest::addColumn<QJsonObject>("config");
        QTest::addColumn<QString>("problem");
        const QJsonArray fields{templateField("a", 0, 1, "uint8"), templateField("b", 1, 1, "uint8"), templateField("d", 2, 1, "uint8"),
                                templateField("d", 3, 1, "uint8")};
        const QString defaultsText = QStringLiteral("HEX 模板的发送默认值必须是按字段名设置的对象");
        QTest::newRow("empty defaults hex") << "hex" << QJsonObject{{"fields", fields}, {"sendDefaults", QJsonObject()}} << "";
        QTest::newRow("empty defaults line") << "line" << QJsonObject{{"sendDefaults", QJsonObject()}} << defaultsText;
        QTest::newRow("defaults array") << "hex" << QJsonObject{{"fields", fields}, {"sendDefaults", QJsonArray()}} << defaultsText;
        QTest::newRow("duplicate-named required") << "hex" << QJsonObject{{"fields", fields}, {"sendRequiredFields", QJsonArray{"d"}}}
                                                  << "必填字段 d 不存在、不可写或重复";
        QTest::newRow("required twice") << "hex" << QJsonObject{{"fields", fields}, {"sendRequiredFields", QJsonArray{"a", "b", "a"}}}
                                        << "必填字段 a 不存在、不可写或重复";
        QTest::newRow("required empty name") << "hex" << QJsonObject{{"fields", fields}, {"sendRequiredFields", QJsonArray{""}}}
                                             << "必填字段  不存在、不可写或重复";
        QTest::newRow("empty required passes on")
            << "hex" << QJsonObject{{"fields", fields}, {"sendRequiredFields", QJsonArray()}, {"sendDefaults", 1}} << defaultsText;
        QTest::newRow("required on line") << "line" << QJsonObject{{"sendRequiredFields", QJsonArray()}}
                                          << "发送必填项必须是 HEX 模板的字段列表";
        QTest::newRow("required not array") << "hex" << QJsonObject{{"fields", fields}, {"sendRequiredFields", "a"}}
                                            << "发送必填项必须是 HEX 模板的字段列表";
        QTest::newRow("bad format") << "hex" << QJsonObject{{"header", 1}, {"sendRequiredFields", QJsonArray{"a"}}}
                                    << "HEX 帧头或帧尾不是十六进制";
        QTest::newRow("required without default") << "hex"
                                                  << QJsonObject{{"fields", fields}, {"sendRequiredFields", QJsonArray{"a"}},
                                                                 {"sendDefaults", QJsonObject{{"b", "1"}}}}
                                                  << "";
    }
    void sendRuleProblems()
    {
        QFETCH(QString, parser);
        QFETCH(QJsonObject, config);
        QTEST(FrameTemplates::sendFieldRulesProblem(LinkParser::Format{parser, config}), "problem");
    }
};

TMSL_TEST_APPLESS_MAIN(TstFrameTemplateRules)
#include "tst_frame_template_rules.moc"
