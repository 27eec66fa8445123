/*
 * Checks how a message route, made of a link id and an endpoint, is matched against the connection
 * cards of a project. The tests go from single questions, such as which transports a card type
 * carries or whether a route accepts a source, up to resolveProjectRoute(), which completes an
 * open route or says why it cannot. Two helpers that keep facts about the widgets, RouteCard and
 * RouteResolver, are compared with the direct functions working on the JSON. Small widget lists at
 * the top serve as plants for several tests.
 */
#include "core/document/project.h"
#include "core/document/route_resolution.h"
#include "core/catalog/widget_tree.h"
#include "core/logic/data_points.h"
#include "tests/support/test_main.h"

#include <QFile>
#include <QJsonDocument>
#include <QTest>

using namespace tmsl;

// Lets the enums travel through QVariant as columns of the resolves() table. The macro has to
// stand outside any namespace, so the types are written with their full names.
Q_DECLARE_METATYPE(tmsl::RouteTransport)
Q_DECLARE_METATYPE(tmsl::RoutePurpose)

namespace {

// Neither card names a parser, so both follow the project default that the tests pass in, "line".
const char kSerialAndTcp[] = R"([
    {"id": "ser", "type": "SerialConfigCard", "properties": {}},
    {"id": "tcp", "type": "TcpConfigCard", "properties": {}}])";
const char kOneCanChannel[] = R"([{"id": "can", "type": "CanConfigCard", "properties": {"canChannels": [{"id": "CAN0"}]}}])";
const char kTwoCanChannels[] = R"([{"id": "can", "type": "CanConfigCard", "properties": {"canChannels": [{"id": "CAN0"}, {"id": "CAN1"}]}}])";
// A local Modbus slave whose configured address, 300, lies above 247, the highest address Modbus
// allows for a single device.
const char kSlaveTable[] = R"([{"id": "slave", "type": "TcpConfigCard",
    "properties": {"defaultParser": "modbus_tcp", "modbusRole": "从站", "modbusSlave": 300}}])";
// Two devices behind one card, with a parser that is not Modbus. This lets the tests tell the
// parser complaint from the complaint about an unnamed device.
const char kLineTcpTwoDevices[] = R"([{"id": "tcp", "type": "TcpConfigCard", "properties": {"defaultParser": "line",
    "tcpTargets": [{"host": "10.0.0.1", "port": 502}, {"host": "10.0.0.2", "port": 502}]}}])";
const char kS7[] = R"([{"id": "plc", "type": "S7ConfigCard", "properties": {}}])";

} // namespace

