/*
 * Drives createParser with a mode string and a JSON config and compares the outcome with expected
 * refusals or options. A table covers the line, HEX and Modbus modes: a refused row names the
 * exact message, and an accepted line row lists the four options the parser must hold. A second
 * test looks at the concrete class behind a mode, at who shares the Modbus request log, and at GBK
 * text passing through a finished line parser.
 */
#include "core/protocol/protocol_parser.h"
#include "tests/support/test_main.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace tmsl;

class TstProtocolParser : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test pairs this with the slot of the same name without _data and runs that slot once per
    // row, so values must be streamed in the order the columns are added.
    void createParserChecksLineOptions_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QString>("error");  // empty: a parser is made
        QTest::addColumn<QStringList>("options"); // separator, terminator, kv, encoding of a line parser
        // What a line parser holds when the config has no such keys. Rows with an empty options
        // list skip the comparison, which is how refused rows and the other modes use it.
        const QStringList defaults{",", "\n", "=", "utf-8"};
        QTest::newRow("defaults") << "line" << QByteArray("{}") << QString() << defaults;
        // A wrong type is not handled alike for all keys: a number as separator falls back to the
        // comma, while a number or null as terminator is refused like an empty one.
        QTest::newRow("separator not text") << "line" << QByteArray(R"J({"separator":5})J") << QString() << defaults;
        QTest::newRow("empty separator") << "line" << QByteArray(R"J({"separator":""})J") << "行分隔符不能为空" << QStringList();
        QTest::newRow("empty terminator") << "line" << QByteArray(R"J({"terminator":""})J") << "行结束符不能为空" << QStringList();
        QTest::newRow("null terminator") << "line" << QByteArray(R"J({"terminator":null})J") << "行结束符不能为空" << QStringList();
        QTest::newRow("number terminator") << "line" << QByteArray(R"J({"terminator":10})J") << "行结束符不能为空" << QStringList();
        QTest::newRow("double equals") << "line" << QByteArray(R"J({"kvSeparator":"=="})J") << "键值分隔符只能是 = 或 :"
                                       << QStringList();
        QTest::newRow("null kv") << "line" << QByteArray(R"J({"kvSeparator":null})J") << "键值分隔符只能是 = 或 :" << QStringList();
        // The encoding name is matched without regard to case and stored in lower case.
        QTest::newRow("upper-case GBK") << "line" << QByteArray(R"J({"encoding":"GBK","kvSeparator":":","separator":";"})J")
                                        << QString() << QStringList{";", "\n", ":", "gbk"};
        QTest::newRow("latin1") << "line" << QByteArray(R"J({"encoding":"latin1"})J") << "编码只能是 utf-8、gbk 或 ascii"
                                << QStringList();
        QTest::newRow("encoding not text") << "line" << QByteArray(R"J({"encoding":1})J") << "编码只能是 utf-8、gbk 或 ascii"
                                           << QStringList();
        // The pilcrow lies outside ASCII, so the same terminator is refused here and accepted
        // under utf-8 in the next row.
        QTest::newRow("ascii pilcrow") << "line" << QByteArray(R"J({"encoding":"ascii","terminator":"¶"})J")
                                       << "ASCII 行结束符只能包含 ASCII 字符" << QStringList();
        QTest::newRow("utf-8 pilcrow") << "line" << QByteArray(R"J({"terminator":"¶"})J") << QString()
                                       << QStringList{",", "¶", "=", "utf-8"};
        // This row and the two rows with "before" in their names fix the order of checks:
        // separator, terminator, key-value separator, encoding. Each drops the fault that won in
        // the previous one.
        QTest::newRow("first failure wins")
            << "line" << QByteArray(R"J({"separator":"","terminator":"","kvSeparator":"x","encoding":"x"})J") << "行分隔符不能为空"
            << QStringList();
        QTest::newRow("terminator before kv") << "line" << QByteArray(R"J({"terminator":"","kvSeparator":"x","encoding":"x"})J")
                                              << "行结束符不能为空" << QStringList();
        QTest::newRow("kv before encoding") << "line" << QByteArray(R"J({"kvSeparator":"x","encoding":"x"})J")
                                            << "键值分隔符只能是 = 或 :" << QStringList();
        // Mode names are case-sensitive, and the message repeats the mode as given.
        QTest::newRow("capital Line") << "Line" << QByteArray("{}") << "未知解析模式: Line" << QStringList();
        QTest::newRow("empty mode") << "" << QByteArray("{}") << "未知解析模式: " << QStringList();
        QTest::newRow("hex error in its own words") << "hex" << QByteArray(R"J({"idleTimeout":-1})J") << "HEX 空闲超时无效"
                                                    << QStringList();
        QTest::newRow("hex") << "hex" << QByteArray("{}") << QString() << QStringList();
        QTest::newRow("hex group error") << "hex_group" << QByteArray("{}") << "请选择至少两个 HEX 接收模板" << QStringList();
        QTest::newRow("hex group")
            << "hex_group"
            << QByteArray(R"J({"templates":[{"id":"a","parserConfig":{"header":"01"}},{"id":"b","parserConfig":{"header":"02"}}]})J")
            << QString() << QStringList();
        QTest::newRow("modbus tcp ignores config") << "modbus_tcp" << QByteArray(R"J({"fields":7})J") << QString() << QStringList();
        QTest::newRow("modbus ascii") << "modbus_ascii" << QByteArray("{}") << QString() << QStringList();
    }
    void createParserChecksLineOptions()
    {
        QFETCH(QString, mode);
        QFETCH(QByteArray, config);
        QFETCH(QString, error);
        QFETCH(QStringList, options);
        // A marker text shows that success leaves the caller's message alone instead of clearing
        // it.
        QString message = QStringLiteral("untouched");
        const auto parser = createParser(mode, QJsonDocument::fromJson(config).object(), &message);
        QCOMPARE(parser != nullptr, error.isEmpty());
        QCOMPARE(message, error.isEmpty() ? QStringLiteral("untouched") : error);
        if (!options.isEmpty()) {
            // The cast gives null for another class, so a row with options also checks the parser
            // kind.
            const auto *line = dynamic_cast<const LineParser *>(parser.get());
            QVERIFY(line);
            const LineFrameConfig &lineConfig = line->config();
            QCOMPARE((QStringList{lineConfig.separator, lineConfig.terminator, lineConfig.kvSeparator, lineConfig.encoding}),
                     options);
        }
    }

    void createParserMakesTheRightKind()
    {
        QVERIFY(dynamic_cast<HexFrameParser *>(createParser("hex", {}).get()));
        QVERIFY(dynamic_cast<ModbusRtuParser *>(createParser("modbus", {}).get()));
        QVERIFY(dynamic_cast<ModbusTcpParser *>(createParser("modbus_tcp", {}).get()));
        QVERIFY(dynamic_cast<ModbusAsciiParser *>(createParser("modbus_ascii", {}).get()));
        // With no message pointer given, a null result is the whole report of a refusal.
        QVERIFY(!createParser("hex", QJsonObject{{"header", "x"}}));

        // Without a log of its own the Modbus parser keeps a private one.
        auto requests = std::make_shared<ModbusRequests>();
        auto parser = createParser("modbus", {}, nullptr, requests);
        QCOMPARE(static_cast<ModbusRtuParser *>(parser.get())->requests(), requests);
        auto lone = createParser("modbus", {}, nullptr, nullptr);
        QVERIFY(static_cast<ModbusRtuParser *>(lone.get())->requests());
        auto line = createParser("line", {}, nullptr, requests);
        // The two owners are the local variable and the Modbus parser, which must still be alive
        // here. The line parser was handed the log too but took no share of it.
        QCOMPARE(requests.use_count(), 2);

        // The frame ends in 3D 31 0A, that is "=1" and a line feed, matching the default separator
        // and terminator, so a single feed yields a complete frame.
        const auto gbk = createParser("line", QJsonObject{{"encoding", "GBK"}});
        QCOMPARE(gbk->feed(QByteArray::fromHex("CEC2B6C83D310A")).first().keyAt(0), QStringLiteral("温度"));
    }
};

TMSL_TEST_APPLESS_MAIN(TstProtocolParser)
#include "tst_protocol_parser.moc"
