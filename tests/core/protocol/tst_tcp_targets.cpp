/*
 * Checks how a JSON list of TCP targets becomes normalised TcpTarget values, and how a card's
 * settings pick the targets and the Modbus map file in force. The parsing table compares problem
 * texts and resulting endpoints, and the later tests look at single fields, at edited lists that
 * never were JSON, and at the fallback from a target's own map file to that of its card.
 */
#include "core/protocol/tcp_targets.h"
#include "tests/support/json_text.h"
#include "tests/support/test_main.h"

#include <QJsonArray>
#include <QTest>

using namespace tmsl;
using namespace tmsl::test;

class TstTcpTargets : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parseReportsRowProblems_data()
    {
        QTest::addColumn<QJsonValue>("targets");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<QStringList>("endpoints");
        // Builds the general row message. Rows are counted from 1, so the first array element is
        // reported as row 1.
        const auto row = [](int number) {
            return QStringLiteral("第 %1 行需要有效的主机名或 IP 地址及 1–65535 的端口").arg(number);
        };
        // A missing list means no targets and is no error, whereas a value of another type, even
        // an empty object, is refused.
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << QString() << QStringList();
        QTest::newRow("empty list") << valueFromJson("[]") << QString() << QStringList();
        QTest::newRow("object") << valueFromJson("{}") << QStringLiteral("TCP 目标设备必须是列表") << QStringList();
        QTest::newRow("text") << valueFromJson("\"a\"") << QStringLiteral("TCP 目标设备必须是列表") << QStringList();
        // A map file of the wrong type has its own message; a name of the wrong type falls under
        // the general row message, although that text speaks of host and port.
        QTest::newRow("map file not text") << valueFromJson(R"J([{"host":"a","port":1,"modbusMapFile":3}])J")
                                           << QStringLiteral("第 1 行的 modbusMapFile 无效") << QStringList();
        QTest::newRow("name not text") << valueFromJson(R"J([{"host":"a","port":1,"name":3}])J") << row(1) << QStringList();
        QTest::newRow("row not an object") << valueFromJson(R"J([5])J") << row(1) << QStringList();
        QTest::newRow("no host") << valueFromJson(R"J([{"port":1}])J") << row(1) << QStringList();
        QTest::newRow("port 0") << valueFromJson(R"J([{"host":"a","port":0}])J") << row(1) << QStringList();
        QTest::newRow("port 65536") << valueFromJson(R"J([{"host":"a","port":65536}])J") << row(1) << QStringList();
        // Ports must be whole JSON numbers from 1 to 65535, so the text "502" is not converted and
        // 502.5 is not rounded.
        QTest::newRow("port as text") << valueFromJson(R"J([{"host":"a","port":"502"}])J") << row(1) << QStringList();
        QTest::newRow("port 502.5") << valueFromJson(R"J([{"host":"a","port":502.5}])J") << row(1) << QStringList();
        QTest::newRow("bad host") << valueFromJson(R"J([{"host":"a b","port":5}])J") << row(1) << QStringList();
        // Types are checked over the whole list before hosts. Row 1 has an empty host, yet the
        // wrong type in row 2 is what gets reported.
        QTest::newRow("type problem before host problem")
            << valueFromJson(R"J([{"host":"","port":1},{"host":"b","port":2,"modbusMapFile":[]}])J")
            << QStringLiteral("第 2 行的 modbusMapFile 无效") << QStringList();
        QTest::newRow("duplicate at the later row")
            << valueFromJson(R"J([{"host":"10.0.0.5","port":502},{"host":"x","port":1},{"host":" 10.0.0.5 ","port":502}])J")
            << QStringLiteral("重复的 TCP 目标地址 10.0.0.5:502") << QStringList();
        // An IPv6 host is put in brackets in the endpoint, which keeps its colons apart from the
        // one before the port.
        QTest::newRow("valid") << valueFromJson(R"J([{"name":" PLC ","host":" 10.0.0.5 ","port":502},{"host":"::1","port":502}])J")
                               << QString() << QStringList{"10.0.0.5:502", "[::1]:502"};
        QTest::newRow("host names normalised") << valueFromJson(R"J([{"host":"Device.Local","port":1}])J") << QString()
                                               << QStringList{"device.local:1"};
    }
    void parseReportsRowProblems()
    {
        QFETCH(QJsonValue, targets);
        QFETCH(QString, problem);
        QFETCH(QStringList, endpoints);
        // The marker must survive a successful parse, so callers can't count on their error text
        // being cleared.
        QString error = QStringLiteral("untouched");
        const QList<TcpTarget> parsed = parseTcpTargets(targets, &error);
        QCOMPARE(error, problem.isEmpty() ? QStringLiteral("untouched") : problem);
        QStringList seen;
        for (const TcpTarget &target : parsed)
            seen.append(target.endpoint());
        // Refused rows expect an empty list: one problem discards the valid targets as well, as
        // the duplicate row shows.
        QCOMPARE(seen, endpoints);
    }

    void targetsAreNormalised()
    {
        const QList<TcpTarget> targets =
            parseTcpTargets(valueFromJson(R"J([{"name":" PLC ","host":" ::1 ","port":502,"modbusMapFile":" a.mbmap.json "}])J"));
        QCOMPARE(targets.size(), 1);
        QCOMPARE(targets.first().name, QStringLiteral("PLC"));
        // The host is stored without brackets; they appear just in the endpoint text.
        QCOMPARE(targets.first().host, QStringLiteral("::1"));
        QCOMPARE(targets.first().modbusMapFile, QStringLiteral("a.mbmap.json"));
        QCOMPARE(targets.first().endpoint(), QStringLiteral("[::1]:502"));
        QCOMPARE(endpointText("10.0.0.5", 502), QStringLiteral("10.0.0.5:502"));

        // The same checks work on a list built in code. The problem comes back as the return
        // value, and an empty string means the list, even one without rows, is acceptable.
        QList<TcpTarget> edited{{"a", "h", 1, ""}, {"b", "", 2, ""}};
        QCOMPARE(normalizeTcpTargets(edited), QStringLiteral("第 2 行需要有效的主机名或 IP 地址及 1–65535 的端口"));
        QList<TcpTarget> none;
        QCOMPARE(normalizeTcpTargets(none), QString());
    }

    void serverCardsHaveNoTargets()
    {
        const QJsonArray rows{QJsonObject{{"host", "10.0.0.5"}, {"port", 502}}};
        // The rows are valid in both calls, so the mode alone decides: a server card yields none
        // of them and a client card yields its one target.
        QCOMPARE(clientTcpTargets(QJsonObject{{"defaultMode", "服务端"}, {"tcpTargets", rows}}).size(), 0);
        QCOMPARE(clientTcpTargets(QJsonObject{{"defaultMode", "客户端"}, {"tcpTargets", rows}}).size(), 1);
        // A malformed list gives no targets here and no report, unlike parseTcpTargets.
        QCOMPARE(clientTcpTargets(QJsonObject{{"tcpTargets", "bad"}}).size(), 0);
    }

    void mapFileOfAnEndpoint()
    {
        // The first target names its own map file and the second does not, so the lookups below
        // can tell the two sources apart.
        const QJsonObject card{{"modbusMapFile", " m.mbmap.json "},
                               {"tcpTargets", QJsonArray{QJsonObject{{"host", "10.0.0.1"}, {"port", 502}, {"modbusMapFile", "a.json"}},
                                                         QJsonObject{{"host", "10.0.0.2"}, {"port", 502}}}}};
        QCOMPARE(modbusMapFileForEndpoint(card, "10.0.0.1:502"), QStringLiteral("a.json"));
        QCOMPARE(modbusMapFileForEndpoint(card, "10.0.0.2:502"), QStringLiteral("m.mbmap.json"));
        // Once a card lists targets, an endpoint outside that list gets no map, not even the
        // card's. An empty endpoint does get the card's map.
        QCOMPARE(modbusMapFileForEndpoint(card, "10.0.0.3:502"), QString());
        QCOMPARE(modbusMapFileForEndpoint(card, ""), QStringLiteral("m.mbmap.json"));
        const QJsonObject lone{{"modbusMapFile", "m.json"}};
        // Without a target list there is nothing to match against, so the card's map serves an
        // endpoint it has never named.
        QCOMPARE(modbusMapFileForEndpoint(lone, "10.0.0.3:502"), QStringLiteral("m.json"));
        QCOMPARE(effectiveTcpTargetMap(card, TcpTarget{"", "h", 1, "own"}), QStringLiteral("own"));
    }
};

TMSL_TEST_APPLESS_MAIN(TstTcpTargets)
#include "tst_tcp_targets.moc"