class TstRouteResolution : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cardTransports()
    {
        const char *cards[] = {"SerialConfigCard", "TcpConfigCard", "UdpConfigCard", "MqttConfigCard", "CanConfigCard", "S7ConfigCard"};
        // One digit per RouteTransport value, from 0 to 5 in enum order, 1 where the card carries
        // it. "101000" says that the CAN card carries the values 0 and 2. A reordered enum needs
        // these strings rewritten.
        const char *expected[] = {"110011", "110011", "110011", "110010", "101000", "000100"};
        for (int card = 0; card < 6; ++card) {
            QString carried;
            for (int transport = 0; transport < 7; ++transport)
                carried += supportsRouteTransport(QString::fromLatin1(cards[card]), RouteTransport(transport)) ? u'1' : u'0';
            // The loop asks for seven transports but the strings hold six digits. The added 0
            // states for all the cards that value 6 is not supported.
            QCOMPARE(carried, QLatin1String(expected[card]) + QLatin1Char('0'));
        }
        QVERIFY(!supportsRouteTransport(u"Label", RouteTransport::Messages));
        // Binding modes without a transport of their own, the unbound one and the project data
        // point, count as plain messages.
        QCOMPARE(bindingRouteTransport(u"未绑定"), RouteTransport::Messages);
        QCOMPARE(bindingRouteTransport(u"工程数据点"), RouteTransport::Messages);
        QCOMPARE(bindingRouteTransport(u"CAN 信号名称"), RouteTransport::Can);
        QCOMPARE(widgetReceiveTransport(u"ModbusSlaveTable"), RouteTransport::ModbusSlave);
    }

    void routeAccepts()
    {
        DataSource source;
        source.linkId = QStringLiteral("can2");
        source.endpoint = QStringLiteral("CAN3");
        // The three values differ, so each check shows which field decided it.
        source.deviceIdentity = QStringLiteral("CAN1");
        QVERIFY((DataRoute{}).accepts(source));
        // Link "@all" fits any link id. The endpoint CAN1 differs from the source's CAN3 but
        // equals its device identity, and that is enough. The extra parentheses keep the comma
        // inside the braces from splitting the macro's arguments.
        QVERIFY((DataRoute{QStringLiteral("@all"), QStringLiteral("CAN1")}).accepts(source));
        // The broadcast id is compared with its case: "@ALL" is taken as an ordinary link id,
        // which this source does not have.
        QVERIFY(!(DataRoute{QStringLiteral("@ALL"), QString()}).accepts(source));
        QVERIFY(!(DataRoute{QStringLiteral("can2"), QStringLiteral("CAN2")}).accepts(source));
        // The identity is still CAN1, but a source without an endpoint no longer matches a route
        // that names one. The identity stands in for a different endpoint, not for an absent one.
        source.endpoint.clear();
        QVERIFY(!(DataRoute{QString(), QStringLiteral("CAN1")}).accepts(source));
    }

    void resolves_data()
    {
        QTest::addColumn<QByteArray>("widgets");
        QTest::addColumn<RouteTransport>("transport");
        QTest::addColumn<int>("slave");    // >0: Modbus criteria with function 6
        QTest::addColumn<QString>("linkId");
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<RoutePurpose>("purpose");
        QTest::addColumn<bool>("chooseAtConnect");
        // The bar tells the two kinds apart in resolves(), so no expected message may contain one.
        QTest::addColumn<QString>("expected"); // "id|endpoint" or the message
        const auto send = RoutePurpose::Send;
        const auto binding = RoutePurpose::Binding;
        // Without any widgets there is nothing to choose from, and the route is passed through as
        // it is, even with the unknown card x in the next row. With widgets but no fitting card it
        // is an error; see the last row.
        QTest::newRow("empty tree, automatic") << QByteArray("[]") << RouteTransport::Bytes << 0 << "" << "" << binding << false << "|";
        QTest::newRow("empty tree, unknown card") << QByteArray("[]") << RouteTransport::Bytes << 0 << "x" << "" << send << false << "x|";
        QTest::newRow("two fitting cards")
            << QByteArray(kSerialAndTcp) << RouteTransport::Bytes << 0 << "" << "" << send << false
            << QStringLiteral("有多个匹配的发送连接，请选择目标连接或明确启用广播");
        // The same two cards as in the row before, but the wording follows the purpose: sending
        // may suggest a broadcast, while a binding has to name its source.
        QTest::newRow("two fitting sources") << QByteArray(kSerialAndTcp) << RouteTransport::Messages << 0 << "" << "" << binding << false
                                             << QStringLiteral("有多个匹配的来源连接，请明确选择");
        QTest::newRow("broadcast") << QByteArray(kSerialAndTcp) << RouteTransport::Bytes << 0 << "@all" << "" << send << false << "@all|";
        // The route comes in empty and leaves as can|CAN0: with a single fitting card and a single
        // channel, both parts are filled in.
        QTest::newRow("one CAN channel completed") << QByteArray(kOneCanChannel) << RouteTransport::Can << 0 << "" << "" << binding << false
                                                   << "can|CAN0";
        QTest::newRow("two CAN channels") << QByteArray(kTwoCanChannels) << RouteTransport::Can << 0 << "" << "" << binding << false
                                          << QStringLiteral("CAN 连接 can 配置了多个通道，请选择子通道");
        // A receive source may stay open to both channels, so the card is filled in and the
        // endpoint left empty. The binding in the row above is refused for the same plant.
        QTest::newRow("two CAN channels, receive source")
            << QByteArray(kTwoCanChannels) << RouteTransport::Can << 0 << "" << "" << RoutePurpose::ReceiveSource << false << "can|";
        QTest::newRow("unknown CAN channel") << QByteArray(kTwoCanChannels) << RouteTransport::Can << 0 << "can" << "CAN5" << binding
                                             << false << QStringLiteral("CAN 连接 can 中没有子通道 CAN5");
        QTest::newRow("serial card with endpoint") << QByteArray(kSerialAndTcp) << RouteTransport::Bytes << 0 << "ser" << "x" << send
                                                   << false << QStringLiteral("连接 ser 与收发模式不匹配");
        QTest::newRow("S7 with endpoint") << QByteArray(kS7) << RouteTransport::S7 << 0 << "plc" << "x" << send << false
                                          << QStringLiteral("当前模式不支持子通道");
        // There is exactly one S7 card, yet it is not picked by itself: S7 wants a named
        // connection, unlike the CAN row that completes an empty route.
        QTest::newRow("automatic S7") << QByteArray(kS7) << RouteTransport::S7 << 0 << "" << "" << send << false
                                      << QStringLiteral("请选择 S7 连接");
        // The criteria ask for slave 3 with function 6. The card's table answers for another
        // address, so the local slave is refused although it was named and speaks Modbus.
        QTest::newRow("slave 300 counts as 247") << QByteArray(kSlaveTable) << RouteTransport::Modbus << 3 << "slave" << "" << send << false
                                                 << QStringLiteral("本机 Modbus 从站 slave 不匹配此功能码、从站地址或子通道");
        QTest::newRow("Modbus on a line card, configured")
            << QByteArray(kLineTcpTwoDevices) << RouteTransport::Modbus << 0 << "tcp" << "" << binding << false
            << QStringLiteral("连接 tcp 未启用 Modbus 解析");
        QTest::newRow("Modbus on a line card, chosen at connect")
            << QByteArray(kLineTcpTwoDevices) << RouteTransport::Modbus << 0 << "tcp" << "" << binding << true
            << QStringLiteral("TCP 连接 tcp 配置了多台设备，请选择子通道");
        QTest::newRow("Modbus device named") << QByteArray(kLineTcpTwoDevices) << RouteTransport::Modbus << 0 << "tcp" << "10.0.0.2:502"
                                             << binding << true << "tcp|10.0.0.2:502";
        QTest::newRow("no Modbus card") << QByteArray(kSerialAndTcp) << RouteTransport::Modbus << 0 << "" << "" << binding << false
                                        << QStringLiteral("请选择启用 Modbus RTU、ASCII 或 TCP 的连接");
        // "@all" is fine for sending, as an earlier row shows, but a data point needs one definite
        // source.
        QTest::newRow("data point broadcast") << QByteArray(kSerialAndTcp) << RouteTransport::Messages << 0 << "@all" << "" << RoutePurpose::DataPoint
                                              << false << QStringLiteral("工程数据点需要唯一来源，可用计算点汇总多路数据");
        QTest::newRow("no card for binding") << QByteArray(kS7) << RouteTransport::Messages << 0 << "" << "" << binding << false
                                             << QStringLiteral("没有与绑定模式匹配的连接");
    }
    void resolves()
    {
        QFETCH(QByteArray, widgets);
        QFETCH(RouteTransport, transport);
        QFETCH(int, slave);
        QFETCH(QString, linkId);
        QFETCH(QString, endpoint);
        QFETCH(RoutePurpose, purpose);
        QFETCH(bool, chooseAtConnect);
        QFETCH(QString, expected);
        RouteFilter filter;
        filter.transport = transport;
        // Slave 0 leaves the criteria off, so those rows ask about the transport alone.
        if (slave > 0) {
            filter.modbusCriteria = true;
            filter.modbusSlave = slave;
            filter.modbusFunction = 6;
        }
        QString error;
        const auto route = resolveProjectRoute(QJsonDocument::fromJson(widgets).array(), QStringLiteral("line"), filter,
                                               DataRoute{linkId, endpoint}, purpose, &error,
                                               chooseAtConnect ? ModbusParserChoice::ChooseAtConnect : ModbusParserChoice::Configured);
        if (expected.contains(QLatin1Char('|'))) {
            // Ends the test when no route came back, so the fields are not read from an empty
            // result, and prints the resolver's own reason.
            QVERIFY2(route, qPrintable(error));
            QCOMPARE(route->linkId + QLatin1Char('|') + route->endpoint, expected);
        } else {
            QVERIFY(!route);
            QCOMPARE(error, expected);
        }
    }

    // A card read once answers every filter as its JSON does, for every default parser.
    void cardFactsAnswerAsTheCard()
    {
        QFile file(QFINDTESTDATA(QStringLiteral("fixtures/routes/plant.json")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Takes the fixture's top-level widgets as they are, whatever their type; the question
        // must be answered alike for widgets that are no cards.
        QJsonArray cards = QJsonDocument::fromJson(file.readAll()).object().value(u"widgets").toArray();
        for (const char *json : {kSerialAndTcp, kOneCanChannel, kTwoCanChannels, kSlaveTable, kLineTcpTwoDevices, kS7})
            for (const QJsonValue &card : QJsonDocument::fromJson(json).array())
                cards.append(card);
        // Cards with unusual settings: slave addresses that are zero, a fraction or text, an
        // inherited parser, templates that come with a Modbus parser, a missing id, a Label with a
        // parser and properties given as an array. Both sides have to read them the same way; the
        // test does not say which answer is right.
        const QJsonArray more = QJsonDocument::fromJson(R"([
            {"id": "s1", "type": "TcpConfigCard", "properties": {"defaultParser": "modbus_tcp", "modbusRole": "从站", "modbusSlave": 2}},
            {"id": "s2", "type": "SerialConfigCard", "properties": {"defaultParser": "modbus", "modbusRole": "从站", "modbusSlave": 0}},
            {"id": "s3", "type": "TcpConfigCard", "properties": {"defaultParser": "inherit", "modbusRole": "从站", "modbusSlave": 1.5}},
            {"id": "s4", "type": "TcpConfigCard", "properties": {"modbusRole": "从站", "modbusSlave": "7"}},
            {"id": "s5", "type": "UdpConfigCard", "properties": {"defaultParser": "modbus_ascii", "modbusRole": "主站"}},
            {"id": "t1", "type": "TcpConfigCard", "properties": {"defaultParser": "modbus", "receiveFrameTemplateIds": ["r1"]}},
            {"id": "t2", "type": "SerialConfigCard", "properties": {"defaultParser": "modbus", "receiveFrameTemplateId": "r1"}},
            {"id": "m1", "type": "MqttConfigCard", "properties": {"defaultParser": "modbus_tcp"}},
            {"type": "UdpConfigCard", "properties": {}},
            {"id": "l1", "type": "Label", "properties": {"defaultParser": "modbus"}},
            {"id": "b1", "type": "TcpConfigCard", "properties": []}])").array();
        for (const QJsonValue &card : more)
            cards.append(card);
        for (const QString &parser : {QStringLiteral("line"), QStringLiteral("modbus"), QStringLiteral("modbus_tcp"), QString()}) {
            for (const QJsonValue &value : std::as_const(cards)) {
                const QJsonObject card = value.toObject();
                // Built once per card and default parser and then asked with each filter, so an
                // answer that depended on an earlier question would show.
                const RouteCard facts(card, parser);
                // Seven transports, five slaves, five functions and both endpoint flags make 350
                // questions per card and parser. Slave 0 switches the Modbus criteria off, so its
                // rounds cover filters without them.
                for (int transport = 0; transport <= 6; ++transport) {
                    for (const int slave : {0, 1, 2, 7, 247}) {
                        for (const int function : {1, 3, 5, 6, 16}) {
                            RouteFilter filter;
                            filter.transport = RouteTransport(transport);
                            filter.modbusCriteria = slave > 0;
                            filter.modbusSlave = slave;
                            filter.modbusFunction = function;
                            for (const bool endpoint : {false, true}) {
                                QVERIFY2(facts.supports(filter, endpoint) == routeCardSupports(card, filter, endpoint, parser),
                                         qPrintable(QStringLiteral("%1 %2/%3/%4/%5 %6")
                                                        .arg(QString::fromUtf8(QJsonDocument(card).toJson(QJsonDocument::Compact)))
                                                        .arg(transport).arg(slave).arg(function).arg(endpoint).arg(parser)));
                            }
                        }
                    }
                }
            }
        }
    }

    // The widget of an id is the first of the walk, also when another widget carries a card's id.
    void widgetsByIdAreTheFirstOfTheWalk()
    {
        // The ids repeat on purpose: ser is a nested Label and also a card, tcp is a card and
        // later a Label. A missing id and an empty one both read as an empty string, so they
        // compete for the same lookup.
        const QJsonArray widgets = QJsonDocument::fromJson(R"([
            {"id": "box", "type": "GroupBox", "children": [{"id": "ser", "type": "Label"}, {"type": "Label"}]},
            {"id": "ser", "type": "SerialConfigCard", "properties": {"defaultParser": "modbus"}},
            {"id": "tcp", "type": "TcpConfigCard", "properties": {}},
            {"id": "tcp", "type": "Label"},
            {"id": "", "type": "UdpConfigCard"},
            {"id": "box", "type": "Label"}])").array();
        const RouteResolver resolver(widgets, QStringLiteral("line"));
        for (const QString &id : {QStringLiteral("ser"), QStringLiteral("tcp"), QStringLiteral("box"), QString(), QStringLiteral("none")}) {
            // Stays empty when no widget has the id, as for "none", so the resolver must answer an
            // unknown id with an empty object.
            QJsonObject first;
            // The reference is the walk itself: returning true goes on, and returning false stops
            // at the first match, before a later widget with the same id could replace it.
            visitWidgets(widgets, [&](const QJsonObject &widget) {
                if (widget.value(u"id").toString() != id)
                    return true;
                first = widget;
                return false;
            });
            QCOMPARE(resolver.widgetById(id), first);
        }
    }

    void modbusDescriptions()
    {
        // A default project has the parser "line", which the last card, having none of its own,
        // falls back to. That card is therefore described as choosing Modbus when connecting.
        Project project;
        const QJsonArray cards = QJsonDocument::fromJson(R"([
            {"type": "TcpConfigCard", "properties": {"defaultParser": "modbus"}},
            {"type": "SerialConfigCard", "properties": {"defaultParser": "modbus"}},
            {"type": "TcpConfigCard", "properties": {"defaultParser": "modbus_tcp", "modbusRole": "从站"}},
            {"type": "UdpConfigCard", "properties": {"defaultParser": "modbus_ascii"}},
            {"type": "SerialConfigCard", "properties": {}}])").array();
        // The first two cards share the parser "modbus" and differ in type: over TCP the
        // description says so, on a serial card it is plain RTU. For the third card the slave role
        // outweighs the parser and gives the local slave table.
        QCOMPARE(modbusRouteDescription(cards.at(0).toObject(), project), QStringLiteral("Modbus RTU over TCP"));
        QCOMPARE(modbusRouteDescription(cards.at(1).toObject(), project), QStringLiteral("Modbus RTU"));
        QCOMPARE(modbusRouteDescription(cards.at(2).toObject(), project), QStringLiteral("本机 Modbus 从站表"));
        QCOMPARE(modbusRouteDescription(cards.at(3).toObject(), project), QStringLiteral("Modbus ASCII"));
        QCOMPARE(modbusRouteDescription(cards.at(4).toObject(), project), QStringLiteral("连接时选择 Modbus 解析"));
    }

    void dataPointSources()
    {
        const QJsonArray widgets = QJsonDocument::fromJson(kOneCanChannel).array();
        DataRoute route;
        // This binding has a mode and a key but no more, and is reported as incomplete.
        QCOMPARE(dataPointSourceProblem(QJsonObject{{"parseMode", "工程数据点"}, {"key", "x"}}, widgets, QStringLiteral("line"),
                                        ModbusParserChoice::ChooseAtConnect, &route),
                 QStringLiteral("来源绑定不完整"));
        // A complete CAN binding that names no connection. An empty problem text means success,
        // and the route comes back filled with the one card and its one channel, can and CAN0.
        const QJsonObject can{{"parseMode", "CAN信号"}, {"canId", "123"}, {"canStartBit", 0}, {"canBitLength", 8}};
        const QString problem = dataPointSourceProblem(can, widgets, QStringLiteral("line"), ModbusParserChoice::ChooseAtConnect, &route);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QCOMPARE(route, (DataRoute{QStringLiteral("can"), QStringLiteral("CAN0")}));
    }
};

TMSL_TEST_GUILESS_MAIN(TstRouteResolution)
#include "tst_route_resolution.moc"
